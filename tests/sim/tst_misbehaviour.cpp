/*
 * Switches on one fault of the simulated module at a time and compares what it writes with what a
 * well module would write, or with the bytes the fault should produce. Test slots build their own
 * harness, so no fault leaks into the next row. Replies are expected during the request() call
 * itself unless a delay is set; then the test has to run the event loop until they arrive. Several
 * tests end by reading values back, which shows whether a fault touched the stored data or just
 * the reply.
 */
#include "simharness.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The faults the module can be told to show, so the program's handling of a bad
// module can be tested: each one in isolation, and the module well again after.
class TestMisbehaviour : public QObject {
    Q_OBJECT
private slots:
    void silentAnswersNothing_data();
    void silentAnswersNothing();
    void droppedEchoesStillStoreTheValue_data();
    void droppedEchoesStillStoreTheValue();
    void garbledEchoesCarryAnotherValue_data();
    void garbledEchoesCarryAnotherValue();
    void refusedItemAlwaysErrprg_data();
    void refusedItemAlwaysErrprg();
    void splitLinesComeInTwoWrites_data();
    void splitLinesComeInTwoWrites();
    void delayedReplyComesLater();
    void longLine_data();
    void longLine();
    void junk_data();
    void junk();
    void crlfEndsEveryLine_data();
    void crlfEndsEveryLine();
};

void TestMisbehaviour::silentAnswersNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("version") << u"sp+ver"_s;
    QTest::newRow("read-back") << u"sp+1xx"_s;
    QTest::newRow("operator list") << u"sp+Axx"_s;
    QTest::newRow("reports on") << u"sp+Sinf"_s;
    QTest::newRow("modem") << u"mv=AT"_s;
}

void TestMisbehaviour::silentAnswersNothing()
{
    QFETCH(QString, command);
    SimHarness sim;
    sim.module().setSilent(true);
    QCOMPARE(sim.request(command), QStringList());
    // Matters for the reports row: a silent module must not carry out the command behind the
    // missing answer.
    QVERIFY(!sim.module().reportsOn());

    // A write sent while silent is not taken either: the module is off the air.
    sim.request(u"sp+120=20000"_s);
    sim.module().setSilent(false);
    // The same command has to answer now, which proves that the silence above came from the fault
    // and not from the command.
    QVERIFY(!sim.request(command).isEmpty());
    // 10001 is the value from before, so the 20000 sent during the silence was not stored.
    QVERIFY(sim.request(u"sp+1xx"_s).contains(u"+120:10001\r"_s));
}

void TestMisbehaviour::droppedEchoesStillStoreTheValue_data()
{
    QTest::addColumn<int>("drops");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestMisbehaviour::droppedEchoesStillStoreTheValue()
{
    QFETCH(int, drops);
    SimHarness sim;
    sim.module().dropEchoes(drops);
    // The values count up so that the last one written can be told apart: three drops send 0, 1
    // and 2, and the read-back below must show 2.
    for (int i = 0; i < drops; ++i)
        QCOMPARE(sim.request(u"sp+133=%1"_s.arg(i)), QStringList());
    QCOMPARE(sim.module().echoesToDrop(), 0);
    // A refusal is an echo too, and the count is spent: this one is answered.
    QCOMPARE(sim.request(u"sp+999=1"_s), QStringList{u"+999:errprg\r"_s});
    QVERIFY(sim.request(u"sp+1xx"_s).contains(u"+133:%1\r"_s.arg(drops - 1)));
}

void TestMisbehaviour::garbledEchoesCarryAnotherValue_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::newRow("digits") << u"120"_s << u"10009"_s;
    QTest::newRow("letters") << u"142"_s << u"ABCX"_s;
    // With nothing to alter, the garbled echo has to gain at least one character to differ from
    // the right one.
    QTest::newRow("empty") << u"141"_s << QString();
}

void TestMisbehaviour::garbledEchoesCarryAnotherValue()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    SimHarness sim;
    sim.module().garbleEchoes(2);
    const QString write = u"sp+"_s + tag + u'=' + value;
    const QString prefix = u'+' + tag + u':';
    for (int i = 0; i < 2; ++i) {
        const QStringList echo = sim.request(write);
        QCOMPARE(echo.size(), 1);
        // The tag and the CR stay intact, so the echo still looks like an answer to this write and
        // only its value is wrong.
        QVERIFY2(echo[0].startsWith(prefix) && echo[0].endsWith(u'\r'), qPrintable(echo[0]));
        QVERIFY2(echo[0] != prefix + value + u'\r', qPrintable(echo[0]));
        // A garbled echo must not pass for a refusal, which is a separate fault.
        QVERIFY(!echo[0].contains(u"errprg"));
    }
    // The value itself arrived whole; the next echo is right again.
    QVERIFY(sim.request(u"sp+1xx"_s).contains(prefix + value + u'\r'));
    // The read-back has to come before this write, which would store the value afresh and hide a
    // damaged one.
    QCOMPARE(sim.request(write), QStringList{prefix + value + u'\r'});
}

void TestMisbehaviour::refusedItemAlwaysErrprg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("port") << u"120"_s << u"10002"_s;
    QTest::newRow("SMS code") << u"180"_s << u"9999"_s;
    QTest::newRow("operator cell") << u"A1F"_s << u"internet"_s;
}

void TestMisbehaviour::refusedItemAlwaysErrprg()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    SimHarness sim;
    const QString write = u"sp+"_s + name + u'=' + value;
    sim.module().refuse(name);
    QCOMPARE(sim.request(write), QStringList{u'+' + name + u":errprg\r"_s});
    // Asked twice because a refusal lasts until accept(), unlike the counted drops and garbles.
    QCOMPARE(sim.request(write), QStringList{u'+' + name + u":errprg\r"_s});
    QCOMPARE(sim.request(u"sp+133=5"_s), QStringList{u"+133:5\r"_s}); // others unaffected
    sim.module().accept(name);
    QCOMPARE(sim.request(write), QStringList{u'+' + name + u':' + value + u'\r'});
}

void TestMisbehaviour::splitLinesComeInTwoWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<std::chrono::milliseconds>("delay");
    QTest::newRow("one line") << u"sp+ver"_s << 0ms;
    QTest::newRow("two lines") << u"sp+tst"_s << 0ms;
    QTest::newRow("read-back, delayed too") << u"sp+1xx"_s << 5ms;
}

void TestMisbehaviour::splitLinesComeInTwoWrites()
{
    QFETCH(QString, command);
    QFETCH(std::chrono::milliseconds, delay);
    // A well module supplies the expected lines. The harness seeds both modules alike, so they
    // start from the same state.
    SimHarness reference;
    const QStringList expected = reference.request(command);

    SimHarness sim;
    sim.module().setSplitLines(true);
    sim.module().setReplyDelay(delay);
    // The returned lines are ignored, since with a delay the reply may still be on its way.
    sim.request(command);
    QTRY_COMPARE_WITH_TIMEOUT(sim.lines(), expected, 5000);
    // Every line in exactly two writes, neither of them a whole line.
    QCOMPARE(sim.chunks().size(), 2 * expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray &head = sim.chunks()[2 * i];
        QVERIFY(!head.isEmpty());
        // No CR in the first piece means that the line end comes with the second, so a reader has
        // to join the two.
        QVERIFY(!head.contains('\r'));
        QCOMPARE(QString::fromLatin1(head + sim.chunks()[2 * i + 1]), expected[i]);
    }
}

void TestMisbehaviour::delayedReplyComesLater()
{
    SimHarness sim;
    sim.module().setReplyDelay(20ms);
    QCOMPARE(sim.request(u"sp+ver"_s), QStringList()); // nothing at once
    QTRY_COMPARE_WITH_TIMEOUT(sim.lines().size(), 1, 5000);
    QVERIFY(sim.lines().first().startsWith(u"+ver:"));
    // Requests answered in order even while they wait.
    sim.clear();
    // Sent through receive() because request() frames a single command. Both requests arrive in
    // one call while the 20 ms delay is still set.
    sim.module().receive("\rsp+Axx\r\rsp+1xx\r");
    QTRY_COMPARE_WITH_TIMEOUT(sim.lines().size(), 65 + 13, 5000);
    // The first reply has 65 lines, so its closing ok sits at index 64; any line of the second
    // reply mixed in before it would push it further back.
    QCOMPARE(sim.lines()[64], u"+Axx:ok\r"_s);
    QCOMPARE(sim.lines().last(), u"+1xx:ok\r"_s);
}

void TestMisbehaviour::longLine_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("crlf");
    QTest::newRow("just the plus") << 1 << false;
    QTest::newRow("a hundred") << 100 << false;
    QTest::newRow("past the program's 20000") << 25000 << false;
    QTest::newRow("with CR LF") << 300 << true;
}

void TestMisbehaviour::longLine()
{
    QFETCH(int, length);
    QFETCH(bool, crlf);
    SimHarness sim;
    sim.module().setCrLf(crlf);
    sim.module().sendLongLine(length);
    const QByteArray bytes = sim.bytes();
    const QByteArray end = crlf ? "\r\n" : "\r";
    // The length counts the plus but not the line end: 300 with CR LF gives 302 bytes.
    QCOMPARE(bytes.size(), length + end.size());
    QVERIFY(bytes.startsWith('+'));
    QVERIFY(bytes.endsWith(end));
    // The first CR stands right after the body, so the long line is not broken up earlier.
    QCOMPARE(bytes.indexOf('\r'), qsizetype(length));
}

void TestMisbehaviour::junk_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("endWithCr");
    // Two is the shortest length that can hold both bytes the test looks for, a zero and one with
    // the high bit set.
    QTest::newRow("two bytes") << 2 << false;
    QTest::newRow("sixty-four") << 64 << false;
    QTest::newRow("a thousand and a CR") << 1000 << true;
}

void TestMisbehaviour::junk()
{
    QFETCH(int, length);
    QFETCH(bool, endWithCr);
    SimHarness sim;
    sim.module().setSilent(true); // junk is sent even by a module that answers nothing
    sim.module().sendJunk(length, endWithCr);
    const QByteArray bytes = sim.bytes();
    QCOMPARE(bytes.size(), length + (endWithCr ? 1 : 0));
    // The optional closing CR is cut off here, or the check for a body without CR would fail on
    // it.
    const QByteArray body = bytes.left(length);
    QVERIFY(body.contains('\0'));
    // The cast is needed where char is signed, as such a value could never reach 0x80.
    QVERIFY(std::any_of(body.begin(), body.end(), [](char c) { return uchar(c) >= 0x80; }));
    QVERIFY(!body.contains('\r'));
    QCOMPARE(bytes.endsWith('\r'), endWithCr);
}

void TestMisbehaviour::crlfEndsEveryLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("lineCount");
    QTest::newRow("version") << u"sp+ver"_s << 1;
    QTest::newRow("read-back") << u"sp+1xx"_s << 13;
    QTest::newRow("reports on") << u"sp+Sinf"_s << 2;
}

void TestMisbehaviour::crlfEndsEveryLine()
{
    QFETCH(QString, command);
    QFETCH(int, lineCount);
    SimHarness sim;
    sim.module().setCrLf(true);
    sim.request(command);
    const QByteArray bytes = sim.bytes();
    // Three equal counts together rule out a lone CR or LF: every one of them belongs to a pair.
    QCOMPARE(bytes.count("\r\n"), lineCount);
    QCOMPARE(bytes.count('\r'), lineCount);
    QCOMPARE(bytes.count('\n'), lineCount);
    QVERIFY(bytes.endsWith("\r\n"));
}

// Gives the test a QCoreApplication without a GUI, whose event loop the delayed replies depend on.
QTEST_GUILESS_MAIN(TestMisbehaviour)
#include "tst_misbehaviour.moc"
