#pragma once

#include "operatortable.h"

#include <QAbstractTableModel>
#include <QVariant>

// The operator grid's cells and the snapshot beside them (what the module last
// reported or confirmed), addressed (column, row) as on the wire: columns 0..3
// (operator, APN, user, password), row 0 the header, rows 1..16 the entries.
//
// A data cell is to be written when its text differs from its snapshot entry, but
// only once a complete list has been read: the header's entry (0, 0) of the
// snapshot is filled when a read completes, and until then nothing is.
class OperatorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Whether a cell is to be written, for the views' drawing.
    static constexpr int ToWriteRole = Qt::UserRole + 1;

    explicit OperatorTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A cell edited in a view: one line, as every value.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    QString snapshot(int column, int row) const;
    void setSnapshot(int column, int row, const QString &text);
    // A read of the list has completed since the last clear.
    bool listRead() const { return !m_snapshot[0][0].isEmpty(); }
    bool toWrite(int column, int row) const;
    // How many data cells a grid pass would send.
    int cellsToWrite() const;
    // Cells and snapshot emptied, as on a disconnect.
    void clear();

    // What views draw behind the header row; the model only hands it on.
    void setHeaderBackground(const QVariant &brush);

    static bool inTable(int column, int row)
    {
        return column >= 0 && column < OperatorColumns && row >= 0 && row < OperatorRows;
    }

private:
    OperatorTable m_cells;
    OperatorTable m_snapshot;
    QVariant m_headerBackground;
};
