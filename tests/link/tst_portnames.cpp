/*
 * Checks that port names are sorted as plain text without regard to case, and that extra ports
 * given twice are listed once.
 */
#include "serialtransport.h"

#include <QTest>

class TestPortNames : public QObject {
    Q_OBJECT
private slots:
    void sortedWithoutRegardToCase_data();
    void sortedWithoutRegardToCase();
    void extraPortsAreListedOnce();
};

void TestPortNames::sortedWithoutRegardToCase_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Digits are compared one by one, not as numbers: '1' comes before '2', so COM10 precedes
    // COM2.
    QTest::newRow("COM10 before COM2")
        << QStringList{"COM2", "COM10", "COM1"} << QStringList{"COM1", "COM10", "COM2"};
    // With case regarded, TTYACM1 would come first, since capitals have lower codes.
    QTest::newRow("case is ignored") << QStringList{"ttyUSB0", "TTYACM1", "ttyACM0"}
                                     << QStringList{"ttyACM0", "TTYACM1", "ttyUSB0"};
    QTest::newRow("paths among names") << QStringList{"ttyS0", "/dev/pts/3", "ttyACM0"}
                                       << QStringList{"/dev/pts/3", "ttyACM0", "ttyS0"};
}

void TestPortNames::sortedWithoutRegardToCase()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    SerialTransport::sortPortNames(names);
    QCOMPARE(names, sorted);
}

void TestPortNames::extraPortsAreListedOnce()
{
    // Counts just the added path, so the ports of the machine running the test do not matter.
    const QStringList names = SerialTransport::availablePortNames({"/dev/pts/77", "/dev/pts/77"});
    QCOMPARE(names.count("/dev/pts/77"), 1);
}

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_portnames.moc"
