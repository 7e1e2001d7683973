/*
 * Shows the operator table with row 0 pinned, by laying a second view of the same model over the
 * top of the viewport. The two line up only while their column widths, row 0 height and horizontal
 * offset agree, so the sizing methods set both views and the scroll bars are connected.
 */
#include "operatorgrid.h"

#include "operatortablemodel.h"

#include <QBrush>
#include <QHeaderView>
#include <QScrollBar>

OperatorGrid::OperatorGrid(OperatorTableModel &table, QWidget *parent)
    : QTableView(parent), m_table(&table), m_frozenHeader(new QTableView(this))
{
    setModel(&table);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    setShowGrid(true);

    m_frozenHeader->setModel(&table);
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
    for (int row = 1; row < rowCount(); ++row)
        m_frozenHeader->setRowHidden(row, true);
    // Both views scroll per pixel, so one value means the same offset in each.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozenHeader->horizontalScrollBar(),
            &QScrollBar::setValue);
}

QString OperatorGrid::cell(int column, int row) const
{
    return m_table ? m_table->cell(column, row) : QString();
}

void OperatorGrid::setCell(int column, int row, const QString &text)
{
    if (m_table)
        m_table->setCell(column, row, text);
}

int OperatorGrid::columnCount() const
{
    return m_table ? m_table->columnCount() : 0;
}

int OperatorGrid::rowCount() const
{
    // Zero once the table is gone, which leaves the loops over rows nothing to do.
    return m_table ? m_table->rowCount() : 0;
}

QRect OperatorGrid::cellRect(int column, int row) const
{
    return m_table ? visualRect(m_table->index(row, column)) : QRect();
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
    // The strip takes its height from row 0, so it is laid out again.
    updateGeometries();
}

void OperatorGrid::setHeaderColour(const QColor &colour)
{
    if (m_table)
        m_table->setHeaderBackground(QBrush(colour));
}

// Scrolling per item makes the scroll bar's value the top row's index. With equal heights, row 5
// at the top would be covered; value 4 puts row 4 there and row 5 just below the strip.
void OperatorGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // A data row scrolled to the top would sit under the frozen header row.
    if (index.row() > 0 && rowViewportPosition(index.row()) < rowHeight(0))
        verticalScrollBar()->setValue(index.row() - 1);
}

void OperatorGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!m_frozenHeader)
        return;
    // The strip is a child of the grid, not of the viewport, so it needs grid coordinates and
    // stays put when the rows scroll.
    const QRect area = viewport()->geometry();
    m_frozenHeader->setGeometry(area.x(), area.y(), area.width(),
                                rowCount() > 0 ? rowHeight(0) : 0);
}
