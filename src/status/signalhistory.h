#pragma once

#include "statusreport.h"

#include <QtGlobal>

#include <deque>
#include <optional>

// The coverage and supply values of the last ten minutes, one point per report
// that carries them; a point without a value is a gap in the line.
class SignalHistory {
public:
    static constexpr qint64 SpanMs = 10 * 60 * 1000;
    static constexpr std::size_t MaxPoints = 600;

    struct Point {
        qint64 msecs;
        std::optional<double> value;
    };

    // One report's reading, at `msecs`. Points older than the span before it go.
    void add(const SignalReading &reading, qint64 msecs);
    void clear();

    const std::deque<Point> &coverage() const { return m_coverage; }
    const std::deque<Point> &supply() const { return m_supply; }

private:
    static void append(std::deque<Point> &series, Point point);

    std::deque<Point> m_coverage;
    std::deque<Point> m_supply;
};
