#pragma once

// Reading the traffic trace back as the user sees it: its lines on screen (a CR
// inside a trace line breaks it there), each with the colour it is drawn in.

#include "lineview.h"

#include <QColor>
#include <QList>
#include <QString>

struct ShownLine {
    QString text;
    QColor colour;

    bool operator==(const ShownLine &o) const { return text == o.text && colour == o.colour; }
};

inline QList<ShownLine> shownLines(const LineView *trace)
{
    QList<ShownLine> lines;
    for (int i = 0; i < trace->lineCount(); ++i)
        for (const QString &piece : trace->line(i).text.split(u'\r'))
            lines.append(ShownLine{piece, trace->line(i).colour});
    return lines;
}

inline QStringList shownTexts(const LineView *trace)
{
    QStringList texts;
    for (const ShownLine &line : shownLines(trace))
        texts << line.text;
    return texts;
}
