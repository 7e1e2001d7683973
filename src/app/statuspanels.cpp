/*
 * Builds two sunken labels and places them by hand in resizeEvent, without a layout. Text goes in
 * and out through panel(), which is the one place where an index is checked.
 */
#include "statuspanels.h"

#include <QLabel>

StatusPanels::StatusPanels(QWidget *parent) : QFrame(parent)
{
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setIndent(3);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString StatusPanels::panelText(int panel) const
{
    // An index other than 0 or 1 reads as an empty text, and setPanelText ignores it.
    return this->panel(panel) ? this->panel(panel)->text() : QString();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    if (QLabel *label = this->panel(panel))
        label->setText(text);
}

QLabel *StatusPanels::panel(int panel) const
{
    return panel == 0 || panel == 1 ? m_panels[panel] : nullptr;
}

void StatusPanels::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int top = 2;
    const int gap = 2;
    const int h = height() - top;
    m_panels[0]->setGeometry(0, top, FirstPanelWidth, h);
    const int x1 = FirstPanelWidth + gap;
    // In a bar 100 wide the subtraction gives 100 - 152 = -52, so the width is held at 0.
    m_panels[1]->setGeometry(x1, top, qMax(0, width() - x1), h);
}
