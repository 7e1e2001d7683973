#include "operatorgrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

OperatorGrid::OperatorGrid(int columns, int rows, QWidget *parent)
    : QTableWidget(rows, columns, parent), m_frozenHeader(new QTableView(this))
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    setShowGrid(true);

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto *item = new QTableWidgetItem;
            if (row == 0)
                item->setFlags(Qt::ItemIsEnabled); // the header row is not edited by hand
            setItem(row, column, item);
        }
    }

    m_frozenHeader->setModel(model());
    m_frozenHeader->horizontalHeader()->hide();
    m_frozenHeader->verticalHeader()->hide();
    m_frozenHeader->setFocusPolicy(Qt::NoFocus);
    m_frozenHeader->setEditTriggers(NoEditTriggers);
    m_frozenHeader->setSelectionMode(NoSelection);
    m_frozenHeader->setFrameShape(QFrame::NoFrame);
    m_frozenHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenHeader->setHorizontalScrollMode(ScrollPerPixel);
    m_frozenHeader->setShowGrid(true);
    for (int row = 1; row < rows; ++row)
        m_frozenHeader->setRowHidden(row, true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozenHeader->horizontalScrollBar(),
            &QScrollBar::setValue);
}

QString OperatorGrid::cell(int column, int row) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void OperatorGrid::setCell(int column, int row, const QString &text)
{
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
}

void OperatorGrid::setColumnWidths(int width)
{
    for (int column = 0; column < columnCount(); ++column) {
        setColumnWidth(column, width);
        m_frozenHeader->setColumnWidth(column, width);
    }
}

void OperatorGrid::setRowHeights(int height)
{
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
    m_frozenHeader->setRowHeight(0, height);
    updateGeometries();
}

void OperatorGrid::setHeaderColour(const QColor &colour)
{
    for (int column = 0; column < columnCount(); ++column) {
        if (QTableWidgetItem *it = item(0, column))
            it->setBackground(colour);
    }
}

void OperatorGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableWidget::scrollTo(index, hint);
    // A data row scrolled to the top would sit under the frozen header row.
    if (index.row() > 0 && rowViewportPosition(index.row()) < rowHeight(0))
        verticalScrollBar()->setValue(index.row() - 1);
}

void OperatorGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    if (!m_frozenHeader)
        return;
    const QRect area = viewport()->geometry();
    m_frozenHeader->setGeometry(area.x(), area.y(), area.width(),
                                rowCount() > 0 ? rowHeight(0) : 0);
}
