#pragma once

#include "lineview.h"
#include "tracerecord.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QTimer>

#include <deque>

// The traffic trace: each received text's lines, in the colour of the text (24-bit,
// red in the low byte), behind one time stamp in the user's long time format. The
// view follows the end while the user is there.
//
// It keeps at most lineLimit() lines and drops the oldest: a console left open for a
// day stays the same size. Beside what it shows it keeps each line's record (exact
// time, text, colour) for "Guardar traza…".
//
// A module can talk without pause, and laying the trace out and painting it once
// per line costs far more than the line is worth. So the trace is brought up to
// date once every TraceFlushIntervalMs while it is busy, all waiting lines at once;
// a line that comes after a quiet spell is shown at once (at the event loop's next
// turn).
// Only the lines in sight are laid out and drawn.
class TraceView : public LineView {
    Q_OBJECT
public:
    static constexpr int DefaultLineLimit = 20000;

    explicit TraceView(QWidget *parent = nullptr);

    void append(int colour, const QString &text, const QString &stamp, qint64 msecsSinceEpoch);
    // Shows the lines still waiting now (tests, and before the trace is read).
    void flush();
    // "Borrar": empties the trace, lines still waiting included.
    void clearTrace();

    int lineLimit() const { return m_limit; }
    // Fewer lines than the trace holds drops the oldest at once.
    void setLineLimit(int lines);

    // What the trace holds now, waiting lines included, oldest first.
    const std::deque<TraceRecord> &records() const { return m_records; }

    // The find bar over the bottom of the trace: Enter or F3 finds the next match,
    // Shift+Enter or Shift+F3 the previous one, Escape closes it. While it is open
    // the trace keeps its place instead of following the end.
    void openFind();
    void closeFind();
    bool isFindOpen() const;
    QLineEdit *findBar() const { return m_findBar; }
    // Selects the next (or previous) match of `text` from the cursor, ignoring case
    // and wrapping around the trace. False when the trace holds none.
    bool findText(const QString &text, bool backward = false);

signals:
    // Each trace line as it is taken, for the log file.
    void recorded(const TraceRecord &record);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trimRecords();
    void placeFindBar();

    QList<Line> m_pending;
    std::deque<TraceRecord> m_records;
    QTimer m_timer;
    QElapsedTimer m_lastFlush;
    int m_limit = DefaultLineLimit;
    QLineEdit *m_findBar;
};

inline constexpr int TraceFlushIntervalMs = 200;

// Starts `timer` for the next flush: at once after a quiet spell, otherwise on a
// beat of a clock ticking every TraceFlushIntervalMs, the same for every view, so
// that views kept busy together are flushed together; while busy, a view flushes
// on every `beats`th beat at most.
void startFlushTimer(QTimer &timer, const QElapsedTimer &lastFlush, int beats = 1);
// How far into the current beat the clock is, in milliseconds.
qint64 flushBeatPhase();

void Escriure_REPortserie(TraceView *trace, int colour, const QString &text);
void Escriure_REPortserie(TraceView *trace, int colour, const QString &text, const QString &stamp);
void flushTrace(TraceView *trace);
void clearTrace(TraceView *trace);
