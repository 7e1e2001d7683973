#include "operatorlist.h"

#include "modulelink.h"

#include "operatortable.h"
#include "protocol.h"

OperatorLine parseOperatorLine(const QString &line)
{
    OperatorLine result;
    // Tested first, because the closing line also contains "+A" and would be taken for a cell.
    if (line.contains(u"+Axx:ok")) {
        result.kind = OperatorLine::Kind::Closing;
        return result;
    }
    const qsizetype at = line.indexOf(u"+A");
    if (at < 0)
        return result;
    const int column = protocol::Hextoint(line.mid(at + 2, 1));
    if (column >= OperatorColumns)
        return result; // names a cell outside the table
    result.kind = OperatorLine::Kind::Cell;
    result.column = column;
    // "+A13:" gives column 1 and row 4: the line counts rows from 0, while row 0 of the grid holds
    // the headers.
    result.row = protocol::Hextoint(line.mid(at + 3, 1)) + 1;
    result.text = WriteSequencer::echoValue(line);
    return result;
}

QList<PassItem> OperatorGridStage::plan() const
{
    QList<PassItem> plan;
    for (int row = 1; row < OperatorRows; ++row)
        for (int column = 0; column < OperatorColumns; ++column) {
            if (m_grid.cell(column, row) == m_grid.snapshot(column, row))
                continue;
            PassItem item;
            item.name = protocol::operatorCellName(column, row);
            item.value = m_grid.cell(column, row);
            if (m_grid.listRead())
                item.before = m_grid.snapshot(column, row);
            plan << item;
        }
    return plan;
}

std::optional<QString> OperatorGridStage::valueToSend(const PassItem &item)
{
    // The item's name is the cell's, as its echo names it.
    const OperatorLine cell = parseOperatorLine(QStringLiteral("+%1:").arg(item.name));
    // Takes the cell's text at this moment, not the planned one; if it has come to match the
    // snapshot since plan(), there is nothing to send.
    const QString text = m_grid.cell(cell.column, cell.row);
    if (text == m_grid.snapshot(cell.column, cell.row))
        return std::nullopt;
    return text;
}

ItemResult OperatorGridStage::judge(const PassItem &item, const QString &echo)
{
    // "errprg" is no refusal here: only a cell that does not match.
    const OperatorLine cell = parseOperatorLine(echo);
    if (cell.kind != OperatorLine::Kind::Cell
        || protocol::operatorCellName(cell.column, cell.row) != item.name
        || cell.text != item.value)
        return ItemResult::Differs;
    m_grid.setSnapshot(cell.column, cell.row, cell.text);
    return ItemResult::Confirmed;
}

const QStringList OperatorListRead::Headers{"Operador", "APN", "Usuario", "Password"};

void OperatorListRead::start(Marked marked)
{
    for (int c = 0; c < OperatorColumns; ++c)
        for (int r = 0; r < OperatorRows; ++r)
            m_kept[c][r] = marked == Marked::Keep && r > 0 && m_grid.toWrite(c, r);
    Request *request = m_link.readOperators();
    connect(request, &Request::replied, this, &OperatorListRead::Llegir_LlistaOper);
    connect(request, &Request::finished, this, [this](Request::End end) {
        if (end == Request::End::Answered)
            closed();
        else if (end == Request::End::TimedOut)
            emit progressNoted(ProgressNote::ReadIncomplete, 0);
    });
    emit progressNoted(ProgressNote::ReadingOperators, 0);
}

void OperatorListRead::closed()
{
    // Cell and snapshot get the same text, so the headers never count as a change, and a second
    // run leaves the same cells.
    for (int c = 0; c < OperatorColumns; ++c) {
        m_grid.setCell(c, 0, Headers[c]);
        m_grid.setSnapshot(c, 0, Headers[c]);
    }
    emit progressNoted(ProgressNote::None, 0);
}

void OperatorListRead::Llegir_LlistaOper(const QString &text)
{
    const OperatorLine line = parseOperatorLine(text);
    switch (line.kind) {
    case OperatorLine::Kind::Closing:
        closed();
        break;
    case OperatorLine::Kind::Cell:
        emit progressNoted(ProgressNote::ReadingOperators, 0);
        m_grid.setSnapshot(line.column, line.row, line.text);
        // A kept cell stays as edited while its snapshot moves to the module's text, so it is
        // still written unless the two now agree.
        if (!m_kept[line.column][line.row])
            m_grid.setCell(line.column, line.row, line.text);
        break;
    case OperatorLine::Kind::Ignored:
        break;
    }
}
