#pragma once

#include "linkstate.h"

#include <QString>

#include <functional>

// The one place that decides the active transport: every request, awaited or not,
// is handed here complete (what awaits a reply goes through the request channel). Neither transport reports a failure back; each handles its own.
class RequestSender {
public:
    using Writer = std::function<void(const QString &request)>;

    explicit RequestSender(LinkState &state) : m_state(state) {}

    void setSerialWriter(Writer escriu_port) { m_serial = std::move(escriu_port); }
    void setTcpWriter(Writer escriu_TCP) { m_tcp = std::move(escriu_TCP); }
    // Told of every request handed to a transport, and which one (the log file).
    void setObserver(std::function<void(const QString &request, bool tcp)> observer)
    {
        m_observer = std::move(observer);
    }

    void send(const QString &request);

    // While a TCP connection attempt is pending nothing is sent: the attempt stands
    // for one blocking step, during which no handler could have run.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }

private:
    LinkState &m_state;
    bool m_held = false;
    Writer m_serial;
    Writer m_tcp;
    std::function<void(const QString &, bool)> m_observer;
};
