#include "requestsender.h"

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
