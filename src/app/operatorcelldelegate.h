#pragma once

#include <QStyledItemDelegate>

// Draws a data cell of the operator grid on red when the table says it is to be
// written (its text differs from what the module last reported, once a complete
// list has been read).
class OperatorCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell's editor holds one line, like every box of the window.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
