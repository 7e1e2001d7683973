#include "tracewriter.h"

#include "timestamp.h"

#include "tracelines.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QTimer>

#include <chrono>

namespace {

// The lines handed to one trace and not yet shown. Lives as the trace's child, so
// it goes with the widget.
class PendingTrace : public QObject {
public:
    explicit PendingTrace(QTextEdit *trace) : QObject(trace), m_trace(trace), m_timer(this)
    {
        setObjectName(QStringLiteral("PendingTrace"));
        m_timer.setObjectName(QStringLiteral("TraceFlush"));
        // An undo history of every received line would double the trace's memory,
        // and nobody undoes what the module said.
        trace->document()->setUndoRedoEnabled(false);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PendingTrace::flush);
    }

    static PendingTrace *of(QTextEdit *trace)
    {
        auto *pending = trace->findChild<PendingTrace *>(QStringLiteral("PendingTrace"),
                                                         Qt::FindDirectChildrenOnly);
        return pending ? pending : new PendingTrace(trace);
    }

    void add(int colour, const QString &text, const QString &stamp)
    {
        const QColor foreground(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        for (const QString &line : traceLines(text)) {
            // A CR left inside a line breaks it where it stands, as a line break and
            // not as a paragraph of its own (see flush()).
            QString shown = stamp + u' ' + line;
            shown.replace(u'\r', QChar::LineSeparator);
            m_lines.append({foreground, shown});
        }
        if (m_timer.isActive() || m_lines.isEmpty())
            return;
        const qint64 sinceFlush =
            m_lastFlush.isValid() ? m_lastFlush.elapsed() : TraceFlushIntervalMs;
        m_timer.start(int(qMax<qint64>(0, TraceFlushIntervalMs - sinceFlush)));
    }

    void flush()
    {
        m_timer.stop();
        if (m_lines.isEmpty())
            return;
        m_lastFlush.start();
        // Follow the end only while the user is there: someone who scrolled back to
        // read keeps the place while the module goes on talking.
        QScrollBar *bar = m_trace->verticalScrollBar();
        const bool following = bar->value() == bar->maximum();

        // A paragraph of the document costs some 350 bytes besides its text, more
        // than a trace line itself; so the lines go into paragraphs of up to
        // LinesPerParagraph lines, one line break between them. The user sees the
        // same lines; copied out, they come with ordinary line ends.
        QTextDocument *document = m_trace->document();
        if (document->isEmpty())
            m_linesInParagraph = 0;
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        QTextCharFormat format;
        for (const Line &line : std::as_const(m_lines)) {
            format.setForeground(line.colour);
            if (m_linesInParagraph >= LinesPerParagraph) {
                cursor.insertBlock();
                m_linesInParagraph = 0;
            } else if (m_linesInParagraph > 0 || !document->isEmpty()) {
                cursor.insertText(QString(QChar::LineSeparator), format);
            }
            cursor.insertText(line.text, format);
            ++m_linesInParagraph;
        }
        cursor.endEditBlock();
        m_lines.clear();

        if (following)
            bar->setValue(bar->maximum());
    }

    void clear()
    {
        m_timer.stop();
        m_lines.clear();
        m_trace->clear();
        m_linesInParagraph = 0;
    }

private:
    struct Line {
        QColor colour;
        QString text;
    };
    // Enough to make the paragraph's own cost small per line; few enough that
    // adding to the last paragraph, which lays it out again, stays cheap.
    static constexpr int LinesPerParagraph = 32;

    QTextEdit *m_trace;
    QList<Line> m_lines;
    QTimer m_timer;
    QElapsedTimer m_lastFlush;
    int m_linesInParagraph = 0;
};

// The stamp changes once a second; reading the time of day for every line (the
// long format names the time zone, which means a look at the system's zone file)
// would cost more than the rest of the line. The steady clock says when the second
// is over.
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

void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text)
{
    Escriure_REPortserie(trace, colour, text, currentStamp());
}

void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text, const QString &stamp)
{
    PendingTrace::of(trace)->add(colour, text, stamp);
}

void flushTrace(QTextEdit *trace)
{
    PendingTrace::of(trace)->flush();
}

void clearTrace(QTextEdit *trace)
{
    PendingTrace::of(trace)->clear();
}
