#pragma once

#include "commandline.h"
#include "modulememory.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class ModuleSim;
class PtyEndpoint;
class TcpEndpoint;

// Puts the simulated module on its transports: one module on the pty, one per TCP
// client, all sharing one memory. It prints the addresses to connect to, logs the
// traffic when asked, and carries out the control commands.
class SimulatorHost : public QObject {
    Q_OBJECT
public:
    explicit SimulatorHost(const SimOptions &options, QObject *parent = nullptr);
    ~SimulatorHost() override;

    // Opens the transports and prints "PTY <path>" and/or "TCP 127.0.0.1:<port>".
    bool start(QString *error);
    void control(const QString &line);

signals:
    void quitRequested();

private:
    // A connection's module: with the host's memory, or a fleet member's memory and
    // IMEI.
    ModuleSim *makeModule(const QString &name, QObject *owner,
                          const std::shared_ptr<ModuleMemory> &memory, const QString &imei = {});
    bool startFleet(QString *error);
    void notice(const QString &text) const;
    void logTraffic(const QString &name, const char *direction, QByteArrayView bytes) const;

    SimOptions m_options;
    std::shared_ptr<ModuleMemory> m_memory = std::make_shared<ModuleMemory>();
    std::shared_ptr<int> m_hangUpCountdown; // writes left before a hang-up, shared
    QList<QPointer<ModuleSim>> m_modules;
    std::unique_ptr<PtyEndpoint> m_pty;
    std::unique_ptr<TcpEndpoint> m_tcp;
    std::vector<std::unique_ptr<TcpEndpoint>> m_fleet;
};
