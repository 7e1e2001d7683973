#pragma once

#include "sessionclock.h"
#include "transport.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>

// Where the serial port's bytes wait before they are assembled, traced and routed.
//
// A module that talks without pause delivers a chunk a hundred times a second or
// more, and on a laptop taking each one (a wake-up, then assembling, tracing,
// drawing, routing) costs more than what it brings. So while the module keeps
// talking (chunks closer together than BusyWithinMs) and no reply is awaited, its
// bytes are taken every BatchMs, and the port's transport is asked to hold its reads
// in between, so that the chunks cost no wake-up either. The first chunk after a
// quiet spell, and everything while a reply is awaited, is taken as it comes, after
// what waited; a write takes what waits at once. No byte is lost or reordered;
// nothing is sent any later.
class ReadBatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchMs = 200;
    static constexpr int BusyWithinMs = 100;

    explicit ReadBatcher(SessionClock &clock, Transport *port = nullptr, QObject *parent = nullptr);

    // Whether a reply is awaited now (a request is under way): its lines are taken
    // as they come. Without it, none ever is.
    void setReplyAwaited(std::function<bool()> awaited) { m_replyAwaited = std::move(awaited); }
    // A chunk the port delivered.
    void received(const QByteArray &bytes);
    // Something was written: what waits is taken at the next turn of the event
    // loop, and the port reads freely again.
    void wrote();
    // What waits is taken now (the port is about to change or is gone).
    void flush();
    // The port closed: the next chunk starts a new spell.
    void forgetTimes();
    bool holding() const { return !m_waiting.isEmpty(); }
    // The transport is asked to hold its reads until the next beat.
    bool holdingReads() const { return m_readsHeld; }

signals:
    // Bytes to assemble, in the order they came.
    void take(const QByteArray &bytes);

private:
    bool replyAwaited() const;
    void beat();
    // What the transport holds joins what waits.
    void takeFromPort();
    void holdReads(bool hold);

    SessionClock &m_clock;
    Transport *m_port;
    ClockTimer *m_beat;
    QByteArray m_waiting;
    std::optional<qint64> m_lastChunk;
    std::function<bool()> m_replyAwaited;
    bool m_readsHeld = false;
    bool m_takingFromPort = false;
};
