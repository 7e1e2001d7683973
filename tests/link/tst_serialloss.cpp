// The serial port going away under the program: a cable pulled is one loss, reported
// once, and the port is closed so nothing spins on a dead descriptor. Errors that are
// no loss leave the port alone.

#include "ptyfarend.h"
#include "serialtransport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

class TestSerialLoss : public QObject {
    Q_OBJECT
private slots:
    void hangUpIsOneLossAndClosesThePort();
    void whichErrorsAreALoss_data();
    void whichErrorsAreALoss();
};

void TestSerialLoss::hangUpIsOneLossAndClosesThePort()
{
    PtyFarEnd far;
    QVERIFY(!far.slave.isEmpty());
    SerialTransport serial;
    QVERIFY2(serial.open(far.slave), qPrintable(serial.port().errorString()));
    QSignalSpy lost(&serial, &SerialTransport::lost);
    QSignalSpy errors(&serial.port(), &QSerialPort::errorOccurred);

    far.pull();
    QVERIFY(lost.wait(5000));
    // Let the event loop run on: a port left open on a hung-up pty raises an error
    // for every turn of the loop.
    QElapsedTimer spell;
    spell.start();
    while (spell.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!serial.isOpen());
    QVERIFY2(errors.count() < 5, qPrintable(QString::number(errors.count())));
    QVERIFY(!serial.write(QStringLiteral("\rsp+ver\r")));
}

void TestSerialLoss::whichErrorsAreALoss_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("loss");
    QTest::newRow("device gone") << QSerialPort::ResourceError << true;
    QTest::newRow("read failed (a pty hang-up)") << QSerialPort::ReadError << true;
    QTest::newRow("write failed") << QSerialPort::WriteError << true;
    QTest::newRow("no error") << QSerialPort::NoError << false;
    QTest::newRow("modem lines on a pty") << QSerialPort::UnsupportedOperationError << false;
    QTest::newRow("time-out") << QSerialPort::TimeoutError << false;
}

void TestSerialLoss::whichErrorsAreALoss()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, loss);
    PtyFarEnd far;
    SerialTransport serial;
    QVERIFY(serial.open(far.slave));
    QSignalSpy lost(&serial, &SerialTransport::lost);

    emit serial.port().errorOccurred(error);
    emit serial.port().errorOccurred(error);
    QCOMPARE(lost.count(), loss ? 1 : 0);
    QCOMPARE(serial.isOpen(), !loss);
}

QTEST_GUILESS_MAIN(TestSerialLoss)
#include "tst_serialloss.moc"
