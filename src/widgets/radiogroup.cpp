/*
 * Holds radio buttons in an exclusive group whose ids are list positions, so the checked id serves
 * directly as the item index. A user's click and setItemIndex() both end in a button toggling, and
 * that one connection emits the group's signals. Geometry is computed by hand at construction and
 * on resize.
 */
#include "radiogroup.h"

#include <QRadioButton>

RadioGroup::RadioGroup(const QStringList &items, int columns, QWidget *parent)
    : QFrame(parent), m_columns(qMax(1, columns))
{
    // An etched box like a group box's, drawn without the style's tint so the
    // field's marking colour shows exactly.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(QStringLiteral("%1_%2").arg(QStringLiteral("RadioItem")).arg(i));
        m_group.addButton(button, i);
        m_buttons << button;
    }
    // Moving the selection toggles two buttons. Only the one being checked is reported, so going
    // from 0 to 2 emits each signal once, with 2.
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) {
            emit itemClicked(id);
            emit itemIndexChanged(id);
        }
    });
    placeButtons();
}

int RadioGroup::itemIndex() const
{
    return m_group.checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index == itemIndex())
        return;
    if (index < 0 || index >= count()) {
        // An exclusive group refuses to uncheck its last button.
        if (QAbstractButton *checked = m_group.checkedButton()) {
            m_group.setExclusive(false);
            checked->setChecked(false);
            m_group.setExclusive(true);
            // The toggle handler ignores unchecking, so clearing is announced here.
            emit itemIndexChanged(-1);
        }
        return;
    }
    m_buttons.at(index)->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeButtons();
}

void RadioGroup::placeButtons()
{
    if (m_buttons.isEmpty())
        return;
    const int margin = 4;
    // Rounded up, filling row by row: 5 items in 2 columns take 3 rows, and item 3 sits in column
    // 1, row 1.
    const int rows = (count() + m_columns - 1) / m_columns;
    const int columnWidth = (width() - 2 * margin) / m_columns;
    const int rowHeight = (height() - 2 * margin) / rows;
    for (int i = 0; i < count(); ++i) {
        const int column = i % m_columns;
        const int row = i / m_columns;
        m_buttons.at(i)->setGeometry(margin + column * columnWidth, margin + row * rowHeight,
                                     columnWidth, rowHeight);
    }
}
