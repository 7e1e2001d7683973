#pragma once

// Reading the traffic trace back as the user sees it: its lines, each with the
// colour it is drawn in.

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

struct ShownLine {
    QString text;
    QColor colour; // invalid when a line is drawn in more than one colour

    bool operator==(const ShownLine &o) const { return text == o.text && colour == o.colour; }
};

inline QList<ShownLine> shownLines(const QPlainTextEdit *trace)
{
    QList<ShownLine> lines;
    const QTextDocument *document = trace->document();
    if (document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        lines.append(ShownLine{});
        bool coloured = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QColor colour = fragment.charFormat().foreground().color();
            const QStringList pieces = fragment.text().split(QChar::LineSeparator);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) {
                    lines.append(ShownLine{});
                    coloured = false;
                }
                ShownLine &line = lines.last();
                line.text += pieces[i];
                if (pieces[i].isEmpty())
                    continue;
                if (!coloured)
                    line.colour = colour;
                else if (line.colour != colour)
                    line.colour = QColor();
                coloured = true;
            }
        }
    }
    return lines;
}

inline QStringList shownTexts(const QPlainTextEdit *trace)
{
    QStringList texts;
    for (const ShownLine &line : shownLines(trace))
        texts << line.text;
    return texts;
}
