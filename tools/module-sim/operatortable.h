#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The module's table of GPRS operators: 16 entries of operator name, APN, user and
// password. On the wire a cell is named "A", the column digit and the entry as one
// hexadecimal digit ("A1F" is the APN of the last entry).
class OperatorTable {
public:
    static constexpr int Columns = 4;
    static constexpr int Entries = 16;
    static constexpr qsizetype MaxCellLength = 64;

    struct Cell {
        int column = 0;
        int entry = 0;
    };

    OperatorTable(); // a few well-known Spanish operators, the rest empty

    static QString cellName(int column, int entry); // upper-case hexadecimal entry
    // Either case of the entry digit is taken; anything else names no cell.
    static std::optional<Cell> parseCellName(QStringView name);

    QString cell(int column, int entry) const;
    // False when the text does not fit the module's cell.
    bool write(Cell cell, const QString &text);

private:
    std::array<std::array<QString, Entries>, Columns> m_cells{};
};
