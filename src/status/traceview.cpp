#include "traceview.h"

#include "timestamp.h"
#include "tracelines.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QTime>

#include <chrono>

TraceView::TraceView(QWidget *parent)
    : LineView(parent), m_timer(this), m_findBar(new QLineEdit(this))
{
    m_findBar->setObjectName(QStringLiteral("TraceFind"));
    m_findBar->setPlaceholderText(QStringLiteral("Buscar"));
    m_findBar->setClearButtonEnabled(true);
    m_findBar->hide();
    m_findBar->installEventFilter(this);

    m_timer.setObjectName(QStringLiteral("TraceFlush"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TraceView::flush);
    LineView::setLineLimit(m_limit);
}

void TraceView::setLineLimit(int lines)
{
    m_limit = qMax(1, lines);
    LineView::setLineLimit(m_limit);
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
        m_pending.append({stamp + u' ' + line, foreground});
        m_records.push_back({msecsSinceEpoch, TraceRecord::Direction::SerialIn, line, colour});
        emit recorded(m_records.back());
    }
    trimRecords();
    if (m_timer.isActive() || m_pending.isEmpty())
        return;
    startFlushTimer(m_timer, m_lastFlush);
}

void TraceView::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    m_lastFlush.start();
    // Follows the end only while the user is there (and the find bar is closed): someone
    // who scrolled back to read keeps the place while the module goes on talking.
    appendLines(std::exchange(m_pending, {}));
}

void TraceView::clearTrace()
{
    m_timer.stop();
    m_pending.clear();
    m_records.clear();
    clear();
}

void TraceView::openFind()
{
    setFollowHeld(true);
    placeFindBar();
    m_findBar->show();
    m_findBar->raise();
    m_findBar->setFocus(Qt::ShortcutFocusReason);
    m_findBar->selectAll();
}

void TraceView::closeFind()
{
    const bool hadFocus = m_findBar->hasFocus();
    m_findBar->hide();
    setFollowHeld(false);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

bool TraceView::isFindOpen() const
{
    return !m_findBar->isHidden();
}

bool TraceView::findText(const QString &text, bool backward)
{
    if (text.isEmpty())
        return false;
    flush();
    return find(text, backward);
}

void TraceView::placeFindBar()
{
    const QRect area = viewport()->geometry();
    const int height = m_findBar->sizeHint().height();
    m_findBar->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void TraceView::resizeEvent(QResizeEvent *event)
{
    LineView::resizeEvent(event);
    placeFindBar();
}

void TraceView::keyPressEvent(QKeyEvent *event)
{
    // F3 goes on finding from the trace too, while the bar is open.
    if (event->key() == Qt::Key_F3 && isFindOpen()) {
        findText(m_findBar->text(), event->modifiers() & Qt::ShiftModifier);
        return;
    }
    LineView::keyPressEvent(event);
}

bool TraceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_findBar
        || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return LineView::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool backward = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        // The bar's own keys: no shortcut of the window takes them from it.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape)
            closeFind();
        else
            findText(m_findBar->text(), backward);
        return true;
    default:
        return LineView::eventFilter(watched, event);
    }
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

qint64 flushBeatPhase()
{
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return now.count() % TraceFlushIntervalMs;
}

void startFlushTimer(QTimer &timer, const QElapsedTimer &lastFlush, int beats)
{
    const qint64 every = qint64(TraceFlushIntervalMs) * qMax(1, beats);
    if (!lastFlush.isValid() || lastFlush.elapsed() >= every) {
        timer.start(0);
        return;
    }
    // Busy: a beat of a clock every view flushing this way shares, so that the trace
    // and the event log are drawn and sent to the screen in one go, rather than each
    // waking the program on its own. A view of more beats than one waits for the beat
    // that ends its interval, give or take half a beat: its flushes fall on beats.
    qint64 wait = TraceFlushIntervalMs - flushBeatPhase();
    while (beats > 1 && lastFlush.elapsed() + wait < every - TraceFlushIntervalMs / 2)
        wait += TraceFlushIntervalMs;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(int(wait));
}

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
