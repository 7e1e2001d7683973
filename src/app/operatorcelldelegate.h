#pragma once

#include "operatortable.h"

#include <QStyledItemDelegate>

// Draws a data cell of the operator grid on red when its text differs from what the
// module last reported; before a complete list has been read nothing is red.
class OperatorCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    OperatorCellDelegate(const OperatorTable &snapshot, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_snapshot(snapshot)
    {
    }

    // The drawing rule on its own: whether cell (column, row) holding `text` is red.
    static bool isRed(const OperatorTable &snapshot, int column, int row, const QString &text);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell's editor holds one line, like every box of the window.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    const OperatorTable &m_snapshot;
};
