#include "requestsender.h"

#include "protocol.h"

void RequestSender::send(const QString &request)
{
    if (m_held)
        return;
    const Writer &writer = m_state.RemoteMode ? m_tcp : m_serial;
    if (!writer)
        return;
    if (m_observer)
        m_observer(request, m_state.RemoteMode);
    writer(request);
}

void RequestSender::sendAwaiting(const QString &awaited, const QString &request)
{
    if (m_held)
        return;
    m_state.PendingCommand = awaited;
    send(request);
}

void RequestSender::sendHandshake()
{
    sendAwaiting(protocol::VersionPrefix.toString(), protocol::versionHandshake());
}
