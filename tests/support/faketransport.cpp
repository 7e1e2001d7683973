/*
 * Keeps a link as a few flags that the test moves by hand, with signals telling the session what
 * changed. Requests that get through are logged with the clock's time.
 */
#include "faketransport.h"

bool FakeTransport::open()
{
    close();
    ++m_openings;
    m_finished = false;
    // The planned failure stays set, so later openings fail too until failNextOpens() is given
    // None.
    m_failure = m_failNext;
    if (m_failure != OpenFailure::None)
        return false;
    if (m_opensLater)
        m_pending = true;
    else
        m_open = true;
    return true;
}

void FakeTransport::finish()
{
    m_finished = true;
    close();
}

bool FakeTransport::write(const QString &request)
{
    if (!m_open || m_refuseWrites)
        return false;
    emit writing(request);
    m_sent.append({m_clock.now(), request});
    return true;
}

void FakeTransport::accept()
{
    if (!std::exchange(m_pending, false))
        return;
    m_open = true;
    emit opened();
}

void FakeTransport::refuse()
{
    if (std::exchange(m_pending, false))
        emit openFailed();
}

void FakeTransport::drop()
{
    // Cleared before the signal, so a slot already finds the link closed.
    if (!std::exchange(m_open, false))
        return;
    emit lost();
}

QStringList FakeTransport::requests(int from) const
{
    QStringList out;
    for (qsizetype i = from; i < m_sent.size(); ++i)
        out << m_sent[i].request;
    return out;
}
