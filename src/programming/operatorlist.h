#pragma once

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

// The operator grid as the write pass sees it: cells and the snapshot they are
// measured against, addressed (column, row) with row 0 the header.
struct OperatorGridAccess {
    std::function<QString(int, int)> cell;
    std::function<void(int, int, const QString &)> setCell;
    std::function<QString(int, int)> snapshot;
    std::function<void(int, int, const QString &)> setSnapshot;
    std::function<void(int, int)> repaintCell;
};

// The "StringGrid" stage: every data cell whose text differs from its snapshot
// entry, row by row, each confirmed by the echo of the same column and row.
class OperatorGridStage : public WriteStage {
public:
    explicit OperatorGridStage(OperatorGridAccess grid) : m_grid(std::move(grid)) {}

    bool sendNext(WriteSequencer &seq) override;
    bool takeEcho(WriteSequencer &seq) override;
    void skipItem(WriteSequencer &seq) override { advance(seq); }
    QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const override;

    // The grid pass's start: the sequencer's common start, from the first data row.
    static void BBGravarOPClick(WriteSequencer &seq);

private:
    static void advance(WriteSequencer &seq);
    OperatorGridAccess m_grid;
};
