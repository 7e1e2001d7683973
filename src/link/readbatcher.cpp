/*
 * Passes a port's chunks on at once or in batches, using one buffer and one timer. received()
 * chooses; beat() then either renews the hold or ends it through flush(). Chunks that arrive while
 * takeFromPort() runs join the buffer instead of being emitted, which keeps the order.
 */
#include "readbatcher.h"

#include <utility>

ReadBatcher::ReadBatcher(SessionClock &clock, Transport *port, QObject *parent)
    : QObject(parent), m_clock(clock), m_port(port), m_beat(clock.createTimer(this))
{
    connect(m_beat, &ClockTimer::timeout, this, &ReadBatcher::beat);
}

void ReadBatcher::received(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 now = m_clock.now();
    // The very first chunk has no predecessor and is not chatty. After one at 1000 ms, a chunk at
    // 1099 is, one at 1100 is not.
    const bool chatty = m_lastChunk && now - *m_lastChunk < BusyWithinMs;
    m_lastChunk = now;
    if (m_takingFromPort) {
        m_waiting += bytes; // the beat takes it with the rest
        return;
    }
    if (chatty && !replyAwaited()) {
        m_waiting += bytes;
        holdReads(true);
        // A running beat is left alone; restarting it for each chunk would keep pushing the batch
        // back.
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

bool ReadBatcher::replyAwaited() const
{
    return m_replyAwaited && m_replyAwaited();
}

void ReadBatcher::wrote()
{
    if (!m_waiting.isEmpty() || m_readsHeld)
        m_beat->start(0, true);
}

void ReadBatcher::beat()
{
    const bool heldBefore = m_readsHeld;
    const QByteArray::size_type before = m_waiting.size();
    takeFromPort();
    // Still talking and nothing awaited: the next batch waits in turn. A quiet beat,
    // or a reply awaited, ends the hold, and the next chunk is taken as it comes.
    const bool talking = heldBefore && m_waiting.size() > before;
    if (talking && !replyAwaited()) {
        // The buffer is emptied and the timer set before the signal, so a slot that calls back in
        // finds the state settled.
        const QByteArray bytes = std::exchange(m_waiting, {});
        m_beat->start(BatchMs, true);
        emit take(bytes);
        return;
    }
    flush();
}

void ReadBatcher::takeFromPort()
{
    if (!m_port || !m_readsHeld || m_takingFromPort)
        return;
    m_takingFromPort = true;
    m_port->takeWaiting();
    m_takingFromPort = false;
}

void ReadBatcher::holdReads(bool hold)
{
    if (!m_port || m_readsHeld == hold)
        return;
    m_readsHeld = hold;
    m_port->holdReads(hold);
}

void ReadBatcher::flush()
{
    m_beat->stop();
    // The held bytes are fetched before the hold is lifted, so they go ahead of anything read
    // afterwards.
    takeFromPort();
    holdReads(false);
    if (m_waiting.isEmpty())
        return;
    emit take(std::exchange(m_waiting, {}));
}

void ReadBatcher::forgetTimes()
{
    m_lastChunk.reset();
}
