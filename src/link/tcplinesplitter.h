#pragma once

#include "linkstate.h"
#include "replyrouter.h"

#include <QString>

#include <functional>

// Splits what a TCP read brought into CR-terminated lines and routes each one from
// its first '+' (a line without one is dropped). Every CR shows the module is alive,
// routed or not. A line whose
// CR comes in a later read is carried over and completed, not lost; a carried line
// that grows past the serial buffer's limit is abandoned up to its CR.
class TcpLineSplitter {
public:
    using LineSink = std::function<void(const QString &line)>;

    // `heard` is told of every CR-terminated line as it came, before routing (the log
    // file); `route` takes each line from its '+', in the reply router's order.
    TcpLineSplitter(LinkState &state, LineSink heard, LineSink route)
        : m_state(state), m_heard(std::move(heard)), m_route(std::move(route))
    {
    }

    void RebutIP(const QString &received);
    // A new connection starts with nothing carried over.
    void reset();
    qsizetype carried() const { return m_tail.size(); }

private:
    LinkState &m_state;
    LineSink m_heard;
    LineSink m_route;
    QString m_tail;
    bool m_discarding = false;
};
