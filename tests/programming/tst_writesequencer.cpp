// Write passes on a module session whose serial port is a fake the test holds, on
// a clock the test moves on: every item is checked on the wire, with its time.

#include "programmingrig.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString Handshake = protocol::versionHandshake();

struct Rig : ProgrammingRig {
    Rig()
        : progress(&programming, &ProgrammingSession::progressNoted),
          reports(&programming, &ProgrammingSession::passLeftUnconfirmed)
    {
    }

    static QList<int> allTags()
    {
        return ModuleConfig::tagsOf(ModuleConfig::Kind::Text)
               + ModuleConfig::tagsOf(ModuleConfig::Kind::List)
               + ModuleConfig::tagsOf(ModuleConfig::Kind::Radio);
    }
    // "Programar": the first item goes out 100 ms later.
    void write()
    {
        started = clock.now();
        programming.writeParameters();
        clock.advance(WriteSequencer::FirstStep);
    }
    // A pass of two fields under way, the first sent and not yet answered.
    void startTwoFieldPass(const QString &port)
    {
        type(120, port);
        type(143, QStringLiteral("30"));
        write();
    }
    // Times relative to the pass's start.
    QList<qint64> passTimes() const
    {
        QList<qint64> at;
        for (qint64 t : times())
            at << t - started;
        return at;
    }
    bool writing() const
    {
        return session.moduleLink().activity().kind() == SessionActivity::Kind::Writing;
    }
    // The supervisor is back: it ticks 3 s after the pass's end, and its handshake
    // goes out then only because the module was silent.
    bool supervisorBackAfter(qint64 ended)
    {
        serial->clearSent();
        clock.advance(ended + 3000 - clock.now() - 1);
        if (!sent().isEmpty())
            return false;
        clock.advance(1);
        return sent() == QStringList{Handshake};
    }

    QSignalSpy progress;
    QSignalSpy reports;
    qint64 started = 0;
};

} // namespace

using Outcomes = QList<UnconfirmedItem>;

// A stage that plans the items it is given (name, value) and takes every echo.
struct PlannedStage : WriteStage {
    explicit PlannedStage(std::initializer_list<std::pair<const char *, const char *>> named)
    {
        for (const auto &[name, value] : named) {
            PassItem item;
            item.name = QString::fromLatin1(name);
            item.value = QString::fromLatin1(value);
            items << item;
        }
    }
    QList<PassItem> items;
    QList<PassItem> plan() const override { return items; }
    std::optional<QString> valueToSend(const PassItem &item) override { return item.value; }
    ItemResult judge(const PassItem &, const QString &) override { return ItemResult::Confirmed; }
};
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
    void aGateThatAnswersLaterHoldsTheBytes_data();
    void aGateThatAnswersLaterHoldsTheBytes();
    void typingDuringTheItemWaitsForTheNextPass();
    void anEchoIsNotLostToAReportBeforeTheNextStep();
    void aLineReadWithTheEchoDoesNotAnswerTheNextItem();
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

    r.programming.writeParameters();
    r.started = r.clock.now();
    QVERIFY(r.session.moduleLink().activity().busy());
    QVERIFY(r.writing());
    r.clock.advance(99);
    QVERIFY(r.sent().isEmpty());
    r.clock.advance(1);
    for (int guard = 0; guard < 20 && r.writing(); ++guard) {
        r.clock.advance(7); // the module takes 7 ms to echo
        r.answer();
    }
    QStringList names;
    for (const QString &c : r.sent())
        names << (c == Handshake ? QStringLiteral("ver") : Rig::nameOf(c));
    QCOMPARE(names, (QStringList{"120", "180", "131", "132", "133", "141", "142", "143", "100",
                                 "130", "140", "144", "ver"}));
    QCOMPARE(r.sent()[0], QStringLiteral("\rsp+120=10001\r"));
    QCOMPARE(r.sent()[8], QStringLiteral("\rsp+100=19200\r"));
    QCOMPARE(r.sent()[9], QStringLiteral("\rsp+130=2\r"));
    QCOMPARE(r.sent()[11], QStringLiteral("\rsp+144=1\r"));
    // Each item as soon as the one before is confirmed; the handshake after the last.
    QList<qint64> expected;
    for (int i = 0; i < 13; ++i)
        expected << 100 + 7 * i;
    QCOMPARE(r.passTimes(), expected);
    for (int tag : Rig::allTags())
        QVERIFY2(!r.config.isModified(tag), qPrintable(QString::number(tag)));
    QCOMPARE(r.programming.moduleStatus().gprsPort(), QStringLiteral("10001"));
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(r.supervisorBackAfter(r.started + 100 + 7 * 12));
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

    r.write();
    const QString request = "\rsp+" + QString::number(tag) + "=" + sent + "\r";
    QCOMPARE(r.sent(), QStringList{request});
    r.answer(echo);
    QCOMPARE(r.config.isModified(tag), !confirmed);
    if (index < 0) // what was sent is what the configuration holds from then on
        QCOMPARE(r.config.index(tag), 0);
    // A confirmed value is what the module now holds; an unconfirmed one is unknown.
    QCOMPARE(r.config.isHeld(tag), confirmed);
    if (confirmed)
        QCOMPARE(r.config.heldIndex(tag), r.config.index(tag));
    // Confirmed, the pass ends; disagreeing, the item goes again at once.
    QCOMPARE(r.sent(), (QStringList{request, confirmed ? Handshake : request}));
    QCOMPARE(r.passTimes().last(), 100);
}

void TestWriteSequencer::refusedFieldIsRejectedAndThePassGoesOn()
{
    Rig r;
    r.type(180, "12a4");
    r.type(131, "192.0.2.1/5000");
    r.write();
    QCOMPARE(r.sent(), QStringList{"\rsp+180=12a4\r"});
    r.answer("errprg");
    QVERIFY(r.config.isRejected(180));
    QVERIFY(r.config.text(180).isEmpty());
    QVERIFY(!r.config.isEnabled(180));
    QCOMPARE(r.last(), QStringLiteral("\rsp+131=192.0.2.1/5000\r"));
}

void TestWriteSequencer::threeDisagreeingEchoesSkipTheField()
{
    Rig r;
    r.type(143, "30");
    r.config.setIndex(130, 1);
    r.config.mark(130);
    r.write();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.last(), QStringLiteral("\rsp+143=30\r"));
        r.answer("31");
    }
    QCOMPARE(r.sent().size(), 4);
    QCOMPARE(r.last(), QStringLiteral("\rsp+130=1\r"));
    QVERIFY(r.config.isModified(143));
}

// An interrupted pass waits for the item already sent, then sends nothing more.
void TestWriteSequencer::stopEndsTheItemUnderWayThenThePass()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));
    QCOMPARE(r.sent(), QStringList{"\rsp+120=10001\r"});
    r.programming.stopAfterCurrentItem();
    r.clock.advance(Request::ResendAfter); // no answer yet: the same item again, not the next
    QCOMPARE(r.last(), QStringLiteral("\rsp+120=10001\r"));
    r.answer("10001");
    QCOMPARE(r.sent(), (QStringList{"\rsp+120=10001\r", "\rsp+120=10001\r", Handshake}));
    QCOMPARE(r.passTimes(), (QList<qint64>{100, 2100, 2100}));
    QVERIFY(!r.config.isModified(120));
    QVERIFY(r.config.isModified(143));
    QCOMPARE(r.reports.count(), 1);
    // 143 never went out: the report says so, not that it went unanswered.
    QCOMPARE(r.reports.at(0).at(0).value<Outcomes>(), (Outcomes{{"143", ItemResult::NotSent}}));
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    // The next pass is not stopped.
    r.write();
    QCOMPARE(r.last(), QStringLiteral("\rsp+143=30\r"));
}

void TestWriteSequencer::silentModuleAbandonsAfterFourSends()
{
    Rig r;
    r.type(120, "10001");
    r.write();
    r.clock.advance(10000);
    // Four sends, 2 s apart, then the ending every pass has: the handshake, the
    // supervisor, the normal cursor, and what was left unconfirmed said.
    const QString item = QStringLiteral("\rsp+120=10001\r");
    QCOMPARE(r.sent().mid(0, 5), (QStringList{item, item, item, item, Handshake}));
    QCOMPARE(r.passTimes().mid(0, 5), (QList<qint64>{100, 2100, 4100, 6100, 6100}));
    QVERIFY(r.config.isModified(120));
    QList<std::pair<ProgressNote, int>> notes;
    for (const QList<QVariant> &note : r.progress)
        notes.append({note.at(0).value<ProgressNote>(), note.at(1).toInt()});
    QCOMPARE(notes, (QList<std::pair<ProgressNote, int>>{{ProgressNote::Writing, 0},
                                                         {ProgressNote::WriteIncomplete, 1}}));
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    // The supervisor's first tick after it, 3 s on, finds the module silent.
    QCOMPARE(r.passTimes().value(5), 9100);
    QCOMPARE(r.sent().value(5), Handshake);
}

void TestWriteSequencer::noModuleKeepsAWriteGoing_data()
{
    QTest::addColumn<QString>("noise"); // what the module says every half second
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
    r.type(120, "10001");
    if (second)
        r.type(143, "30");
    r.write();
    if (second)
        r.answer(); // 120 confirmed; 143 goes out at once
    const QString unanswered = r.last();
    for (int i = 0; i < 40 && r.writing(); ++i) {
        if (!noise.isEmpty())
            r.say(noise);
        r.clock.advance(500);
    }
    QVERIFY(!r.writing());
    QCOMPARE(r.sent().count(unanswered), 4);
    QCOMPARE(r.last(), Handshake);
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(r.config.isModified(second ? 143 : 120));
}

void TestWriteSequencer::nothingRedSendsOnlyTheHandshake()
{
    Rig r;
    r.write();
    QCOMPARE(r.sent(), QStringList{Handshake});
    QCOMPARE(r.passTimes(), QList<qint64>{100});
    QVERIFY(!r.writing());
    QVERIFY(r.supervisorBackAfter(r.started + 100));
}

void TestWriteSequencer::readBackDuringAPassEndsIt()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));

    r.programming.readBack();
    // The pass's ending, then the read-back; the supervisor runs again.
    QCOMPARE(r.sent(), (QStringList{"\rsp+120=10001\r", Handshake, "\rsp+1xx\r"}));
    QCOMPARE(r.reports.count(), 0);
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::ReadingBack);
    QVERIFY(r.session.moduleLink().activity().busy());
    // The read-back takes the module's lines; the echo of the abandoned item is no
    // longer awaited.
    r.say(QStringLiteral("+120:10001\r"));
    QCOMPARE(r.config.text(120), QStringLiteral("10001"));
    QVERIFY(!r.config.isModified(120));
    r.clock.advance(5000);
    QVERIFY(!r.sent().contains(QStringLiteral("\rsp+143=30\r")));

    // With no pass under way a read-back starts as always.
    r.programming.readBack();
    QCOMPARE(r.last(), QStringLiteral("\rsp+1xx\r"));
}

// The transport goes away mid-pass: the pass ends as an abandoned one, at once, and
// what was not confirmed stays red for the next "Programar".
void TestWriteSequencer::lostTransportEndsThePass()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10002"));
    QCOMPARE(r.sent(), QStringList{"\rsp+120=10002\r"});

    r.serial->drop();
    QVERIFY(!r.writing());
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(r.config.isModified(120));
    QVERIFY(r.config.isModified(143));
    // Nothing of the pass goes on; the supervisor reopens the port 3 s later and
    // greets whatever is there.
    const qint64 lost = r.clock.now();
    r.clock.advance(2999);
    QCOMPARE(r.sent().size(), 1);
    r.clock.advance(1);
    QCOMPARE(r.serial->openings(), 2);
    QCOMPARE(r.sent().mid(1), QStringList{Handshake});
    QCOMPARE(r.times().last() - lost, 3000);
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
                             << "30" << Outcomes{{"120", ItemResult::Refused}} << QStringList{};
    QTest::newRow("three different echoes")
        << "10001"
        << "10002"
        << "30" << Outcomes{{"120", ItemResult::Differs}} << QStringList{"120"};
    QTest::newRow("no answer: the rest is not reached either")
        << "10001" << QString() << "30"
        << Outcomes{{"120", ItemResult::Unanswered}, {"143", ItemResult::NotSent}}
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
    r.type(120, port);
    r.type(143, "30");
    r.write();
    for (int guard = 0; guard < 30 && r.writing(); ++guard) {
        const QString last = r.last();
        const QString answer = last.startsWith(u"\rsp+120=")   ? answer120
                               : last.startsWith(u"\rsp+143=") ? answer143
                                                               : QString();
        if (answer.isNull())
            r.clock.advance(Request::ResendAfter);
        else
            r.answer(answer);
    }
    QVERIFY(!r.writing());
    QCOMPARE(r.last(), Handshake);
    for (const QString &request : r.sent())
        QVERIFY2(!request.mid(1).contains(u'\r') || request.indexOf(u'\r', 1) == request.size() - 1,
                 qPrintable(request));
    QVERIFY(!r.sent().contains(QStringLiteral("\rsp+180=0000\r")));
    QCOMPARE(r.reports.count(), unconfirmed.isEmpty() ? 0 : 1);
    if (!unconfirmed.isEmpty())
        QCOMPARE(r.reports.at(0).at(0).value<Outcomes>(), unconfirmed);
    const QList<QVariant> note = r.progress.last();
    QCOMPARE(note.at(0).value<ProgressNote>(),
             unconfirmed.isEmpty() ? ProgressNote::None : ProgressNote::WriteIncomplete);
    QCOMPARE(note.at(1).toInt(), int(unconfirmed.size()));
    QVERIFY(!r.session.moduleLink().activity().busy());
    for (int tag : {120, 143})
        QCOMPARE(r.config.isModified(tag), stillRed.contains(QString::number(tag)));
}

// The configuration never holds a line break; should a value with one reach the
// sequencer all the same, nothing goes out for it, it is reported as not valid, and
// the pass goes on.
void TestWriteSequencer::valueWithALineBreakIsNeverSent()
{
    PlannedStage stage({{"131", "10.9.8.7/6000\rsp+180=0000"}, {"A13", "apn\n"}, {"120", "10001"}});
    ProgrammingRig r;
    WriteSequencer seq(r.session.moduleLink());
    QSignalSpy ended(&seq, &WriteSequencer::itemEnded);
    seq.startPass({&stage}, true, {});
    r.clock.advance(WriteSequencer::FirstStep);
    QCOMPARE(r.sent(), QStringList{"\rsp+120=10001\r"});
    QCOMPARE(seq.unconfirmed(),
             (Outcomes{{"131", ItemResult::NotValid}, {"A13", ItemResult::NotValid}}));
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.at(1).at(0).value<qsizetype>(), 1);
}

// A gate that answers later (the record of a turn's items committed together): no
// byte of an item leaves before its answer; a yes sends it, a value that cannot be
// sent is passed over as ever, a no ends the pass with the rest not sent, and an
// answer after the pass ended sends nothing.
void TestWriteSequencer::aGateThatAnswersLaterHoldsTheBytes_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QList<int>>("results");
    using R = ItemResult;
    QTest::newRow("yes to each") << QList<bool>{true, true, true}
                                 << QStringList{"\rsp+120=10001\r", "\rsp+143=45\r"}
                                 << QList<int>{int(R::NotValid), int(R::Confirmed),
                                               int(R::Confirmed)};
    QTest::newRow("no to the last")
        << QList<bool>{true, true, false} << QStringList{"\rsp+120=10001\r"}
        << QList<int>{int(R::NotValid), int(R::Confirmed), int(R::NotSent)};
}

void TestWriteSequencer::aGateThatAnswersLaterHoldsTheBytes()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, sent);
    QFETCH(QList<int>, results);
    struct Later : SendGate {
        QList<qsizetype> asked;
        SendAnswer mayWrite(qsizetype index, const QString &) override
        {
            asked << index;
            return SendAnswer::Later;
        }
    } gate;
    PlannedStage stage({{"A13", "apn\n"}, {"120", "10001"}, {"143", "45"}});
    ProgrammingRig r;
    WriteSequencer seq(r.session.moduleLink());
    seq.setSendGate(&gate);
    QList<int> ended(stage.items.size(), -1);
    QObject::connect(&seq, &WriteSequencer::itemEnded,
                     [&](qsizetype index, ItemResult result) { ended[index] = int(result); });
    seq.startPass({&stage}, true, {});
    r.clock.advance(WriteSequencer::FirstStep);
    for (const bool yes : answers) {
        QVERIFY(!gate.asked.isEmpty());
        const qsizetype index = gate.asked.takeFirst();
        const QString request = QStringLiteral("\rsp+") + stage.items.at(index).name;
        QVERIFY(r.sent().filter(request).isEmpty());
        seq.sendAnswered(index, yes);
        if (yes && !stage.items.at(index).value.contains(u'\n')) {
            QVERIFY(r.last().startsWith(request));
            r.answer();
            r.clock.advance(0);
        }
    }
    QCOMPARE(r.sent().filter(QStringLiteral("=")), sent);
    QCOMPARE(ended, results);
    // An answer for an item no longer waiting changes nothing.
    const qsizetype before = r.sent().size();
    seq.sendAnswered(0, true);
    QCOMPARE(r.sent().size(), before);
}

// What is typed into a field while its item is on the wire is not lost: the echo of
// what went out confirms the item, and the field stays red with the new text for the
// next pass. The record of the pass says what went out.
void TestWriteSequencer::typingDuringTheItemWaitsForTheNextPass()
{
    Rig r;
    QSignalSpy ended(&r.programming, &ProgrammingSession::itemEnded);
    r.startTwoFieldPass(QStringLiteral("10001"));
    r.type(120, QStringLiteral("10002"));
    r.answer("10001");
    QCOMPARE(r.sent(), (QStringList{"\rsp+120=10001\r", "\rsp+143=30\r"}));
    QVERIFY(r.config.isModified(120));
    QCOMPARE(r.config.text(120), QStringLiteral("10002"));
    const PassItem first = ended.at(0).at(0).value<PassItem>();
    QCOMPARE(first.value, QStringLiteral("10001"));
    QCOMPARE(first.result, ItemResult::Confirmed);
}

// The echo confirms its item even when a status report comes in before the pass
// looks at it: the item is not sent again.
void TestWriteSequencer::anEchoIsNotLostToAReportBeforeTheNextStep()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));
    QCOMPARE(r.sent(), QStringList{"\rsp+120=10001\r"});
    r.say(QStringLiteral("+120:10001\r"));
    r.say(QStringLiteral("+infc:#1B4#25#31#40#51#60#\r")); // before the step at once
    r.clock.advance(0);
    QCOMPARE(r.sent(), (QStringList{"\rsp+120=10001\r", "\rsp+143=30\r"}));
    QCOMPARE(r.config.state(120), ModuleConfig::State::Clean);
}

// A line that came in with the echo was said before the next item went out, so it
// answers nothing in it: the next item waits for an echo of its own.
void TestWriteSequencer::aLineReadWithTheEchoDoesNotAnswerTheNextItem()
{
    Rig r;
    r.startTwoFieldPass(QStringLiteral("10001"));
    r.say(QStringLiteral("+120:10001\r+143:30\r"));
    r.clock.advance(0);
    QCOMPARE(r.sent(), (QStringList{"\rsp+120=10001\r", "\rsp+143=30\r"}));
    QVERIFY(r.config.isModified(143));
    r.clock.advance(Request::ResendAfter);
    QCOMPARE(r.last(), QStringLiteral("\rsp+143=30\r"));
    QCOMPARE(r.sent().size(), 3);
    r.answer();
    QVERIFY(!r.config.isModified(143));
}

QTEST_GUILESS_MAIN(TestWriteSequencer)
#include "tst_writesequencer.moc"
