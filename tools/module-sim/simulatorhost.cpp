/*
 * Builds a ModuleSim for each connection and wires it to its transport, the traffic log and the
 * list of live modules. start opens the pty, the single TCP port and the fleet in that order and
 * stops at the first failure. The pty and the single port share the host's memory, while each
 * fleet member has its own. Control lines change both the stored settings, from which later
 * modules are made, and the modules already running. Addresses go to stdout and everything else to
 * stderr, so a program can read the addresses alone.
 */
#include "simulatorhost.h"

#include "controlcommands.h"
#include "modulesim.h"
#include "ptyendpoint.h"
#include "tcpendpoint.h"
#include "trafficlog.h"

#include <cstdio>
#include <sys/resource.h>

namespace {

void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stream);
    // Into a pipe stdout is fully buffered; without the flush a program waiting for the address
    // would not see it yet.
    std::fflush(stream);
}

} // namespace

SimulatorHost::SimulatorHost(const SimOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    if (!m_options.smsCode.isEmpty())
        m_memory->parameters.write(ParameterStore::SmsCodeTag, m_options.smsCode);
}

// Defined here because unique_ptr needs the complete endpoint types, which the header only
// declares.
SimulatorHost::~SimulatorHost() = default;

bool SimulatorHost::start(QString *error)
{
    if (m_options.pty) {
        m_pty = std::make_unique<PtyEndpoint>();
        if (!m_pty->open(error))
            return false;
        // The host owns this module, so it outlives the pty. The hang-up below is queued because
        // it may arise while the pty is still emitting received, and the endpoint must not be
        // destroyed inside its own call.
        ModuleSim *module = makeModule(QStringLiteral("pty"), this, m_memory);
        connect(m_pty.get(), &PtyEndpoint::received, module, &ModuleSim::receive);
        connect(module, &ModuleSim::output, m_pty.get(), &PtyEndpoint::write);
        // The cable pulled: the program's end of the pty is left without a far end.
        connect(
            module, &ModuleSim::hangUp, this, [this] { m_pty.reset(); }, Qt::QueuedConnection);
        printLine(stdout, QStringLiteral("PTY ") + m_pty->slavePath());
    }
    if (m_options.tcpPort) {
        m_tcp = std::make_unique<TcpEndpoint>(
            [this](QObject *owner) { return makeModule(QStringLiteral("tcp"), owner, m_memory); });
        if (!m_tcp->listen(*m_options.tcpPort, error))
            return false;
        connect(m_tcp.get(), &TcpEndpoint::clientConnected, this, [this](const QString &peer) {
            notice(QStringLiteral("cliente TCP %1 conectado").arg(peer));
        });
        connect(m_tcp.get(), &TcpEndpoint::clientDisconnected, this, [this](const QString &peer) {
            notice(QStringLiteral("cliente TCP %1 desconectado").arg(peer));
        });
        printLine(stdout, QStringLiteral("TCP 127.0.0.1:%1").arg(m_tcp->port()));
    }
    return m_options.fleet == 0 || startFleet(error);
}

bool SimulatorHost::startFleet(QString *error)
{
    // Two descriptors a module (its listening socket and its client's): as many as
    // the system lets this process have.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The first 14 digits of --imei (or 35600010000000) plus the index, and the
    // Luhn check digit, so every member has an IMEI a program accepts.
    const QString base = m_options.settings.imei.isEmpty() ? QStringLiteral("356000100000000")
                                                           : m_options.settings.imei;
    const qulonglong first = base.left(14).toULongLong();
    // Printed in one go after the loop, so a failure part-way announces no fleet port.
    QString ports;
    for (int i = 0; i < m_options.fleet; ++i) {
        // The number has lost any leading zeros; padding restores the 14 digits that the loop
        // below indexes.
        QString imei = QString::number(first + qulonglong(i)).rightJustified(14, u'0');
        int sum = 0;
        for (int d = 0; d < 14; ++d) {
            // d counts from the right. The rightmost digit is among the doubled ones, since the
            // check digit will stand after it.
            int digit = imei.at(13 - d).digitValue();
            if (d % 2 == 0) {
                digit *= 2;
                // Subtracting 9 equals adding the two digits: 7 doubles to 14 and counts as 5.
                if (digit > 9)
                    digit -= 9;
            }
            sum += digit;
        }
        // For 35600010000000 the sum is 3 + 1 + 6 + 1 = 11, so the check digit is 9. The outer
        // remainder turns 10 into 0 when the sum is a multiple of 10.
        imei += QString::number((10 - sum % 10) % 10);
        auto memory = std::make_shared<ModuleMemory>();
        if (!m_options.smsCode.isEmpty())
            memory->parameters.write(ParameterStore::SmsCodeTag, m_options.smsCode);
        const QString name = QStringLiteral("tcp%1").arg(i);
        // Captured by value, because the factory outlives this turn of the loop. Holding the
        // shared memory lets a member keep its parameters from one client to the next.
        auto endpoint = std::make_unique<TcpEndpoint>([this, name, memory, imei](QObject *owner) {
            return makeModule(name, owner, memory, imei);
        });
        // Port 0 lets the system pick a free port, so the real one is asked for afterwards.
        if (!endpoint->listen(0, error)) {
            *error = QStringLiteral("módulo %1 de la flota: %2").arg(i).arg(*error);
            return false;
        }
        ports += QStringLiteral("TCP 127.0.0.1:%1\n").arg(endpoint->port());
        m_fleet.push_back(std::move(endpoint));
    }
    std::fputs(qPrintable(ports), stdout);
    std::fflush(stdout);
    return true;
}

ModuleSim *SimulatorHost::makeModule(const QString &name, QObject *owner,
                                     const std::shared_ptr<ModuleMemory> &memory,
                                     const QString &imei)
{
    auto *module = new ModuleSim(memory, owner);
    // A copy, so a member's IMEI does not leak into the settings the other modules start from.
    SimSettings settings = m_options.settings;
    if (!imei.isEmpty())
        settings.imei = imei;
    module->setSettings(settings);
    // These counts start afresh with each connection, unlike the hang-up countdown below.
    module->dropEchoes(m_options.dropEchoes);
    module->garbleEchoes(m_options.garbleEchoes);
    if (m_options.hangUpOnWrite > 0) {
        // Created once, by the first module. With 3 writes allowed, a client that reconnects after
        // two has one left.
        if (!m_hangUpCountdown)
            m_hangUpCountdown = std::make_shared<int>(m_options.hangUpOnWrite);
        module->hangUpOnWrite(m_hangUpCountdown);
    }
    if (m_options.seed)
        module->setRandomSeed(*m_options.seed);
    if (m_options.verbose) {
        connect(module, &ModuleSim::requestReceived, this,
                [this, name](const QByteArray &bytes) { logTraffic(name, "<-", bytes); });
        connect(module, &ModuleSim::lineQueued, this,
                [this, name](const QByteArray &bytes) { logTraffic(name, "->", bytes); });
    }
    // A module deleted with its owner leaves a null pointer here; dropping those keeps the list
    // from growing with each reconnection.
    m_modules.removeAll(nullptr);
    m_modules.append(module);
    return module;
}

void SimulatorHost::control(const QString &line)
{
    const ControlParse parsed = parseControlCommand(line);
    if (!parsed.error.isEmpty()) {
        printLine(stderr, QStringLiteral("ardelo-sim: ") + parsed.error);
        return;
    }
    // Neither an error nor a command: there is nothing to do or report.
    if (!parsed.command)
        return;
    const ControlCommand &command = *parsed.command;
    if (command.kind == ControlCommand::Kind::Quit) {
        emit quitRequested();
        return;
    }
    if (command.kind == ControlCommand::Kind::Help) {
        std::fputs(qPrintable(controlCommandSummary()), stderr);
        return;
    }
    // The stored settings change too, so a client that connects later meets the same behaviour.
    applyControlCommand(command, m_options.settings);
    // Must come before the loop, which dereferences each pointer, and before the count in the
    // notice.
    m_modules.removeAll(nullptr);
    for (const QPointer<ModuleSim> &module : std::as_const(m_modules))
        applyControlCommand(command, *module);
    notice((m_modules.size() == 1 ? QStringLiteral("%1 (1 conexión)")
                                  : QStringLiteral("%1 (%2 conexiones)"))
               .arg(line.trimmed())
               .arg(m_modules.size()));
}

void SimulatorHost::notice(const QString &text) const
{
    // Quiet silences notices only; command errors and the traffic log call printLine directly.
    if (!m_options.quiet)
        printLine(stderr, QStringLiteral("ardelo-sim: ") + text);
}

void SimulatorHost::logTraffic(const QString &name, const char *direction,
                               QByteArrayView bytes) const
{
    // One arg call fills all three places in a single pass, so a "%1" inside the traffic is not
    // taken for a placeholder.
    printLine(stderr, QStringLiteral("[%1] %2 %3")
                          .arg(name, QLatin1StringView(direction), loggableTraffic(bytes)));
}
