#include "driverinstaller.h"

#include "portchoice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

using namespace driverinstall;

namespace {

// Enough of what pkexec and the helper print to see what went wrong.
constexpr qsizetype MaxOutput = 4000;

} // namespace

DriverInstaller::DriverInstaller(QObject *parent)
    : QObject(parent), m_programDir(QCoreApplication::applicationDirPath())
{
}

DriverInstaller::~DriverInstaller()
{
    if (m_process)
        m_process->disconnect(this);
}

void DriverInstaller::MIIDriverClick()
{
    if (isBusy())
        return;
    startPlatformStep();
}

void DriverInstaller::setRefusedPort(const QString &port, const QString &group)
{
    m_refusedPort = port;
    m_refusedGroup = port.isEmpty() ? QString() : group;
}

void DriverInstaller::startPlatformStep()
{
#if defined(Q_OS_LINUX)
    // With the rule in place there is nothing to install: asking for the
    // administrator's password again would only send the user round in a loop.
    m_ruleFound = installedRule(m_root);
    if (!m_ruleFound.isEmpty()) {
        if (!m_refusedPort.isEmpty() && !m_refusedGroup.isEmpty())
            return finish(Outcome::NoSeat, {});
        return finish(Outcome::AlreadyInstalled, {});
    }

    m_helper = findHelper(m_programDir);
    if (m_helper.isEmpty())
        return finish(Outcome::HelperMissing, {});
    // What is checked is what runs: the path with every link resolved.
    m_helper = QFileInfo(m_helper).canonicalFilePath();
    if (helperTrust(m_helper, m_stat).trust != Trust::Trusted)
        return finish(Outcome::HelperUntrusted, {});
    if (!QFileInfo(m_pkexec).isExecutable())
        return finish(Outcome::PkexecMissing, {});

    const Command command = elevatedCommand(m_pkexec, m_helper);
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                processEnded({true, status == QProcess::CrashExit, exitCode});
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start ends without finished().
        if (error == QProcess::FailedToStart)
            processEnded({false, false, -1});
    });
    emit busyChanged(true);
    m_process->start(command.program, command.arguments);
#elif defined(Q_OS_WIN)
    // Windows gives a CDC-ACM device its own usbser driver: say so, and where the
    // module is, rather than run anything with the administrator's rights.
    m_modulePorts = PortChoice::modulePorts();
    finish(Outcome::SystemDriver, {});
#else
    // Elsewhere the module needs a driver package of the system's own kind, which this
    // program does not carry.
    finish(Outcome::Unsupported, {});
#endif
}

void DriverInstaller::processEnded(const Ending &ending)
{
    QProcess *process = m_process;
    if (!process)
        return;
    m_process = nullptr;
    QString output = QString::fromLocal8Bit(process->readAll()).right(MaxOutput);
    if (!ending.started)
        output += QLatin1Char('\n') + process->errorString();
    process->disconnect(this);
    process->deleteLater();

    const Outcome outcome = outcomeOf(ending);
    if (outcome == Outcome::Failed && ending.started && !ending.crashed)
        output += QStringLiteral("\nCódigo de salida: %1").arg(ending.exitCode);
    emit busyChanged(false);
    finish(outcome, output);
}

Details DriverInstaller::details(const QString &output) const
{
    Details d;
    d.helper = m_helper;
    d.output = output;
    d.ruleFound = m_ruleFound;
    d.port = m_refusedPort;
    d.group = m_refusedGroup;
    d.user = currentUserName();
    d.modulePorts = m_modulePorts;
    return d;
}

void DriverInstaller::finish(Outcome outcome, const QString &output)
{
    m_lastOutcome = outcome;
    if (m_sink)
        m_sink(messageFor(outcome, details(output)));
    emit finished();
}
