/*
 * Drives both wizards by clicks and keys and compares the main window's fields with expected
 * values. Before each test, and each data row, init() builds a new window with known, unmarked
 * values in the APP and CRA groups; run() then plays a list of steps, and shownPage() and
 * redFields() read back the page on screen and the marked fields. The path tables hold one walk
 * per row, so a new walk needs a row and no code. The other tests cover typing limits, focus,
 * layout and backups. The clock stands still except where a test moves it.
 */
#include "colours.h"
#include "configbinder.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "moduleconfig.h"
#include "principal.h"
#include "programmingparts.h"
#include "radiogroup.h"
#include "widgetfactory.h"
#include "wizardpanels.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The two wizards in the real window, walked through their own buttons as an
// installer would: which page shows, what the group's fields hold afterwards, which
// of them are red, and what cancel puts back.
//
// A path is a list of steps:
//   "BName"          click that button (it must be showing)
//   "EName=text"     type the text into that box (it must be showing)
//   "RGName=i"       click item i of that radio group
//   "pick:CBName=i"  the user picks item i of a main-window list
//   "Escape"         press Escape
class TestWizards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void appPaths_data();
    void appPaths();
    void craPaths_data();
    void craPaths();
    void typeRuleHeldOff_data();
    void typeRuleHeldOff();
    void copiedTextsAreTakenWhole();
    void typingLimits_data();
    void typingLimits();
    void eachOpeningTakesAFreshBackup();
    void wizardBoxesKeepTheirTextsUntilSi();
    void siMovesTheFocus();
    void tabOrders_data();
    void tabOrders();
    void layout_data();
    void layout();
    void titlesAndCancelButtons();
    void escapeWithBothWizardsOpen();
    void resetLeavesAnOpenWizardOpen();

private:
    QWidget *find(const QString &name) const;
    void run(const QStringList &steps);
    void setAppGroup(int option, const QStringList &texts);
    void setCraGroup(int option, int type, const QStringList &texts);
    QStringList redFields(const QStringList &names) const;
    QStackedWidget *appPages() const { return wizardsOf(m_w.get())->appView.pages; }
    QStackedWidget *craPages() const { return wizardsOf(m_w.get())->craView.pages; }
    int shownPage(QWidget *panel, QStackedWidget *pages) const;

    // The window is declared last and so destroyed first, while the module and the clock it was
    // made with still stand. The clock is not reset between tests, so a test may count on time
    // passed but not on the time itself.
    QTemporaryDir m_config;
    ManualClock m_clock;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<TFPrincipal> m_w;
};

namespace {

// The order matters: redFields() answers in the order of the names it is given, and the path tests
// compare that answer with these lists as a whole.
const QStringList AppFields = {"CBIPServidor", "EIPServidor", "ECompte", "ETempsPolling"};
const QStringList CraFields = {"CBIPCRA", "RGProtocol", "EIPCra", "EAbonat", "ETempsXec"};
// In the order setAppGroup() and setCraGroup() take them: the address, then the account or
// subscriber, then the time.
const QStringList AppAtOpening = {"192.0.2.10/5000", "123456", "15"};
const QStringList CraAtOpening = {"198.51.100.40/5001", "0421", "10"};
const QStringList Empty3 = {"", "", ""};
// Page indexes start at 0, so -1 can stand for a panel that is not showing.
constexpr int Closed = -1;

} // namespace

void TestWizards::initTestCase()
{
    // Done before the first window exists, because setPath() has no effect on QSettings objects
    // already made. The folder is temporary and goes with the test object.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void TestWizards::init()
{
    // Assigning here also drops the module of the test before, whose window cleanup() has already
    // destroyed.
    m_module = std::make_unique<FakeModule>(m_clock);
    m_w = m_module->makeWindow(m_clock); // nothing ticks: the test's clock stands still
    // As while a module is linked: the groups, and so the wizard buttons, usable.
    m_w->ui().PServidorAPP->setEnabled(true);
    m_w->ui().PIPReceptora->setEnabled(true);
    m_w->show();
    QApplication::setActiveWindow(m_w.get());
    // The steps read and move the keyboard focus, which a window has only while it is active, so
    // nothing may be clicked or typed before this.
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    // Both groups start at option 2, and the CRA type at 1. The wizards' answers move away from
    // these values, so a test can tell a field put back from one never touched.
    setAppGroup(2, AppAtOpening);
    setCraGroup(2, 1, CraAtOpening);
}

void TestWizards::cleanup()
{
    // The window goes before its module, which stays until the next init() replaces it.
    m_w.reset();
}

QWidget *TestWizards::find(const QString &name) const
{
    return m_w->findChild<QWidget *>(name);
}

// Fills the group from code and then takes the marks off, so that whatever is red later was marked
// by the steps of the test. The cleaning must come last, since setting a field may mark it.
// `texts` must hold three entries.
void TestWizards::setAppGroup(int option, const QStringList &texts)
{
    const PrincipalUi &u = m_w->ui();
    u.CBIPServidor->setCurrentIndex(option);
    u.EIPServidor->setText(texts[0]);
    u.ECompte->setText(texts[1]);
    u.ETempsPolling->setText(texts[2]);
    for (const QString &name : AppFields)
        m_w->programming().config().setClean(tagOf(find(name)));
}

// As setAppGroup(), with the type as well. Here the cleaning is plainly needed: a change of
// RGProtocol's item to another one marks it by itself, as the rows of craPaths_data() show. A
// `type` of -1 would select nothing.
void TestWizards::setCraGroup(int option, int type, const QStringList &texts)
{
    const PrincipalUi &u = m_w->ui();
    u.CBIPCRA->setCurrentIndex(option);
    u.RGProtocol->setItemIndex(type);
    u.EIPCra->setText(texts[0]);
    u.EAbonat->setText(texts[1]);
    u.ETempsXec->setText(texts[2]);
    for (const QString &name : CraFields)
        m_w->programming().config().setClean(tagOf(find(name)));
}

// Judges by the colour on screen and not by the field's state, so it also proves that a mark
// reaches the widget. The names come back in the order given, whatever the order in which the
// fields were marked.
QStringList TestWizards::redFields(const QStringList &names) const
{
    QStringList red;
    for (const QString &name : names)
        if (panelColour(find(name)) == fromToolkitColour(ToolkitColour::Red))
            red << name;
    return red;
}

// Gives the page index, Closed for a hidden panel, or -2 when the pages' visibility disagrees with
// the stack's index. No row expects -2, so that disagreement always fails the comparison.
int TestWizards::shownPage(QWidget *panel, QStackedWidget *pages) const
{
    if (!panel->isVisible())
        return Closed;
    // The page index, and that exactly that page is the one on screen.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isVisible() != (i == pages->currentIndex()))
            return -2;
    return pages->currentIndex();
}

// Plays the steps in order; a failed check ends the run at that step and prints it. The order of
// the tests below matters: "pick:" and "RG" steps also contain '=', so they must be recognised
// before the plain "EName=text" form, or their names would be looked up as line edits.
void TestWizards::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step == u"Escape") {
            // With no focused widget the key goes to the window itself. Either way it is the
            // Escape shortcut of a cancel button that is meant to answer.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_w.get(),
                            Qt::Key_Escape);
        } else if (step.startsWith(u"pick:")) {
            const QStringList parts = step.mid(5).split(u'=');
            auto *list = m_w->findChild<QComboBox *>(parts[0]);
            QVERIFY2(list, qPrintable(step));
            list->setCurrentIndex(parts[1].toInt());
            // QComboBox emits activated() only for a choice by the user, not for
            // setCurrentIndex(), so the signal is sent by hand. It is what makes the step count as
            // a user's edit and leaves the list red.
            emit list->activated(parts[1].toInt());
        } else if (step.startsWith(u"RG")) {
            const QStringList parts = step.split(u'=');
            auto *group = m_w->findChild<RadioGroup *>(parts[0]);
            QVERIFY2(group && group->isVisible(), qPrintable(step));
            // Clicked near the left edge, at the round indicator. Without a point QTest would
            // click the middle of the widget, which a radio button ignores when its text ends
            // before that.
            QTest::mouseClick(group->button(parts[1].toInt()), Qt::LeftButton, {}, QPoint(6, 8));
        } else if (step.contains(u'=')) {
            // Split at the first '=' only, so the text typed may contain that sign. With
            // everything selected the first key replaces the old text, and since the keys are real
            // typing, the box's length limit applies.
            const qsizetype at = step.indexOf(u'=');
            auto *edit = m_w->findChild<QLineEdit *>(step.left(at));
            QVERIFY2(edit && edit->isVisible(), qPrintable(step));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, step.mid(at + 1));
        } else {
            auto *button = m_w->findChild<QAbstractButton *>(step);
            QVERIFY2(button && button->isVisible(), qPrintable(step));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
}

// `page` is where the wizard stands after the steps, `option` the index of CBIPServidor, `texts`
// the address, account and polling time of the main group, and `red` its marked fields.
void TestWizards::appPaths_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("red");

    // The answer SI moves the option from 2 to 1 and empties the three texts; CERRAR then marks
    // the whole group, whether or not a field changed.
    QTest::newRow("SI: server in the panel, CERRAR")
        << QStringList{"BSITexecom", "BTancarAJudaAPP"} << Closed << 1 << Empty3 << AppFields;
    // The same walk stopped one click earlier: the main fields already hold the new values but
    // none is red, so the marking is the work of CERRAR.
    QTest::newRow("SI stops at PROCESO FINALIZADO")
        << QStringList{"BSITexecom"} << 3 << 1 << Empty3 << QStringList{};
    // Even on the last page cancel still puts back option 2 and the three texts, and leaves no
    // mark behind.
    QTest::newRow("SI, cancel") << QStringList{"BSITexecom", "BSortirAjudaApp"} << Closed << 2
                                << AppAtOpening << QStringList{};
    QTest::newRow("NO asks the second question")
        << QStringList{"BNOTexecom"} << 1 << 0 << Empty3 << QStringList{};
    // Option 0 was set by the first NO, as the row above shows; the second one only moves on to
    // the last page.
    QTest::newRow("NO, NO: no server, CERRAR")
        << QStringList{"BNOTexecom", "BNOArdelo", "BTancarAJudaAPP"} << Closed << 0 << Empty3
        << AppFields;
    QTest::newRow("NO, cancel") << QStringList{"BNOTexecom", "BSortirAjudaApp"} << Closed << 2
                                << AppAtOpening << QStringList{};
    QTest::newRow("NO, Escape") << QStringList{"BNOTexecom", "Escape"} << Closed << 2
                                << AppAtOpening << QStringList{};
    QTest::newRow("NO, SI opens the entry page")
        << QStringList{"BNOTexecom", "BSIArdelo"} << 2 << 0 << Empty3 << QStringList{};
    // Option 2 is also the value at opening, but the first NO had set it to 0. Finding 2 here
    // therefore proves that Programar chose it, along with copying the three answers.
    QTest::newRow("NO, SI, answers, Programar, CERRAR")
        << QStringList{"BNOTexecom",
                       "BSIArdelo",
                       "EAjudaIPServidor=203.0.113.25/9000",
                       "EAjudaCompte=1002",
                       "EAjudaTempsPolling=45",
                       "BProgAPP",
                       "BTancarAJudaAPP"}
        << Closed << 2 << QStringList{"203.0.113.25/9000", "1002", "45"} << AppFields;
    QTest::newRow("Programar, then cancel")
        << QStringList{"BNOTexecom", "BSIArdelo", "EAjudaIPServidor=203.0.113.25/9000", "BProgAPP",
                       "BSortirAjudaApp"}
        << Closed << 2 << AppAtOpening << QStringList{};
    // Going back changes the page alone: option 0 and the emptied texts stay. Only cancel restores
    // the group.
    QTest::newRow("Atrás on page 1")
        << QStringList{"BNOTexecom", "BEndarreraArdelo"} << 0 << 0 << Empty3 << QStringList{};
    QTest::newRow("two Atrás from page 2")
        << QStringList{"BNOTexecom", "BSIArdelo", "BEndarreraProg", "BEndarreraArdelo"} << 0 << 0
        << Empty3 << QStringList{};
    // A second answer replaces the first: the option goes 2, 0 at NO, then 1 at SI, and the texts
    // stay empty.
    QTest::newRow("back and round again")
        << QStringList{"BNOTexecom", "BEndarreraArdelo", "BSITexecom", "BTancarAJudaAPP"} << Closed
        << 1 << Empty3 << AppFields;
    // Cancel restores values, not marks. The option goes 2, 0, 1 by the user's pick, and back to
    // 2, yet the list keeps the red that the pick gave it.
    QTest::newRow("a user's edit meanwhile stays red after cancel")
        << QStringList{"BNOTexecom", "pick:CBIPServidor=1", "BSortirAjudaApp"} << Closed << 2
        << AppAtOpening << QStringList{"CBIPServidor"};
}

// Opens the wizard, checks that it starts on page 0, plays the row's steps and then compares page,
// values and colours.
void TestWizards::appPaths()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(int, option);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, red);
    const PrincipalUi &u = m_w->ui();

    QTest::mouseClick(u.BAjudaAPP, Qt::LeftButton);
    QCOMPARE(shownPage(u.PAjudaAPP, appPages()), 0);
    run(steps);

    QCOMPARE(shownPage(u.PAjudaAPP, appPages()), page);
    QCOMPARE(u.CBIPServidor->currentIndex(), option);
    // An editable list can show a text other than its current item's, so the text is compared as
    // well as the index.
    QCOMPARE(u.CBIPServidor->currentText(), u.CBIPServidor->itemText(option));
    QCOMPARE((QStringList{u.EIPServidor->text(), u.ECompte->text(), u.ETempsPolling->text()}),
             texts);
    QCOMPARE(redFields(AppFields), red);
    // The CRA group is not the APP wizard's business.
    QCOMPARE(u.EIPCra->text(), CraAtOpening[0]);
    QVERIFY(redFields(CraFields).isEmpty());
}

// As appPaths_data(), with `type` for the item of RGProtocol, -1 when none is selected. That group
// marks itself when its item changes to another one, so it can be red before CERRAR marks the
// rest.
void TestWizards::craPaths_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("red");
    const QStringList typed = {"203.0.113.9/6000", "0042", "30"};
    const QStringList none;

    // Unlike the APP wizard, SI here touches no main field: option 2, type 1 and the texts are
    // still those of the opening. The changes wait for Programar on page 4.
    QTest::newRow("SI asks only the type")
        << QStringList{"BSITexecomCra"} << 4 << 2 << 1 << CraAtOpening << none;
    QTest::newRow("SI, Norvel, Programar, CERRAR: the texts stay")
        << QStringList{"BSITexecomCra", "RGAjudaProtocol1=0", "BprogCra2", "BAjudaTancarCra"}
        << Closed << 1 << 0 << CraAtOpening << CraFields;
    // The type goes from 1 to 0 and turns red at once. The option goes from 2 to 1 in the same
    // click and stays unmarked until CERRAR.
    QTest::newRow("SI, a new type turns red at Programar")
        << QStringList{"BSITexecomCra", "RGAjudaProtocol1=0", "BprogCra2"} << 3 << 1 << 0
        << CraAtOpening << QStringList{"RGProtocol"};
    // Type 1 copied over type 1 is no change, so the radio group has nothing to mark.
    QTest::newRow("SI, the same type: nothing red before CERRAR")
        << QStringList{"BSITexecomCra", "RGAjudaProtocol1=1", "BprogCra2"} << 3 << 1 << 1
        << CraAtOpening << none;
    // The type goes 1, 0 and back to 1. It ends with its first value and is still red, because
    // restoring it is a change too and nothing cleans the mark.
    QTest::newRow("SI, Programar, cancel: restored, the type stays red")
        << QStringList{"BSITexecomCra", "RGAjudaProtocol1=0", "BprogCra2", "BSortirAjudaCra"}
        << Closed << 2 << 1 << CraAtOpening << QStringList{"RGProtocol"};
    // The page 4 group starts with no item selected, and that -1 is copied over type 1 like any
    // other answer. Losing the selection does not mark the group.
    QTest::newRow("SI, no type ever chosen: nothing selected stays nothing")
        << QStringList{"BSITexecomCra", "BprogCra2"} << 3 << 1 << -1 << CraAtOpening << none;
    QTest::newRow("Atrás on page 4 goes to page 0")
        << QStringList{"BSITexecomCra", "BEndarreraProgCra1"} << 0 << 2 << 1 << CraAtOpening
        << none;
    QTest::newRow("NO clears the group")
        << QStringList{"BNOTexecomCra"} << 1 << 0 << -1 << Empty3 << none;
    // NO takes the type from 1 to -1 without a mark; cancel takes it from -1 to 1, which counts as
    // a new choice and turns it red.
    QTest::newRow("NO, cancel: the type put back turns red")
        << QStringList{"BNOTexecomCra", "BSortirAjudaCra"} << Closed << 2 << 1 << CraAtOpening
        << QStringList{"RGProtocol"};
    QTest::newRow("NO, NO, CERRAR")
        << QStringList{"BNOTexecomCra", "BNoArdeloCra", "BAjudaTancarCra"} << Closed << 0 << -1
        << Empty3 << CraFields;
    // The option goes from 2 to 0 at the first NO, then to 1 by the user's pick. If the second NO
    // set the option again, this row would find 0.
    QTest::newRow("page 1 NO leaves the option as it is")
        << QStringList{"BNOTexecomCra", "pick:CBIPCRA=1", "BNoArdeloCra"} << 3 << 1 << -1 << Empty3
        << QStringList{"CBIPCRA"};
    QTest::newRow("NO, SI, Norvel, answers, Programar, CERRAR")
        << QStringList{"BNOTexecomCra",     "BSIArdeloCra",
                       "RGAjudaProtocol=0", "EAjudaIPCra=203.0.113.9/6000",
                       "EAjudaAbonat=0042", "EAjudaTempsXec=30",
                       "BProgCra",          "BAjudaTancarCra"}
        << Closed << 2 << 0 << typed << CraFields;
    // No type is clicked: the entry page offers item 1 by itself. NO had left RGProtocol at -1, so
    // copying 1 is a change and marks it, although 1 was also the type at opening.
    QTest::newRow("NO, SI, Ardelo as offered: the type turns red at Programar")
        << QStringList{"BNOTexecomCra",     "BSIArdeloCra",      "EAjudaIPCra=203.0.113.9/6000",
                       "EAjudaAbonat=0042", "EAjudaTempsXec=30", "BProgCra"}
        << 3 << 2 << 1 << typed << QStringList{"RGProtocol"};
    QTest::newRow("two Atrás from page 2")
        << QStringList{"BNOTexecomCra", "BSIArdeloCra", "BEndarreraProgCra", "BEndarreraCra"} << 0
        << 0 << -1 << Empty3 << none;
    QTest::newRow("Escape on the entry page")
        << QStringList{"BNOTexecomCra", "BSIArdeloCra", "Escape"} << Closed << 2 << 1
        << CraAtOpening << QStringList{"RGProtocol"};
}

// The CRA counterpart of appPaths(), with the type checked too, and at the end the APP group
// checked for being left alone.
void TestWizards::craPaths()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(int, option);
    QFETCH(int, type);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, red);
    const PrincipalUi &u = m_w->ui();

    QTest::mouseClick(u.BAjudaCra, Qt::LeftButton);
    QCOMPARE(shownPage(u.PAjudaCra, craPages()), 0);
    run(steps);

    QCOMPARE(shownPage(u.PAjudaCra, craPages()), page);
    QCOMPARE(u.CBIPCRA->currentIndex(), option);
    QCOMPARE(u.CBIPCRA->currentText(), u.CBIPCRA->itemText(option));
    QCOMPARE(u.RGProtocol->itemIndex(), type);
    QCOMPARE((QStringList{u.EIPCra->text(), u.EAbonat->text(), u.ETempsXec->text()}), texts);
    QCOMPARE(redFields(CraFields), red);
    QCOMPARE(u.EIPServidor->text(), AppAtOpening[0]);
    QVERIFY(redFields(AppFields).isEmpty());
}

// Each row names a state in which a new type must be taken over without being marked. Compare the
// craPaths() row where the same clicks leave RGProtocol red.
void TestWizards::typeRuleHeldOff_data()
{
    QTest::addColumn<QString>("holdOff");
    QTest::newRow("hourglass") << "busy";
    QTest::newRow("read-back running") << "xxx";
    QTest::newRow("rejected by the module") << "rejected";
}

// The radio group's own rule decides, also for a wizard's selection.
void TestWizards::typeRuleHeldOff()
{
    QFETCH(QString, holdOff);
    const PrincipalUi &u = m_w->ui();
    QTest::mouseClick(u.BAjudaCra, Qt::LeftButton);
    // The wizard is walked to the point just before Programar, so that the state set up next is in
    // force when the type is copied.
    run({"BSITexecomCra", "RGAjudaProtocol1=0"});
    if (holdOff == u"busy") {
        // A write under way holds the program busy.
        m_w->programming().writeParameters();
        QVERIFY(m_w->linkSelector().moduleLink().activity().busy());
    } else if (holdOff == u"xxx") {
        // A read-back under way, after a silent supervisor tick put the cursor back.
        m_w->programming().readBack();
        m_clock.advanceToNext();
        // Makes sure the program is no longer busy. Otherwise this row would pass for the same
        // reason as the first one and say nothing about the read-back.
        QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    } else
        m_w->programming().config().reject(ModuleConfig::CraTypeTag);
    run({"BprogCra2"});
    // The type did go from 1 to 0, so the missing mark comes from the rule and not from a copy
    // that never happened.
    QCOMPARE(u.RGProtocol->itemIndex(), 0);
    QVERIFY(!FieldState::isModified(u.RGProtocol));
}

// The main fields' limits are for typing: an answer longer than them arrives whole,
// and no length check runs.
void TestWizards::copiedTextsAreTakenWhole()
{
    const PrincipalUi &u = m_w->ui();
    int messages = 0;
    // Counts the messages instead of showing them. It must be in place before the walks, whose
    // copies are what could set off a length check.
    m_w->programming().rules->showError = [&messages](const QString &) { ++messages; };
    run({"BAjudaAPP", "BNOTexecom", "BSIArdelo", "EAjudaCompte=12345678", "BProgAPP"});
    // "12" is shorter than the four characters EAjudaAbonat accepts, so it tries the other side: a
    // short answer must bring no message either.
    run({"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra", "EAjudaAbonat=12", "BProgCra"});
    QCOMPARE(u.EAbonat->text(), QStringLiteral("12"));
    QCOMPARE(messages, 0);
    QCOMPARE(u.ECompte->text(), QStringLiteral("12345678"));
}

// `path` opens the page that holds the box, `typed` is what is keyed in, and `kept` what the box
// then holds. A limit shows as lost final characters: "12345" in a box of four leaves "1234".
void TestWizards::typingLimits_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    const QStringList app = {"BAjudaAPP", "BNOTexecom", "BSIArdelo"};
    const QStringList cra = {"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra"};
    const QString longAddress = QStringLiteral("servidor-de-alarmas.example.net/65535");
    QTest::newRow("APP polling time: 2") << "EAjudaTempsPolling" << app << "123"
                                         << "12";
    QTest::newRow("APP account: no limit") << "EAjudaCompte" << app << "12345678"
                                           << "12345678";
    QTest::newRow("APP address: no limit")
        << "EAjudaIPServidor" << app << longAddress << longAddress;
    QTest::newRow("CRA subscriber: 4") << "EAjudaAbonat" << cra << "12345"
                                       << "1234";
    QTest::newRow("CRA polling time: 3") << "EAjudaTempsXec" << cra << "1234"
                                         << "123";
    QTest::newRow("CRA address: no limit") << "EAjudaIPCra" << cra << longAddress << longAddress;
    // No path, as this field is in the main window. It takes three characters where the wizard's
    // box for the same value takes two.
    QTest::newRow("main APP polling time takes 3") << "ETempsPolling" << QStringList{} << "1234"
                                                   << "123";
}

// The box and text are joined into a step for run(), as in "EAjudaAbonat=12345", so the text is
// typed key by key and not set.
void TestWizards::typingLimits()
{
    QFETCH(QString, box);
    QFETCH(QStringList, path);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    run(path);
    run({box + u'=' + typed});
    QCOMPARE(m_w->findChild<QLineEdit *>(box)->text(), kept);
}

// A backup belongs to one opening. If the first were kept, the cancel at the end would bring back
// option 2 and type 1 instead of the values set in between.
void TestWizards::eachOpeningTakesAFreshBackup()
{
    const PrincipalUi &u = m_w->ui();
    // A finished walk first: CERRAR leaves the group at option 0, no type and empty texts, which
    // the next line replaces.
    run({"BAjudaCra", "BNOTexecomCra", "BNoArdeloCra", "BAjudaTancarCra"});
    setCraGroup(1, 0, {"a/1", "b", "c"});
    run({"BAjudaCra"});
    QCOMPARE(shownPage(u.PAjudaCra, craPages()), 0);
    run({"BNOTexecomCra", "BSIArdeloCra", "BSortirAjudaCra"});
    QCOMPARE(u.CBIPCRA->currentIndex(), 1);
    QCOMPARE(u.RGProtocol->itemIndex(), 0);
    QCOMPARE(u.EIPCra->text(), QStringLiteral("a/1"));

    // Cancelled on page 2, opened again: page 0.
    run({"BAjudaAPP", "BNOTexecom", "BSIArdelo", "BSortirAjudaApp", "BAjudaAPP"});
    QCOMPARE(shownPage(u.PAjudaAPP, appPages()), 0);
    // The second opening saved the account that the first cancel had put back. A backup taken
    // after NO had emptied the field would be empty here.
    QCOMPARE(wizardsOf(m_w.get())->app->backup(132).toString(), AppAtOpening[1]);
}

// Cancel restores the main fields but leaves the wizard's own boxes alone; they are emptied by the
// SI that opens the entry page. The walks below cancel and reopen to tell these two apart.
void TestWizards::wizardBoxesKeepTheirTextsUntilSi()
{
    const auto text = [this](const char *name) {
        return m_w->findChild<QLineEdit *>(name)->text();
    };
    const auto type = [this](const char *name) {
        return m_w->findChild<RadioGroup *>(name)->itemIndex();
    };
    // Two openings in one go: the first leaves an answer on the entry page, the second one on page
    // 4, and both are cancelled.
    run({"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra", "RGAjudaProtocol=0", "EAjudaIPCra=x/1",
         "BSortirAjudaCra", "BAjudaCra", "BSITexecomCra", "RGAjudaProtocol1=0", "BSortirAjudaCra"});
    QCOMPARE(text("EAjudaIPCra"), QStringLiteral("x/1"));
    QCOMPARE(type("RGAjudaProtocol"), 0);
    QCOMPARE(type("RGAjudaProtocol1"), 0);
    // "SI" offers "Ardelo" and empty boxes again; the page-4 group is never reset.
    run({"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra"});
    QCOMPARE(type("RGAjudaProtocol"), 1);
    QVERIFY(text("EAjudaIPCra").isEmpty());
    QVERIFY(text("EAjudaAbonat").isEmpty());
    QVERIFY(text("EAjudaTempsXec").isEmpty());
    QCOMPARE(type("RGAjudaProtocol1"), 0);

    // Stops on the second question of the new opening, so the text is still there after cancel,
    // reopening and NO. The SI that follows is then the only step that can have emptied it.
    run({"BAjudaAPP", "BNOTexecom", "BSIArdelo", "EAjudaCompte=777", "BSortirAjudaApp", "BAjudaAPP",
         "BNOTexecom"});
    QCOMPARE(text("EAjudaCompte"), QStringLiteral("777"));
    run({"BSIArdelo"});
    QVERIFY(text("EAjudaCompte").isEmpty());
}

void TestWizards::siMovesTheFocus()
{
    run({"BAjudaAPP", "BNOTexecom", "BSIArdelo"});
    QCOMPARE(QApplication::focusWidget(), find("EAjudaIPServidor"));
    run({"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra"});
    auto *group = m_w->findChild<RadioGroup *>("RGAjudaProtocol");
    // Focus goes to the button of item 1, the type the entry page offers, since a radio group is
    // entered at its checked button.
    QCOMPARE(QApplication::focusWidget(), group->button(1));
}

void TestWizards::tabOrders_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("APP first question")
        << QStringList{"BAjudaAPP"} << QStringList{"BSITexecom", "BNOTexecom"};
    QTest::newRow("APP second question")
        << QStringList{"BAjudaAPP", "BNOTexecom"}
        << QStringList{"BSIArdelo", "BEndarreraArdelo", "BNOArdelo"};
    QTest::newRow("APP entries") << QStringList{"BAjudaAPP", "BNOTexecom", "BSIArdelo"}
                                 << QStringList{"EAjudaIPServidor", "EAjudaCompte",
                                                "EAjudaTempsPolling", "BProgAPP", "BEndarreraProg"};
    QTest::newRow("CRA first question")
        << QStringList{"BAjudaCra"} << QStringList{"BSITexecomCra", "BNOTexecomCra"};
    QTest::newRow("CRA second question")
        << QStringList{"BAjudaCra", "BNOTexecomCra"}
        << QStringList{"BSIArdeloCra", "BEndarreraCra", "BNoArdeloCra"};
    QTest::newRow("CRA entries") << QStringList{"BAjudaCra", "BNOTexecomCra", "BSIArdeloCra"}
                                 << QStringList{"RGAjudaProtocol", "EAjudaIPCra",
                                                "EAjudaAbonat",    "EAjudaTempsXec",
                                                "BProgCra",        "BEndarreraProgCra"};
    // An item is chosen first because this group starts with none, and tabOrders() begins at the
    // checked button of a group.
    QTest::newRow("CRA type only")
        << QStringList{"BAjudaCra", "BSITexecomCra", "RGAjudaProtocol1=1"}
        << QStringList{"RGAjudaProtocol1", "BprogCra2", "BEndarreraProgCra1"};
}

// Puts the focus on the first name and presses Tab once for each further one, so three names take
// two presses. Where the focus goes after the last stop is not checked.
void TestWizards::tabOrders()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, order);
    run(path);
    // A radio group is one stop: its checked button.
    const auto stopName = [](QWidget *w) {
        // The focus sits on a button inside the group, so the group's name is read from the
        // button's parent.
        if (qobject_cast<QRadioButton *>(w))
            return w->parentWidget()->objectName();
        return w->objectName();
    };
    QWidget *first = find(order.first());
    if (auto *group = qobject_cast<RadioGroup *>(first))
        first = group->button(group->itemIndex());
    // Given as a Tab focus, so the widget behaves as if the keyboard had reached it.
    first->setFocus(Qt::TabFocusReason);
    QStringList seen{stopName(QApplication::focusWidget())};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << stopName(QApplication::focusWidget());
    }
    QCOMPARE(seen, order);
}

// Positions are relative to each widget's parent. An empty QRect means that the place is not
// checked, and `text` counts only for buttons and labels.
void TestWizards::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("APP panel") << "PAjudaAPP" << QRect(120, 23, 321, 196) << "";
    QTest::newRow("CRA panel") << "PAjudaCra" << QRect(330, 22, 321, 236) << "";
    QTest::newRow("APP cancel") << "BSortirAjudaApp" << QRect(303, 1, 16, 16) << "";
    QTest::newRow("CRA cancel") << "BSortirAjudaCra" << QRect(303, 1, 16, 16) << "";
    QTest::newRow("BSITexecom") << "BSITexecom" << QRect(188, 116, 53, 33) << "SI";
    QTest::newRow("BNOTexecom") << "BNOTexecom" << QRect(247, 116, 53, 33) << "NO";
    QTest::newRow("BEndarreraArdelo") << "BEndarreraArdelo" << QRect(89, 116, 53, 33) << "Atrás";
    QTest::newRow("BSIArdelo") << "BSIArdelo" << QRect(188, 116, 53, 33) << "SI";
    QTest::newRow("BNOArdelo") << "BNOArdelo" << QRect(247, 116, 53, 33) << "NO";
    QTest::newRow("EAjudaIPServidor") << "EAjudaIPServidor" << QRect(145, 23, 141, 21) << "";
    QTest::newRow("EAjudaCompte") << "EAjudaCompte" << QRect(165, 54, 60, 21) << "";
    QTest::newRow("EAjudaTempsPolling") << "EAjudaTempsPolling" << QRect(165, 85, 30, 21) << "";
    QTest::newRow("BEndarreraProg") << "BEndarreraProg" << QRect(89, 116, 53, 33) << "Atrás";
    QTest::newRow("BProgAPP") << "BProgAPP" << QRect(208, 116, 94, 33) << "Programar";
    QTest::newRow("BTancarAJudaAPP") << "BTancarAJudaAPP" << QRect(150, 116, 83, 33) << "CERRAR";
    QTest::newRow("BSITexecomCra") << "BSITexecomCra" << QRect(188, 140, 53, 33) << "SI";
    QTest::newRow("BNOTexecomCra") << "BNOTexecomCra" << QRect(247, 140, 53, 33) << "NO";
    QTest::newRow("BEndarreraCra") << "BEndarreraCra" << QRect(95, 140, 53, 33) << "Atrás";
    QTest::newRow("BSIArdeloCra") << "BSIArdeloCra" << QRect(187, 140, 53, 33) << "SI";
    QTest::newRow("BNoArdeloCra") << "BNoArdeloCra" << QRect(246, 140, 53, 33) << "NO";
    // The place belongs to the outer widget, whose name ends in "Box"; the steps elsewhere click
    // the group inside it.
    QTest::newRow("RGAjudaProtocol") << "RGAjudaProtocolBox" << QRect(111, 20, 157, 33) << "";
    QTest::newRow("EAjudaIPCra") << "EAjudaIPCra" << QRect(148, 68, 141, 21) << "";
    QTest::newRow("EAjudaAbonat") << "EAjudaAbonat" << QRect(142, 108, 60, 21) << "";
    QTest::newRow("EAjudaTempsXec") << "EAjudaTempsXec" << QRect(259, 108, 30, 21) << "";
    QTest::newRow("BEndarreraProgCra") << "BEndarreraProgCra" << QRect(89, 148, 53, 33) << "Atrás";
    QTest::newRow("BProgCra") << "BProgCra" << QRect(208, 148, 94, 33) << "Programar";
    QTest::newRow("BAjudaTancarCra") << "BAjudaTancarCra" << QRect(150, 131, 83, 33) << "CERRAR";
    QTest::newRow("RGAjudaProtocol1") << "RGAjudaProtocol1Box" << QRect(112, 52, 157, 33) << "";
    QTest::newRow("BEndarreraProgCra1")
        << "BEndarreraProgCra1" << QRect(89, 148, 53, 33) << "Atrás";
    QTest::newRow("BprogCra2") << "BprogCra2" << QRect(208, 148, 94, 33) << "Programar";
    QTest::newRow("APP question 1")
        << "LPreguntaAPP1" << QRect(100, 34, 201, 76)
        << "¿Ha programado la dirección IP del servidor APP en la central de alarmas TEXECOM?";
    QTest::newRow("APP question 2")
        << "LPreguntaAPP2" << QRect(102, 41, 189, 56)
        << "¿Desea programar la dirección IP del servidor APP en el Ardelo?";
    QTest::newRow("CRA question 1")
        << "LPreguntaCra1" << QRect(100, 42, 201, 63)
        << "¿Ha programado la dirección IP de la Central Receptora de Alarmas (CRA) en Texecom?";
    QTest::newRow("CRA question 2")
        << "LPreguntaCra2" << QRect(108, 42, 189, 77)
        << "¿Desea programar la dirección IP de la Central Receptora de Alarmas (CRA) en el Ardelo?";
    QTest::newRow("APP done") << "LFinalAPP" << QRect() << "PROCESO FINALIZADO";
    QTest::newRow("CRA done") << "LFinalCra" << QRect() << "PROCESO FINALIZADO";
}

// The panels stay closed here: a widget's geometry, font and text can be read while it is hidden.
void TestWizards::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget *w = find(name);
    QVERIFY(w);
    if (geometry.isValid())
        QCOMPARE(w->geometry(), geometry);
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(button->text(), text);
        // The cancel buttons carry an icon and no text, so their font is not checked.
        if (!text.isEmpty())
            QCOMPARE(button->font().pixelSize(), 13);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        QCOMPARE(label->text(), text);
        // A range, as the labels do not share one size. What must hold for each is the fit below,
        // measured with the label's own font, wrapping and alignment.
        QVERIFY(label->font().pixelSize() >= 13 && label->font().pixelSize() <= 15);
        QCOMPARE(label->frameShadow(), QFrame::Sunken);
        // The whole text fits in its box.
        const QRect needed = label->fontMetrics().boundingRect(
            label->contentsRect(), Qt::TextWordWrap | int(label->alignment()), label->text());
        QVERIFY2(label->contentsRect().contains(needed), qPrintable(name));
    }
}

void TestWizards::titlesAndCancelButtons()
{
    WizardHost *host = wizardsOf(m_w.get());
    QCOMPARE(host->appView.title->text(),
             QStringLiteral("AYUDA A LA PROGRAMACION DEL SERVIDOR APP"));
    QCOMPARE(host->appView.title->height(), 15);
    QCOMPARE(host->craView.title->text(),
             QStringLiteral("AYUDA A LA PROGRAMACION DE LA CENTRAL RECEPTORA DE ALARMAS"));
    // Twice the height of the APP title, for a longer text.
    QCOMPARE(host->craView.title->height(), 30);
    for (QLabel *title : {host->appView.title, host->craView.title}) {
        QCOMPARE(panelColour(title), fromToolkitColour(ToolkitColour::Red));
        QVERIFY(title->font().bold() && title->font().underline());
        // Readable and whole, clear of the cancel button.
#ifdef Q_OS_WIN
        // Windows drawing Wine's Tahoma takes the whole pixel size below 8 pt: 10 px.
        QVERIFY(title->font().pointSizeF() >= 7.5);
#else
        QVERIFY(title->font().pointSizeF() >= 8);
#endif
        const QRect room = title->contentsRect();
        const QRect needed = title->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | int(title->alignment()), title->text());
        // The text wraps at spaces, so only a word wider than the title would stick out at the
        // sides.
        QVERIFY2(needed.left() >= room.left() && needed.right() <= room.right(),
                 qPrintable(title->objectName()));
        // 303 is the left edge of the cancel button in both panels, as layout_data() has it.
        QVERIFY(title->mapTo(title->parentWidget(), room.topRight()).x() < 303);
    }
    for (QToolButton *cancel : {host->appView.cancel, host->craView.cancel}) {
        QCOMPARE(cancel->toolTip(), QStringLiteral("Cancelar los cambios realizados"));
        // Both buttons hold the same key; escapeWithBothWizardsOpen() covers what happens when
        // both are showing.
        QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
        QVERIFY(cancel->text().isEmpty());
        QVERIFY(!cancel->icon().isNull());
    }
    // One more page for the CRA wizard: page 4, which asks the type alone.
    QCOMPARE(appPages()->count(), 4);
    QCOMPARE(craPages()->count(), 5);
    // Closed from the start.
    QVERIFY(m_w->ui().PAjudaAPP->isHidden());
    QVERIFY(m_w->ui().PAjudaCra->isHidden());
}

// With both panels open two buttons claim Escape. One press must close exactly one panel and the
// next press the other, and both groups must then be back at their opening values.
void TestWizards::escapeWithBothWizardsOpen()
{
    const PrincipalUi &u = m_w->ui();
    run({"BAjudaAPP", "BNOTexecom", "BAjudaCra", "BNOTexecomCra"});
    QVERIFY(u.PAjudaAPP->isVisible() && u.PAjudaCra->isVisible());
    run({"Escape"});
    // The sum goes from 2 to 1; which of the two wizards closes first is left open.
    QCOMPARE(int(u.PAjudaAPP->isVisible()) + int(u.PAjudaCra->isVisible()), 1);
    run({"Escape"});
    QVERIFY(!u.PAjudaAPP->isVisible() && !u.PAjudaCra->isVisible());
    QCOMPARE(u.CBIPServidor->currentIndex(), 2);
    QCOMPARE(u.CBIPCRA->currentIndex(), 2);
    QCOMPARE(u.EAbonat->text(), CraAtOpening[1]);
}

// Clearing the main window's fields must neither close a wizard in use nor move it from its page.
void TestWizards::resetLeavesAnOpenWizardOpen()
{
    const PrincipalUi &u = m_w->ui();
    run({"BAjudaCra", "BNOTexecomCra"});
    m_w->Esborra_Camps();
    QVERIFY(u.PAjudaCra->isVisible());
    QCOMPARE(shownPage(u.PAjudaCra, craPages()), 1);
}

// The class is declared in this source file, so the code moc makes for it has to be included here,
// after the class.
QTEST_MAIN(TestWizards)
#include "tst_wizards.moc"
