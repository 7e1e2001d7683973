/*
 * Sizes and paints menu bar entries that have an icon so that picture and caption stand side by
 * side. Both overrides apply the same test, so an entry widened by the first is painted by the
 * second, and everything else goes to the base style unchanged. Both also count on IconSize and
 * Gap, so the measuring and the drawing must change together.
 */
#include "menubarstyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                     const QSize &size, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuBarItem || !item || item->icon.isNull())
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The base style gets the combined size as the entry's content: a caption 40 wide and 13 high
    // becomes 60 by 16.
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    const QSize both(IconSize + Gap + text.width(), qMax(IconSize, text.height()));
    return QProxyStyle::sizeFromContents(type, option, both, widget);
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuBarItem || !item || item->icon.isNull()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Let the base style draw the entry's face (hover, pressed) without content.
    QStyleOptionMenuItem face = *item;
    face.text.clear();
    face.icon = QIcon();
    QProxyStyle::drawControl(element, &face, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const QPixmap pixmap =
        item->icon.pixmap(QSize(IconSize, IconSize), enabled ? QIcon::Normal : QIcon::Disabled);
    const int contentWidth = IconSize + Gap + item->fontMetrics.horizontalAdvance(item->text);
    const QRect r = item->rect;
    // Centres picture and caption as one block: in an entry 100 wide at x 0, with a caption 40
    // wide, the block is 60, the picture starts at 20 and the caption at 40.
    const int left = r.x() + (r.width() - contentWidth) / 2;
    painter->drawPixmap(left, r.y() + (r.height() - IconSize) / 2, pixmap);
    const QRect textRect(left + IconSize + Gap, r.y(), r.right() - left - IconSize - Gap + 1,
                         r.height());
    const bool selected = item->state & (State_Selected | State_Sunken);
    drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                 item->palette, enabled, item->text,
                 selected ? QPalette::HighlightedText : QPalette::ButtonText);
}
