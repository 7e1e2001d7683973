#include "operatorcelldelegate.h"

#include "colours.h"
#include "operatortablemodel.h"
#include "typinglimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

QWidget *OperatorCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        setTypingLimit(edit, 32767);
    return editor;
}

void OperatorCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A changed cell is drawn as the grid draws any cell, on red, so its text sits
    // where the other cells' texts sit.
    if (index.data(OperatorTableModel::ToWriteRole).toBool()) {
        opt.backgroundBrush = fromToolkitColour(ToolkitColour::Red);
        // Selected or not, it is filled red: the selection's colour would hide
        // that the cell is to be written.
        opt.state &= ~QStyle::State_Selected;
    }
    const QWidget *view = opt.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
}
