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
    QTextCharFormat format;
    format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    QTextCursor cursor(trace->document());
    cursor.movePosition(QTextCursor::End);
    for (const QString &line : traceLines(text)) {
        if (!trace->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(stamp + u' ' + line, format);
    }
    trace->verticalScrollBar()->setValue(trace->verticalScrollBar()->maximum());
}
