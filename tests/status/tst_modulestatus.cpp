// The module's status model: what its reports, read-backs and resets leave in it,
// and what it says when something changes.
#include "modulestatus.h"

#include <QSignalSpy>
#include <QTest>

// Each test has its own ModuleStatus and checks two things: the values it holds and how often its
// change signals were emitted.
class TestModuleStatus : public QObject {
    Q_OBJECT
private slots:
    void reportsFillItAndSayWhatChanged();
    void resetForgetsEverything();
};

void TestModuleStatus::reportsFillItAndSayWhatChanged()
{
    ModuleStatus status;
    // A spy counts from its creation, so both must exist before the first report.
    QSignalSpy imei(&status, &ModuleStatus::imeiChanged);
    QSignalSpy ip(&status, &ModuleStatus::ipChanged);
    status.takeReport(
        QStringLiteral("+inff:#1Telemod#2TM-900#3R11#4356000000000017#5893#6Movistar#\r"));
    QCOMPARE(status.imei(), QStringLiteral("356000000000017"));
    QCOMPARE(status.identity(6), QStringLiteral("Movistar"));
    QCOMPARE(imei.count(), 1);
    // The same report again changes nothing and says nothing.
    status.takeReport(
        QStringLiteral("+inff:#1Telemod#2TM-900#3R11#4356000000000017#5893#6Movistar#\r"));
    QCOMPARE(imei.count(), 1);
    // The first character after each '#' is the field's id: "#5192.0.2.45" is field 5 with the
    // address 192.0.2.45.
    status.takeReport(QStringLiteral("+infv:#15#27#32B4F#41A3C#5192.0.2.45\r"));
    QCOMPARE(status.ip(), QStringLiteral("192.0.2.45"));
    QCOMPARE(ip.count(), 1);
    status.setGprsPort(QStringLiteral("10001"));
    QCOMPARE(status.gprsPort(), QStringLiteral("10001"));
    // Ids just outside the fields 1 to 6 give an empty string.
    QCOMPARE(status.identity(0), QString());
    QCOMPARE(status.identity(7), QString());
}

void TestModuleStatus::resetForgetsEverything()
{
    ModuleStatus status;
    status.takeReport(QStringLiteral("+inff:#4356000000000017#\r"));
    status.setIp(QStringLiteral("10.0.0.1"));
    status.setGprsPort(QStringLiteral("10001"));
    // Made after the values were filled in, so the count of 1 below belongs to reset() alone,
    // which must announce what it empties.
    QSignalSpy imei(&status, &ModuleStatus::imeiChanged);
    QSignalSpy port(&status, &ModuleStatus::gprsPortChanged);
    status.reset();
    QVERIFY(status.imei().isEmpty() && status.ip().isEmpty() && status.gprsPort().isEmpty());
    QCOMPARE(imei.count(), 1);
    QCOMPARE(port.count(), 1);
}

QTEST_GUILESS_MAIN(TestModuleStatus)
#include "tst_modulestatus.moc"
