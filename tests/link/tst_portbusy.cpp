// A port another program holds is told apart from a port that is not ours to open
// and from one that is gone; the window and the command line say which.
#include "fakewindow.h"
#include "principal.h"
#include "serialtransport.h"
#include "statuspanels.h"

#include <QLockFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test gets its own pseudo-terminal, whose slave side plays the serial port. The test process
// itself often plays the other program: a flock belongs to one opening of the file, so two
// openings conflict even within one process.
class TestPortBusy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void heldWithALock();
    void heldThroughItsLockFile();
    void aLockLeftByAGoneProcessIsTakenOver();
    void ourLockKeepsOthersOut();
    void aPortThatIsGone();
    void theWindowSaysItOnce();
    void theCommandLineSaysIt();

private:
    // Dropping the five characters of "/dev/" and replacing slashes turns "/dev/pts/3" into
    // "LCK..pts_3", the name under which QSerialPort keeps its lock file.
    QString lockFilePath() const
    {
        return QStringLiteral("/var/lock/LCK..") + m_slave.mid(5).replace(u'/', u'_');
    }

    int m_master = -1;
    // Stays open through the test without a lock. The opens that succeed meanwhile show that an
    // open descriptor alone does not make the port busy.
    int m_slaveFd = -1;
    QString m_slave;
};

void TestPortBusy::init()
{
    char name[128] = {};
    // The slave's path is written into name; the null arguments leave terminal settings and window
    // size at their defaults.
    QVERIFY(openpty(&m_master, &m_slaveFd, name, nullptr, nullptr) == 0);
    m_slave = QString::fromLocal8Bit(name);
}

void TestPortBusy::cleanup()
{
    ::close(m_slaveFd);
    ::close(m_master);
    // A lock file left behind could make a later test that gets the same terminal number see a
    // busy port.
    QFile::remove(lockFilePath());
}

void TestPortBusy::heldWithALock()
{
    // Another program's descriptor, locked as a terminal program locks it.
    const int other = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(other >= 0);
    // LOCK_NB makes a conflict fail at once instead of blocking the test.
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    SerialTransport port;
    QVERIFY(!port.open(m_slave));
    QCOMPARE(port.openFailure(), SerialTransport::OpenFailure::Busy);
    // The holder is this very process, so its own PID is expected.
    QVERIFY2(port.holder().contains(QStringLiteral("PID %1").arg(::getpid())),
             qPrintable(port.holder()));
    ::close(other);
    QVERIFY(port.open(m_slave));
    // A successful open also clears the Busy left by the earlier attempt on the same object.
    QCOMPARE(port.openFailure(), SerialTransport::OpenFailure::None);
}

void TestPortBusy::heldThroughItsLockFile()
{
    QSerialPort other; // leaves its lock file, not a flock on the device
    other.setPortName(m_slave);
    QVERIFY(other.open(QIODevice::ReadWrite));
    SerialTransport port;
    QVERIFY(!port.open(m_slave));
    QCOMPARE(port.openFailure(), SerialTransport::OpenFailure::Busy);
    QVERIFY2(port.holder().contains(QStringLiteral("PID %1").arg(::getpid())),
             qPrintable(port.holder()));
    // Closing removes the lock file, so the same transport can open the port next.
    other.close();
    QVERIFY(port.open(m_slave));
}

void TestPortBusy::aLockLeftByAGoneProcessIsTakenOver()
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(lockFilePath());
        lock.lock();
        ::_exit(0); // gone without unlocking: the file stays with a dead PID
    }
    int status = 0;
    // The child must be reaped first: until then it remains a zombie whose PID still exists, and
    // its lock would not look stale.
    QVERIFY(::waitpid(child, &status, 0) == child);
    // Without this check the open below could succeed merely because no lock file was there.
    QVERIFY(QFile::exists(lockFilePath()));
    SerialTransport port;
    QVERIFY(port.open(m_slave));
}

void TestPortBusy::ourLockKeepsOthersOut()
{
    SerialTransport port;
    QVERIFY(port.open(m_slave));
    const int other = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(other >= 0);
    // The port's own flock refuses this one, although both openings are in the same process.
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) != 0);
    port.close(); // the lock goes with the port
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    ::close(other);
}

void TestPortBusy::aPortThatIsGone()
{
    SerialTransport port;
    QVERIFY(!port.open(QStringLiteral("/dev/ttyACM-not-here")));
    QCOMPARE(port.openFailure(), SerialTransport::OpenFailure::Gone);
    QVERIFY(port.holder().isEmpty());
}

void TestPortBusy::theWindowSaysItOnce()
{
    // The lock comes before the window, which is given this port in its options and must meet it
    // busy from the start.
    const int other = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    StartOptions options;
    options.port = m_slave;
    ManualClock clock; // the ticks are the test's to give
    const std::unique_ptr<TFPrincipal> window = windowOnClock(clock, options);
    TFPrincipal &w = *window;
    StatusPanels *bar = w.ui().SBEstat;
    const QString said = bar->panelText(1);
    // The open bracket ends the expected start because the text after it varies with the holder.
    QVERIFY2(said.startsWith(
                 QStringLiteral("El puerto %1 está en uso por otro programa (").arg(m_slave)),
             qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("grupo")));
    QVERIFY(!said.contains(QStringLiteral("Instalar driver")));
    // The supervisor's retries keep the one text; nothing new pops up.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(clock.advanceToNext());
        QCOMPARE(bar->panelText(1), said);
    }
    ::close(other);
    // One tick after the release is enough for a retry to open the port and replace the text.
    QVERIFY(clock.advanceToNext());
    QVERIFY(w.linkSelector().serialPort().open);
    QVERIFY(bar->panelText(1) != said);
}

void TestPortBusy::theCommandLineSaysIt()
{
    const int other = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("p.ardelo.json"));
    QFile file(profile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "ardelo-config", "version": 1, "parameters": {}})");
    // Closing writes out the buffered profile before the other process reads it.
    file.close();
    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH), {"--port", m_slave, "--diff", profile});
    QVERIFY(cli.waitForFinished(10000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // The lock is held until the program has ended, so it meets a busy port and exits with 2.
    QCOMPARE(cli.exitCode(), 2);
    QVERIFY2(err.contains(QStringLiteral("el puerto está en uso por otro programa (")),
             qPrintable(err));
    // The system's own English error text must not reach the user in place of the sentence above.
    QVERIFY(!err.contains(QStringLiteral("Permission")));
    ::close(other);
}

QTEST_MAIN(TestPortBusy)
#include "tst_portbusy.moc"
