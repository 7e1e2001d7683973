/*
 * Checks how a typed line steers the simulator: a parser turns the text into a command or an
 * error, and applying the command changes either a running module or a settings object that later
 * modules take over. A last test checks what the log shows of traffic that carries codes and
 * passwords. Slots ending in _data fill a table, and Qt Test runs the slot of the same name
 * without that ending once per row. Rows share nothing, as the tests build their modules and
 * settings locally.
 */
#include "controlcommands.h"
#include "simharness.h"
#include "trafficlog.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Kind = ControlCommand::Kind;

// The simulator's standard-input commands, and what its verbose log may show.
class TestControlCommands : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void steersTheModule_data();
    void steersTheModule();
    void lastingPartKeptForLaterModules();
    void trafficLogMasksSecrets_data();
    void trafficLogMasksSecrets();
};

// Fields a command does not use are expected at their defaults: 0, false and an empty text.
void TestControlCommands::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("text");
    QTest::newRow("silent on") << u"silent on"_s << Kind::Silent << 0 << true << QString();
    // Spaces around and between the words and a trailing CR must not matter.
    QTest::newRow("split off, spaced")
        << u"  split   off \r"_s << Kind::Split << 0 << false << QString();
    QTest::newRow("drop") << u"drop 3"_s << Kind::Drop << 3 << false << QString();
    QTest::newRow("garble") << u"garble 1"_s << Kind::Garble << 1 << false << QString();
    // An item name goes into text even when it is all digits, because names such as A1F use the
    // same field; number stays 0.
    QTest::newRow("refuse tag") << u"refuse 120"_s << Kind::Refuse << 0 << false << u"120"_s;
    QTest::newRow("accept cell") << u"accept A1F"_s << Kind::Accept << 0 << false << u"A1F"_s;
    QTest::newRow("delay") << u"delay 250"_s << Kind::Delay << 250 << false << QString();
    QTest::newRow("long") << u"long 30000"_s << Kind::Long << 30000 << false << QString();
    QTest::newRow("junk") << u"junk 16"_s << Kind::Junk << 16 << false << QString();
    QTest::newRow("junk with CR") << u"junk 16 cr"_s << Kind::Junk << 16 << true << QString();
    QTest::newRow("reports") << u"reports on"_s << Kind::Reports << 0 << true << QString();
    QTest::newRow("crlf") << u"crlf on"_s << Kind::CrLf << 0 << true << QString();
    QTest::newRow("period") << u"period 100"_s << Kind::Period << 100 << false << QString();
    // Text after the command word is kept as typed, so the double space survives here but not in
    // the split row.
    QTest::newRow("version keeps its spaces")
        << u"version Ardelo  Ver 9.9:x"_s << Kind::Version << 0 << false << u"Ardelo  Ver 9.9:x"_s;
    QTest::newRow("quit") << u"quit"_s << Kind::Quit << 0 << false << QString();
}

void TestControlCommands::parse()
{
    QFETCH(QString, line);
    QFETCH(Kind, kind);
    QFETCH(int, number);
    QFETCH(bool, on);
    QFETCH(QString, text);
    const ControlParse parsed = parseControlCommand(line);
    // The error is checked first so that a failing row prints the parser's own message; command
    // must be set before it is dereferenced below.
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QVERIFY(parsed.command);
    QCOMPARE(parsed.command->kind, kind);
    QCOMPARE(parsed.command->number, number);
    QCOMPARE(parsed.command->on, on);
    QCOMPARE(parsed.command->text, text);
}

void TestControlCommands::refused_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isError"); // a blank line is neither command nor error
    QTest::newRow("blank") << u"   "_s << false;
    QTest::newRow("unknown") << u"explode"_s << true;
    QTest::newRow("missing count") << u"drop"_s << true;
    QTest::newRow("negative count") << u"drop -1"_s << true;
    QTest::newRow("count not a number") << u"garble two"_s << true;
    QTest::newRow("on/off misspelt") << u"silent yes"_s << true;
    QTest::newRow("no such tag") << u"refuse 999"_s << true;
    // A40 has the same shape as the accepted A1F, so a check of the shape alone would let it
    // through.
    QTest::newRow("no such cell") << u"refuse A40"_s << true;
    QTest::newRow("junk with a stray word") << u"junk 5 lf"_s << true;
    // A well-formed number can still be out of range: parse_data has 100 accepted, while 1 is
    // refused here.
    QTest::newRow("period too short") << u"period 1"_s << true;
    QTest::newRow("version without text") << u"version"_s << true;
    QTest::newRow("quit with an argument") << u"quit now"_s << true;
    QTest::newRow("upper case") << u"QUIT"_s << true;
}

void TestControlCommands::refused()
{
    QFETCH(QString, line);
    QFETCH(bool, isError);
    const ControlParse parsed = parseControlCommand(line);
    QVERIFY(!parsed.command);
    QCOMPARE(!parsed.error.isEmpty(), isError);
}

void TestControlCommands::steersTheModule_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("refuse") << QStringList{u"refuse 120"_s} << u"sp+120=10002"_s
                            << QByteArray("+120:errprg\r");
    QTest::newRow("refuse then accept") << QStringList{u"refuse 120"_s, u"accept 120"_s}
                                        << u"sp+120=10002"_s << QByteArray("+120:10002\r");
    QTest::newRow("drop") << QStringList{u"drop 1"_s} << u"sp+120=10002"_s << QByteArray();
    QTest::newRow("silent") << QStringList{u"silent on"_s} << u"sp+ver"_s << QByteArray();
    QTest::newRow("silent and back") << QStringList{u"silent on"_s, u"silent off"_s} << u"sp+ver"_s
                                     << QByteArray("+ver:ArdeloTex GPRS Ver 2.07:SIM\r");
    QTest::newRow("version") << QStringList{u"version Test Ver 1.00:ctl"_s} << u"sp+ver"_s
                             << QByteArray("+ver:Test Ver 1.00:ctl\r");
    QTest::newRow("crlf") << QStringList{u"crlf on"_s} << u"sp+ver"_s
                          << QByteArray("+ver:ArdeloTex GPRS Ver 2.07:SIM\r\n");
}

void TestControlCommands::steersTheModule()
{
    QFETCH(QStringList, controls);
    QFETCH(QString, request);
    QFETCH(QByteArray, reply);
    SimHarness sim;
    // Controls run in row order, so refuse followed by accept leaves the item accepted. Rows may
    // hold only lines that parse, because command is dereferenced directly.
    for (const QString &control : controls)
        applyControlCommand(*parseControlCommand(control).command, sim.module());
    sim.request(request);
    // Compared as bytes, not lines: lines() cuts after the CR, so the final LF of the crlf row
    // would go unseen.
    QCOMPARE(sim.bytes(), reply);
}

void TestControlCommands::lastingPartKeptForLaterModules()
{
    SimSettings settings;
    // The first five lines leave a lasting mark in the settings; drop and long act once on a
    // running module, so here they are applied only to show that they do no harm.
    for (const QString &line : {u"refuse 142"_s, u"split on"_s, u"delay 40"_s, u"period 500"_s,
                                u"version X Ver 1:y"_s, u"drop 5"_s, u"long 10"_s})
        applyControlCommand(*parseControlCommand(line).command, settings);
    QVERIFY(settings.refused.contains(u"142"_s));
    QVERIFY(settings.splitLines);
    QCOMPARE(settings.replyDelay, 40ms);
    QCOMPARE(settings.reportPeriod, 500ms);
    QCOMPARE(settings.versionText, u"X Ver 1:y"_s);

    // A module made later from these settings refuses too, without the one-shot drops.
    ModuleSim later;
    later.setSettings(settings);
    // Had the five drops been carried over, the write at the end would get no echo at all instead
    // of its refusal.
    QCOMPARE(later.echoesToDrop(), 0);
    SimHarness sim(&later);
    // The settings brought split lines and a 40 ms delay along. request() returns only what
    // arrives during the call, so both are switched off first.
    sim.module().setSplitLines(false);
    sim.module().setReplyDelay(0ms);
    QCOMPARE(sim.request(u"sp+142=1111"_s), QStringList{u"+142:errprg\r"_s});
}

void TestControlCommands::trafficLogMasksSecrets_data()
{
    // The mask is four stars whatever the length of the value, so the log does not give the length
    // away either.
    QTest::addColumn<QByteArray>("traffic");
    QTest::addColumn<QString>("logged");
    QTest::newRow("SMS code write") << QByteArray("sp+180=4321") << u"sp+180=****"_s;
    QTest::newRow("SMS code echo") << QByteArray("+180:4321") << u"+180:****"_s;
    // The refusal word is no secret and stays readable, although the same tag has its value masked
    // in the row above.
    QTest::newRow("SMS code refused") << QByteArray("+180:errprg") << u"+180:errprg"_s;
    QTest::newRow("password write") << QByteArray("sp+A3F=s3cret") << u"sp+A3F=****"_s;
    QTest::newRow("password in the list") << QByteArray("+A31:wap125") << u"+A31:****"_s;
    // The value sits behind the second equals sign; the modem command before it must stay legible.
    QTest::newRow("SIM PIN") << QByteArray("mv=at+cpin=0000") << u"mv=at+cpin=****"_s;
    QTest::newRow("APN is no secret") << QByteArray("+A11:airtelwap.es") << u"+A11:airtelwap.es"_s;
    QTest::newRow("port is no secret") << QByteArray("sp+120=10001") << u"sp+120=10001"_s;
    // The size is given because the data holds a zero byte, where a plain C string would end. 0x00
    // and 0x81 are written out as escapes, while 0xf3 is a printable Latin-1 letter and appears as
    // itself.
    QTest::newRow("control bytes shown") << QByteArray("+x\x00\x81\xf3", 5) << u"+x\\x00\\x81ó"_s;
}

void TestControlCommands::trafficLogMasksSecrets()
{
    QFETCH(QByteArray, traffic);
    QFETCH(QString, logged);
    QCOMPARE(loggableTraffic(traffic), logged);
}

QTEST_GUILESS_MAIN(TestControlCommands)
#include "tst_controlcommands.moc"
