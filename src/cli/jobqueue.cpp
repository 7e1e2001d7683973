#include "jobqueue.h"

#include <QtGlobal>

int defaultJobs(int openFileLimit)
{
    constexpr int Reserved = 64; // standard streams, the event loop, files read, Qt's own
    return qBound(1, (openFileLimit - Reserved) / 2, MaxDefaultJobs);
}

JobQueue::JobQueue(int count, int limit, Start start)
    : m_count(qMax(0, count)), m_limit(qMax(1, limit)), m_start(std::move(start))
{
}

void JobQueue::fill()
{
    // A module that ends inside its start comes back here: the loop below goes on,
    // so thousands of ports that fail at once never nest.
    if (m_filling)
        return;
    m_filling = true;
    while (!m_stopped && m_underWay < m_limit && m_next < m_count) {
        const int index = m_next++;
        ++m_underWay;
        m_start(index);
    }
    m_filling = false;
}

void JobQueue::ended(int index)
{
    Q_UNUSED(index);
    --m_underWay;
    ++m_ended;
    fill();
}

QList<int> JobQueue::stop()
{
    m_stopped = true;
    QList<int> left;
    for (int i = m_next; i < m_count; ++i)
        left << i;
    m_ended += int(left.size());
    m_next = m_count;
    return left;
}
