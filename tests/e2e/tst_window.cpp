#include "colours.h"
#include "configbinder.h"
#include "configfile.h"
#include "configfiletools.h"
#include "draftbar.h"
#include "draftkeeper.h"
#include "faketransport.h"
#include "fakewindow.h"
#include "journaltools.h"
#include "linkselector.h"
#include "manualclock.h"
#include "moduleconfig.h"
#include "operatorcelldelegate.h"
#include "operatorgrid.h"
#include "portcombobox.h"
#include "principal.h"
#include "programmingparts.h"
#include "programmingtexts.h"
#include "protocol.h"
#include "radiogroup.h"
#include "serialtransport.h"
#include "simprocess.h"
#include "statuspanels.h"
#include "writesequencer.h"
#include <QPushButton>
#include <QTableWidget>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The whole program against the simulated module on a pseudo-terminal: linking,
// read-back, verified writes, loss and goodbye, as an installer would see them.
// Supervisor ticks are called, not waited for.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstRunStoresTheDefaultPort();
    void linksAndReadsTheParameters();
    void versionWithoutVerNeverLinks();
    void writesExactlyTheChangedFields();
    void refusedAndGarbledEchoes();
    void chattyModuleWriteEndsAndSaysWhich();
    void pastedLineBreaksNeverReachTheWire();
    void readDuringAWriteLeavesTheSupervisorOn();
    void silentModuleClosesTheSession();
    void failedWriteResetsTheWindow();
    void pulledCableResetsTheWindow();
    void typedChangesSurviveAPulledCable();
    void draftRecoveredFromTheKeyboard();
    void keptChangesDiscardedFromTheHistory();
    void portChangeEndsTheSession();
    void goodbyeAtExit();
    void operatorTableRoundTrip();
    void configurationFiles();
    void fileCellsWaitForTheListsOwnWrite();
    void theJournalRecordsEachPass();

private:
    void startWindow();
    void tick() { QVERIFY(m_clock.advanceToNext()); }
    bool writeEnds()
    {
        return runUntil(m_clock, [this] {
            return m_w->linkSelector().moduleLink().activity().kind()
                   != SessionActivity::Kind::Writing;
        });
    }
    void link();
    void waitForReadBack();
    // A module plugged in on a new port after the cable was pulled, linked and read.
    void plugInAgain();
    QStringList writes() const;

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<SimProcess> m_sim;
    QString m_pty;
    ManualClock m_clock;
    std::unique_ptr<TFPrincipal> m_w;
    QStringList m_wire;
    // What the link said: version replies the trace showed, modules linked, and
    // silent ticks that took the last miss.
    int m_versionLines = 0;
    int m_linked = 0;
    int m_lost = 0;
};

void TestWindow::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    // QSettings works out the user's folder once per process; point it at this
    // test's own store each time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config->path());
    m_sim = std::make_unique<SimProcess>();
    m_pty = m_sim->start(
        {QStringLiteral("--verbose"), QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(!m_pty.isEmpty());
    m_wire.clear();
}

void TestWindow::cleanup()
{
    m_w.reset();
    m_sim.reset();
}

void TestWindow::startWindow()
{
    StartOptions options;
    options.port = m_pty;
    options.draftsFolder = m_config->filePath(QStringLiteral("drafts"));
    m_w = windowOnClock(m_clock, options); // the ticks are the test's to give
    m_versionLines = m_linked = m_lost = 0;
    connect(&m_w->linkSelector(), &LinkSelector::traceLine, this,
            [this](TraceKind, const QString &text) {
                if (text.contains(u"+ver:"))
                    ++m_versionLines;
            });
    connect(&m_w->linkSelector().moduleLink(), &ModuleLink::linked, this, [this] { ++m_linked; });
    connect(&m_w->linkSelector().moduleLink(), &ModuleLink::linkLost, this, [this] { ++m_lost; });
    connect(&m_w->linkSelector(), &LinkSelector::requestSent, this,
            [this](const QString &request, bool tcp) {
                if (!tcp)
                    m_wire << request;
            });
}

void TestWindow::link()
{
    startWindow();
    QVERIFY(m_w->linkSelector().serialPort().open);
    QTRY_VERIFY_WITH_TIMEOUT(m_linked > 0, 5000);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
}

void TestWindow::plugInAgain()
{
    m_sim = std::make_unique<SimProcess>();
    m_pty = m_sim->start({QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(!m_pty.isEmpty());
    m_w->linkSelector().selectPort(m_pty);
    m_w->linkSelector().choosePort(m_pty);
    QVERIFY(runUntil(m_clock, [this] {
        return m_w->linkSelector().moduleLink().state().sessionOpen()
               && m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle;
    }));
}

void TestWindow::waitForReadBack()
{
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
}

QStringList TestWindow::writes() const
{
    QStringList w;
    for (const QString &r : m_wire)
        if (r.contains(u'='))
            w << r;
    return w;
}

void TestWindow::firstRunStoresTheDefaultPort()
{
    startWindow();
    QSettings store(m_config->path() + QStringLiteral("/Ardelo.conf"), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Port USB")).toString(), PortChoice::defaultPortName());
    // The port named on the command line is used but not saved.
    QCOMPARE(m_w->ui().CCBPort->currentText(), m_pty);
    // Greeted at once; the first tick looks for its answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->log().contains(u"<- sp+ver"), 5000);
    QCOMPARE(m_clock.untilNext(), 100);
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
}

void TestWindow::linksAndReadsTheParameters()
{
    link();
    const PrincipalUi &u = m_w->ui();
    QCOMPARE(m_w->windowTitle(),
             QStringLiteral(
                 "Módulo de comunicación GPRS para TEXECOM        [ArdeloTex GPRS Ver 2.07>]"));
    QCOMPARE(u.LTitol->text(), QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"));
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("CONECTADO"));
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Lime));
    QCOMPARE(panelColour(u.PIP), fromToolkitColour(ToolkitColour::Red));
    QCOMPARE(m_wire, (QStringList{"\rsp+Sinf\r", "\rsp+1xx\r"}));
    for (QWidget *w :
         {static_cast<QWidget *>(u.BBLlegir), static_cast<QWidget *>(u.EPort),
          static_cast<QWidget *>(u.PServidorAPP), static_cast<QWidget *>(u.PIPReceptora)})
        QVERIFY(w->isEnabled());
    QVERIFY(u.MIIGravar->isEnabled());

    waitForReadBack();
    QCOMPARE(u.EPort->text(), QStringLiteral("10001"));
    QCOMPARE(u.EPasSMS->text(), QStringLiteral("1234"));
    QCOMPARE(u.CBBaudrate->currentText(), QStringLiteral("115200"));
    QCOMPARE(u.CBIPServidor->currentIndex(), 2);
    QCOMPARE(u.EIPServidor->text(), QStringLiteral("192.0.2.10/5000"));
    QCOMPARE(u.ECompte->text(), QStringLiteral("123456"));
    QCOMPARE(u.CBIPCRA->currentIndex(), 2);
    QCOMPARE(u.RGProtocol->itemIndex(), 1);
    QCOMPARE(u.EAbonat->text(), QStringLiteral("1234"));
    QCOMPARE(m_w->programming().moduleStatus().gprsPort(), QStringLiteral("10001"));
    for (QWidget *f : {static_cast<QWidget *>(u.EPort), static_cast<QWidget *>(u.CBIPCRA),
                       static_cast<QWidget *>(u.RGProtocol)})
        QVERIFY(!FieldState::isModified(f));
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());

    // Later version replies change the titles only: no second session opening.
    m_wire.clear();
    m_w->linkSelector().moduleLink().send(protocol::versionHandshake());
    // Nothing awaits this reply: a talkative module's batch brings it.
    const int versionLines = m_versionLines;
    QTRY_VERIFY_WITH_TIMEOUT((takeWaitingReads(*m_w), m_versionLines > versionLines), 5000);
    tick();
    QCOMPARE(m_wire, QStringList{"\rsp+ver\r"});
}

void TestWindow::versionWithoutVerNeverLinks()
{
    m_sim = std::make_unique<SimProcess>();
    m_pty = m_sim->start({QStringLiteral("--version-text"), QStringLiteral("ArdeloTex 2.07:SIM")});
    QVERIFY(!m_pty.isEmpty());
    startWindow();
    for (int i = 0; i < 4; ++i) {
        const int versionLines = m_versionLines;
        m_w->linkSelector().moduleLink().send(protocol::versionHandshake());
        QTRY_VERIFY_WITH_TIMEOUT((takeWaitingReads(*m_w), m_versionLines > versionLines), 5000);
        tick();
        QCOMPARE(m_linked, 0);
        QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    }
    QCOMPARE(m_lost, 0); // each reply was heard: no miss counted
}

void TestWindow::writesExactlyTheChangedFields()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    u.EPort->clear();
    QTest::keyClicks(u.EPort, QStringLiteral("10002"));
    u.ETempsXec->clear();
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    u.CBIPCRA->setCurrentIndex(1);
    emit u.CBIPCRA->activated(1);
    m_wire.clear();

    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QCOMPARE(u.SBEstat->panelText(1), QStringLiteral("Programando los datos modificados"));
    QVERIFY(writeEnds());
    QCOMPARE(m_wire,
             (QStringList{"\rsp+120=10002\r", "\rsp+143=45\r", "\rsp+140=1\r", "\rsp+ver\r"}));
    for (QWidget *f : {static_cast<QWidget *>(u.EPort), static_cast<QWidget *>(u.ETempsXec),
                       static_cast<QWidget *>(u.CBIPCRA)})
        QCOMPARE(panelColour(f), FieldState::cleanField());
    QVERIFY(u.SBEstat->panelText(1).isEmpty());
    QCOMPARE(m_clock.untilNext(), 3000); // the supervisor is back

    // A second read-back shows what the module now holds.
    u.EPort->setText(QStringLiteral("1"));
    m_w->programming().readBack();
    waitForReadBack();
    QCOMPARE(u.EPort->text(), QStringLiteral("10002"));
    QCOMPARE(u.ETempsXec->text(), QStringLiteral("45"));
    QCOMPARE(u.CBIPCRA->currentIndex(), 1);
}

void TestWindow::refusedAndGarbledEchoes()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    QVERIFY(m_sim->control("refuse 180"));
    u.EPasSMS->clear();
    QTest::keyClicks(u.EPasSMS, QStringLiteral("4321"));
    u.ETempsPolling->clear();
    QTest::keyClicks(u.ETempsPolling, QStringLiteral("15"));
    m_wire.clear();
    m_w->programming().writeParameters();
    QVERIFY(writeEnds());
    QCOMPARE(writes(), (QStringList{"\rsp+180=4321\r", "\rsp+133=15\r"}));
    QVERIFY(FieldState::isRejected(u.EPasSMS));
    QVERIFY(!u.EPasSMS->isEnabled());
    QVERIFY(u.EPasSMS->text().isEmpty());
    QVERIFY(!FieldState::isModified(u.ETempsPolling));

    // Echoes that never agree: three tries, then the field is skipped and stays red.
    QVERIFY(m_sim->control("garble 3"));
    u.EAbonat->clear();
    QTest::keyClicks(u.EAbonat, QStringLiteral("9999"));
    m_wire.clear();
    m_w->programming().writeParameters();
    QVERIFY(writeEnds());
    QCOMPARE(writes(), QStringList(3, QStringLiteral("\rsp+142=9999\r")));
    QVERIFY(FieldState::isModified(u.EAbonat));
    QCOMPARE(m_wire.last(), QStringLiteral("\rsp+ver\r"));

    // The read-back brings the refused field back.
    m_w->programming().readBack();
    waitForReadBack();
    QVERIFY(u.EPasSMS->isEnabled());
    QCOMPARE(u.EPasSMS->text(), QStringLiteral("1234"));
    QCOMPARE(panelColour(u.EPasSMS), FieldState::cleanField());
}

// A module that reports all the time and never echoes: the write still ends after
// four tries of the item, names it, and leaves it red for the next "Programar".
void TestWindow::chattyModuleWriteEndsAndSaysWhich()
{
    // The window on a session whose port is a fake, on a clock the test moves on.
    ManualClock clock;
    auto *serial = new FakeTransport(clock);
    StartOptions options;
    options.linkSelector = new LinkSelector(serial, new FakeTransport(clock, true), clock);
    options.port = QStringLiteral("/dev/pts/fake");
    m_w = settledOn(clock, std::make_unique<TFPrincipal>(options));
    const auto say = [&](const char *line) { serial->feed(line); };
    say("+ver:ArdeloTex GPRS Ver 2.07:SIM\r");
    clock.advance(100);
    say("+1xx:ok\r");
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(m_w->linkSelector().moduleLink().activity().kind(), SessionActivity::Kind::Idle);

    const PrincipalUi &u = m_w->ui();
    u.ETempsXec->clear();
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    QStringList reports;
    connect(&m_w->programming(), &ProgrammingSession::passLeftUnconfirmed, this,
            [&](const QList<UnconfirmedItem> &items) {
                reports << programmingtexts::unconfirmedReport(
                    items, [this](const QString &n) { return m_w->itemCaption(n); });
            });
    serial->clearSent();

    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    // The module reports every 100 ms and never echoes.
    for (int i = 0;
         i < 100
         && m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Writing;
         ++i) {
        say("+inft:Polling\r");
        clock.advance(100);
    }
    QCOMPARE(m_w->linkSelector().moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QCOMPARE(serial->requests().count(QStringLiteral("\rsp+143=45\r")), 4);
    QCOMPARE(serial->requests().last(), QStringLiteral("\rsp+ver\r"));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(QStringLiteral("Tiempo polling (CRA): sin respuesta")),
             qPrintable(reports[0]));
    QVERIFY(FieldState::isModified(u.ETempsXec));
    QCOMPARE(u.SBEstat->panelText(1),
             QStringLiteral("Programación incompleta: 1 datos sin confirmar"));
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    m_w.reset(); // before the clock its session runs on
}

// Text with line breaks pasted into a field: one value, one request, nothing else.
void TestWindow::pastedLineBreaksNeverReachTheWire()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    u.EIPServidor->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("10.9.8.7/6000\rsp+180=0000\n"));
    u.EIPServidor->paste();
    QVERIFY(FieldState::isModified(u.EIPServidor));
    m_wire.clear();
    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(m_wire, (QStringList{"\rsp+131=10.9.8.7/6000\r", "\rsp+ver\r"}));
    QVERIFY(!m_sim->log().contains(QStringLiteral("sp+180")));
    QVERIFY(!FieldState::isModified(u.EIPServidor));
}

// "Leer" while a write waits for an echo: the write ends, the read-back runs, and the
// supervisor is on again, so a module that then goes silent is seen to be gone.
void TestWindow::readDuringAWriteLeavesTheSupervisorOn()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    u.ETempsXec->clear();
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    QVERIFY(m_sim->control("drop 100"));
    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QVERIFY(runUntil(m_clock, [this] { return m_wire.contains(QStringLiteral("\rsp+143=45\r")); }));
    QVERIFY(!m_wire.contains(QStringLiteral("\rsp+ver\r"))); // the supervisor waits

    // The module goes silent, then the user asks for a read-back.
    QVERIFY(m_sim->control("silent on"));
    QTest::mouseClick(u.BBLlegir, Qt::LeftButton);
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() != SessionActivity::Kind::Writing);
    QCOMPARE(m_clock.untilNext(), 3000); // the supervisor is back
    const qint64 writeEnded = m_clock.now();
    QCOMPARE(m_wire.mid(m_wire.size() - 2),
             (QStringList{"\rsp+ver\r", "\rsp+1xx\r"})); // the write's ending, the read
    QTest::qWait(100);                                   // let anything already on the way arrive
    while (u.SBEstat->panelText(0) != u"SIN CONEXION" && m_clock.now() - writeEnded < 20000)
        tick();
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    const qint64 sinceWriteEnd = m_clock.now() - writeEnded;
    QVERIFY2(sinceWriteEnd <= 9000, qPrintable(QString::number(sinceWriteEnd)));
}

void TestWindow::silentModuleClosesTheSession()
{
    link();
    waitForReadBack();
    QVERIFY(m_sim->control("silent on"));
    QTest::qWait(100); // let anything already on the way arrive
    const PrincipalUi &u = m_w->ui();
    int ticks = 0;
    while (m_w->linkSelector().moduleLink().state().sessionOpen() && ticks < 6) {
        tick();
        ++ticks;
    }
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QVERIFY(ticks <= 4);
    QVERIFY(m_lost > 0);
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!u.EPort->isEnabled());
    QCOMPARE(m_w->windowTitle(), TFPrincipal::defaultTitle());

    // The module answering again links it again with a new session.
    QVERIFY(m_sim->control("silent off"));
    // The simulator takes the command in its own time: ask until it answers.
    const int versionLines = m_versionLines;
    for (int i = 0; i < 50 && m_versionLines == versionLines; ++i) {
        m_w->linkSelector().moduleLink().send(protocol::versionHandshake());
        QTest::qWait(100);
    }
    QVERIFY(m_versionLines > versionLines);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("CONECTADO"));
}

// The far end of the pty closes while linked, as when the cable is pulled: the
// window goes back to the disconnected state by itself, before any tick, and the
// ticks that follow send nothing that belongs to a session.
void TestWindow::pulledCableResetsTheWindow()
{
    link();
    waitForReadBack();
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("CONECTADO"));
    m_sim.reset(); // the module's end of the cable is gone

    QTRY_VERIFY_WITH_TIMEOUT(!m_w->linkSelector().serialPort().open, 5000);
    QCOMPARE(m_w->linkSelector().moduleLink().state().standing, ModuleLink::Standing::Unlinked);
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QVERIFY(!m_w->ui().BBGravar->isEnabled());
    // Nothing of the lost module is kept as known: no file to save from it, no file
    // to open or compare against it.
    auto *tools = m_w->findChild<ConfigFileTools *>();
    for (QAction *entry : {tools->saveAction(), tools->openAction(), tools->compareAction()})
        QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
    QVERIFY(!m_w->programming().config().isHeld(120));

    m_wire.clear();
    for (int i = 0; i < 3; ++i)
        tick();
    for (const QString &request : std::as_const(m_wire))
        QVERIFY2(!request.contains(u"Sinf") && !request.contains(u"1xx"), qPrintable(request));
}

// Typed, the cable pulled before "Programar", the module plugged in again: the bar
// offers the change back, and only it reaches the wire.
void TestWindow::typedChangesSurviveAPulledCable()
{
    link();
    waitForReadBack();
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->programming().identity().imei.isEmpty(), 5000);
    const PrincipalUi &u = m_w->ui();
    u.ETempsXec->clear();
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    m_sim.reset(); // pulled before the pause is over
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->linkSelector().serialPort().open, 5000);
    QVERIFY(u.ETempsXec->text().isEmpty()); // the fields are emptied as ever

    plugInAgain();
    QVERIFY(!QTest::currentTestFailed());
    DraftBar &bar = m_w->draftBar();
    QTRY_VERIFY_WITH_TIMEOUT(!bar.isHidden(), 5000);
    QCOMPARE(bar.text()->text(),
             QStringLiteral("Hay 1 cambio sin programar de antes de perder la conexión."));
    QVERIFY(!FieldState::isModified(u.ETempsXec));

    QTest::mouseClick(bar.recoverButton(), Qt::LeftButton);
    QCOMPARE(u.ETempsXec->text(), QStringLiteral("45"));
    QVERIFY(FieldState::isModified(u.ETempsXec));
    QCOMPARE(bar.text()->text(), QStringLiteral("En rojo, sin programar: 1 parámetro."));
    m_wire.clear();
    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(writes(), QStringList{"\rsp+143=45\r"});
    QVERIFY(!FieldState::isModified(u.ETempsXec));
}

// The same from the keyboard alone: Tab to the field, type, the cable pulled and
// plugged in again, Alt+R, then Tab to "Programar" and Space.
void TestWindow::draftRecoveredFromTheKeyboard()
{
    link();
    waitForReadBack();
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->programming().identity().imei.isEmpty(), 5000);
    const PrincipalUi &u = m_w->ui();
    m_w->show();
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    const auto tabTo = [](QWidget *target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow(),
                            Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    QVERIFY(tabTo(u.ETempsXec));
    QTest::keyClick(u.ETempsXec, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    m_sim.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->linkSelector().serialPort().open, 5000);

    plugInAgain();
    QVERIFY(!QTest::currentTestFailed());
    DraftBar &bar = m_w->draftBar();
    QTRY_VERIFY_WITH_TIMEOUT(!bar.isHidden(), 5000);
    QVERIFY(!bar.isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_w.get(),
                    Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(u.ETempsXec->text(), QStringLiteral("45"));
    QVERIFY(FieldState::isModified(u.ETempsXec));

    m_wire.clear();
    QVERIFY(tabTo(u.BBGravar));
    QTest::keyClick(u.BBGravar, Qt::Key_Space);
    QVERIFY(writeEnds());
    QCOMPARE(writes(), QStringList{"\rsp+143=45\r"});
}

// The history lists the changes kept for modules, by IMEI; one discarded there is
// not offered when its module comes back.
void TestWindow::keptChangesDiscardedFromTheHistory()
{
    link();
    waitForReadBack();
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->programming().identity().imei.isEmpty(), 5000);
    const QString imei = m_w->programming().identity().imei;
    m_w->ui().ETempsXec->clear();
    QTest::keyClicks(m_w->ui().ETempsXec, QStringLiteral("45"));
    m_sim.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->linkSelector().serialPort().open, 5000);

    m_w->journalTools().historyAction()->trigger();
    auto *dialog = m_w->findChild<JournalDialog *>();
    QVERIFY(dialog);
    QTableWidget *kept = dialog->draftsTable();
    QCOMPARE(kept->rowCount(), 1);
    QCOMPARE(kept->item(0, 0)->text(), imei);
    QCOMPARE(kept->item(0, 2)->text(), QStringLiteral("1"));
    QVERIFY(!dialog->discardDraftButton()->isEnabled());
    kept->selectRow(0);
    QTest::mouseClick(dialog->discardDraftButton(), Qt::LeftButton);
    QCOMPARE(kept->rowCount(), 0);
    QVERIFY(kept->isHidden());
    dialog->close();

    m_sim = std::make_unique<SimProcess>();
    m_pty = m_sim->start({QStringLiteral("--period"), QStringLiteral("60000")});
    m_w->linkSelector().selectPort(m_pty);
    m_w->linkSelector().choosePort(m_pty);
    QVERIFY(runUntil(m_clock, [this] {
        return m_w->linkSelector().moduleLink().state().sessionOpen()
               && !m_w->programming().identity().imei.isEmpty();
    }));
    QVERIFY(m_w->draftBar().isHidden());
    QVERIFY(!m_w->drafts().offer());
}

void TestWindow::failedWriteResetsTheWindow()
{
    link();
    waitForReadBack();
    // As after the device went away.
    m_w->linkSelector().findChild<SerialTransport *>(QStringLiteral("ComPort"))->close();
    m_w->linkSelector().moduleLink().send(QStringLiteral("\rsp+tst\r"));
    QCOMPARE(m_w->linkSelector().moduleLink().state().standing, ModuleLink::Standing::Unlinked);
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QVERIFY(!m_w->ui().EPort->isEnabled());
    QVERIFY(m_w->ui().EPort->text().isEmpty());
    // The next silent tick reopens the port and closes the old session.
    tick();
    QVERIFY(m_w->linkSelector().serialPort().open);
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
}

void TestWindow::portChangeEndsTheSession()
{
    link();
    waitForReadBack();
    SimProcess other;
    const QString otherPty =
        other.start({QStringLiteral("--version-text"), QStringLiteral("Otro Ver 9:x")});
    QVERIFY(!otherPty.isEmpty());
    LinkSelector &lc = m_w->linkSelector();
    lc.selectPort(m_pty); // keep the first listed
    PortComboBox *list = m_w->ui().CCBPort;
    lc.selectPort(otherPty);
    list->setCurrentIndex(list->findText(otherPty));
    emit list->activated(list->currentIndex());
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QVERIFY(!m_w->ui().EPort->isEnabled());
    QCOMPARE(m_clock.untilNext(), 500); // the new port's first tick
    QSettings store(m_config->path() + QStringLiteral("/Ardelo.conf"), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Port USB")).toString(), otherPty);

    QTRY_VERIFY_WITH_TIMEOUT(m_w->ui().LTitol->text().contains(u"Otro Ver 9"), 5000);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(m_w->ui().LTitol->text(), QStringLiteral("Otro Ver 9:x"));
    m_w.reset();
    QCOMPARE(other.stop(), 0);
}

void TestWindow::goodbyeAtExit()
{
    link();
    waitForReadBack();
    m_w.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->log().contains(QStringLiteral("<- sp+Ninf")), 5000);
}

void TestWindow::operatorTableRoundTrip()
{
    link();
    waitForReadBack();
    OperatorGrid *grid = m_w->ui().SGOperadores;
    m_w->MIIOperadoresClick();
    const OperatorTableModel &table = m_w->programming().config().operators();
    QTRY_VERIFY_WITH_TIMEOUT(table.listRead(), 5000);
    QCOMPARE(grid->cell(0, 1), QStringLiteral("Movistar"));
    QCOMPARE(grid->cell(1, 1), QStringLiteral("movistar.es"));

    // Two cells in different rows; the password with Latin-1 letters.
    grid->setCell(1, 2, QStringLiteral("ac.vodafone.es"));
    grid->setCell(3, 5, QStringLiteral("cláveñ"));
    QVERIFY(table.toWrite(3, 5));
    m_wire.clear();
    QTest::mouseClick(m_w->ui().BBGravarOP, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(writes(),
             (QStringList{"\rsp+A11=ac.vodafone.es\r", QStringLiteral("\rsp+A34=cláveñ\r")}));
    QCOMPARE(m_wire.last(), QStringLiteral("\rsp+ver\r"));
    for (const auto &[c, r] : {std::pair{1, 2}, std::pair{3, 5}})
        QVERIFY(!table.toWrite(c, r));

    // A second read shows what the module now holds.
    grid->setCell(1, 2, QStringLiteral("x"));
    grid->setCell(3, 5, QStringLiteral("y"));
    m_w->BBLlegirOpClick();
    QTRY_COMPARE_WITH_TIMEOUT(grid->cell(3, 5), QStringLiteral("cláveñ"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(grid->cell(1, 2), QStringLiteral("ac.vodafone.es"), 5000);
}

// A file's operator cells stay marked with the list's window closed and opened again:
// "Programar" writes the fields and says the cells wait, the list's own button writes
// every cell, and the module then holds the whole file.
void TestWindow::fileCellsWaitForTheListsOwnWrite()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    const OperatorTableModel &table = m_w->programming().config().operators();
    auto *tools = m_w->findChild<ConfigFileTools *>();
    QVERIFY(tools);
    QStringList messages;
    m_w->showMessage = [&messages](QMessageBox::Icon, const QString &text) { messages << text; };
    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("perfil.ardelo.json"));
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray rows = R"([null, "ac.vodafone.es", null, null], [null, null, "usuario", null])";
    rows += R"(, ["Simyo", null, null, null])";
    for (int r = 3; r < 16; ++r)
        rows += R"(, [null, null, null, null])";
    file.write(R"({"format": "ardelo-config", "version": 1, "parameters": {
        "120": {"field": "EPort", "value": "10007"},
        "133": {"field": "ETempsPolling", "value": "45"}}, "operators": [)"
               + rows + "]}");
    file.close();
    tools->pickOpenPath = [&filePath] { return filePath; };

    tools->openAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
    QVERIFY2(messages.last().contains(QStringLiteral("2 campos y 3 celdas")),
             qPrintable(messages.last()));
    QVERIFY(!u.PLlistatOp->isHidden());
    m_w->BBSortirOpClick();
    QVERIFY(u.PLlistatOp->isHidden());

    // "Programar" writes the fields only, and says what is still waiting.
    m_wire.clear();
    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(writes(), (QStringList{"\rsp+120=10007\r", "\rsp+133=45\r"}));
    QVERIFY2(u.SBEstat->panelText(1).contains(QStringLiteral("Quedan 3 celdas")),
             qPrintable(u.SBEstat->panelText(1)));
    QCOMPARE(table.cellsToWrite(), 3);

    // Opening the list again reads it, and keeps what the file brought.
    m_wire.clear();
    m_w->MIIOperadoresClick();
    QTRY_COMPARE_WITH_TIMEOUT(m_w->linkSelector().moduleLink().activity().kind(),
                              SessionActivity::Kind::Idle, 5000);
    QVERIFY(m_wire.contains(QStringLiteral("\rsp+Axx\r")));
    QCOMPARE(table.cellsToWrite(), 3);
    QCOMPARE(table.cell(1, 1), QStringLiteral("ac.vodafone.es"));

    m_wire.clear();
    QTest::mouseClick(u.BBGravarOP, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(writes(),
             (QStringList{"\rsp+A10=ac.vodafone.es\r", "\rsp+A21=usuario\r", "\rsp+A02=Simyo\r"}));
    QCOMPARE(table.cellsToWrite(), 0);

    tools->compareAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 5000);
    QCOMPARE(messages.last(), QStringLiteral("El módulo tiene lo mismo que perfil.ardelo.json."));
}

// A file opened marks what differs from the module, "Programar" writes it; comparing
// changes nothing; saving takes what the window shows; a bad file changes nothing.
void TestWindow::configurationFiles()
{
    link();
    waitForReadBack();
    const PrincipalUi &u = m_w->ui();
    ModuleConfig &config = m_w->programming().config();
    auto *tools = m_w->findChild<ConfigFileTools *>();
    QVERIFY(tools);
    QVERIFY(tools->openAction()->isEnabled());
    QVERIFY(tools->compareAction()->isEnabled());
    QVERIFY(tools->saveAction()->isEnabled());
    QStringList messages;
    m_w->showMessage = [&messages](QMessageBox::Icon, const QString &text) { messages << text; };
    QStringList questions;
    QList<bool> answers;
    tools->ask = [&](const QString &question) {
        questions << question;
        return answers.isEmpty() ? false : answers.takeFirst();
    };
    QTemporaryDir dir;
    const QString moduleTime = config.text(143);
    const QString filePath = dir.filePath(QStringLiteral("perfil.ardelo.json"));
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray rows = R"(["Movistar", null, null, null], [null, "ac.vodafone.es", null, null])";
    for (int r = 2; r < 16; ++r)
        rows += R"(, [null, null, null, null])";
    file.write(R"({"format": "ardelo-config", "version": 1, "parameters": {
        "120": {"field": "EPort", "value": "10003"},
        "143": {"field": "ETempsXec", "value": ")"
               + moduleTime.toUtf8() + R"("}}, "operators": [)" + rows + "]}");
    file.close();
    tools->pickOpenPath = [&filePath] { return filePath; };

    // No list read yet: it is read first, the menu entries waiting meanwhile.
    QVERIFY(!config.operators().listRead());
    m_wire.clear();
    tools->openAction()->trigger();
    QVERIFY(!tools->openAction()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(config.operators().listRead(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
    QVERIFY2(messages.last().contains(QStringLiteral("1 campos y 1 celdas")),
             qPrintable(messages.last()));
    QVERIFY(tools->openAction()->isEnabled());
    QCOMPARE(u.EPort->text(), QStringLiteral("10003"));
    QCOMPARE(panelColour(u.EPort), FieldState::modified());
    QCOMPARE(panelColour(u.ETempsXec), FieldState::cleanField()); // as the module has it
    QVERIFY(config.operators().toWrite(1, 2));
    QVERIFY(!config.operators().toWrite(0, 1));
    QVERIFY(!u.PLlistatOp->isHidden());

    // Comparing lists the same differences and changes nothing.
    config.setText(120, QStringLiteral("10001"));
    config.setClean(120);
    config.operators().setCell(1, 2, config.operators().snapshot(1, 2));
    tools->compareAction()->trigger();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.last().contains(
                 QStringLiteral("Puerto de comunicación GPRS: módulo «10001», archivo «10003»")),
             qPrintable(messages.last()));
    QVERIFY(messages.last().contains(QStringLiteral("Operadora 2, APN")));
    QCOMPARE(u.EPort->text(), QStringLiteral("10001"));
    QVERIFY(!config.isModified(120));

    // Open again, then save: red fields are warned of, passwords left out by default.
    tools->openAction()->trigger();
    const QString savedPath = dir.filePath(QStringLiteral("guardado"));
    tools->pickSavePath = [&savedPath](const QString &) { return savedPath; };
    answers = {true, false};
    tools->saveAction()->trigger();
    QCOMPARE(questions.size(), 2);
    QVERIFY(questions.first().contains(QStringLiteral("campos en rojo")));
    QCOMPARE(questions.last(), QStringLiteral("¿Incluir las contraseñas en el archivo?"));
    const configfile::Parsed saved =
        configfile::load(savedPath + QLatin1String(configfile::Extension));
    QVERIFY2(saved.profile, qPrintable(saved.error));
    QCOMPARE(saved.profile->parameters.value(120), QVariant(QStringLiteral("10003")));
    QVERIFY(!saved.profile->parameters.contains(180));
    QCOMPARE((*saved.profile->operators)[1][1], std::optional<QString>("ac.vodafone.es"));
    QCOMPARE((*saved.profile->operators)[1][3], std::optional<QString>());
    QVERIFY(saved.profile->module);
    QCOMPARE(saved.profile->module->version, m_w->ui().LTitol->text());

    // "Programar" writes what the file changed, with the usual echo check.
    m_wire.clear();
    QTest::mouseClick(u.BBGravar, Qt::LeftButton);
    QVERIFY(writeEnds());
    QCOMPARE(writes(), QStringList{"\rsp+120=10003\r"});
    QCOMPARE(panelColour(u.EPort), FieldState::cleanField());

    // A bad file changes nothing and says where it is wrong.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "ardelo-config", "version": 1, "parameters": {
        "120": {"value": "10009"}, "130": {"value": 7}}})");
    file.close();
    tools->openAction()->trigger();
    QVERIFY2(messages.last().contains(QStringLiteral("parameters.130.value")),
             qPrintable(messages.last()));
    QCOMPARE(u.EPort->text(), QStringLiteral("10003"));
    QVERIFY(!config.isModified(120));
}

// Each write pass leaves one line in the journal, with the module's IMEI and each
// item's end; "Historial de programación…" shows the linked module's lines.
void TestWindow::theJournalRecordsEachPass()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    link();
    waitForReadBack();
    QTRY_COMPARE(m_w->programming().identity().imei, QStringLiteral("356000000000017"));
    const PrincipalUi &u = m_w->ui();
    QVERIFY(m_sim->control("refuse 143"));
    u.EPort->clear();
    QTest::keyClicks(u.EPort, QStringLiteral("10005"));
    u.EPasSMS->clear();
    QTest::keyClicks(u.EPasSMS, QStringLiteral("4321"));
    u.ETempsXec->clear();
    QTest::keyClicks(u.ETempsXec, QStringLiteral("45"));
    m_w->programming().writeParameters();
    QVERIFY(writeEnds());
    // "Programar" with nothing marked gives the module nothing, and writes no line.
    m_w->programming().writeParameters();
    QVERIFY(writeEnds());

    const Journal::Read read = Journal(data.filePath(QStringLiteral("ardelo-config"))).read();
    QCOMPARE(read.entries.size(), 1);
    const JournalEntry &entry = read.entries.first();
    QCOMPARE(entry.program, QStringLiteral("ardelo-config"));
    QCOMPARE(entry.module.imei, QStringLiteral("356000000000017"));
    QCOMPARE(entry.module.version, QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"));
    QCOMPARE(entry.module.place, m_pty);
    QCOMPARE(entry.items.size(), 3);
    QCOMPARE(entry.items.at(0), (PassItem{QStringLiteral("120"), QStringLiteral("10001"),
                                          QStringLiteral("10005"), ItemResult::Confirmed}));
    QCOMPARE(entry.items.at(1).value, QStringLiteral("****"));
    QCOMPARE(entry.items.at(2).result, ItemResult::Refused);

    m_w->journalTools().historyAction()->trigger();
    auto *dialog = m_w->findChild<JournalDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->imeiFilter()->text(), QStringLiteral("356000000000017"));
    QTRY_VERIFY(!dialog->model()->loading()); // read on the journal's thread
    QCOMPARE(dialog->table()->model()->rowCount(), 1);
    const QString items =
        dialog->table()->model()->index(0, JournalTableModel::Items).data().toString();
    // By the fields' captions, as the window names them.
    QVERIFY2(items.contains(QStringLiteral("Puerto de comunicación GPRS: 10005 (confirmado)")),
             qPrintable(items));
    QVERIFY(items.contains(QStringLiteral("Password SMS: **** (confirmado)")));
    QVERIFY(items.contains(QStringLiteral("Tiempo polling (CRA): 45 (rechazado)")));
    QCOMPARE(dialog->table()->model()->index(0, JournalTableModel::Result).data().toString(),
             QStringLiteral("2 de 3 confirmados"));
    dialog->imeiFilter()->setText(QStringLiteral("999"));
    QCOMPARE(dialog->table()->model()->rowCount(), 0);
    dialog->close();
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
