#pragma once

#include "operatortablemodel.h"
#include "progressnote.h"
#include "writesequencer.h"

#include <QObject>
#include <QString>

class ModuleLink;

// One line of the module's operator table, as the list read hands it over.
struct OperatorLine {
    enum class Kind { Cell, Closing, Ignored };
    Kind kind = Kind::Ignored;
    int column = 0; // 0..3
    int row = 0;    // 1..16: entry n is grid row n + 1
    QString text;
};

// "+A", the column digit, the entry digit (both read as hexadecimal; anything else
// counts as 0), ":", the text up to the CR. A column beyond the table is dropped.
OperatorLine parseOperatorLine(const QString &line);

// The operator grid's stage: every data cell whose text differs from its snapshot
// entry, row by row, each confirmed by the echo of the same column and row with the
// text that went out.
class OperatorGridStage : public WriteStage {
public:
    explicit OperatorGridStage(OperatorTableModel &grid) : m_grid(grid) {}

    QList<PassItem> plan() const override;
    std::optional<QString> valueToSend(const PassItem &item) override;
    ItemResult judge(const PassItem &item, const QString &echo) override;

private:
    OperatorTableModel &m_grid;
};

// "Leer" in the operator panel: asks the module for its operator table and puts
// each reported cell into the grid and its snapshot together; the closing line
// fills the header row, which tells that a complete list was read.
//
// Opening the list reads it too, but must not throw away what is still marked to
// write (typed, or brought by a configuration file): such a read keeps the marked
// cells' texts and only learns what the module holds beneath them.
class OperatorListRead : public QObject {
    Q_OBJECT
public:
    OperatorListRead(ModuleLink &session, OperatorTableModel &grid, QObject *parent = nullptr)
        : QObject(parent), m_link(session), m_grid(grid)
    {
    }

    enum class Marked { Replace, Keep };
    void start(Marked marked = Marked::Replace);
    // One line of the list (a cell, or the closing line).
    void Llegir_LlistaOper(const QString &line);

    static const QStringList Headers;

signals:
    void progressNoted(ProgressNote note, int count); // what is under way

private:
    void closed();

    ModuleLink &m_link;
    OperatorTableModel &m_grid;
    // The cells that were marked to write when a read that keeps them began.
    bool m_kept[OperatorColumns][OperatorRows] = {};
};
