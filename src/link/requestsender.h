#pragma once

#include "linkstate.h"

#include <QString>

#include <functional>

// The one place that decides the active transport: every sender hands its complete
// request here. Neither transport reports a failure back; each handles its own.
class RequestSender {
public:
    using Writer = std::function<void(const QString &request)>;

    explicit RequestSender(LinkState &state) : m_state(state) {}

    void setSerialWriter(Writer escriu_port) { m_serial = std::move(escriu_port); }
    void setTcpWriter(Writer escriu_TCP) { m_tcp = std::move(escriu_TCP); }

    void send(const QString &request);
    // PendingCommand := "+ver", then the handshake on the active transport.
    void sendHandshake();

private:
    LinkState &m_state;
    Writer m_serial;
    Writer m_tcp;
};
