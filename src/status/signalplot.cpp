/*
 * Paints both series of a SignalHistory into one plot rectangle whose size follows the widget and
 * its font. Each paint works out the supply scale from the stored readings and the time axis from
 * now(), then draws the grid, labels and legend, and the curves last. The grid, time labels and
 * curves share one time mapping, so they stay aligned. Nothing is cached between paints.
 */
#include "signalplot.h"

#include "signalhistory.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// One series as paths: a run of points with values is one path, a gap ends it. A
// lone point between gaps is drawn as a dot.
void drawSeries(QPainter &painter, const std::deque<SignalHistory::Point> &points,
                const std::function<QPointF(const SignalHistory::Point &)> &at)
{
    // All runs go into one path: moveTo starts a new piece after a gap, so no line crosses it.
    // Dots are drawn straight away, because a moveTo with no lineTo after it leaves nothing to
    // stroke.
    QPainterPath path;
    bool open = false;
    int runLength = 0;
    QPointF last;
    const auto endRun = [&] {
        if (runLength == 1)
            painter.drawEllipse(last, 1.5, 1.5);
        runLength = 0;
        open = false;
    };
    for (const SignalHistory::Point &point : points) {
        if (!point.value) {
            endRun();
            continue;
        }
        // The callback is reached only for points that have a value, so the callers' lambdas can
        // dereference it unchecked.
        last = at(point);
        if (open)
            path.lineTo(last);
        else
            path.moveTo(last);
        open = true;
        ++runLength;
    }
    // The last run has no gap after it, so it is closed here; otherwise a lone newest point would
    // not show.
    endRun();
    painter.drawPath(path);
}

} // namespace

SignalPlot::SignalPlot(const SignalHistory &history, QWidget *parent)
    : QWidget(parent), m_history(history)
{
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself, even when it then returns early for lack of room.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor SignalPlot::coverageColour()
{
    return QColor(0, 128, 0); // the coverage gauge's green
}

QColor SignalPlot::supplyColour()
{
    return QColor(0, 0, 192);
}

void SignalPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00,0 V")) + 4;
    // A label column is reserved on both sides, and a text row plus 6 pixels above for the legend
    // and below for the times.
    const QRectF plot(labelWidth, metrics.height() + 6, width() - 2 * labelWidth,
                      height() - 2 * metrics.height() - 12);
    if (plot.width() < 10 || plot.height() < 10)
        return;

    // The supply scale: whole volts around what was measured, at least 2 V high.
    double low = 11, high = 14;
    bool any = false;
    for (const SignalHistory::Point &p : m_history.supply()) {
        if (!p.value)
            continue;
        low = any ? std::min(low, *p.value) : *p.value;
        high = any ? std::max(high, *p.value) : *p.value;
        any = true;
    }
    // With readings from 12.3 to 12.8 the scale runs from 11 to 14; with a steady 12.0 it runs
    // from 11 to 13. Without readings the initial 11 to 14 stands, so the divisions by high - low
    // never meet zero.
    low = std::floor(low) - (any ? 1 : 0);
    high = std::ceil(high) + (any ? 1 : 0);
    if (high - low < 2)
        high = low + 2;

    const qint64 end = now();
    const qint64 start = end - SignalHistory::SpanMs;
    // Maps start to the left edge and end to the right; a point five minutes before end lands in
    // the middle. Older points get an x left of the plot.
    const auto x = [&](qint64 msecs) {
        return plot.left() + plot.width() * double(msecs - start) / double(SignalHistory::SpanMs);
    };

    // Grid and scales.
    painter.setPen(QColor(220, 220, 220));
    for (int c = 0; c <= 9; ++c) {
        const double y = plot.bottom() - plot.height() * c / 9.0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    for (int minute = 0; minute <= 10; minute += 2)
        painter.drawLine(QPointF(x(start + minute * 60000LL), plot.top()),
                         QPointF(x(start + minute * 60000LL), plot.bottom()));
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    painter.setPen(coverageColour());
    for (int c = 0; c <= 9; c += 3) {
        const double y = plot.bottom() - plot.height() * c / 9.0;
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, labelWidth - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(c));
    }
    painter.setPen(supplyColour());
    for (const double v : {low, (low + high) / 2, high}) {
        const double y = plot.bottom() - plot.height() * (v - low) / (high - low);
        painter.drawText(
            QRectF(plot.right() + 4, y - metrics.height() / 2.0, labelWidth - 4, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, QLocale().toString(v, 'f', 1) + QStringLiteral(" V"));
    }
    painter.setPen(Qt::black);
    for (int minute = 0; minute <= 10; minute += 2) {
        const QString label =
            minute == 10 ? QStringLiteral("ahora") : QStringLiteral("-%1 min").arg(10 - minute);
        painter.drawText(
            QRectF(x(start + minute * 60000LL) - 40, plot.bottom() + 2, 80, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, label);
    }
    // Legend above the plot.
    painter.setPen(coverageColour());
    painter.drawText(QRectF(plot.left(), 2, plot.width() / 2, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cobertura (0 a 9)"));
    painter.setPen(supplyColour());
    painter.drawText(QRectF(plot.center().x(), 2, plot.width() / 2, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Alimentación (V)"));

    painter.setRenderHint(QPainter::Antialiasing);
    // Set only now, as the labels and legend lie outside this area. It cuts off points older than
    // the axis, and the 2 pixel allowance keeps the thick line whole at the edges, such as at
    // coverage 0 or 9.
    painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(coverageColour(), 2));
    drawSeries(painter, m_history.coverage(), [&](const SignalHistory::Point &p) {
        return QPointF(x(p.msecs), plot.bottom() - plot.height() * *p.value / 9.0);
    });
    painter.setPen(QPen(supplyColour(), 2));
    drawSeries(painter, m_history.supply(), [&](const SignalHistory::Point &p) {
        return QPointF(x(p.msecs), plot.bottom() - plot.height() * (*p.value - low) / (high - low));
    });
}
