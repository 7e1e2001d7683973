// How the serial port's bytes are taken: a module that talks without pause is taken
// in batches, one every ReadBatcher::BatchMs, so that it does not cost the program a
// pass through the assembler, the trace and the screen a hundred times a second; a
// quiet module's lines, and replies to what the program sent, are taken as they come.
// No byte is lost or reordered. The port itself reads every chunk as Qt delivers it,
// and a cable pulled is one loss, after what the module said before it. The batches
// run on a clock the test moves.

#include "faketransport.h"
#include "linkselector.h"
#include "manualclock.h"
#include "ptyfarend.h"
#include "readbatcher.h"
#include "serialtransport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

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
    void aTalkativeModuleIsTakenInBatches();
    void aQuietModuleIsTakenAsItTalks();
    void aReplyIsTakenAsItComes();
    void thePortDeliversEveryChunkAndOneLoss();
    void aHeldPortLeavesTheChunksInTheSystem();
    void aTalkativeModuleCostsOneReadABatch();
    void whatWaitedIsRoutedBeforeTheLoss();
};

void TestSerialReads::aTalkativeModuleIsTakenInBatches()
{
    ManualClock clock;
    ReadBatcher reads(clock);
    QSignalSpy taken(&reads, &ReadBatcher::take);
    clock.advance(1000);
    QByteArray said = "-->+inft:1\r";
    reads.received(said); // the first after a quiet spell: at once
    QCOMPARE(taken.count(), 1);
    // Then a chunk every 10 ms: they wait for the batch, due BatchMs after the first
    // of them.
    int n = 1;
    const auto talk = [&] {
        clock.advance(10);
        const QByteArray line = "-->+inft:" + QByteArray::number(++n) + '\r';
        said += line;
        reads.received(line);
    };
    for (int i = 0; i < ReadBatcher::BatchMs / 10; ++i)
        talk();
    QCOMPARE(taken.count(), 1);
    QVERIFY(reads.holding());
    // The beat falls before the next chunk, which waits for the batch after.
    talk();
    QCOMPARE(taken.count(), 2);
    QCOMPARE(taken.last().at(0).toByteArray().count('\r'), ReadBatcher::BatchMs / 10);
    QVERIFY(reads.holding());
    // The module falls silent: the last batch is taken at its beat.
    clock.advance(ReadBatcher::BatchMs);
    QCOMPARE(taken.count(), 3);
    QCOMPARE(joined(taken), said);
    QVERIFY(!reads.holding());
}

void TestSerialReads::aQuietModuleIsTakenAsItTalks()
{
    ManualClock clock;
    ReadBatcher reads(clock);
    QSignalSpy taken(&reads, &ReadBatcher::take);
    for (int i = 1; i <= 4; ++i) {
        clock.advance(ReadBatcher::BusyWithinMs);
        reads.received("-->+inft:" + QByteArray::number(i) + '\r');
        QCOMPARE(taken.count(), i);
        QVERIFY(!reads.holding());
    }
}

void TestSerialReads::aReplyIsTakenAsItComes()
{
    ManualClock clock;
    ReadBatcher reads(clock);
    bool awaiting = false;
    reads.setReplyAwaited([&awaiting] { return awaiting; });
    QSignalSpy taken(&reads, &ReadBatcher::take);
    clock.advance(1000);
    reads.received("-->+inft:1\r");
    clock.advance(10);
    reads.received("-->+inft:2\r");
    QVERIFY(reads.holding());

    // A request goes out: what waited is taken at the next turn, before anything else.
    awaiting = true;
    reads.wrote();
    QCOMPARE(taken.count(), 1);
    clock.advance(0);
    QCOMPARE(taken.count(), 2);
    // The module goes on talking and replies: every chunk comes as it arrives.
    for (const QByteArray &line : {QByteArray("-->+inft:3\r"), QByteArray("+ver:Ardelo\r")}) {
        clock.advance(10);
        reads.received(line);
        QVERIFY(!reads.holding());
    }
    QCOMPARE(taken.count(), 4);
    // Once the request has ended, a talkative module is taken in batches again.
    awaiting = false;
    clock.advance(10);
    reads.received("-->+inft:4\r");
    clock.advance(10);
    reads.received("-->+inft:5\r");
    QVERIFY(reads.holding());
    // A chunk after a request, with something waiting: both in order, at once.
    awaiting = true;
    reads.wrote();
    reads.received("+120:10001\r");
    QVERIFY(!reads.holding());
    QCOMPARE(joined(taken), QByteArray("-->+inft:1\r-->+inft:2\r-->+inft:3\r+ver:Ardelo\r"
                                       "-->+inft:4\r-->+inft:5\r+120:10001\r"));
}

void TestSerialReads::thePortDeliversEveryChunkAndOneLoss()
{
    PtyFarEnd far;
    QVERIFY(!far.slave.isEmpty());
    SerialTransport serial;
    QVERIFY(serial.open(far.slave));
    QSignalSpy received(&serial, &Transport::bytesReceived);
    QSignalSpy lost(&serial, &Transport::lost);
    far.say("-->+inft:1\r");
    QVERIFY(received.wait(5000));
    far.say("-->+inft:2\r");
    QTRY_COMPARE(joined(received), QByteArray("-->+inft:1\r-->+inft:2\r"));
    far.pull();
    QVERIFY(lost.wait(5000));
    QTest::qWait(40);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!serial.isOpen());
}

// Held, the port reads one byte ahead and is then not woken for the rest, which
// waits in the system; taking what waits reads it all, in order.
void TestSerialReads::aHeldPortLeavesTheChunksInTheSystem()
{
    PtyFarEnd far;
    QVERIFY(!far.slave.isEmpty());
    SerialTransport serial;
    QVERIFY(serial.open(far.slave));
    QSignalSpy received(&serial, &Transport::bytesReceived);
    serial.holdReads(true);
    far.say("-->+inft:1\r-->+inft:2\r");
    QTRY_COMPARE(serial.port().bytesAvailable(), 1);
    far.say("-->+inft:3\r");
    QTest::qWait(20); // a chunk Qt would have read by now
    QCOMPARE(serial.port().bytesAvailable(), 1);
    QCOMPARE(received.count(), 0);
    const QByteArray all("-->+inft:1\r-->+inft:2\r-->+inft:3\r");
    QTRY_VERIFY((serial.takeWaiting(), joined(received) == all));
    // Released, every chunk is said as it comes.
    serial.holdReads(false);
    far.say("+ver:Ardelo\r");
    QVERIFY(received.wait(5000));
    QCOMPARE(joined(received), all + "+ver:Ardelo\r");
}

// A module talking without pause, on a real port: between beats its chunks are not
// read; each beat takes what came in one batch; a quiet beat lets the port go.
void TestSerialReads::aTalkativeModuleCostsOneReadABatch()
{
    PtyFarEnd far;
    QVERIFY(!far.slave.isEmpty());
    SerialTransport serial;
    QVERIFY(serial.open(far.slave));
    ManualClock clock;
    ReadBatcher reads(clock, &serial);
    connect(&serial, &Transport::bytesReceived, &reads, &ReadBatcher::received);
    QSignalSpy taken(&reads, &ReadBatcher::take);
    clock.advance(1000);
    far.say("-->+inft:1\r");
    QVERIFY(taken.wait(5000)); // the first after a quiet spell: at once
    clock.advance(10);
    far.say("-->+inft:2\r");
    QTRY_VERIFY(reads.holdingReads());
    far.say("-->+inft:3\r-->+inft:4\r");
    QTRY_COMPARE(serial.port().bytesAvailable(), 1);
    QCOMPARE(taken.count(), 1);
    clock.advance(ReadBatcher::BatchMs);
    QCOMPARE(taken.count(), 2);
    QCOMPARE(taken.last().at(0).toByteArray(), QByteArray("-->+inft:2\r-->+inft:3\r-->+inft:4\r"));
    QVERIFY(reads.holdingReads()); // still talking
    clock.advance(ReadBatcher::BatchMs);
    QVERIFY(!reads.holdingReads()); // a quiet beat
    clock.advance(ReadBatcher::BusyWithinMs);
    far.say("-->+inft:5\r");
    QVERIFY(taken.wait(5000));
    QCOMPARE(joined(taken), QByteArray("-->+inft:1\r-->+inft:2\r-->+inft:3\r-->+inft:4\r"
                                       "-->+inft:5\r"));
}

// A cable pulled while a batch waits: the lines in it are routed first, then the
// session ends.
void TestSerialReads::whatWaitedIsRoutedBeforeTheLoss()
{
    ManualClock clock;
    auto *port = new FakeTransport(clock);
    LinkSelector session(port, new FakeTransport(clock, true), clock);
    session.selectPort(QStringLiteral("/dev/pts/fake"));
    session.openSavedPort();
    port->feed("+ver:USB Ver 1.00:x\r");
    QVERIFY(clock.advanceToNext());
    QVERIFY(session.moduleLink().state().sessionOpen());
    QStringList events;
    connect(&session.moduleLink(), &ModuleLink::statusReport, this,
            [&events](const QString &line) { events << line; });
    connect(&session.moduleLink(), &ModuleLink::resetRequested, this,
            [&events] { events << "reset"; });
    // Reporting every second, long after the read-back the session opened with gave
    // up: nothing is awaited.
    for (int second = 0; second <= Request::ReadSilence / 1000 + 1; ++second) {
        clock.advance(1000);
        port->feed("+inft:0\r");
    }
    events.clear();
    clock.advance(10);
    port->feed("+inft:1\r");
    clock.advance(10);
    port->feed("+inft:2\r");
    QVERIFY(events.isEmpty()); // both wait for the batch
    emit port->lost();
    QCOMPARE(events, (QStringList{"+inft:1\r", "+inft:2\r", "reset"}));
}

QTEST_GUILESS_MAIN(TestSerialReads)
#include "tst_serialreads.moc"
