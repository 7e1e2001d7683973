#include "requestsender.h"

#include "protocol.h"

void RequestSender::send(const QString &request)
{
    if (m_held)
        return;
    const Writer &writer = m_state.RemoteMode ? m_tcp : m_serial;
    if (writer)
        writer(request);
}

void RequestSender::sendHandshake()
{
    if (m_held)
        return;
    m_state.PendingCommand = protocol::VersionPrefix.toString();
    send(protocol::versionHandshake());
}
