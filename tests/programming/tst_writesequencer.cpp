#include "moduleconfig.h"
#include "parameterstage.h"
#include "readback.h"
#include "replyrouter.h"
#include "sessionactivity.h"
#include "writesequencer.h"

#include <QCoreApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The sequencer on the module's configuration, with no widget, and the transport
// replaced by a recorder. Echoes go through the real router.
struct Rig {
    LinkState state;
    IntervalTimer gravar{100ms, false};
    IntervalTimer circuit{1000ms, true};
    RequestSender sender{state};
    SessionActivity activity;
    QStringList sent;
    ModuleConfig config;
    WriteSequencer seq{state, sender, activity, gravar, circuit};
    ParameterStage editStage{ParameterStage::Kind::Text, config};
    ParameterStage comboStage{ParameterStage::Kind::List, config};
    ParameterStage radioStage{ParameterStage::Kind::Radio, config};
    ReplyConsumers consumers;
    QStringList ports;

    Rig()
    {
        sender.setSerialWriter([this](const QString &r) { sent << r; });
        seq.addStage("edit", "ComboBox", &editStage);
        seq.addStage("ComboBox", "RadioGroup", &comboStage);
        seq.addStage("RadioGroup", "final", &radioStage);
        editStage.showGprsPort = [this](const QString &p) { ports << p; };
        consumers.writeEchoArrived = [this] { gravar.setInterval(WriteSequencer::AtOnce); };
    }

    static QList<int> allTags()
    {
        return ModuleConfig::tagsOf(ModuleConfig::Kind::Text)
               + ModuleConfig::tagsOf(ModuleConfig::Kind::List)
               + ModuleConfig::tagsOf(ModuleConfig::Kind::Radio);
    }
    // A value the user typed or picked: set and marked.
    void type(int tag, const QString &text)
    {
        config.setText(tag, text);
        config.mark(tag);
    }
    void pick(int tag, int index)
    {
        config.setIndex(tag, index);
        config.mark(tag);
    }
    void tick() { seq.TimerGravarTimer(); }
    // A pass of two fields under way, the first sent and not yet answered.
    void startTwoFieldPass(const QString &port)
    {
        type(120, port);
        type(143, QStringLiteral("30"));
        seq.startParameterPass();
        tick();
    }
    void echo(const QString &line) { routeReplyLine(state, line, consumers, LinkKind::Serial); }
    // "+120" from "\rsp+120=10001\r"
    static QString nameOf(const QString &command)
    {
        return command.mid(4, command.indexOf(u'=') - 4);
    }
    static QString valueOf(const QString &command)
    {
        return command.mid(command.indexOf(u'=') + 1).chopped(1);
    }
    // Echo the last command as the module would and tick.
    void answer(const QString &value = QString())
    {
        const QString last = sent.last();
        echo(u'+' + nameOf(last) + u':' + (value.isNull() ? valueOf(last) : value) + u'\r');
        tick();
    }
};

} // namespace

using Outcomes = QList<UnconfirmedItem>;
Q_DECLARE_METATYPE(Outcomes)

class TestWriteSequencer : public QObject {
    Q_OBJECT
private slots:
    void everyFieldRedIsWrittenInTableOrder();
    void valueForms_data();
    void valueForms();
    void refusedFieldIsRejectedAndThePassGoesOn();
    void threeDisagreeingEchoesSkipTheField();
    void silentModuleAbandonsAfterFourSends();
    void stopEndsTheItemUnderWayThenThePass();
    void noModuleKeepsAWriteGoing_data();
    void noModuleKeepsAWriteGoing();
    void nothingRedSendsOnlyTheHandshake();
    void readBackDuringAPassEndsIt();
    void lostTransportEndsThePass();
    void endingSaysHowItWent_data();
    void endingSaysHowItWent();
    void valueWithALineBreakIsNeverSent();
    void anEchoIsNotLostToAReportBeforeTheNextStep();
};

void TestWriteSequencer::everyFieldRedIsWrittenInTableOrder()
{
    Rig r;
    const QStringList texts{"10001", "1234", "192.0.2.1/5000", "123456", "10", "198.51.100.2/9000",
                            "4321",  "30"};
    for (int i = 0; i < 8; ++i)
        r.config.setText(ModuleConfig::tagsOf(ModuleConfig::Kind::Text)[i], texts[i]);
    r.config.setIndex(100, 4);
    r.config.setIndex(130, 2);
    r.config.setIndex(140, 1);
    r.config.setIndex(144, 1);
    for (int tag : Rig::allTags())
        r.config.mark(tag);

    r.seq.startParameterPass();
    QVERIFY(!r.circuit.isActive());
    QVERIFY(r.gravar.isActive());
    QCOMPARE(r.gravar.interval(), 100);
    QVERIFY(r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Writing);
    r.tick();
    for (int guard = 0; guard < 20 && r.gravar.isActive(); ++guard) {
        if (r.sent.last() == u"\rsp+ver\r")
            break;
        QCOMPARE(r.state.PendingCommand, u'+' + Rig::nameOf(r.sent.last()));
        r.answer();
        QCOMPARE(r.gravar.interval(), WriteSequencer::AtOnce);
        r.tick(); // the send step that follows at once
    }
    QStringList names;
    for (const QString &c : r.sent)
        names << (c == u"\rsp+ver\r" ? QStringLiteral("ver") : Rig::nameOf(c));
    QCOMPARE(names, (QStringList{"120", "180", "131", "132", "133", "141", "142", "143", "100",
                                 "130", "140", "144", "ver"}));
    QCOMPARE(r.sent[0], QStringLiteral("\rsp+120=10001\r"));
    QCOMPARE(r.sent[8], QStringLiteral("\rsp+100=19200\r"));
    QCOMPARE(r.sent[9], QStringLiteral("\rsp+130=2\r"));
    QCOMPARE(r.sent[11], QStringLiteral("\rsp+144=1\r"));
    for (int tag : Rig::allTags())
        QVERIFY2(!r.config.isModified(tag), qPrintable(QString::number(tag)));
    QCOMPARE(r.ports, QStringList{"10001"});
    QCOMPARE(r.state.ProgStage, QStringLiteral("final"));
    QCOMPARE(r.state.PendingCommand, QStringLiteral("+ver"));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
}

void TestWriteSequencer::valueForms_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("index"); // list/radio selection before the pass, -1 none
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("speed list as its text") << 100 << 4 << "19200"
                                            << "19200" << true;
    QTest::newRow("speed list, index echoed back does not confirm") << 100 << 4 << "19200"
                                                                    << "4" << false;
    QTest::newRow("list by index") << 140 << 2 << "2"
                                   << "2" << true;
    QTest::newRow("list with nothing selected sends 0") << 140 << -1 << "0"
                                                        << "0" << true;
    QTest::newRow("list echo that is no number never confirms") << 130 << 0 << "0"
                                                                << "x" << false;
    QTest::newRow("radio with nothing selected sends 0") << 144 << -1 << "0"
                                                         << "0" << true;
    QTest::newRow("radio echo 3 counts as 0") << 144 << -1 << "0"
                                              << "3" << true;
    QTest::newRow("radio echo of a letter counts as 0") << 144 << 0 << "0"
                                                        << "k" << true;
    QTest::newRow("radio 1") << 144 << 1 << "1"
                             << "1" << true;
    QTest::newRow("radio 1, echo 2 counts as 0") << 144 << 1 << "1"
                                                 << "2" << false;
}

void TestWriteSequencer::valueForms()
{
    QFETCH(int, tag);
    QFETCH(int, index);
    QFETCH(QString, sent);
    QFETCH(QString, echo);
    QFETCH(bool, confirmed);
    Rig r;
    r.pick(tag, index);

    r.seq.startParameterPass();
    r.tick();
    QCOMPARE(r.sent, QStringList{"\rsp+" + QString::number(tag) + "=" + sent + "\r"});
    r.answer(echo);
    QCOMPARE(r.config.isModified(tag), !confirmed);
    if (index < 0) // what was sent is what the configuration holds from then on
        QCOMPARE(r.config.index(tag), 0);
    // A confirmed value is what the module now holds; an unconfirmed one is unknown.
    QCOMPARE(r.config.isHeld(tag), confirmed);
    if (confirmed)
        QCOMPARE(r.config.heldIndex(tag), r.config.index(tag));
    QCOMPARE(r.seq.ItemRetries, confirmed ? 3 : 2);
}

void TestWriteSequencer::refusedFieldIsRejectedAndThePassGoesOn()
{
    Rig r;
    r.config.setText(180, "12a4");
    r.config.setText(131, "192.0.2.1/5000");
    r.config.mark(180);
    r.config.mark(131);
    r.seq.startParameterPass();
    r.tick();
    r.answer("errprg");
    QVERIFY(r.config.isRejected(180));
    QVERIFY(r.config.text(180).isEmpty());
    QVERIFY(!r.config.isEnabled(180));
    r.tick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+131=192.0.2.1/5000\r"));
}

void TestWriteSequencer::threeDisagreeingEchoesSkipTheField()
{
    Rig r;
    r.config.setText(143, "30");
    r.config.setIndex(130, 1);
    r.config.mark(143);
    r.config.mark(130);
    r.seq.startParameterPass();
    r.tick();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.sent.last(), QStringLiteral("\rsp+143=30\r"));
        r.answer("31");
        r.tick();
    }
    QCOMPARE(r.sent.size(), 4);
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+130=1\r"));
    QVERIFY(r.config.isModified(143));
}

// An interrupted pass waits for the item already sent, then sends nothing more.
void TestWriteSequencer::stopEndsTheItemUnderWayThenThePass()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));
    QCOMPARE(r.sent, QStringList{"\rsp+120=10001\r"});
    r.seq.stopAfterCurrentItem();
    r.tick(); // no answer yet: the same item again, not the next
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+120=10001\r"));
    r.answer("10001");
    r.tick();
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+120=10001\r", "\rsp+ver\r"}));
    QVERIFY(!r.config.isModified(120));
    QVERIFY(r.config.isModified(143));
    QCOMPARE(r.seq.unconfirmed(), (QList<UnconfirmedItem>{{"143", ItemOutcome::NoAnswer}}));
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
    // The next pass is not stopped.
    r.seq.startParameterPass();
    r.tick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+143=30\r"));
}

void TestWriteSequencer::silentModuleAbandonsAfterFourSends()
{
    Rig r;
    QList<std::pair<ProgressNote, int>> activity;
    r.seq.showProgress = [&](ProgressNote note, int count) { activity.append({note, count}); };
    r.config.setText(120, "10001");
    r.config.mark(120);
    r.seq.startParameterPass();
    for (int i = 0; i < 4; ++i) {
        QVERIFY(r.gravar.isActive());
        r.tick();
        QCOMPARE(r.gravar.interval(), WriteSequencer::EchoWait);
    }
    // Four tries, then the ending every pass has: the handshake, the supervisor,
    // the normal cursor, and what was left unconfirmed said.
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+120=10001\r", "\rsp+120=10001\r",
                                  "\rsp+120=10001\r", "\rsp+ver\r"}));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QCOMPARE(r.state.RetryCount, 3);
    QVERIFY(r.config.isModified(120));
    QCOMPARE(activity, (QList<std::pair<ProgressNote, int>>{{ProgressNote::Writing, 0},
                                                            {ProgressNote::WriteIncomplete, 1}}));
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
}

void TestWriteSequencer::noModuleKeepsAWriteGoing_data()
{
    QTest::addColumn<QString>("noise"); // what the module says before every tick
    QTest::addColumn<bool>("second");   // the unanswered item follows a confirmed one
    const struct {
        const char *name;
        const char *line;
    } modules[] = {
        {"silent", ""},
        {"status reports", "+inft:Polling\r"},
        {"another item's echo", "+130:2\r"},
        {"version replies", "+ver:Ardelo Ver 2.14:x\r"},
        {"an unknown reply", "+zzz:1\r"},
    };
    for (const auto &m : modules) {
        QTest::addRow("%s, first item", m.name) << QString::fromLatin1(m.line) << false;
        QTest::addRow("%s, after a confirmed item", m.name) << QString::fromLatin1(m.line) << true;
    }
}

// Whatever else the module says, an item it does not answer goes out four times and
// the write is abandoned; the supervisor takes over again.
void TestWriteSequencer::noModuleKeepsAWriteGoing()
{
    QFETCH(QString, noise);
    QFETCH(bool, second);
    Rig r;
    r.config.setText(120, "10001");
    r.config.mark(120);
    if (second) {
        r.config.setText(143, "30");
        r.config.mark(143);
    }
    r.seq.startParameterPass();
    r.tick();
    if (second) {
        r.answer(); // 120 confirmed
        r.tick();   // the send step that follows at once: 143
    }
    const QString unanswered = r.sent.last();
    for (int tick = 0; tick < 20 && r.gravar.isActive(); ++tick) {
        if (!noise.isEmpty())
            r.echo(noise);
        r.tick();
    }
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.sent.count(unanswered), 4);
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
    QVERIFY(r.config.isModified(second ? 143 : 120));
}

void TestWriteSequencer::nothingRedSendsOnlyTheHandshake()
{
    Rig r;
    r.seq.startParameterPass();
    r.tick();
    QCOMPARE(r.sent, QStringList{"\rsp+ver\r"});
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(r.circuit.isActive());
}

void TestWriteSequencer::readBackDuringAPassEndsIt()
{
    Rig r;
    QList<Outcomes> reports;
    r.seq.reportUnconfirmed = [&](const Outcomes &items) { reports << items; };
    ParameterReadBack readBack(r.state, r.sender, r.activity, r.config);
    readBack.setWriteSequencer(&r.seq);
    r.config.setText(120, "10001");
    r.config.setText(143, "30");
    r.config.mark(120);
    r.config.mark(143);
    r.seq.startParameterPass();
    r.tick();

    readBack.start();
    // The pass's ending, then the read-back; the supervisor runs again.
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+ver\r", "\rsp+1xx\r"}));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(reports.isEmpty());
    QCOMPARE(r.state.ProgStage, QStringLiteral("xxx"));
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::ReadingBack);
    QVERIFY(r.activity.busy());

    // With no pass under way a read-back starts as always.
    readBack.start();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+1xx\r"));
    QCOMPARE(r.sent.count(QStringLiteral("\rsp+ver\r")), 1);
}

// The transport goes away mid-pass: the pass ends as an abandoned one, at once, and
// what was not confirmed stays red for the next "Programar".
void TestWriteSequencer::lostTransportEndsThePass()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10002"));
    QCOMPARE(r.sent, QStringList{"\rsp+120=10002\r"});

    r.seq.transportLost();
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(r.state.ProgStage.isEmpty());
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
    QVERIFY(r.config.isModified(120));
    QVERIFY(r.config.isModified(143));

    // Nothing under way: nothing to end, the supervisor is left alone.
    r.circuit.setInterval(1000);
    r.seq.transportLost();
    QCOMPARE(r.circuit.interval(), 1000);
}

void TestWriteSequencer::endingSaysHowItWent_data()
{
    // What the module answers to each request, by item name: an echo value,
    // "errprg", or nothing (absent). Fields 120 and 143 are red.
    QTest::addColumn<QString>("port"); // EPort's text
    QTest::addColumn<QString>("answer120");
    QTest::addColumn<QString>("answer143");
    QTest::addColumn<Outcomes>("unconfirmed");
    QTest::addColumn<QStringList>("stillRed");

    QTest::newRow("all confirmed") << "10001"
                                   << "10001"
                                   << "30" << Outcomes{} << QStringList{};
    QTest::newRow("refused") << "10001"
                             << "errprg"
                             << "30" << Outcomes{{"120", ItemOutcome::Rejected}} << QStringList{};
    QTest::newRow("three different echoes")
        << "10001"
        << "10002"
        << "30" << Outcomes{{"120", ItemOutcome::Differs}} << QStringList{"120"};
    QTest::newRow("no answer: the rest is not reached either")
        << "10001" << QString() << "30"
        << Outcomes{{"120", ItemOutcome::NoAnswer}, {"143", ItemOutcome::NoAnswer}}
        << QStringList{"120", "143"};
    QTest::newRow("a line break in the value: its first line alone")
        << "10001\rsp+180=0000"
        << "10001"
        << "30" << Outcomes{} << QStringList{};
}

void TestWriteSequencer::endingSaysHowItWent()
{
    QFETCH(QString, port);
    QFETCH(QString, answer120);
    QFETCH(QString, answer143);
    QFETCH(Outcomes, unconfirmed);
    QFETCH(QStringList, stillRed);
    Rig r;
    QList<Outcomes> reports;
    QList<std::pair<ProgressNote, int>> activity;
    r.seq.reportUnconfirmed = [&](const Outcomes &items) { reports << items; };
    r.seq.showProgress = [&](ProgressNote note, int count) { activity.append({note, count}); };
    r.config.setText(120, port);
    r.config.setText(143, "30");
    r.config.mark(120);
    r.config.mark(143);
    r.seq.startParameterPass();
    r.tick();
    for (int guard = 0; guard < 30 && r.gravar.isActive(); ++guard) {
        const QString last = r.sent.isEmpty() ? QString() : r.sent.last();
        const QString answer = last.startsWith(u"\rsp+120=")   ? answer120
                               : last.startsWith(u"\rsp+143=") ? answer143
                                                               : QString();
        if (answer.isNull())
            r.tick();
        else
            r.answer(answer);
    }
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+ver\r"));
    for (const QString &request : std::as_const(r.sent))
        QVERIFY2(!request.mid(1).contains(u'\r') || request.indexOf(u'\r', 1) == request.size() - 1,
                 qPrintable(request));
    QVERIFY(!r.sent.contains(QStringLiteral("\rsp+180=0000\r")));
    QCOMPARE(r.seq.unconfirmed(), unconfirmed);
    QCOMPARE(reports.size(), unconfirmed.isEmpty() ? 0 : 1);
    QCOMPARE(activity.last(),
             unconfirmed.isEmpty()
                 ? std::pair(ProgressNote::None, 0)
                 : std::pair(ProgressNote::WriteIncomplete, int(unconfirmed.size())));
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.circuit.interval(), 3000);
    for (int tag : {120, 143})
        QCOMPARE(r.config.isModified(tag), stillRed.contains(QString::number(tag)));
}

// The configuration never holds a line break; should a value with one reach the
// sequencer all the same, nothing goes out for it and it is reported as not valid.
void TestWriteSequencer::valueWithALineBreakIsNeverSent()
{
    Rig r;
    r.seq.startPass(QStringLiteral("edit"));
    QVERIFY(!r.seq.sendItem(QStringLiteral("131"), QStringLiteral("10.9.8.7/6000\rsp+180=0000")));
    QVERIFY(!r.seq.sendItem(QStringLiteral("A13"), QStringLiteral("apn\n")));
    QVERIFY(r.sent.isEmpty());
    QCOMPARE(r.seq.unconfirmed(),
             (Outcomes{{"131", ItemOutcome::NotValid}, {"A13", ItemOutcome::NotValid}}));
}

// The echo confirms its item even when a status report comes in before the pass
// looks at it: the item is not sent again.
void TestWriteSequencer::anEchoIsNotLostToAReportBeforeTheNextStep()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));
    QCOMPARE(r.sent, QStringList{"\rsp+120=10001\r"});
    r.echo(QStringLiteral("+120:10001\r"));
    r.echo(QStringLiteral("+infc:#1B4#25#31#40#51#60#\r")); // before the step at once
    r.tick(); // takes the echo
    r.tick(); // the next item
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+143=30\r"}));
    QCOMPARE(r.config.state(120), ModuleConfig::State::Clean);
}

QTEST_GUILESS_MAIN(TestWriteSequencer)
#include "tst_writesequencer.moc"
