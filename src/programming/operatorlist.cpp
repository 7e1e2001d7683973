#include "operatorlist.h"

#include "modulesession.h"

#include "operatortable.h"
#include "protocol.h"

OperatorLine parseOperatorLine(const QString &line)
{
    OperatorLine result;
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
    result.row = protocol::Hextoint(line.mid(at + 3, 1)) + 1;
    result.text = WriteSequencer::echoValue(line);
    return result;
}

void OperatorGridStage::advance(WriteSequencer &seq)
{
    if (++seq.ProgIndex >= OperatorColumns) {
        seq.ProgIndex = 0;
        ++seq.GridRow;
    }
}

bool OperatorGridStage::sendNext(WriteSequencer &seq)
{
    for (; seq.GridRow < OperatorRows; ++seq.GridRow, seq.ProgIndex = 0) {
        for (; seq.ProgIndex < OperatorColumns; ++seq.ProgIndex) {
            const QString text = m_grid.cell(seq.ProgIndex, seq.GridRow);
            if (text != m_grid.snapshot(seq.ProgIndex, seq.GridRow)
                && seq.sendItem(protocol::operatorCellName(seq.ProgIndex, seq.GridRow), text))
                return true;
        }
    }
    return false;
}

QStringList OperatorGridStage::itemsLeft(const WriteSequencer &seq, bool fromStart) const
{
    QStringList left;
    int column = fromStart ? 0 : seq.ProgIndex;
    for (int row = fromStart ? 1 : seq.GridRow; row < OperatorRows; ++row, column = 0)
        for (; column < OperatorColumns; ++column)
            if (m_grid.cell(column, row) != m_grid.snapshot(column, row))
                left << protocol::operatorCellName(column, row);
    return left;
}

void OperatorGridStage::takeEcho(WriteSequencer &seq)
{
    if (seq.ProgIndex >= OperatorColumns || seq.GridRow >= OperatorRows)
        return;
    const QString &line = seq.echo();
    const qsizetype at = line.indexOf(u"+A");
    if (at < 0)
        return;
    const int column = protocol::Hextoint(line.mid(at + 2, 1));
    const int row = protocol::Hextoint(line.mid(at + 3, 1)) + 1;
    const QString value = WriteSequencer::echoValue(line);
    const bool inTable = column < OperatorColumns && row < OperatorRows;
    // "errprg" is no refusal here: only a cell that does not match.
    if (inTable && column == seq.ProgIndex && row == seq.GridRow
        && value == m_grid.cell(column, row)) {
        m_grid.setSnapshot(column, row, value);
        m_grid.setCell(column, row, value);
        seq.itemConfirmed(protocol::operatorCellName(column, row));
        advance(seq);
        seq.itemDone();
    } else {
        seq.echoDisagreed();
    }
}

const QStringList OperatorListRead::Headers{"Operador", "APN", "Usuario", "Password"};

void OperatorListRead::start(Marked marked)
{
    for (int c = 0; c < OperatorColumns; ++c)
        for (int r = 0; r < OperatorRows; ++r)
            m_kept[c][r] = marked == Marked::Keep && r > 0 && m_grid.toWrite(c, r);
    Request *request = m_session.readOperators();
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
        if (!m_kept[line.column][line.row])
            m_grid.setCell(line.column, line.row, line.text);
        break;
    case OperatorLine::Kind::Ignored:
        break;
    }
}
