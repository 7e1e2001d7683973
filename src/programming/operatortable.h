#pragma once

#include "protocol.h"

#include <QString>

#include <array>

// The module's operator table as last read from or confirmed by it, addressed
// [column][row] like the grid: columns 0..3 (operator, APN, user, password), row 0
// the header, rows 1..16 the entries.
inline constexpr int OperatorColumns = 4;
inline constexpr int OperatorRows = 17;
using OperatorTable = std::array<std::array<QString, OperatorRows>, OperatorColumns>;

// The entry cell a name like "A13" stands for (protocol::operatorCellName's
// inverse); false for any other name.
inline bool operatorCellOf(const QString &name, int &column, int &row)
{
    for (column = 0; column < OperatorColumns; ++column)
        for (row = 1; row < OperatorRows; ++row)
            if (protocol::operatorCellName(column, row) == name)
                return true;
    return false;
}
