#pragma once

#include "sessionclock.h"

#include <QByteArray>
#include <QObject>

#include <optional>

// Where the serial port's bytes wait before they are assembled, traced and routed.
//
// A module that talks without pause delivers a chunk a hundred times a second or
// more, and on a laptop taking each one (assembling, tracing, drawing, routing) costs
// more than what it brings. So while the module keeps talking (chunks closer together
// than BusyWithinMs) and nothing was written lately (EagerAfterWriteMs), its bytes are
// taken at most every BatchMs; the first chunk after a quiet spell, and everything in
// the while after a write (the replies to it), is taken as it comes, after what
// waited. No byte is lost or reordered; nothing is sent any later.
class ReadBatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchMs = 50;
    static constexpr int BusyWithinMs = 2 * BatchMs;
    // Longer than a request lives (its sends and their resends).
    static constexpr int EagerAfterWriteMs = 10000;

    explicit ReadBatcher(SessionClock &clock, QObject *parent = nullptr);

    // A chunk the port delivered.
    void received(const QByteArray &bytes);
    // Something was written: its replies are taken as they come, and what waits is
    // taken at the next turn of the event loop.
    void wrote();
    // What waits is taken now (the port is about to change or is gone).
    void flush();
    // The port closed: the next chunk starts a new spell.
    void forgetTimes();
    bool holding() const { return !m_waiting.isEmpty(); }

signals:
    // Bytes to assemble, in the order they came.
    void take(const QByteArray &bytes);

private:
    SessionClock &m_clock;
    ClockTimer *m_beat;
    QByteArray m_waiting;
    std::optional<qint64> m_lastChunk;
    std::optional<qint64> m_lastWrite;
};
