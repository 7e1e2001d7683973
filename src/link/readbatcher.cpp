#include "readbatcher.h"

ReadBatcher::ReadBatcher(SessionClock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_beat(clock.createTimer(this))
{
    connect(m_beat, &ClockTimer::timeout, this, &ReadBatcher::flush);
}

void ReadBatcher::received(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 now = m_clock.now();
    const bool chatty = m_lastChunk && now - *m_lastChunk < BusyWithinMs;
    const bool replyAwaited = m_lastWrite && now - *m_lastWrite < EagerAfterWriteMs;
    m_lastChunk = now;
    if (chatty && !replyAwaited) {
        m_waiting += bytes;
        if (!m_beat->isActive())
            m_beat->start(BatchMs, true);
        return;
    }
    if (m_waiting.isEmpty()) {
        emit take(bytes);
        return;
    }
    m_waiting += bytes;
    flush();
}

void ReadBatcher::wrote()
{
    m_lastWrite = m_clock.now();
    if (!m_waiting.isEmpty())
        m_beat->start(0, true);
}

void ReadBatcher::flush()
{
    m_beat->stop();
    if (m_waiting.isEmpty())
        return;
    emit take(std::exchange(m_waiting, {}));
}

void ReadBatcher::forgetTimes()
{
    m_lastChunk.reset();
    m_lastWrite.reset();
}
