/*
 * Holds two tables of the same shape, the texts shown and the texts known from the module, and
 * works out from their difference which cells a write has to send. A view's edit enters through
 * setData, which hands it to setCell; setSnapshot moves the other side of the comparison. Both
 * announce a change only when a stored text really changes, and toWrite then gives the new answer
 * when the view asks for ToWriteRole.
 */
#include "operatortablemodel.h"

#include "protocol.h"

int OperatorTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a table has none.
    return parent.isValid() ? 0 : OperatorRows;
}

int OperatorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : OperatorColumns;
}

QVariant OperatorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !inTable(index.column(), index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(index.column(), index.row());
    case Qt::BackgroundRole:
        return index.row() == 0 ? m_headerBackground : QVariant();
    case ToWriteRole:
        return toWrite(index.column(), index.row());
    default:
        return {};
    }
}

bool OperatorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The header is refused here too, since a caller may come without asking flags(); setCell
    // still accepts row 0.
    if (role != Qt::EditRole || !index.isValid() || index.row() == 0
        || !inTable(index.column(), index.row()))
        return false;
    setCell(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags OperatorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() == 0)
        return Qt::ItemIsEnabled; // the header row is not edited by hand
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QString OperatorTableModel::cell(int column, int row) const
{
    return inTable(column, row) ? m_cells[column][row] : QString();
}

void OperatorTableModel::setCell(int column, int row, const QString &text)
{
    if (!inTable(column, row))
        return;
    // The text is compared in its one-line form, the form that is stored, so setting the same
    // value again emits nothing.
    const QString value = protocol::oneLineValue(text);
    if (m_cells[column][row] == value)
        return;
    m_cells[column][row] = value;
    // Qt's index takes row first, while the tables are addressed column first.
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

QString OperatorTableModel::snapshot(int column, int row) const
{
    return inTable(column, row) ? m_snapshot[column][row] : QString();
}

void OperatorTableModel::setSnapshot(int column, int row, const QString &text)
{
    if (!inTable(column, row) || m_snapshot[column][row] == text)
        return;
    // Entry (0, 0) decides listRead() and with it the mark of every data cell, so the answer is
    // taken before and after the store. Any other entry can only change its own cell.
    const bool wasRead = listRead();
    m_snapshot[column][row] = text;
    if (listRead() != wasRead) {
        // Every data cell may change colour.
        emit dataChanged(index(0, 0), index(OperatorRows - 1, OperatorColumns - 1), {ToWriteRole});
    } else {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at, {ToWriteRole});
    }
}

int OperatorTableModel::cellsToWrite() const
{
    int count = 0;
    for (int row = 1; row < OperatorRows; ++row)
        for (int column = 0; column < OperatorColumns; ++column)
            count += toWrite(column, row) ? 1 : 0;
    return count;
}

bool OperatorTableModel::toWrite(int column, int row) const
{
    // With "web" in cell (1, 3) and an empty snapshot entry there, the answer is false until entry
    // (0, 0) is filled, and true from then on.
    return listRead() && row > 0 && inTable(column, row)
           && m_cells[column][row] != m_snapshot[column][row];
}

void OperatorTableModel::clear()
{
    for (auto &column : m_cells)
        for (QString &entry : column)
            entry.clear();
    for (auto &column : m_snapshot)
        for (QString &entry : column)
            entry.clear();
    // No roles are named, so views refresh texts and marks alike; with entry (0, 0) empty nothing
    // is to be written.
    emit dataChanged(index(0, 0), index(OperatorRows - 1, OperatorColumns - 1));
}

void OperatorTableModel::setHeaderBackground(const QVariant &brush)
{
    m_headerBackground = brush;
    emit dataChanged(index(0, 0), index(0, OperatorColumns - 1), {Qt::BackgroundRole});
}
