// How the serial port is read: a module that talks without pause is read in batches,
// one every SerialTransport::BatchMs, so that it does not wake the program a hundred
// times a second; a quiet module's lines, and replies to what the program sent, are
// read as they come. No byte is lost or reordered, and a cable pulled while bytes wait
// is still a loss. The module's end is a pseudo-terminal; the batches run on a clock
// the test moves.

#include "manualclock.h"
#include "ptyfarend.h"
#include "serialtransport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Runs the event loop for a short real time: what the port has to report by then,
// it has reported.
void settle()
{
    QElapsedTimer spell;
    spell.start();
    while (spell.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray joined(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &call : spy)
        all += call.at(0).toByteArray();
    return all;
}

} // namespace

class TestSerialReads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aTalkativeModuleIsReadInBatches();
    void aQuietModuleIsReadAsItTalks();
    void aReplyIsReadAsItComes();
    void aCablePulledWhileBytesWaitIsStillALoss();

private:
    // Opens the port and has the module say two lines close together: the second
    // read holds reading for a batch.
    bool talkUntilHeld(PtyFarEnd &far, SerialTransport &serial, QSignalSpy &received);
    std::unique_ptr<ManualClock> m_clock;
};

void TestSerialReads::init()
{
    m_clock = std::make_unique<ManualClock>();
}

bool TestSerialReads::talkUntilHeld(PtyFarEnd &far, SerialTransport &serial, QSignalSpy &received)
{
    if (far.slave.isEmpty() || !serial.open(far.slave))
        return false;
    m_clock->advance(1000);
    far.say("-->+inft:1\r");
    if (!received.wait(5000) || serial.isReadingHeld())
        return false; // the first line after a quiet spell is read at once
    m_clock->advance(10);
    far.say("-->+inft:2\r");
    return received.wait(5000) && serial.isReadingHeld();
}

void TestSerialReads::aTalkativeModuleIsReadInBatches()
{
    PtyFarEnd far;
    SerialTransport serial(*m_clock);
    QSignalSpy received(&serial, &Transport::bytesReceived);
    QVERIFY(talkUntilHeld(far, serial, received));
    QCOMPARE(received.count(), 2);

    // What comes while reading is held waits for the batch, and comes out whole.
    far.say("-->+inft:3\r");
    far.say("-->+inft:4\r");
    settle();
    QCOMPARE(received.count(), 2);
    m_clock->advance(SerialTransport::BatchMs);
    QVERIFY(received.wait(5000));
    QCOMPARE(received.count(), 3);
    QCOMPARE(received.last().at(0).toByteArray(), QByteArray("-->+inft:3\r-->+inft:4\r"));
    // Still talking: the next batch waits in turn.
    QVERIFY(serial.isReadingHeld());
    far.say("-->+inft:5\r");
    settle();
    QCOMPARE(received.count(), 3);
    m_clock->advance(SerialTransport::BatchMs);
    QVERIFY(received.wait(5000));
    QCOMPARE(joined(received), QByteArray("-->+inft:1\r-->+inft:2\r-->+inft:3\r-->+inft:4\r"
                                          "-->+inft:5\r"));
}

void TestSerialReads::aQuietModuleIsReadAsItTalks()
{
    PtyFarEnd far;
    QVERIFY(!far.slave.isEmpty());
    SerialTransport serial(*m_clock);
    QVERIFY(serial.open(far.slave));
    QSignalSpy received(&serial, &Transport::bytesReceived);
    for (int i = 1; i <= 4; ++i) {
        m_clock->advance(SerialTransport::BusyWithinMs);
        far.say("-->+inft:" + QByteArray::number(i) + '\r');
        QVERIFY(received.wait(5000));
        QVERIFY(!serial.isReadingHeld());
    }
    QCOMPARE(received.count(), 4);
}

void TestSerialReads::aReplyIsReadAsItComes()
{
    PtyFarEnd far;
    SerialTransport serial(*m_clock);
    QSignalSpy received(&serial, &Transport::bytesReceived);
    QVERIFY(talkUntilHeld(far, serial, received));

    // A request goes out as it always did, and reading is no longer held for its reply.
    QVERIFY(serial.write(QStringLiteral("\rsp+ver\r")));
    QVERIFY(!serial.isReadingHeld());
    QByteArray sent;
    for (int i = 0; i < 50 && sent.size() < 8; ++i) {
        serial.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sent += far.heard();
    }
    QCOMPARE(sent, QByteArray("\rsp+ver\r"));
    // The module goes on talking and replies: every read comes as it arrives.
    for (const QByteArray &line : {QByteArray("-->+inft:3\r"), QByteArray("+ver:Ardelo\r")}) {
        m_clock->advance(10);
        far.say(line);
        QVERIFY(received.wait(5000));
        QVERIFY(!serial.isReadingHeld());
    }
    // Long after the request, a talkative module is read in batches again.
    m_clock->advance(SerialTransport::EagerAfterWriteMs);
    far.say("-->+inft:4\r");
    QVERIFY(received.wait(5000));
    m_clock->advance(10);
    far.say("-->+inft:5\r");
    QVERIFY(received.wait(5000));
    QVERIFY(serial.isReadingHeld());
    QCOMPARE(joined(received), QByteArray("-->+inft:1\r-->+inft:2\r-->+inft:3\r+ver:Ardelo\r"
                                          "-->+inft:4\r-->+inft:5\r"));
}

void TestSerialReads::aCablePulledWhileBytesWaitIsStillALoss()
{
    PtyFarEnd far;
    SerialTransport serial(*m_clock);
    QSignalSpy received(&serial, &Transport::bytesReceived);
    QSignalSpy lost(&serial, &Transport::lost);
    QVERIFY(talkUntilHeld(far, serial, received));

    far.pull();
    settle();
    QCOMPARE(lost.count(), 0); // not looked at until the batch
    m_clock->advance(SerialTransport::BatchMs);
    QVERIFY(lost.wait(5000));
    settle();
    QCOMPARE(lost.count(), 1);
    QVERIFY(!serial.isOpen());
    QVERIFY(!serial.isReadingHeld());
}

QTEST_GUILESS_MAIN(TestSerialReads)
#include "tst_serialreads.moc"
