#pragma once

#include "passitem.h"
#include "progressnote.h"
#include "writesequencer.h"

#include <QList>
#include <QString>

#include <functional>

// What the window says of the programming: the status bar's note of what is under
// way, and the message that lists what a write left unconfirmed. One constant per
// text; the programming library reports notes and outcomes.
namespace programmingtexts {

inline const QString ReadingParameters = QStringLiteral("Leyendo la programación");
inline const QString ReadingOperators = QStringLiteral("Leyendo la lista de operadoras");
inline const QString Writing = QStringLiteral("Programando los datos modificados");
inline const QString WriteIncomplete =
    QStringLiteral("Programación incompleta: %1 datos sin confirmar"); // "%1" the count
inline const QString ReadIncomplete =
    QStringLiteral("Lectura incompleta: el módulo ha dejado de responder");

// Operator cells still marked after "Programar", which writes the parameters only.
inline QString cellsWaiting(int cells)
{
    return cells == 1 ? QStringLiteral("Queda 1 celda de operadoras sin programar: use "
                                       "«Programar» del listado")
                      : QStringLiteral("Quedan %1 celdas de operadoras sin programar: use "
                                       "«Programar» del listado")
                            .arg(cells);
}

// Two notes in one status-bar panel.
inline QString joined(const QString &first, const QString &second)
{
    return first.isEmpty() ? second : first + QStringLiteral(". ") + second;
}

inline QString progress(ProgressNote note, int count)
{
    switch (note) {
    case ProgressNote::ReadingParameters:
        return ReadingParameters;
    case ProgressNote::ReadingOperators:
        return ReadingOperators;
    case ProgressNote::Writing:
        return Writing;
    case ProgressNote::WriteIncomplete:
        return WriteIncomplete.arg(count);
    case ProgressNote::ReadIncomplete:
        return ReadIncomplete;
    case ProgressNote::None:
        break;
    }
    return {};
}

// The message that lists what a pass left unconfirmed; `captionOf` names an item as
// the window shows it. `historyStop`: why the history could not be written, when that
// is what stopped the pass (trying again cannot help until it can).
inline QString unconfirmedReport(const QList<UnconfirmedItem> &items,
                                 const std::function<QString(const QString &name)> &captionOf,
                                 const QString &historyStop = {})
{
    QString text = QStringLiteral("El circuito no ha confirmado estos datos:\n");
    for (const UnconfirmedItem &item : items) {
        const QString caption = captionOf ? captionOf(item.name) : item.name;
        // The journal's and the command line's words for the same ends.
        const QString outcome = itemresult::words(item.result);
        text += QStringLiteral("\n") + caption + QStringLiteral(": ") + outcome;
    }
    if (!historyStop.isEmpty())
        return text + QStringLiteral("\n\n") + historyStop
               + QStringLiteral("\n\nLos datos no enviados siguen en rojo: cuando el historial se "
                                "pueda escribir, pulse «Programar».");
    return text
           + QStringLiteral(
               "\n\nLos datos sin respuesta, no enviados o con respuesta distinta siguen en rojo: "
               "pulse «Programar» para intentarlo de nuevo.");
}

} // namespace programmingtexts
