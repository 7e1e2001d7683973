#include "operatorcelldelegate.h"

#include "colours.h"

#include <QPainter>

bool OperatorCellDelegate::isRed(const OperatorTable &snapshot, int column, int row,
                                 const QString &text)
{
    // The header entry (0, 0) is filled only when a read of the list completes.
    if (snapshot[0][0].isEmpty() || row <= 0 || column < 0 || column >= OperatorColumns
        || row >= OperatorRows)
        return false;
    return text != snapshot[column][row];
}

void OperatorCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!isRed(m_snapshot, index.column(), index.row(), text))
        return;
    painter->save();
    painter->fillRect(option.rect, fromToolkitColour(ToolkitColour::Red));
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}
