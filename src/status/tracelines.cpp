/*
 * Consumes its own copy of the text from the front, line by line.
 */
#include "tracelines.h"

QStringList traceLines(QString text)
{
    text.replace(QChar(u'\0'), QChar(u'\x01'));
    QStringList lines;
    while (text.size() >= 2) {
        const qsizetype cr = text.indexOf(u'\r');
        const qsizetype lf = text.indexOf(u'\n');
        if (cr < 0 || lf < 0) {
            lines << text.left(text.size() - 1);
            break;
        }
        const qsizetype split = qMin(cr, lf);
        if (split == 0) {
            text.remove(0, 1);
            continue;
        }
        lines << text.left(split);
        // The break stays in front for the split == 0 branch to drop: "a\r\nb\r" gives "a", then
        // "b".
        text.remove(0, split);
    }
    return lines;
}
