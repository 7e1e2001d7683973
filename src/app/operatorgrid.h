#pragma once

#include <QPointer>
#include <QTableView>

class OperatorTableModel;

// The operator list grid, a view of the configuration's operator table. Row 0 is a
// real table row (the fixed header row), so a cell is addressed with the same
// column 0..3 and row 0..16 as on the wire and in the snapshot. To keep the header
// row in sight while the 16 entries scroll beneath it, a second view of the same
// model showing row 0 alone lies over the top of the viewport.
class OperatorGrid : public QTableView {
    Q_OBJECT
public:
    OperatorGrid(OperatorTableModel &table, QWidget *parent = nullptr);

    QString cell(int column, int row) const;
    // The program's change, as a read would make it.
    void setCell(int column, int row, const QString &text);
    int columnCount() const;
    int rowCount() const;
    // Where cell (column, row) is drawn, in viewport coordinates.
    QRect cellRect(int column, int row) const;

    void setColumnWidths(int width);
    void setRowHeights(int height);
    void setHeaderColour(const QColor &colour);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;

private:
    // The table belongs to the configuration, which the window may destroy first.
    QPointer<OperatorTableModel> m_table;
    QTableView *m_frozenHeader;
};
