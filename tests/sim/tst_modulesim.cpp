/*
 * Drives a simulated module inside the test process and checks, line by line, what it sends back.
 * Most tests build their own SimHarness, send a request and compare the returned lines with exact
 * text, so nothing stored by one data row reaches the next. Where a write is tested, a following
 * read-back request shows what was really stored. The report tests call reportTick() directly to
 * get a fixed order without waiting, and one separate test lets the real timer run. Two modules
 * share one ModuleMemory in a single test, to show that stored values belong to the memory and not
 * to the connection.
 */
#include "simharness.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The module's answers to the program's requests: layouts, stored values, refusals.
class TestModuleSim : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a private slot once for each row made by the slot of the same name ending in
    // _data. A new test must be declared in this section, or it is never called.
    void requestFraming_data();
    void requestFraming();
    void versionReply_data();
    void versionReply();
    void readBackLayout();
    void readBackDefaults_data();
    void readBackDefaults();
    void acceptedWriteIsEchoedAndReadBack_data();
    void acceptedWriteIsEchoedAndReadBack();
    void refusedWriteChangesNothing_data();
    void refusedWriteChangesNothing();
    void operatorListLayout();
    void operatorCellWrite_data();
    void operatorCellWrite();
    void connectionsShareTheMemory();
    void statusReportsRotate();
    void statusReportsOffStopsThem();
    void reportTimerSendsReports();
    void gsmAndUartLines();
    void otherAnswers_data();
    void otherAnswers();
};

void TestModuleSim::requestFraming_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("versionReplies");
    QTest::newRow("as the program sends it") << QByteArray("\rsp+ver\r") << 1;
    QTest::newRow("no leading CR") << QByteArray("sp+ver\r") << 1;
    // The line feed inside the word is dropped too, so "sp+", LF, "ver" is read as sp+ver.
    QTest::newRow("line feeds ignored") << QByteArray("\n\rsp+\nver\r\n") << 1;
    QTest::newRow("empty commands ignored") << QByteArray("\r\r\r\rsp+ver\r\r") << 1;
    // The CR that ends the first request is followed by the CR that opens the second. The empty
    // command between them must not produce a line.
    QTest::newRow("two in one write") << QByteArray("\rsp+ver\r\rsp+ver\r") << 2;
    // Without the closing CR the request stays pending, so not even an error line may appear.
    QTest::newRow("no CR yet") << QByteArray("\rsp+ver") << 0;
    // The CR after the two stray bytes closes them off as a command of their own, which gets no
    // reply. The request that follows is then read from a fresh start.
    QTest::newRow("garbage first") << QByteArray("\x01\xff\rsp+ver\r") << 1;
}

void TestModuleSim::requestFraming()
{
    QFETCH(QByteArray, input);
    QFETCH(int, versionReplies);
    // Whole, and one byte per write: the result must not depend on how it is cut.
    for (const bool byteByByte : {false, true}) {
        // A new simulator for each pass: in the "no CR yet" row the first pass leaves an
        // unfinished sp+ver behind, which would otherwise run into the input of the second.
        SimHarness sim;
        QSignalSpy requests(&sim.module(), &ModuleSim::requestReceived);
        if (byteByByte) {
            for (const char c : input)
                sim.module().receive(QByteArray(1, c));
        } else {
            sim.module().receive(input);
        }
        const QStringList lines = sim.lines();
        QCOMPARE(lines.count(QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM\r")), versionReplies);
        // Together with the count above, this shows that no other line was sent, such as an error
        // for the garbage bytes.
        QCOMPARE(lines.size(), versionReplies);
        // The signal carries the request without its CR or line feeds. Rows that expect no reply
        // are skipped because last() must not be called on an empty list. In the row with trailing
        // CRs, the last signal must still be sp+ver, so an empty command may not raise one after
        // it.
        if (versionReplies > 0)
            QCOMPARE(requests.last().first().toByteArray(), QByteArray("sp+ver"));
    }
}

void TestModuleSim::versionReply_data()
{
    QTest::addColumn<QString>("text");
    // A null string, not just an empty one, marks the row that leaves the module's own text in
    // place; the test tells the two apart with isNull().
    QTest::newRow("default") << QString();
    QTest::newRow("set") << QStringLiteral("ArdeloTex GPRS Ver 3.01:beta");
    // The module must send back any text it was given, even one without " Ver ", so that a bad
    // version can be simulated.
    QTest::newRow("invalid on purpose") << QStringLiteral("no version here");
}

void TestModuleSim::versionReply()
{
    QFETCH(QString, text);
    SimHarness sim;
    if (!text.isNull())
        sim.module().setVersionText(text);
    const QString expected = text.isNull() ? sim.module().settings().versionText : text;
    QCOMPARE(sim.request(QStringLiteral("sp+ver")), QStringList{u"+ver:"_s + expected + u'\r'});
    if (text.isNull()) {
        // The program accepts a version only with " Ver ", and titles itself with
        // what comes before the first ':'.
        QVERIFY(expected.contains(u" Ver "));
        // The colon must come after " Ver ". In "ArdeloTex GPRS Ver 2.07:SIM" they stand at 23 and
        // 14. A missing colon gives -1 and fails here as well.
        QVERIFY(expected.indexOf(u':') > expected.indexOf(u" Ver "));
    }
}

// The read-back is twelve items in a fixed order and then a closing line, thirteen in all. Order
// matters here, while the default values are left to readBackDefaults().
void TestModuleSim::readBackLayout()
{
    SimHarness sim;
    const QStringList lines = sim.request(QStringLiteral("sp+1xx"));
    const QStringList tags{u"100"_s, u"120"_s, u"130"_s, u"131"_s, u"132"_s, u"133"_s,
                           u"140"_s, u"141"_s, u"142"_s, u"143"_s, u"144"_s, u"180"_s};
    QCOMPARE(lines.size(), tags.size() + 1);
    for (int i = 0; i < tags.size(); ++i) {
        const QString &line = lines[i];
        QVERIFY2(line.startsWith(u'+' + tags[i] + u':'), qPrintable(line));
        // One sign and three digits put the colon at index 4 in every item line.
        QCOMPARE(line.indexOf(u':'), 4);
        // The first CR is also the last character, so no value can carry a CR of its own and split
        // the line.
        QCOMPARE(line.indexOf(u'\r'), line.size() - 1);
        // The end marker may appear only in the closing line; inside an item it could be taken for
        // the end of the list.
        QVERIFY(!line.contains(u"xx:ok"));
    }
    QVERIFY(lines.last().contains(u"xx:ok"));
    QCOMPARE(lines.last(), QStringLiteral("+1xx:ok\r"));
}

void TestModuleSim::readBackDefaults_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("speed 115200 as item 7") << QStringLiteral("+100:7\r");
    QTest::newRow("GPRS port") << QStringLiteral("+120:10001\r");
    QTest::newRow("APP option") << QStringLiteral("+130:2\r");
    QTest::newRow("APP address") << QStringLiteral("+131:192.0.2.10/5000\r");
    QTest::newRow("account") << QStringLiteral("+132:123456\r");
    QTest::newRow("APP polling") << QStringLiteral("+133:10\r");
    QTest::newRow("CRA option") << QStringLiteral("+140:2\r");
    QTest::newRow("CRA address") << QStringLiteral("+141:198.51.100.20/9000\r");
    QTest::newRow("subscriber") << QStringLiteral("+142:1234\r");
    QTest::newRow("CRA polling") << QStringLiteral("+143:30\r");
    QTest::newRow("format") << QStringLiteral("+144:1\r");
    QTest::newRow("SMS code") << QStringLiteral("+180:1234\r");
}

// Each row looks for one whole line, CR included, so a value that merely starts with the expected
// text does not pass.
void TestModuleSim::readBackDefaults()
{
    QFETCH(QString, line);
    SimHarness sim;
    QVERIFY(sim.request(QStringLiteral("sp+1xx")).contains(line));
}

// The value and what is read back are separate columns because the speed changes form: it is
// written as a rate and read as an index.
void TestModuleSim::acceptedWriteIsEchoedAndReadBack_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("port") << u"120"_s << u"10002"_s << u"10002"_s;
    QTest::newRow("lowest port") << u"120"_s << u"1"_s << u"1"_s;
    QTest::newRow("highest port") << u"120"_s << u"65535"_s << u"65535"_s;
    // Writing 19200 is echoed as "+100:19200", but the read-back then holds "+100:4".
    QTest::newRow("speed as text, read as index") << u"100"_s << u"19200"_s << u"4"_s;
    QTest::newRow("the sixth speed") << u"100"_s << u"56000"_s << u"6"_s;
    QTest::newRow("slowest speed") << u"100"_s << u"1200"_s << u"0"_s;
    QTest::newRow("SMS code") << u"180"_s << u"4321"_s << u"4321"_s;
    QTest::newRow("APP option 0") << u"130"_s << u"0"_s << u"0"_s;
    QTest::newRow("CRA option 1") << u"140"_s << u"1"_s << u"1"_s;
    QTest::newRow("format Norvel") << u"144"_s << u"0"_s << u"0"_s;
    QTest::newRow("account, any 6 characters") << u"132"_s << u"A1B2C3"_s << u"A1B2C3"_s;
    // The leading zeros must survive, so the subscriber has to be kept as text and not as a
    // number.
    QTest::newRow("subscriber") << u"142"_s << u"0007"_s << u"0007"_s;
    QTest::newRow("APP polling 0") << u"133"_s << u"0"_s << u"0"_s;
    QTest::newRow("CRA polling 999") << u"143"_s << u"999"_s << u"999"_s;
    QTest::newRow("APP address") << u"131"_s << u"203.0.113.5/8000"_s << u"203.0.113.5/8000"_s;
    // Emptying an address is a valid write: the echo is "+141:" and a CR, with the colon kept. The
    // port, by contrast, refuses an empty value.
    QTest::newRow("CRA address emptied") << u"141"_s << QString() << QString();
    // The letters ñ and ó lie outside ASCII and must come back unchanged in both the echo and the
    // read-back.
    QTest::newRow("Latin-1 text") << u"141"_s << u"cañón/1"_s << u"cañón/1"_s;
}

// The echo repeats the value as it was sent; only the second request shows the stored form. Both
// are needed, since an echo alone would not prove that anything was kept.
void TestModuleSim::acceptedWriteIsEchoedAndReadBack()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    SimHarness sim;
    QCOMPARE(sim.request(u"sp+"_s + tag + u'=' + value),
             QStringList{u'+' + tag + u':' + value + u'\r'});
    QVERIFY(sim.request(QStringLiteral("sp+1xx")).contains(u'+' + tag + u':' + readBack + u'\r'));
}

void TestModuleSim::refusedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("port 0") << u"120"_s << u"0"_s;
    QTest::newRow("port 65536") << u"120"_s << u"65536"_s;
    QTest::newRow("port abc") << u"120"_s << u"abc"_s;
    QTest::newRow("port empty") << u"120"_s << QString();
    QTest::newRow("SMS code 12a4") << u"180"_s << u"12a4"_s;
    QTest::newRow("SMS code 3 digits") << u"180"_s << u"123"_s;
    // 56000 is a speed the module knows, 57600 is not, so a rate must match exactly and is not
    // rounded to a neighbour.
    QTest::newRow("speed 57600") << u"100"_s << u"57600"_s;
    // Although 7 is how the default speed reads back, it cannot be written in that form.
    QTest::newRow("speed as index") << u"100"_s << u"7"_s;
    QTest::newRow("APP option 3") << u"130"_s << u"3"_s;
    QTest::newRow("CRA option -1") << u"140"_s << u"-1"_s;
    QTest::newRow("format 2") << u"144"_s << u"2"_s;
    QTest::newRow("account 5 characters") << u"132"_s << u"12345"_s;
    QTest::newRow("subscriber 5 characters") << u"142"_s << u"12345"_s;
    QTest::newRow("polling 1000") << u"133"_s << u"1000"_s;
    QTest::newRow("polling not a number") << u"143"_s << u"ten"_s;
    QTest::newRow("address too long") << u"131"_s << QString(65, u'1');
    QTest::newRow("unknown tag 999") << u"999"_s << u"1"_s;
    // Read as a number, 0120 would be item 120; the tag has to be matched as text.
    QTest::newRow("tag with a leading zero") << u"0120"_s << u"10002"_s;
}

// The whole read-back is taken before and after the write, so a refused value that landed in a
// different item would show up too. The refusal repeats the name as it was sent, even for a tag
// that does not exist.
void TestModuleSim::refusedWriteChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    SimHarness sim;
    const QStringList before = sim.request(QStringLiteral("sp+1xx"));
    QCOMPARE(sim.request(u"sp+"_s + name + u'=' + value),
             QStringList{u'+' + name + u":errprg\r"_s});
    QCOMPARE(sim.request(QStringLiteral("sp+1xx")), before);
}

// The operator table is sent as sixteen entries of four columns, entry by entry, followed by a
// closing line: 65 lines. In a name such as A21 the first digit is the column and the second, in
// hex, the entry.
void TestModuleSim::operatorListLayout()
{
    SimHarness sim;
    const QStringList lines = sim.request(QStringLiteral("sp+Axx"));
    QCOMPARE(lines.size(), 16 * 4 + 1);
    // The text after the colon may be empty, because unused cells are sent as well.
    static const QRegularExpression cell(QStringLiteral("^\\+A([0-3])([0-9A-F]):([^\\r]*)\\r$"));
    for (int i = 0; i < 64; ++i) {
        const QRegularExpressionMatch match = cell.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(match.captured(1).toInt(), i % 4);            // columns within an entry
        QCOMPARE(match.captured(2).toInt(nullptr, 16), i / 4); // entries in order
    }
    QCOMPARE(lines.last(), QStringLiteral("+Axx:ok\r"));
    QVERIFY(lines.contains(u"+A00:Movistar\r"_s));
    QVERIFY(lines.contains(u"+A10:movistar.es\r"_s));
    QVERIFY(lines.contains(u"+A21:wap@wap\r"_s));
    QVERIFY(lines.contains(u"+A12:orangeworld\r"_s));
    QVERIFY(lines.contains(u"+A0F:\r"_s));
}

void TestModuleSim::operatorCellWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first operator") << u"A00"_s << u"Yoigo"_s << true;
    QTest::newRow("row F") << u"A1F"_s << u"internet"_s << true;
    QTest::newRow("password emptied") << u"A30"_s << QString() << true;
    // The echo keeps the name as typed, "+A2a:user", while the list shows it as "+A2A:user".
    QTest::newRow("lower-case entry digit") << u"A2a"_s << u"user"_s << true;
    QTest::newRow("column 4") << u"A40"_s << u"x"_s << false;
    QTest::newRow("entry G") << u"A0G"_s << u"x"_s << false;
    QTest::newRow("name too long") << u"A000"_s << u"x"_s << false;
    QTest::newRow("text too long") << u"A05"_s << QString(65, u'x') << false;
}

// Accepted and refused writes share one answer form, with errprg in place of the text on refusal.
// An accepted cell is looked up under its upper-case name; after a refusal the full list must
// equal the earlier one.
void TestModuleSim::operatorCellWrite()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    SimHarness sim;
    const QStringList before = sim.request(QStringLiteral("sp+Axx"));
    QCOMPARE(sim.request(u"sp+"_s + name + u'=' + text),
             QStringList{u'+' + name + u':' + (accepted ? text : u"errprg"_s) + u'\r'});
    const QStringList after = sim.request(QStringLiteral("sp+Axx"));
    if (accepted)
        QVERIFY(after.contains(u'+' + name.toUpper() + u':' + text + u'\r'));
    else
        QCOMPARE(after, before);
}

// Values written through one module must be readable through the other. The modules are declared
// before the harnesses that point at them, so they are destroyed after them.
void TestModuleSim::connectionsShareTheMemory()
{
    auto memory = std::make_shared<ModuleMemory>();
    ModuleSim usb(memory);
    ModuleSim tcp(memory);
    SimHarness overUsb(&usb);
    SimHarness overTcp(&tcp);
    overUsb.request(QStringLiteral("sp+120=20000"));
    overUsb.request(QStringLiteral("sp+A13=apnuser"));
    QVERIFY(overTcp.request(QStringLiteral("sp+1xx")).contains(u"+120:20000\r"_s));
    QVERIFY(overTcp.request(QStringLiteral("sp+Axx")).contains(u"+A13:apnuser\r"_s));
}

namespace {

// The fields exclude '#', so none can swallow the next separator, and the fourth must be exactly
// fifteen digits. The four patterns differ in their prefix, so a line can match only one of them.
const QRegularExpression IdentityReport(
    QStringLiteral("^\\+inff:#1[^#\\r]+#2[^#\\r]+#3[^#\\r]+#4[0-9]{15}#5[0-9]+#6[^#\\r]+#\\r$"));
// Unlike the identity and circuit reports, this one ends without a closing '#'.
const QRegularExpression
    NetworkReport(QStringLiteral("^\\+infv:#1[0-5]#2[0-9]#3[^#\\r]+#4[^#\\r]+#5[0-9.]+\\r$"));
const QRegularExpression
    CircuitReport(QStringLiteral("^\\+infc:#1[0-9A-F]{2}#2[0-5]#3[01]#4[01]#5[01]#6[01]#\\r$"));
const QRegularExpression EventReport(QStringLiteral("^\\+inft:[^#\\r]+\\r$"));

} // namespace

// Switching reports on answers at once with identity and network; the ticks then start with the
// circuit report.
void TestModuleSim::statusReportsRotate()
{
    SimHarness sim;
    const QStringList first = sim.request(QStringLiteral("sp+Sinf"));
    QCOMPARE(first.size(), 2);
    QVERIFY2(IdentityReport.match(first[0]).hasMatch(), qPrintable(first[0]));
    QVERIFY2(NetworkReport.match(first[1]).hasMatch(), qPrintable(first[1]));
    QVERIFY(sim.module().reportTimerActive());

    // Two full rotations of ticks, driven directly: circuit, identity, network, ...
    // with an event after every other circuit report.
    const QList<const QRegularExpression *> expected{
        &CircuitReport, &IdentityReport, &NetworkReport, &CircuitReport,
        &EventReport,   &IdentityReport, &NetworkReport, &CircuitReport,
    };
    // Removes what was sent before the ticks, so that index 0 belongs to the first of them.
    sim.clear();
    for (int tick = 0; tick < 7; ++tick)
        sim.module().reportTick();
    const QStringList lines = sim.lines();
    // Seven ticks give eight lines, because the event joins the second circuit report instead of
    // taking a tick of its own. The size is checked first so that the indexing below stays in
    // range.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(expected[i]->match(lines[i]).hasMatch(), qPrintable(lines[i]));
}

void TestModuleSim::statusReportsOffStopsThem()
{
    SimHarness sim;
    sim.request(QStringLiteral("sp+Sinf"));
    QCOMPARE(sim.request(QStringLiteral("sp+Ninf")), QStringList());
    QVERIFY(!sim.module().reportTimerActive());
    // Even a tick called by hand must send nothing, so stopping the timer alone would not be
    // enough.
    sim.module().reportTick();
    QVERIFY(sim.bytes().isEmpty());
}

void TestModuleSim::reportTimerSendsReports()
{
    SimHarness sim;
    // Set before the reports are switched on, so the timer starts with the short period.
    sim.module().setReportPeriod(5ms);
    sim.request(QStringLiteral("sp+Sinf"));
    sim.clear();
    // The macro keeps the event loop running while it waits, which the timer needs in order to
    // fire.
    QTRY_VERIFY_WITH_TIMEOUT(sim.lines().size() >= 3, 2000);
    for (const QString &line : sim.lines())
        QVERIFY2(line.startsWith(u"+inf"), qPrintable(line));
}

// Neither switch answers by itself. One tick then sends a line for each report that is on, Gsm
// before Uart.
void TestModuleSim::gsmAndUartLines()
{
    SimHarness sim;
    QCOMPARE(sim.request(QStringLiteral("sp+Sgsm")), QStringList());
    QCOMPARE(sim.request(QStringLiteral("sp+Suar")), QStringList());
    sim.module().reportTick();
    const QStringList lines = sim.lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(u"g>+CSQ: "), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"u>"), qPrintable(lines[1]));

    // With the Gsm report on, the modem's own echo of pass-through text comes first.
    QCOMPARE(sim.request(QStringLiteral("mv=AT")), (QStringList{u"g>AT\r"_s, u"g>OK\r"_s}));

    sim.request(QStringLiteral("sp+Ngsm"));
    sim.request(QStringLiteral("sp+Nuar"));
    // The timer has to stop once the last report is switched off.
    QVERIFY(!sim.module().reportTimerActive());
    QCOMPARE(sim.request(QStringLiteral("mv=AT")), QStringList{u"g>OK\r"_s});
}

void TestModuleSim::otherAnswers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("test command") << u"sp+tst"_s
                                  << QStringList{u"+tst:ok\r"_s, u"u>Test UART correcto\r"_s};
    QTest::newRow("modem AT") << u"mv=AT"_s << QStringList{u"g>OK\r"_s};
    QTest::newRow("modem signal") << u"mv=AT+CSQ"_s
                                  << QStringList{u"g>+CSQ: 25,0\r"_s, u"g>OK\r"_s};
    // Modem commands are taken in any case, while the module's own words are not: sp+VER below is
    // an error.
    QTest::newRow("modem identity in lower case")
        << u"mv=ati"_s << QStringList{u"g>Telemod TM-900\r"_s, u"g>OK\r"_s};
    QTest::newRow("modem operator")
        << u"mv=AT+COPS?"_s << QStringList{u"g>+COPS: 0,0,\"Movistar\"\r"_qs, u"g>OK\r"_s};
    QTest::newRow("modem unknown") << u"mv=hello"_s << QStringList{u"g>ERROR\r"_s};
    // An empty modem command is answered with ERROR and not passed over in silence.
    QTest::newRow("modem empty") << u"mv="_s << QStringList{u"g>ERROR\r"_s};
    // An unknown word gets a bare "+err", whereas a refused write names the item and adds errprg.
    QTest::newRow("unknown module word") << u"sp+xyz"_s << QStringList{u"+err\r"_s};
    QTest::newRow("wrong case") << u"sp+VER"_s << QStringList{u"+err\r"_s};
    // Text with neither the sp+ nor the mv= prefix gets no answer at all.
    QTest::newRow("not for the module") << u"hello"_s << QStringList();
}

void TestModuleSim::otherAnswers()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    SimHarness sim;
    QCOMPARE(sim.request(command), lines);
}

// Creates an application object with an event loop but no display, which is enough for the timer.
QTEST_GUILESS_MAIN(TestModuleSim)
#include "tst_modulesim.moc"
