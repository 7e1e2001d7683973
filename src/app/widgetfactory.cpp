/*
 * Creates the window's controls from explicit pixel geometry, with no layouts. Each function
 * parents the new widget, which the parent then deletes, names it and returns it for the caller to
 * keep and wire up. The names become objectNames, so lookups and style rules that use them depend
 * on the exact spelling. Optional settings such as a tag, a font or a bevel are applied only when
 * they differ from the default.
 */
#include "widgetfactory.h"

#include "typinglimit.h"

#include "icons.h"
#include "labelautosize.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

void setTag(QWidget *widget, int tag)
{
    widget->setProperty("Tag", tag);
}

int tagOf(const QObject *object)
{
    // A missing property yields an invalid QVariant, which converts to 0, so "no tag" and tag 0
    // cannot be told apart.
    return object->property("Tag").toInt();
}

QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry, QFrame::Shadow bevel,
                  int bevelWidth)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAutoFillBackground(true); // panels are opaque: the pages cover each other
    // With a width of 0 the panel keeps QFrame's default of no frame, and its contents rectangle
    // is the whole panel.
    if (bevelWidth > 0) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(bevel);
        panel->setLineWidth(bevelWidth);
    }
    panel->setGeometry(geometry);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, int x, int y, const QString &text,
                  const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // A default font means "not given": leaving it unset lets the label go on following its
    // parent's font.
    if (font != QFont())
        label->setFont(font);
    label->move(x, y);
    // Called once text and font are in place, as both determine the size.
    keepSizedToText(label);
    return label;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                  Qt::Alignment alignment, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (font != QFont())
        label->setFont(font);
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    return label;
}

QLabel *makeTopBand(QFrame *parent, const char *name, int height, const QString &text,
                    const QFont &font)
{
    // The panel needs its final geometry and bevel by now, because the band is placed once and
    // does not follow later resizing. In a panel 200 wide with a bevel of 1, the band starts at
    // (1, 1) and is 198 wide.
    const QRect inside = parent->contentsRect();
    return makeLabel(parent, name, QRect(inside.left(), inside.top(), inside.width(), height), text,
                     Qt::AlignCenter, font);
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QRect &geometry, int maxLength,
                    int tag)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    // Every box holds one line; some also have a typing limit.
    setTypingLimit(edit, maxLength > 0 ? maxLength : 32767);
    if (tag)
        setTag(edit, tag);
    return edit;
}

QComboBox *makeCombo(QWidget *parent, const char *name, const QRect &geometry,
                     const QStringList &items, bool editable, int tag)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert); // typing never adds items
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one, so the selection is cleared after
    // addItems, not before.
    combo->setCurrentIndex(-1);
    combo->setGeometry(geometry);
    if (tag)
        setTag(combo, tag);
    return combo;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QRect &geometry,
                        const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Keeps Enter from pressing this button when it has the focus inside a dialog.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QToolButton *makePictureButton(QWidget *parent, const char *name, const QRect &geometry,
                               const QString &caption, const QString &picture, int pictureSize)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(appIcon(picture));
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Tool buttons take focus by Tab alone by default. With this a click takes it too, so an edit
    // box being typed in loses the focus and finishes its editing.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(geometry);
    return button;
}

QToolButton *makeImageButton(QWidget *parent, const char *name, const QRect &geometry,
                             const QString &picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(appIcon(picture));
    // Leaves 7 pixels in each direction for the button's border: a 30 x 30 button gets a 23 x 23
    // icon.
    button->setIconSize(geometry.size() - QSize(7, 7));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true); // flat until hovered: captions beneath stay readable
    button->setGeometry(geometry);
    return button;
}
