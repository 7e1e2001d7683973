#pragma once

#include <QTableWidget>

class QTableView;

// The operator list grid. Row 0 is a real table row (the fixed header row), so a
// cell is addressed with the same column 0..3 and row 0..16 as on the wire and in
// the operator snapshot; item(row, column) works unchanged. To keep the header row
// in sight while the 16 entries scroll beneath it, a second view of the same model
// showing row 0 alone lies over the top of the viewport.
class OperatorGrid : public QTableWidget {
    Q_OBJECT
public:
    OperatorGrid(int columns, int rows, QWidget *parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    void setColumnWidths(int width);
    void setRowHeights(int height);
    void setHeaderColour(const QColor &colour);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;

private:
    QTableView *m_frozenHeader;
};
