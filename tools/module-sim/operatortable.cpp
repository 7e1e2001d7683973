/*
 * Keeps the cells in a grid indexed first by column and then by entry, and translates wire names
 * to and from that pair of indexes. parseCellName yields the Cell that write takes, and write
 * checks the range again, so a Cell built by hand cannot reach outside the grid. Out of range,
 * cell returns an empty string, while write returns false and leaves the grid as it was.
 */
#include "operatortable.h"

OperatorTable::OperatorTable()
{
    struct Sample {
        const char16_t *name;
        const char16_t *apn;
        const char16_t *user;
        const char16_t *password;
    };
    // The operators' public APN settings, as printed on their own help pages.
    const std::array<Sample, 3> samples{{
        {u"Movistar", u"movistar.es", u"MOVISTAR", u"MOVISTAR"},
        {u"Vodafone", u"airtelwap.es", u"wap@wap", u"wap125"},
        {u"Orange", u"orangeworld", u"orange", u"orange"},
    }};
    for (int entry = 0; entry < int(samples.size()); ++entry) {
        const Sample &s = samples[entry];
        m_cells[0][entry] = QString::fromUtf16(s.name);
        m_cells[1][entry] = QString::fromUtf16(s.apn);
        m_cells[2][entry] = QString::fromUtf16(s.user);
        m_cells[3][entry] = QString::fromUtf16(s.password);
    }
}

QString OperatorTable::cellName(int column, int entry)
{
    // Column 2, entry 10 gives "A2A". An entry above 15 would give two digits, which parseCellName
    // refuses by length.
    return u'A' + QString::number(column) + QString::number(entry, 16).toUpper();
}

std::optional<OperatorTable::Cell> OperatorTable::parseCellName(QStringView name)
{
    if (name.size() != 3 || name[0] != u'A')
        return std::nullopt;
    const QChar c = name[1];
    if (c < u'0' || c >= QChar(u'0' + Columns))
        return std::nullopt;
    bool ok = false;
    // Just one character is left, so a successful parse lies between 0 and 15 and needs no range
    // check.
    const int entry = name.mid(2).toInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return Cell{c.unicode() - u'0', entry};
}

QString OperatorTable::cell(int column, int entry) const
{
    if (column < 0 || column >= Columns || entry < 0 || entry >= Entries)
        return {};
    return m_cells[column][entry];
}

bool OperatorTable::write(Cell cell, const QString &text)
{
    if (cell.column < 0 || cell.column >= Columns || cell.entry < 0 || cell.entry >= Entries
        || text.size() > MaxCellLength)
        return false;
    m_cells[cell.column][cell.entry] = text;
    return true;
}
