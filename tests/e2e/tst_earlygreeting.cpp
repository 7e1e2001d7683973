#include "earlygreeting.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "linksupervisor.h"
#include "principal.h"
#include "serialtransport.h"
#include "settingsstore.h"
#include "simprocess.h"
#include "statuspanels.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The handshake sent before the window is built: on the port the window then
// chooses, once, and the module's early answer links it at the first tick.
class TestEarlyGreeting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void greetsOnceAndTheWindowTakesThePortOver();
    void greetsTheSavedListedPortOnly_data();
    void greetsTheSavedListedPortOnly();
    void anotherChoiceIsOpenedAndGreetedByTheWindow();

private:
    static int handshakes(SimProcess &sim)
    {
        return int(sim.log().count(QStringLiteral("<- sp+ver")));
    }
    void startWindow(const QString &port, SerialTransport *greeted)
    {
        StartOptions options;
        options.port = port;
        options.greetedPort = greeted;
        m_w = windowOnClock(m_clock, options); // the ticks are the test's to give
    }

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<SimProcess> m_sim;
    QString m_pty;
    ManualClock m_clock;
    std::unique_ptr<TFPrincipal> m_w;
};

void TestEarlyGreeting::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config->path());
    m_sim = std::make_unique<SimProcess>();
    m_pty = m_sim->start(
        {QStringLiteral("--verbose"), QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(!m_pty.isEmpty());
}

void TestEarlyGreeting::cleanup()
{
    m_w.reset();
    m_sim.reset();
}

void TestEarlyGreeting::greetsOnceAndTheWindowTakesThePortOver()
{
    SerialTransport *early = greetModuleEarly(m_pty);
    QVERIFY(early);
    QVERIFY(early->isOpen());
    // As at start-up: no event loop turns before the window exists, so the answer
    // waits on the port for the window's reader.
    startWindow(m_pty, early);
    QSignalSpy linked(&m_w->linkSelector().moduleLink(), &ModuleLink::linked);
    QCOMPARE(m_w->linkSelector().findChild<SerialTransport *>(QStringLiteral("ComPort")), early);
    QCOMPARE(early->parent(), m_w->linkSelector().findChild<SerialSide *>());
    QVERIFY(early->isOpen());
    QCOMPARE(m_clock.untilNext(), 100); // the first tick

    // The answer that came while the window was being built is read, not lost, and
    // taken as the answer to that greeting: the first tick opens the session.
    QTRY_VERIFY_WITH_TIMEOUT(linked.count() == 1, 5000);
    QCOMPARE(handshakes(*m_sim), 1);
    QVERIFY(m_clock.advanceToNext());
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("CONECTADO"));
    QCOMPARE(handshakes(*m_sim), 1);
}

void TestEarlyGreeting::greetsTheSavedListedPortOnly_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("option");
    // Nothing sure to open: the window decides, and says why if it cannot.
    QTest::newRow("saved port not listed") << "ttyNOTHERE9"
                                           << "";
    QTest::newRow("option that cannot be opened") << ""
                                                  << "/nonexistent/ttyACM9";
    // A pseudo-terminal is never listed by the system: saved, it is not greeted early.
    QTest::newRow("saved pty") << "PTY"
                               << "";
}

void TestEarlyGreeting::greetsTheSavedListedPortOnly()
{
    QFETCH(QString, saved);
    QFETCH(QString, option);
    if (saved == QLatin1String("PTY"))
        saved = m_pty;
    if (!saved.isEmpty()) {
        const std::unique_ptr<QSettings> store = openSettingsStore();
        store->setValue(QLatin1String(PortSettingName), saved);
        store->sync();
    }
    QCOMPARE(greetModuleEarly(option), nullptr);
}

void TestEarlyGreeting::anotherChoiceIsOpenedAndGreetedByTheWindow()
{
    SimProcess other;
    const QString otherPty = other.start(
        {QStringLiteral("--verbose"), QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(!otherPty.isEmpty());
    SerialTransport *early = greetModuleEarly(otherPty);
    QVERIFY(early);

    // The window chooses another port than the one greeted: it opens and greets that.
    startWindow(m_pty, early);
    QSignalSpy linked(&m_w->linkSelector().moduleLink(), &ModuleLink::linked);
    QVERIFY(m_w->linkSelector().serialPort().open);
    QCOMPARE(m_w->linkSelector().serialPort().name, m_pty);
    QTRY_COMPARE_WITH_TIMEOUT(handshakes(*m_sim), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(linked.count() > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(handshakes(other), 1, 5000);
}

QTEST_MAIN(TestEarlyGreeting)
#include "tst_earlygreeting.moc"
