#pragma once

#include "lineassembler.h"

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

    using AliveSink = std::function<void()>;

    // `heard` is told of every CR-terminated line as it came, before routing (the log
    // file); `route` takes each line from its '+', in the reply router's order;
    // `alive` is told of every CR, routed or not.
    TcpLineSplitter(LineSink heard, LineSink route, AliveSink alive = {})
        : m_heard(std::move(heard)), m_route(std::move(route)), m_alive(std::move(alive))
    {
    }

    void textArrived(const QString &received);
    // A new connection starts with nothing carried over.
    void reset();
    qsizetype carried() const { return m_tail.size(); }

private:
    LineSink m_heard;
    LineSink m_route;
    AliveSink m_alive;
    QString m_tail;
    bool m_discarding = false;
};
