/*
 * Exercises the parameter values kept by tag number, the rules that answer a user's change, the
 * read-back from the module and the two wizards. Data-driven cases set a value on the
 * configuration, then call the rule that belongs to the action and check text, index, state and
 * mark. Setting and marking are separate steps: the value goes in first, and for the tags tried
 * here except 144 the setter alone marks nothing. Cases that need the module start a read through
 * the session and play its lines with report(), which count only until the closing line.
 */
#include "fieldrules.h"
#include "moduleconfig.h"
#include "programmingrig.h"
#include "wizards.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ModuleConfig::State)
Q_DECLARE_METATYPE(SessionActivity::Kind)

namespace {

// The configuration with its rules and read-back, and no widget, on a session whose
// port is a fake the test holds.
struct ConfigRig : ProgrammingRig {
    // The activity the rules judge by: the session's, or one the test sets.
    SessionActivity setByTest;
    // Declared after setByTest, because members are built in declaration order and the constructor
    // may hand setByTest to the rules.
    FieldRules rules;
    QStringList errors;

    // The choice of activity is made once, at construction. With true, setKind and setBusy on
    // setByTest steer the rules while the session stays as it is; with false, a read started on
    // the session is what the rules see.
    explicit ConfigRig(bool activitySetByTest = false)
        : ProgrammingRig(false),
          rules(activitySetByTest ? setByTest : session.moduleLink().activity(), config)
    {
        // Set in the body, when errors already exists. A refused length shows up as one more entry
        // in that list.
        rules.showError = [this](const QString &t) { errors << t; };
    }
    // One line of the module's read-back report.
    void report(const QString &line) { say(line); }
};

} // namespace

class TestModuleConfig : public QObject {
    Q_OBJECT
private slots:
    void tablesInWriteOrder();
    void valuesHoldOneLine_data();
    void valuesHoldOneLine();
    void wireValues_data();
    void wireValues();
    void rejectedEmptiesAndDisables();
    void typeSelectionSignal();
    void readBack_data();
    void readBack();
    void readBackEndsOnItsClosingLine();
    void marking_data();
    void marking();
    void optionTextsEmptyTheirGroup();
    void lengthChecks_data();
    void lengthChecks();
    void appWizardPathsOnTheConfiguration();
    void craWizardPathsOnTheConfiguration();
};

// The lists are compared element by element, so the order counts as much as the members: 180 comes
// right after 120 and before 131, which is not numeric order. A tag added or moved in the tables
// has to be changed here as well.
void TestModuleConfig::tablesInWriteOrder()
{
    using K = ModuleConfig::Kind;
    QCOMPARE(ModuleConfig::tagsOf(K::Text), (QList<int>{120, 180, 131, 132, 133, 141, 142, 143}));
    QCOMPARE(ModuleConfig::tagsOf(K::List), (QList<int>{100, 130, 140}));
    QCOMPARE(ModuleConfig::tagsOf(K::Radio), QList<int>{144});
    QCOMPARE(ModuleConfig::itemCount(100), 8);
    QCOMPARE(ModuleConfig::itemCount(130), 3);
    QCOMPARE(ModuleConfig::itemCount(144), 2);
    // readBackEndsOnItsClosingLine relies on 150 being no parameter.
    QVERIFY(!ModuleConfig::has(150));
}

// Pasted, dropped or set by the program: a value keeps its first line.
void TestModuleConfig::valuesHoldOneLine_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("held");
    QTest::newRow("CR smuggling a second command") << "10.9.8.7/6000\rsp+180=0000\n"
                                                   << "10.9.8.7/6000";
    QTest::newRow("trailing LF") << "10001\n"
                                 << "10001";
    QTest::newRow("CRLF first, then the value") << "\r\n  10001 \t"
                                                << "10001";
    // A control character between two others becomes a blank, while one at the end goes with the
    // trimming: a, tab, b is held as "a b", but "ab" followed by DEL is held as "ab".
    QTest::newRow("tab inside") << "a\tb"
                                << "a b";
    QTest::newRow("DEL inside") << QString("ab") + QChar(0x7f) << "ab";
    QTest::newRow("nothing but breaks") << "\r\n\r\n"
                                        << "";
    // Blanks are trimmed only from a value that had a control character to remove. This one has
    // none and keeps both blanks, while the CRLF row above loses those around 10001.
    QTest::newRow("no control: kept as it is") << " 10001 "
                                               << " 10001 ";
}

void TestModuleConfig::valuesHoldOneLine()
{
    QFETCH(QString, given);
    QFETCH(QString, held);
    ModuleConfig config;
    // One configuration serves all text tags in turn, so the rule is shown to be the same for
    // each, and the wire gets exactly the held text.
    for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::Text)) {
        config.setText(tag, given);
        QCOMPARE(config.text(tag), held);
        QCOMPARE(config.wireValue(tag), held);
        QVERIFY(!config.isModified(tag)); // setting a value marks nothing
    }
}

void TestModuleConfig::wireValues_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<int>("held");
    // Tag 100 is the list that goes out as the text of its item: index 4 is sent as "19200". With
    // nothing selected it sends an empty string, where the other lists and the radio send "-1".
    QTest::newRow("speed by its text") << 100 << 4 << "19200" << 4;
    QTest::newRow("speed, none") << 100 << -1 << "" << -1;
    QTest::newRow("list by index") << 130 << 2 << "2" << 2;
    // An index past the last item is not clamped to it: 3 leaves -1, the same as no selection. The
    // radio row below does likewise, as tag 144 has two items, 0 and 1.
    QTest::newRow("list index past the items selects nothing") << 140 << 3 << "-1" << -1;
    QTest::newRow("radio 1") << 144 << 1 << "1" << 1;
    QTest::newRow("radio 2 selects nothing") << 144 << 2 << "-1" << -1;
}

void TestModuleConfig::wireValues()
{
    QFETCH(int, tag);
    QFETCH(int, index);
    QFETCH(QString, wire);
    QFETCH(int, held);
    ModuleConfig config;
    config.setIndex(tag, index);
    QCOMPARE(config.index(tag), held);
    QCOMPARE(config.wireValue(tag), wire);
}

void TestModuleConfig::rejectedEmptiesAndDisables()
{
    ModuleConfig config;
    config.setText(180, QStringLiteral("1234"));
    config.setIndex(140, 2);
    config.mark(180);
    config.mark(140);
    // Watched only from here, after the values and marks are set, so the count of 2 is one signal
    // for each reject().
    QSignalSpy enabled(&config, &ModuleConfig::enabledChanged);
    // Refusal overrides the mark set above: the state becomes rejected, the value is emptied (no
    // text, or index -1) and the parameter is disabled. Both a text and a list are tried because
    // they are emptied differently.
    config.reject(180);
    config.reject(140);
    QVERIFY(config.isRejected(180));
    QVERIFY(config.text(180).isEmpty());
    QCOMPARE(config.index(140), -1);
    QVERIFY(!config.isEnabled(180));
    QVERIFY(!config.isEnabled(140));
    QCOMPARE(enabled.count(), 2);
}

// The CRA type's rule answers every selection, and nothing else.
void TestModuleConfig::typeSelectionSignal()
{
    ModuleConfig config;
    QSignalSpy selected(&config, &ModuleConfig::itemSelected);
    config.setIndex(144, 1);
    config.setIndex(144, 1);  // the item already selected
    config.setIndex(144, -1); // cleared
    config.setIndex(144, 0);
    config.setIndex(130, 1); // a list says nothing of the kind
    // Five calls give two signals: index 1 from the first and index 0 from the fourth. The second
    // argument of the signal carries the index.
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(0).at(1).toInt(), 1);
    QCOMPARE(selected.at(1).at(1).toInt(), 0);
}

void TestModuleConfig::readBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("text") << "+131:192.0.2.1/5000\r" << 131 << "192.0.2.1/5000" << -1;
    QTest::newRow("empty text") << "+180:\r" << 180 << "" << -1;
    QTest::newRow("list index") << "+130:2\r" << 130 << "" << 2;
    // A list takes only a number within its items; anything else leaves it without a selection, at
    // -1, and so never on a wrong item.
    QTest::newRow("list past its items") << "+140:3\r" << 140 << "" << -1;
    QTest::newRow("list not a number") << "+130:x\r" << 130 << "" << -1;
    // The speed is reported by index although it is written by its text. So "3" selects item 3,
    // while "9600", read as an index, is far past the eight items and selects nothing.
    QTest::newRow("speed by index") << "+100:3\r" << 100 << "" << 3;
    QTest::newRow("speed by its text selects nothing") << "+100:9600\r" << 100 << "" << -1;
    QTest::newRow("radio 1") << "+144:1\r" << 144 << "" << 1;
    // The radio does not fall back to -1 as the lists do. The rows give 1 for 1 and 2, and 0 for 3
    // and for text that is no number, so a report always leaves one of its two buttons selected.
    QTest::newRow("radio 2 reads as 1") << "+144:2\r" << 144 << "" << 1;
    QTest::newRow("radio 3 reads as 0") << "+144:3\r" << 144 << "" << 0;
    QTest::newRow("radio not a number reads as 0") << "+144:k\r" << 144 << "" << 0;
}

// A reported value lands in its parameter, which becomes clean and enabled, even if
// it had been refused or changed by the user.
void TestModuleConfig::readBack()
{
    QFETCH(QString, line);
    QFETCH(int, tag);
    QFETCH(QString, text);
    QFETCH(int, index);
    ConfigRig r;
    // Must come before the report: a parameter line is taken only while a read-back is running.
    r.programming.readBack();
    QCOMPARE(r.sent(), QStringList{"\rsp+1xx\r"});
    // Both setters are called whatever the kind, so that one body serves every row. Marking and
    // then refusing leaves the parameter emptied and disabled, and the reported line has to undo
    // both.
    r.config.setText(tag, QStringLiteral("old"));
    r.config.setIndex(tag, 1);
    r.config.mark(tag);
    r.config.reject(tag);
    r.report(line);
    QCOMPARE(r.config.state(tag), ModuleConfig::State::Clean);
    QVERIFY(r.config.isEnabled(tag));
    if (ModuleConfig::kind(tag) == ModuleConfig::Kind::Text)
        QCOMPARE(r.config.text(tag), text);
    else
        QCOMPARE(r.config.index(tag), index);
    // What the module holds is the value as read, and stays so while the user edits.
    QVERIFY(r.config.isHeld(tag));
    // Directly after the read the held value and the current one agree; the edits below must move
    // only the current one.
    QCOMPARE(r.config.heldText(tag), r.config.text(tag));
    QCOMPARE(r.config.heldIndex(tag), r.config.index(tag));
    r.config.setText(tag, QStringLiteral("typed"));
    r.config.setIndex(tag, 0);
    // The text column is empty for lists and radio, and a text has no held index, hence the -1 in
    // the next comparison. Rows of every kind can thus go through both checks.
    QCOMPARE(r.config.heldText(tag), text);
    QCOMPARE(r.config.heldIndex(tag),
             ModuleConfig::kind(tag) == ModuleConfig::Kind::Text ? -1 : index);
    // Reading the type back is no user's change: its rule keeps it clean.
    QVERIFY(!r.config.isModified(144));
}

void TestModuleConfig::readBackEndsOnItsClosingLine()
{
    ConfigRig r;
    QSignalSpy shown(&r.programming, &ProgrammingSession::progressNoted);
    r.programming.readBack();
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::ReadingBack);
    r.report(QStringLiteral("+1234:x\r")); // no tag of three digits: ignored
    r.report(QStringLiteral("+150:x\r"));  // no such parameter
    QVERIFY(!r.config.readBackComplete());
    QSignalSpy complete(&r.config, &ModuleConfig::readBackCompleteChanged);
    // Those who wait for the session to be idle find the values read in.
    bool completeWhenIdle = false;
    // The flag is sampled inside kindChanged. Checked after report() has returned, both conditions
    // would hold whichever came first, and a wrong order would go unnoticed.
    QObject::connect(&r.session.moduleLink().activity(), &SessionActivity::kindChanged, &r.session,
                     [&] { completeWhenIdle = r.config.readBackComplete(); });
    r.report(QStringLiteral("+1xx:ok\r"));
    QVERIFY(r.config.readBackComplete());
    QCOMPARE(complete.size(), 1);
    QVERIFY(completeWhenIdle);
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QCOMPARE(shown.first().at(0).value<ProgressNote>(), ProgressNote::ReadingParameters);
    QCOMPARE(shown.last().at(0).value<ProgressNote>(), ProgressNote::None);
    // Ended: a parameter line is no longer the read-back's.
    r.report(QStringLiteral("+120:10001\r"));
    // The same line is taken further down, once a new read-back runs, so it is the ended read and
    // not the line that makes the difference.
    QVERIFY(!r.config.isHeld(120));
    // Another module may come next: nothing of this one is taken as known.
    QVERIFY(r.config.isHeld(150) == false);
    r.programming.readBack();
    r.report(QStringLiteral("+120:10001\r"));
    // A value counts as held from its own line on; this second read-back has had no closing line
    // yet.
    QVERIFY(r.config.isHeld(120));
    r.config.forgetModule();
    QVERIFY(!r.config.readBackComplete());
    QVERIFY(!r.config.isHeld(120));
    QCOMPARE(r.config.heldText(120), QString());
    // Two changes in all: to complete at the closing line, and back to not complete by the time
    // forgetModule() has run. The second read-back adds no further signal.
    QCOMPARE(complete.size(), 2);
}

// Which user actions mark, by the session's activity and the parameter's state.
void TestModuleConfig::marking_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<SessionActivity::Kind>("kind");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<bool>("marked");
    using K = SessionActivity::Kind;
    // Typed text is marked whether or not the session is busy. A list or the type is marked only
    // when the session is not busy and the parameter is not rejected.
    QTest::newRow("typing") << "edit" << 120 << false << K::Idle << false << true;
    QTest::newRow("typing while busy") << "edit" << 131 << true << K::Writing << false << true;
    QTest::newRow("list pick") << "pick" << 130 << false << K::Idle << false << true;
    QTest::newRow("list pick while busy") << "pick" << 130 << true << K::Writing << false << false;
    QTest::newRow("list pick, rejected") << "pick" << 140 << false << K::Idle << true << false;
    QTest::newRow("speed pick") << "speed" << 100 << false << K::Idle << false << true;
    QTest::newRow("type, the user's") << "type" << 144 << false << K::Idle << false << true;
    // Busy is false here on purpose: the kind ReadingBack alone has to keep the type from being
    // marked.
    QTest::newRow("type while reading back")
        << "type" << 144 << false << K::ReadingBack << false << false;
    QTest::newRow("type while busy") << "type" << 144 << true << K::Writing << false << false;
    QTest::newRow("type, rejected") << "type" << 144 << false << K::Idle << true << false;
    QTest::newRow("list set by the program") << "set" << 130 << false << K::Idle << false << false;
    // The action works on tag 140, but the mark is looked for on 144, which the rule of 140
    // selects in turn.
    QTest::newRow("CRA option typed: type to Ardelo by the rule")
        << "craText" << 144 << false << K::Idle << false << true;
}

void TestModuleConfig::marking()
{
    QFETCH(QString, action);
    QFETCH(int, tag);
    QFETCH(bool, busy);
    QFETCH(SessionActivity::Kind, kind);
    QFETCH(bool, rejected);
    QFETCH(bool, marked);
    ConfigRig r(true);
    if (rejected)
        r.config.reject(tag);
    // The activity has to be set before the value: for tag 144 the rule runs inside setIndex and
    // judges by what the activity says at that moment.
    r.setByTest.setKind(kind);
    r.setByTest.setBusy(busy);
    if (action == u"edit") {
        r.config.setText(tag, QStringLiteral("x"));
        r.rules.EditChange(tag);
    } else if (action == u"pick") {
        r.config.setIndex(tag, 1);
        r.rules.ComboboxChange(tag);
    } else if (action == u"speed") {
        r.config.setIndex(tag, 1);
        r.rules.CBBaudrateSelect();
    } else if (action == u"type") {
        r.config.setIndex(tag, 1); // the rule runs on the selection itself
    } else if (action == u"set") {
        // No rule is called after the setter, which is how a value set by the program differs from
        // a pick by the user.
        r.config.setIndex(tag, 2);
    } else if (action == u"craText") {
        // Index 2 is the option whose address is typed. Its rule selects 1 on tag 144, and that
        // selection marks 144 through its own rule.
        r.config.setIndex(140, 2);
        r.rules.CBIPCRAChange();
        QCOMPARE(r.config.index(144), 1);
    }
    QCOMPARE(r.config.isModified(tag), marked);
}

void TestModuleConfig::optionTextsEmptyTheirGroup()
{
    ConfigRig r;
    for (int tag : {131, 132, 133, 141, 142, 143})
        r.config.setText(tag, QStringLiteral("v"));
    // Marked before the group is emptied, to show further down that emptying neither removes a
    // mark nor, as 141 shows, adds one.
    r.config.mark(143);
    r.rules.CBIPServidorChange(); // nothing selected: nothing emptied
    QCOMPARE(r.config.text(131), QStringLiteral("v"));
    // Any selection other than none is enough to try the rule: index 0 empties 131, 132 and 133.
    r.config.setIndex(130, 0);
    r.rules.CBIPServidorChange();
    for (int tag : {131, 132, 133})
        QVERIFY(r.config.text(tag).isEmpty());
    // The type gets a selection first, so that the -1 checked below must come from the rule of 140
    // and not from the start value.
    r.config.setIndex(144, 1);
    r.config.setIndex(140, 1);
    r.rules.CBIPCRAChange();
    QCOMPARE(r.config.index(144), -1);
    for (int tag : {141, 142, 143})
        QVERIFY(r.config.text(tag).isEmpty());
    QVERIFY(r.config.isModified(143)); // emptied by the program: still to be written
    QVERIFY(!r.config.isModified(141));
}

void TestModuleConfig::lengthChecks_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // A subscriber of 4 characters passes, while 3 or none is refused. For the account the rows
    // sit at the upper limit: 6 passes and 7 does not.
    QTest::newRow("subscriber of 4") << 142 << "0421" << false;
    QTest::newRow("subscriber of 3") << 142 << "042" << true;
    QTest::newRow("subscriber empty") << 142 << "" << true;
    QTest::newRow("account of 6") << 132 << "123456" << false;
    QTest::newRow("account of 7") << 132 << "1234567" << true;
}

void TestModuleConfig::lengthChecks()
{
    QFETCH(int, tag);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    ConfigRig r;
    QSignalSpy back(&r.rules, &FieldRules::lengthRefused);
    r.config.setText(tag, text);
    // Each field has its own exit rule, and it reads the text from the configuration, so setText
    // has to come before it.
    if (tag == 142)
        r.rules.EAbonatExit();
    else
        r.rules.ECompteExit();
    // One refusal gives exactly one signal, which names the tag, and one message; an accepted text
    // gives neither.
    QCOMPARE(back.count(), refused ? 1 : 0);
    QCOMPARE(r.errors.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(back.first().first().toInt(), tag);
        QCOMPARE(r.errors.first(), tag == 142 ? FieldRules::SubscriberLengthMessage
                                              : FieldRules::AccountLengthMessage);
    }
}

// The wizards walked on the configuration alone: what the group holds, what is
// marked, and what cancel puts back.
void TestModuleConfig::appWizardPathsOnTheConfiguration()
{
    ConfigRig r;
    Wizard wizard(Wizard::appTable(), r.config);
    QSignalSpy pages(&wizard, &Wizard::pageChanged);
    // Values from before the wizard, so that the index 2 and the new address checked later are
    // clearly its work.
    r.config.setIndex(130, 1);
    r.config.setText(131, QStringLiteral("192.0.2.10/5000"));
    wizard.open();
    QCOMPARE(wizard.page(), 0);
    wizard.press(WizardButton::No);
    wizard.press(WizardButton::Si);
    QCOMPARE(wizard.page(), 2);
    wizard.setAnswers(
        {{QStringLiteral("EAjudaIPServidor"), QStringLiteral("203.0.113.5/7000\r\nx")},
         {QStringLiteral("EAjudaCompte"), QStringLiteral("1234567")},
         {QStringLiteral("EAjudaTempsPolling"), QStringLiteral("15")}});
    // Programar puts the answers into the configuration without marking them; the marks come only
    // with Cerrar. Closing then marks all four tags of the group.
    wizard.press(WizardButton::Programar);
    QCOMPARE(r.config.index(130), 2);
    QCOMPARE(r.config.text(131), QStringLiteral("203.0.113.5/7000")); // one line
    QCOMPARE(r.config.text(132), QStringLiteral("1234567")); // whole, past the typing limit
    QVERIFY(!r.config.isModified(131));
    wizard.press(WizardButton::Cerrar);
    QVERIFY(!wizard.isOpen());
    for (int tag : {130, 131, 132, 133})
        QVERIFY(r.config.isModified(tag));
    QCOMPARE(pages.last().first().toInt(), int(WizardClosed));

    // Cancel puts back the values of the opening and leaves the marks.
    wizard.open();
    // On this first page Si selects index 1 and empties the address at once, before any Programar,
    // so cancel has something to put back.
    wizard.press(WizardButton::Si);
    QCOMPARE(r.config.index(130), 1);
    QVERIFY(r.config.text(131).isEmpty());
    wizard.cancel();
    QCOMPARE(r.config.index(130), 2);
    QCOMPARE(r.config.text(131), QStringLiteral("203.0.113.5/7000"));
    QVERIFY(r.config.isModified(131));
}

void TestModuleConfig::craWizardPathsOnTheConfiguration()
{
    ConfigRig r;
    Wizard wizard(Wizard::craTable(), r.config);
    QSignalSpy entry(&wizard, &Wizard::entryStarted);
    wizard.open();
    wizard.press(WizardButton::No);
    wizard.press(WizardButton::Si);
    // The second answer leads to the page where values are typed, and its start is signalled once.
    // The protocol already has an answer there, before the test gives one.
    QCOMPARE(entry.count(), 1);
    QCOMPARE(wizard.answers().value(QStringLiteral("RGAjudaProtocol")).toInt(),
             1); // "Ardelo" first
    wizard.setAnswer(QStringLiteral("EAjudaIPCra"), QStringLiteral("198.51.100.40/5001"));
    wizard.setAnswer(QStringLiteral("EAjudaAbonat"), QStringLiteral("0421"));
    wizard.press(WizardButton::Programar);
    QCOMPARE(r.config.index(140), 2);
    QCOMPARE(r.config.index(144), 1);
    // The type's selection runs its rule: the program's selection marks it.
    QVERIFY(r.config.isModified(144));
    QCOMPARE(r.config.text(142), QStringLiteral("0421"));
    // Closing marks the whole group, including 143, for which this test gave no answer.
    wizard.press(WizardButton::Cerrar);
    for (int tag : {140, 141, 142, 143, 144})
        QVERIFY(r.config.isModified(tag));
}

// A core application is enough because no widget is made. The moc include must follow, as the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModuleConfig)
#include "tst_moduleconfig.moc"
