#pragma once

#include "linkstate.h"
#include "operatortablemodel.h"
#include "requestsender.h"
#include "sessionactivity.h"
#include "writesequencer.h"

#include <QString>

#include <functional>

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

// The "StringGrid" stage: every data cell whose text differs from its snapshot
// entry, row by row, each confirmed by the echo of the same column and row.
class OperatorGridStage : public WriteStage {
public:
    explicit OperatorGridStage(OperatorTableModel &grid) : m_grid(grid) {}

    bool sendNext(WriteSequencer &seq) override;
    bool takeEcho(WriteSequencer &seq) override;
    void skipItem(WriteSequencer &seq) override { advance(seq); }
    QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const override;

    // The grid pass's start: the sequencer's common start, from the first data row.
    static void startPass(WriteSequencer &seq);

private:
    static void advance(WriteSequencer &seq);
    OperatorTableModel &m_grid;
};

// "Leer" in the operator panel: asks the module for its operator table and puts
// each reported cell into the grid and its snapshot together; the closing line
// fills the header row, which tells that a complete list was read.
class OperatorListRead {
public:
    OperatorListRead(LinkState &state, RequestSender &sender, SessionActivity &activity,
                     OperatorTableModel &grid)
        : m_state(state), m_sender(sender), m_activity(activity), m_grid(grid)
    {
    }

    std::function<void(ProgressNote, int)> showProgress; // what is under way

    void start();
    void Llegir_LlistaOper();

    static const QStringList Headers;

private:
    LinkState &m_state;
    RequestSender &m_sender;
    SessionActivity &m_activity;
    OperatorTableModel &m_grid;
};
