#include "tracewriter.h"

#include "timestamp.h"
#include "tracelines.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

#include <chrono>

TraceView::TraceView(QWidget *parent) : QPlainTextEdit(parent), m_timer(this)
{
    m_timer.setObjectName(QStringLiteral("TraceFlush"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TraceView::flush);
    // The document drops its oldest paragraphs itself; with a limit it keeps no
    // undo history either, which nobody would use on what the module said.
    document()->setMaximumBlockCount(m_limit);
}

void TraceView::setLineLimit(int lines)
{
    m_limit = qMax(1, lines);
    document()->setMaximumBlockCount(m_limit);
    trimRecords();
}

void TraceView::trimRecords()
{
    while (m_records.size() > size_t(m_limit))
        m_records.pop_front();
    // Lines that would be dropped as soon as they are shown are not kept waiting.
    if (m_pending.size() > m_limit)
        m_pending.erase(m_pending.begin(), m_pending.end() - m_limit);
}

void TraceView::append(int colour, const QString &text, const QString &stamp,
                       qint64 msecsSinceEpoch)
{
    const QColor foreground(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    for (const QString &line : traceLines(text)) {
        // A CR left inside a line breaks it where it stands, on screen, without
        // making it two lines of the trace.
        QString shown = stamp + u' ' + line;
        shown.replace(u'\r', QChar::LineSeparator);
        m_pending.append({foreground, shown});
        m_records.push_back({msecsSinceEpoch, TraceRecord::Direction::SerialIn, line});
        emit recorded(m_records.back());
    }
    trimRecords();
    if (m_timer.isActive() || m_pending.isEmpty())
        return;
    const qint64 sinceFlush = m_lastFlush.isValid() ? m_lastFlush.elapsed() : TraceFlushIntervalMs;
    m_timer.start(int(qMax<qint64>(0, TraceFlushIntervalMs - sinceFlush)));
}

void TraceView::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    m_lastFlush.start();
    // Follow the end only while the user is there: someone who scrolled back to
    // read keeps the place while the module goes on talking.
    QScrollBar *bar = verticalScrollBar();
    const bool following = bar->value() == bar->maximum();

    QTextDocument *doc = document();
    bool first = doc->isEmpty();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextCharFormat format;
    for (const Line &line : std::as_const(m_pending)) {
        format.setForeground(line.colour);
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), format);
        first = false;
        cursor.insertText(line.text, format);
    }
    cursor.endEditBlock();
    m_pending.clear();

    if (following)
        bar->setValue(bar->maximum());
}

void TraceView::clearTrace()
{
    m_timer.stop();
    m_pending.clear();
    m_records.clear();
    clear();
}

namespace {

// The stamp changes once a second; reading the time of day in the user's format
// for every line would cost more than the rest of the line. The steady clock says
// when the second is over.
QString currentStamp()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point secondEnds;
    static QLocale locale;
    static QString stamp;
    const Clock::time_point now = Clock::now();
    const QLocale current;
    if (now >= secondEnds || current != locale || stamp.isEmpty()) {
        const QTime time = QTime::currentTime();
        locale = current;
        stamp = longTimeStamp(locale, time);
        secondEnds = now + std::chrono::milliseconds(1000 - time.msec());
    }
    return stamp;
}

} // namespace

void Escriure_REPortserie(TraceView *trace, int colour, const QString &text)
{
    Escriure_REPortserie(trace, colour, text, currentStamp());
}

void Escriure_REPortserie(TraceView *trace, int colour, const QString &text, const QString &stamp)
{
    trace->append(colour, text, stamp, QDateTime::currentMSecsSinceEpoch());
}

void flushTrace(TraceView *trace)
{
    trace->flush();
}

void clearTrace(TraceView *trace)
{
    trace->clearTrace();
}
