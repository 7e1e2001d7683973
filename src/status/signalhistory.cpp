/*
 * Keeps two independent time series, each fed at the back and trimmed from the front.
 */
#include "signalhistory.h"

void SignalHistory::append(std::deque<Point> &series, Point point)
{
    // Added before trimming, since its time sets the cutoff; a point exactly SpanMs older still
    // stays.
    series.push_back(point);
    while (!series.empty()
           && (series.size() > MaxPoints || series.front().msecs < point.msecs - SpanMs))
        series.pop_front();
}

void SignalHistory::add(const SignalReading &reading, qint64 msecs)
{
    if (reading.coverageReport) {
        append(m_coverage,
               {msecs, reading.coverage ? std::optional<double>(*reading.coverage) : std::nullopt});
    }
    if (reading.supplyReport)
        append(m_supply, {msecs, reading.supply});
}

void SignalHistory::clear()
{
    m_coverage.clear();
    m_supply.clear();
}
