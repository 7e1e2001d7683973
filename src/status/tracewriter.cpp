#include "tracewriter.h"

#include "tracelines.h"

#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text)
{
    Escriure_REPortserie(trace, colour, text,
                         QLocale().toString(QTime::currentTime(), QLocale::LongFormat));
}

void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text, const QString &stamp)
{
    // Follow the end only while the user is there: someone who scrolled back to
    // read keeps the place while the module goes on talking.
    QScrollBar *bar = trace->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();

    QTextCharFormat format;
    format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    QTextCursor cursor(trace->document());
    cursor.movePosition(QTextCursor::End);
    for (const QString &line : traceLines(text)) {
        if (!trace->document()->isEmpty())
            cursor.insertBlock();
        // A CR left inside a line must not start a block of its own: one trace line
        // is one block. It shows as a line break within the line.
        QString shown = stamp + u' ' + line;
        shown.replace(u'\r', QChar::LineSeparator);
        cursor.insertText(shown, format);
    }
    if (following)
        bar->setValue(bar->maximum());
}
