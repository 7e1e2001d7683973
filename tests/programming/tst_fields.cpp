/*
 * Drives the real main window against a fake module and a clock that the tests move by hand, so a
 * timer runs when a test says so. The user is played with key clicks, pastes, drops and emitted
 * signals, and the module's answers are fed in as text lines through route(). The requests the
 * window sends and the error messages it raises are collected in lists, which the tests compare
 * with what they expect. init() builds a new module and window with an open, idle session before
 * each test, and the comparisons of sent requests rely on that start.
 */
#include "colours.h"
#include "configbinder.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "moduleconfig.h"
#include "principal.h"
#include "programmingparts.h"
#include "protocol.h"
#include "radiogroup.h"
#include "replyrouter.h"
#include "statuspanels.h"
#include "transport.h"
#include "widgetfactory.h"
#include "writesequencer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

// The parameter fields in the real window: what marks a field, what never does, the
// length checks, and what a read-back line does to each kind of field.
class TestFields : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these two around each test function and around each row of a data table, so no
    // row sees the marks, refusals or texts of the row before.
    void init();
    void cleanup();
    void typingMarksProgramChangesDoNot();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row. The two names have to stay paired, or the QFETCH calls find no data.
    void listPicks_data();
    void listPicks();
    void radioGroupClickRule();
    void craOptionTypedEmptiesItsFields();
    void resetKeepsMarks();
    void lengthChecks_data();
    void lengthChecks();
    void pastedTextKeepsOneLine_data();
    void pastedTextKeepsOneLine();
    void refusedFieldLosesFocusWithoutACheck_data();
    void refusedFieldLosesFocusWithoutACheck();
    void readBackLine_data();
    void readBackLine();
    void readBackEndsOnItsClosingLine();
    void menuProgramarStartsTheWrite();

    void configurationShowsInTheFields();
    void droppedTextMarks();

private:
    // Reaches through the current window, so it is valid only between init() and cleanup(). The
    // reference must not be kept from one test to the next.
    ModuleConfig &config() { return m_w->programming().config(); }
    void connectedState();
    // The module reached over TCP instead: the cable pulled, the connection made and
    // the session opened on it.
    void linkOverTcp();
    void route(const QString &line);

    // The order of these three matters. Members are destroyed in reverse, so the window goes
    // first, then the module, then the clock that both were given.
    ManualClock m_clock;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<TFPrincipal> m_w;
    // Requests are kept apart by the link they went out on, so a test can tell that a request took
    // the link it expects. The strings hold the whole request with its carriage returns.
    QStringList m_sent;
    QStringList m_sentTcp;
    QStringList m_errors;
};

void TestFields::init()
{
    m_module = std::make_unique<FakeModule>(m_clock);
    m_w = m_module->makeWindow(m_clock);
    m_sent.clear();
    m_errors.clear();
    // The connection is made before connectedState() runs, so the requests that open the session
    // are collected too; connectedState() then drops them.
    connect(&m_w->linkSelector(), &LinkSelector::requestSent, this,
            [this](const QString &request, bool tcp) { (tcp ? m_sentTcp : m_sent) << request; });
    // Replaces the way a message is shown with a list. A test can then compare the exact messages,
    // and no dialog waits for an answer.
    m_w->programming().rules->showError = [this](const QString &t) { m_errors << t; };
    connectedState();
}

void TestFields::cleanup()
{
    // The window is destroyed while the module it was made from still exists. The next init()
    // replaces the module first, so a window left alive until then would outlast its module.
    m_w.reset();
}

void TestFields::connectedState()
{
    // A module answers the handshake and the supervisor's tick opens the session.
    route(QStringLiteral("+ver:Ardelo Ver 2.14:x\r"));
    // The answer alone does not open the session; the next due timer has to run first. A check
    // that fails here fails init(), and Qt Test then skips the test function.
    m_clock.advanceToNext();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    // The session's read-back is under way; end it so the tests start idle.
    route(QStringLiteral("+1xx:ok\r"));
    // From here on m_sent holds only what the test itself causes, which lets tests compare the
    // whole list and not just its last entry.
    m_sent.clear();
}

void TestFields::linkOverTcp()
{
    emit m_w->linkSelector().findChild<Transport *>(QStringLiteral("ComPort"))->lost();
    m_w->linkSelector().toggleTcp(QStringLiteral("192.0.2.7"), QStringLiteral("5000"));
    m_module->remote->accept();
    m_module->sayOverTcp(QStringLiteral("+ver:Ardelo Ver 2.14:x\r"));
    // The number of timers to run before the session opens is not fixed here, so the loop steps
    // until it is open. The limit of 10 turns a session that does not open into a failed check
    // below instead of an endless loop.
    for (int i = 0; i < 10 && !m_w->linkSelector().moduleLink().state().sessionOpen(); ++i)
        m_clock.advanceToNext();
    QVERIFY(m_w->linkSelector().moduleLink().state().remote());
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    m_module->sayOverTcp(QStringLiteral("+1xx:ok\r"));
    // Drops the requests of the opening, as connectedState() does for the serial link, so that a
    // read-back started next is the first entry.
    m_sentTcp.clear();
}

// Tests pass the line with its closing carriage return and need not know which link is up: after
// linkOverTcp() the same call speaks over TCP.
void TestFields::route(const QString &line)
{
    // On the link in use. Text beyond Latin-1 can only come from the TCP link, which
    // decodes what is not ASCII as U+FFFD; the serial port brings bytes.
    if (m_w->linkSelector().moduleLink().state().remote())
        m_module->sayOverTcp(line);
    else
        m_module->say(line);
}

void TestFields::typingMarksProgramChangesDoNot()
{
    const PrincipalUi &u = m_w->ui();
    u.EPort->setText(QStringLiteral("1000"));
    QVERIFY(!FieldState::isModified(u.EPort));
    // setText() leaves the cursor at the end, so the typed 2 turns 1000 into 10002.
    QTest::keyClicks(u.EPort, QStringLiteral("2"));
    QVERIFY(FieldState::isModified(u.EPort));
    // The read-back setting another text puts it back to clean, unmarked.
    m_w->programming().readBack();
    // The line brings the very text the box already holds, 10002, and the colour still has to go
    // back to clean.
    route(QStringLiteral("+120:10002\r"));
    QCOMPARE(u.EPort->text(), QStringLiteral("10002"));
    QCOMPARE(panelColour(u.EPort), FieldState::cleanField());
    // A program-made change after a user edit marks nothing either.
    u.ECompte->setText(QStringLiteral("123456"));
    QVERIFY(!FieldState::isModified(u.ECompte));
}

void TestFields::listPicks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<bool>("marked");
    QTest::newRow("pick marks") << "CBIPServidor" << false << false << true;
    QTest::newRow("speed list pick marks") << "CBBaudrate" << false << false << true;
    QTest::newRow("not while the hourglass shows") << "CBIPServidor" << true << false << false;
    QTest::newRow("not a rejected list") << "CBIPCRA" << false << true << false;
}

void TestFields::listPicks()
{
    QFETCH(QString, name);
    QFETCH(bool, busy);
    QFETCH(bool, rejected);
    QFETCH(bool, marked);
    auto *list = m_w->findChild<QComboBox *>(name);
    QVERIFY(list);
    // The refusal comes before the selection and the pick, so both meet a list that is already
    // refused.
    if (rejected)
        config().reject(tagOf(list));
    if (busy) // a write under way holds the program busy
        m_w->programming().writeParameters();
    QCOMPARE(m_w->linkSelector().moduleLink().activity().busy(), busy);
    // Setting the index in code does not emit activated(), which Qt keeps for the user's choice.
    // That difference is what separates a pick from a program change, so the pick has to be
    // emitted by hand below.
    list->setCurrentIndex(1); // the program's selection marks nothing
    QVERIFY(!FieldState::isModified(list));
    emit list->activated(1); // the user's pick
    QCOMPARE(FieldState::isModified(list), marked);
}

// Shows that the group goes by the kind of activity and not by the busy flag. Unlike setText() on
// a box or setCurrentIndex() on a list, setItemIndex() marks the group itself when the session is
// idle.
void TestFields::radioGroupClickRule()
{
    RadioGroup *group = m_w->ui().RGProtocol;
    // A read-back under way, after a silent supervisor tick put the cursor back.
    m_w->programming().readBack();
    QVERIFY(m_w->linkSelector().moduleLink().activity().busy());
    // One timer step ends the busy state, but the read-back still waits for its closing line. A
    // selection made in this gap must not mark.
    m_clock.advanceToNext();
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    group->setItemIndex(1);
    QVERIFY(!FieldState::isModified(group));
    // The closing line brings the activity back to Idle. The group stands on item 1 by now, so
    // selecting 0 next is a real change.
    route(QStringLiteral("+1xx:ok\r"));
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle);
    group->setItemIndex(0);
    QVERIFY(FieldState::isModified(group));
}

void TestFields::craOptionTypedEmptiesItsFields()
{
    const PrincipalUi &u = m_w->ui();
    // Option 2 is the one that sets the type when text is typed into the list. The fields get
    // contents first, so that emptying them can be seen.
    u.CBIPCRA->setCurrentIndex(2);
    u.RGProtocol->setItemIndex(-1);
    u.EIPCra->setText(QStringLiteral("198.51.100.2/9000"));
    u.EAbonat->setText(QStringLiteral("1234"));
    // Tag 143 belongs to ETempsXec. It is marked beforehand so that one of the emptied fields
    // starts red and the other two do not.
    config().mark(143);
    u.ETempsXec->setText(QStringLiteral("30"));

    // Keys go to the list's inner line edit, because that is where typing takes place. One key is
    // enough: the type becomes item 1 and is marked, and the three fields are emptied without
    // getting a mark of their own.
    QTest::keyClicks(u.CBIPCRA->lineEdit(), QStringLiteral("x"));
    QCOMPARE(u.RGProtocol->itemIndex(), 1);
    QVERIFY(FieldState::isModified(u.RGProtocol));
    QVERIFY(u.EIPCra->text().isEmpty());
    QVERIFY(u.EAbonat->text().isEmpty());
    QVERIFY(u.ETempsXec->text().isEmpty());
    QVERIFY(!FieldState::isModified(u.EIPCra));
    QVERIFY(FieldState::isModified(u.ETempsXec)); // already red stays red

    // Items 0 and 1 clear the type and leave its background alone.
    config().setClean(144);
    // The mark on the type was cleared just above, so a mark found after this typing could only
    // come from the typing itself.
    u.CBIPCRA->setCurrentIndex(0);
    QTest::keyClicks(u.CBIPCRA->lineEdit(), QStringLiteral("y"));
    QCOMPARE(u.RGProtocol->itemIndex(), -1);
    QVERIFY(!FieldState::isModified(u.RGProtocol));

    // The APP list empties its three fields the same way.
    u.CBIPServidor->setCurrentIndex(1);
    u.ECompte->setText(QStringLiteral("123456"));
    QTest::keyClicks(u.CBIPServidor->lineEdit(), QStringLiteral("z"));
    QVERIFY(u.ECompte->text().isEmpty());
    QVERIFY(!FieldState::isModified(u.ECompte));
}

void TestFields::resetKeepsMarks()
{
    const PrincipalUi &u = m_w->ui();
    QTest::keyClicks(u.EIPCra, QStringLiteral("192.0.2.9/1"));
    // Empties the box and leaves its mark, so the field still counts as changed by the user
    // although its text is gone.
    m_w->Esborra_Camps();
    QVERIFY(u.EIPCra->text().isEmpty());
    QVERIFY(FieldState::isModified(u.EIPCra));
}

// An empty message column means that the check passes. The row with four letters shows that the
// subscriber check looks at the length and not at digits.
void TestFields::lengthChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("subscriber of 3 digits") << "EAbonat"
                                            << "123" << FieldRules::SubscriberLengthMessage;
    QTest::newRow("subscriber of 4 letters") << "EAbonat"
                                             << "abcd" << QString();
    QTest::newRow("account empty") << "ECompte"
                                   << "" << FieldRules::AccountLengthMessage;
    QTest::newRow("account of 6") << "ECompte"
                                  << "123456" << QString();
}

void TestFields::lengthChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, message);
    m_w->show();
    // Keyboard focus moves only inside an active window. Without the activation and the wait, the
    // Tab key would not take the focus out of the field, and the check would not run.
    QApplication::setActiveWindow(m_w.get());
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    auto *edit = m_w->findChild<QLineEdit *>(name);
    edit->setText(text);
    edit->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Compares the whole list, so a message shown twice fails as well. For 123 in EAbonat the list
    // must hold the one subscriber message; for abcd it must be empty.
    QCOMPARE(m_errors, message.isEmpty() ? QStringList() : QStringList{message});
    // After a message the focus has to come back to the field. It may return through the event
    // loop, so the comparison is retried until it holds or times out.
    if (!message.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->text(), text);

    // The program setting the text never runs the check.
    m_errors.clear();
    // One character is too short for either box, so a check running on a program change would
    // leave a message here.
    edit->setText(QStringLiteral("1"));
    QVERIFY(m_errors.isEmpty());
}

// The rows fix these rules: text is cut at the first break after some content, a leading empty
// line is skipped, and blanks around the line go only when there was a break. So the account
// pasted with blanks and CR LF becomes 123456, while " host/5000 " without a break keeps its
// blanks.
void TestFields::pastedTextKeepsOneLine_data()
{
    QTest::addColumn<QString>("name");   // the box
    QTest::addColumn<QString>("before"); // its text, cursor at the end
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    // What follows the CR has the shape of a request of its own, compare \rsp+120=10002\r, so it
    // must not stay in the value.
    QTest::newRow("CR inside, LF at the end") << "EIPServidor"
                                              << ""
                                              << "10.9.8.7/6000\rsp+180=0000\n"
                                              << "10.9.8.7/6000";
    QTest::newRow("LF at the end") << "EIPCra"
                                   << ""
                                   << "198.51.100.1/9000\n"
                                   << "198.51.100.1/9000";
    QTest::newRow("CR LF at the end, blanks around") << "ECompte"
                                                     << ""
                                                     << "  123456 \t\r\n"
                                                     << "123456";
    QTest::newRow("leading empty line") << "EPort"
                                        << ""
                                        << "\r\n10002"
                                        << "10002";
    QTest::newRow("into existing text") << "EIPServidor"
                                        << "10.0."
                                        << "9.8/6000\nsp+1xx"
                                        << "10.0.9.8/6000";
    QTest::newRow("a tab inside") << "EIPServidor"
                                  << ""
                                  << "host\t5000"
                                  << "host 5000";
    QTest::newRow("a wizard box") << "EAjudaIPCra"
                                  << ""
                                  << "192.0.2.1/80\r\n"
                                  << "192.0.2.1/80";
    QTest::newRow("a console send box") << "EEnviarModul"
                                        << ""
                                        << "AT+CSQ\rAT+CFUN=0\r"
                                        << "AT+CSQ";
    QTest::newRow("no line break: as pasted") << "EIPServidor"
                                              << ""
                                              << " host/5000 "
                                              << " host/5000 ";
}

// Text from the clipboard or dropped: only its first line reaches the box, so no line
// break can reach the module inside a value.
void TestFields::pastedTextKeepsOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    auto *edit = m_w->findChild<QLineEdit *>(name);
    QVERIFY(edit);
    edit->setText(before);
    edit->end(false);
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    QApplication::clipboard()->setText(pasted);
    edit->paste();
    QCOMPARE(edit->text(), shown);
    // However much is cut from the pasted text, the box reports one edit. A second signal would
    // run whatever listens to edits twice.
    QCOMPARE(edited.count(), 1);
    // Boxes with tag 0, which are no module parameters, skip this part; they have no entry in the
    // configuration to compare.
    if (const int tag = tagOf(edit)) {
        // A parameter's paste is the user's change: it marks, and the configuration
        // holds what the box shows.
        QCOMPARE(config().text(tag), shown);
        QVERIFY(FieldState::isModified(edit));
    }

    // A drop goes the same way; so does a text the program sets.
    edit->setText(before);
    edit->end(false);
    edit->insert(pasted);
    QCOMPARE(edit->text(), shown);
    // For a text set by the program only the absence of breaks is checked, not the exact result.
    edit->setText(pasted);
    QVERIFY(!edit->text().contains(u'\r') && !edit->text().contains(u'\n'));

    // A control character typed does nothing.
    edit->setText(QStringLiteral("ab"));
    edit->end(false);
    edit->insert(QStringLiteral("\r"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
}

void TestFields::refusedFieldLosesFocusWithoutACheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::newRow("subscriber") << "EAbonat"
                                << "142";
    QTest::newRow("account") << "ECompte"
                             << "132";
}

// The module answers "errprg" while the user is still in the field: the field is
// disabled, the focus moves on, and no length message interrupts the write.
void TestFields::refusedFieldLosesFocusWithoutACheck()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    m_w->show();
    QApplication::setActiveWindow(m_w.get());
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    auto *edit = m_w->findChild<QLineEdit *>(name);
    edit->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The typed digits replace whatever the box holds, so the value sent is exactly 12.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12")); // too short for either check
    QVERIFY(FieldState::isModified(edit));

    m_w->programming().writeParameters();
    // The first request goes out only after this delay. For EAbonat it is \rsp+142=12\r, and the
    // answer fed in next has to carry the same tag.
    m_clock.advance(WriteSequencer::FirstStep);
    QCOMPARE(m_sent.last(), QStringLiteral("\rsp+%1=12\r").arg(tag));
    route(QStringLiteral("+%1:errprg\r").arg(tag));
    // Moves no time, but lets work that is already due run before the field is checked.
    m_clock.advance(0);
    QVERIFY(!edit->isEnabled());
    QVERIFY(QApplication::focusWidget() != edit);
    // The focus left a field holding two characters, which would raise a message if the user had
    // pressed Tab. The refusal must not raise it.
    QCOMPARE(m_errors, QStringList());
}

void TestFields::readBackLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // edit text, list text or radio item
    QTest::addColumn<int>("index");     // list or radio index, -2 for an edit box
    QTest::newRow("speed index 3 is 9600") << "+100:3\r"
                                           << "CBBaudrate"
                                           << "9600" << 3;
    QTest::newRow("speed as text selects nothing") << "+100:19200\r"
                                                   << "CBBaudrate"
                                                   << "" << -1;
    QTest::newRow("APP option 2") << "+130:2\r"
                                  << "CBIPServidor"
                                  << "Servidor APP programado en Ardelo" << 2;
    QTest::newRow("CRA option out of range") << "+140:5\r"
                                             << "CBIPCRA"
                                             << "" << -1;
    QTest::newRow("list value not a number") << "+140:x\r"
                                             << "CBIPCRA"
                                             << "" << -1;
    QTest::newRow("list value empty") << "+130:\r"
                                      << "CBIPServidor"
                                      << "" << -1;
    QTest::newRow("type 1") << "+144:1\r"
                            << "RGProtocol"
                            << "Ardelo" << 1;
    // The group ends at item 1, so a 2 is held to that item, while 7 and a letter fall to item 0
    // and -1 selects nothing. Lists differ: an option out of range leaves them with no selection.
    QTest::newRow("type 2 is the last item") << "+144:2\r"
                                             << "RGProtocol"
                                             << "Ardelo" << 1;
    QTest::newRow("type 7 counts as 0") << "+144:7\r"
                                        << "RGProtocol"
                                        << "Norvel" << 0;
    QTest::newRow("type letter counts as 0") << "+144:k\r"
                                             << "RGProtocol"
                                             << "Norvel" << 0;
    QTest::newRow("type -1 selects nothing") << "+144:-1\r"
                                             << "RGProtocol"
                                             << "" << -1;
    QTest::newRow("edit box") << "+131:192.0.2.10/5000\r"
                              << "EIPServidor"
                              << "192.0.2.10/5000" << -2;
    QTest::newRow("value longer than the typing limit, shown whole") << "+132:12345678\r"
                                                                     << "ECompte"
                                                                     << "12345678" << -2;
    // The euro sign is 0x20ac, above 0xff, so this is the row that sends readBackLine() over TCP.
    // The box shows a question mark in its place.
    QTest::newRow("value beyond Latin-1") << QStringLiteral("+131:a\u20acb\r") << "EIPServidor"
                                          << "a?b" << -2;
    // +1310 begins with 131, the tag of this very box, so a match on the first three digits alone
    // would overwrite it.
    QTest::newRow("four-digit tag changes nothing") << "+1310:x\r"
                                                    << "EIPServidor"
                                                    << "keep" << -2;
    QTest::newRow("two-digit tag changes nothing") << "+13:x\r"
                                                   << "EIPServidor"
                                                   << "keep" << -2;
    QTest::newRow("unknown tag changes nothing") << "+999:x\r"
                                                 << "EIPServidor"
                                                 << "keep" << -2;
}

void TestFields::readBackLine()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, index);
    // Chooses the link from the line itself: a character above 0xff does not fit in one serial
    // byte.
    const bool overTcp =
        std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() > 0xff; });
    if (overTcp)
        linkOverTcp();
    const PrincipalUi &u = m_w->ui();
    // A known text, so that the rows whose tag must be ignored can show that nothing was written.
    u.EIPServidor->setText(QStringLiteral("keep"));
    u.CBIPCRA->setCurrentIndex(1);
    u.RGProtocol->setItemIndex(0);
    QWidget *field = m_w->findChild<QWidget *>(name);
    // A refused, disabled field comes back clean and enabled.
    if (shown != u"keep") {
        config().reject(tagOf(field));
        QVERIFY(!field->isEnabled());
    }

    m_w->programming().readBack();
    // A single request asks for the whole configuration; the module then answers with one line per
    // parameter and the closing +1xx:ok.
    QCOMPARE(overTcp ? m_sentTcp : m_sent, QStringList{"\rsp+1xx\r"});
    route(line);
    route(QStringLiteral("+1xx:ok\r"));

    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        QCOMPARE(edit->text(), shown);
    } else if (auto *list = qobject_cast<QComboBox *>(field)) {
        QCOMPARE(list->currentIndex(), index);
        QCOMPARE(list->currentText(), shown);
    } else {
        // For the group the index decides; the shown column is not compared.
        auto *group = qobject_cast<RadioGroup *>(field);
        QCOMPARE(group->itemIndex(), index);
        QCOMPARE(panelColour(group), FieldState::cleanRadio());
        QVERIFY(!FieldState::isModified(group));
    }
    if (shown != u"keep") {
        QVERIFY(field->isEnabled());
        QVERIFY(!FieldState::isRejected(field));
    }
}

// Follows one read-back from start to end: busy with a status text, values reaching the status
// panel as they come, then idle at the closing line.
void TestFields::readBackEndsOnItsClosingLine()
{
    const PrincipalUi &u = m_w->ui();
    m_w->programming().moduleStatus().setIp(QStringLiteral("10.1.2.3"));
    m_w->programming().readBack();
    QVERIFY(m_w->linkSelector().moduleLink().activity().busy());
    QCOMPARE(u.SBEstat->panelText(1), QStringLiteral("Leyendo la programación"));
    route(QStringLiteral("+120:10001\r"));
    QCOMPARE(m_w->programming().moduleStatus().gprsPort(), QStringLiteral("10001"));
    QCOMPARE(u.LIP->text(), QStringLiteral("10.1.2.3/10001"));
    // An empty value is a value too: it clears the port, and the label keeps the slash after the
    // address. It also leaves EPort empty for the last check.
    route(QStringLiteral("+120:\r"));
    QCOMPARE(u.LIP->text(), QStringLiteral("10.1.2.3/"));
    route(QStringLiteral("+1xx:ok\r"));
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    QVERIFY(u.SBEstat->panelText(1).isEmpty());
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle);
    // No longer handed over afterwards.
    route(QStringLiteral("+120:5\r"));
    // Had the late line been taken, the box would show 5.
    QVERIFY(u.EPort->text().isEmpty());
}

void TestFields::menuProgramarStartsTheWrite()
{
    const PrincipalUi &u = m_w->ui();
    QTest::keyClicks(u.EPort, QStringLiteral("10002"));
    u.MIIGravar->trigger();
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Writing);
    m_clock.advance(WriteSequencer::FirstStep);
    // One box was typed into, so after the first delay the list holds exactly one request, with
    // the tag and the typed text.
    QCOMPARE(m_sent, QStringList{"\rsp+120=10002\r"});
}

// What the program sets in the configuration shows in the field, as the value, the
// colour of the state and the enabled flag.
void TestFields::configurationShowsInTheFields()
{
    const PrincipalUi &u = m_w->ui();
    ModuleConfig &c = config();
    c.setText(131, QStringLiteral("192.0.2.1/5000"));
    c.setIndex(140, 2);
    c.setIndex(144, 0);
    QCOMPARE(u.EIPServidor->text(), QStringLiteral("192.0.2.1/5000"));
    QCOMPARE(u.CBIPCRA->currentIndex(), 2);
    QCOMPARE(u.CBIPCRA->currentText(), QStringLiteral("CRA programada en Ardelo"));
    QCOMPARE(u.RGProtocol->itemIndex(), 0);
    QVERIFY(!FieldState::isModified(u.EIPServidor));

    c.mark(131);
    c.mark(144);
    QCOMPARE(panelColour(u.EIPServidor), QColor(255, 0, 0));
    QCOMPARE(panelColour(u.RGProtocol), QColor(255, 0, 0));
    c.setClean(131);
    c.setClean(144);
    QCOMPARE(panelColour(u.EIPServidor), FieldState::cleanField());
    QCOMPARE(panelColour(u.RGProtocol), FieldState::cleanRadio());
    // The decimal number is 0xf0dfce, which holds red in the lowest byte, so the parts read
    // backwards: red 0xce, green 0xdf, blue 0xf0.
    QCOMPARE(FieldState::cleanRadio(), QColor(0xce, 0xdf, 0xf0)); // 15785934
    c.reject(140);
    QCOMPARE(panelColour(u.CBIPCRA), FieldState::rejected());
    // A refusal also drops the selection, so the list shows no value besides being coloured and
    // disabled.
    QCOMPARE(u.CBIPCRA->currentIndex(), -1);
    QCOMPARE(u.CBIPCRA->currentText(), QString());
    QVERIFY(!u.CBIPCRA->isEnabled());

    // A text the user typed into a list is replaced by the item the program selects.
    c.setIndex(130, 1);
    QTest::keyClicks(u.CBIPServidor->lineEdit(), QStringLiteral("zz"));
    // The index is the same as before the typing, yet the text zz has to go. Skipping the update
    // because the index has not changed would leave the typed text on show.
    c.setIndex(130, 1);
    QCOMPARE(u.CBIPServidor->currentText(), u.CBIPServidor->itemText(1));
}

// A drop is an insert of the user's: it marks like typing.
void TestFields::droppedTextMarks()
{
    const PrincipalUi &u = m_w->ui();
    QMimeData data;
    // Two lines, of which the first must stay: the box and the configuration both end up with
    // 0421.
    data.setText(QStringLiteral("0421\r\nsp+180=0000"));
    const QPoint at = u.EAbonat->rect().center();
    // The events are sent in the order of a real drag, enter before drop. Both hold a pointer to
    // the data, which therefore has to outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(u.EAbonat, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(u.EAbonat, &drop);
    QCOMPARE(u.EAbonat->text(), QStringLiteral("0421"));
    QCOMPARE(config().text(142), QStringLiteral("0421"));
    // The mark is asked for twice, at the widget and at the configuration by its tag 142, because
    // the two must agree.
    QVERIFY(FieldState::isModified(u.EAbonat));
    QVERIFY(config().isModified(142));
}

// Creates the QApplication that widgets, clipboard and focus need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
