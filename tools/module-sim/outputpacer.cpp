#include "outputpacer.h"

OutputPacer::OutputPacer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutputPacer::pauseOver);
}

void OutputPacer::send(const QByteArray &bytes, std::chrono::milliseconds pauseBefore)
{
    m_queue.push_back({bytes, pauseBefore});
    drain();
}

void OutputPacer::pauseOver()
{
    if (m_queue.empty())
        return;
    m_queue.front().pauseBefore = {};
    drain();
}

void OutputPacer::drain()
{
    // A receiver of write() may feed the module and so come back here; the outer
    // loop goes on with whatever it queued.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.empty() && !m_timer.isActive()) {
        if (m_queue.front().pauseBefore.count() > 0) {
            m_timer.start(m_queue.front().pauseBefore);
            break;
        }
        const QByteArray bytes = m_queue.front().bytes;
        m_queue.pop_front();
        emit write(bytes);
    }
    m_draining = false;
}
