#include "driverinstall.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "linksupervisor.h"
#include "principal.h"
#include "serialtransport.h"
#include "statuspanels.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// A port the user may not open: the status bar says so and points to "Instalar
// driver", on every failed attempt, without a message box; once the port is
// usable the supervisor opens it and the hint goes.
//
// The port is a pseudo-terminal whose mode is taken away. Root opens it anyway,
// so when the suite runs as root the window runs with the rights of "nobody".
class TestPermissionHint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hintWhileThePortIsRefused();

private:
    // Back to the real rights for what the test itself must do (chmod a root pty).
    class AsOwner {
    public:
        explicit AsOwner(uid_t user) : m_user(user)
        {
            if (m_user != uid_t(-1))
                QVERIFY(seteuid(0) == 0);
        }
        ~AsOwner()
        {
            if (m_user != uid_t(-1))
                QVERIFY(seteuid(m_user) == 0);
        }

    private:
        uid_t m_user;
    };

    void tick() { QVERIFY(m_clock.advanceToNext()); }
    void setMode(mode_t mode)
    {
        AsOwner owner(m_unprivileged);
        QVERIFY(chmod(m_slave.constData(), mode) == 0);
    }

    QTemporaryDir m_config;
    int m_master = -1;
    QByteArray m_slave;
    uid_t m_unprivileged = uid_t(-1); // set when running as root
    ManualClock m_clock;
    std::unique_ptr<TFPrincipal> m_w;
};

void TestPermissionHint::initTestCase()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(m_master >= 0);
    QVERIFY(grantpt(m_master) == 0 && unlockpt(m_master) == 0);
    m_slave = ptsname(m_master);
    QVERIFY(!m_slave.isEmpty());
    QVERIFY(chmod(m_slave.constData(), 0) == 0);
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            QSKIP("running as root and there is no \"nobody\" to drop to");
        if (seteuid(nobody->pw_uid) != 0)
            QSKIP("running as root and cannot drop to \"nobody\"");
        m_unprivileged = nobody->pw_uid;
    }
}

void TestPermissionHint::cleanupTestCase()
{
    m_w.reset();
    if (m_unprivileged != uid_t(-1))
        QVERIFY(seteuid(0) == 0);
    if (m_master >= 0)
        close(m_master);
}

void TestPermissionHint::hintWhileThePortIsRefused()
{
    const QString port = QString::fromLocal8Bit(m_slave);
    const QString hint = driverinstall::permissionHint(port);
    QVERIFY(hint.contains(port));
    QVERIFY(hint.contains(QStringLiteral("Instalar driver")));

    StartOptions options;
    options.port = port;
    m_w = windowOnClock(m_clock, options); // the ticks are the test's to give
    StatusPanels *bar = m_w->ui().SBEstat;

    QVERIFY(!m_w->linkSelector().serialPort().open);
    QCOMPARE(m_w->linkSelector().serialPort().failure, Transport::OpenFailure::NotPermitted);
    QCOMPARE(bar->panelText(1), hint);
    QCOMPARE(bar->panelText(0), QStringLiteral("SIN CONEXION"));

    // The supervisor keeps trying: the same hint stays, nothing pops up.
    for (int i = 0; i < 4; ++i) {
        tick();
        QVERIFY(!m_w->linkSelector().serialPort().open);
        QCOMPARE(bar->panelText(1), hint);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The rights arrive (the rule installed, the device re-triggered): the next tick
    // opens the port and the hint is gone.
    setMode(0666);
    tick();
    QVERIFY(m_w->linkSelector().serialPort().open);
    QVERIFY(bar->panelText(1) != hint);
}

QTEST_MAIN(TestPermissionHint)
#include "tst_permissionhint.moc"
