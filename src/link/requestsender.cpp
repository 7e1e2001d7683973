/*
 * Shows a request to the observer, then writes it; without a writer, neither happens.
 */
#include "requestsender.h"

void RequestSender::sendOn(bool remote, const QString &request)
{
    const Writer &writer = remote ? m_tcp : m_serial;
    if (!writer)
        return;
    if (m_observer)
        m_observer(request, remote);
    writer(request);
}
