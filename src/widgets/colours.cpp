#include "colours.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

QColor fromToolkitColour(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QColor hotTrackColour()
{
    return QColor(0, 102, 204);
}

QColor captionTextColour()
{
    return QColor(0, 0, 0);
}

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

QColor windowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor windowTextColour()
{
    return QApplication::palette().color(QPalette::WindowText);
}

namespace {

// Input fields paint their face with Base, everything else with Window.
bool paintsWithBase(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractScrollArea *>(widget);
}

} // namespace

void setPanelColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Set for every colour group: a disabled red field must still read as red.
    palette.setColor(QPalette::Window, colour);
    if (paintsWithBase(widget))
        palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor panelColour(const QWidget *widget)
{
    // The colour the widget carries, not the greyed look the style gives a disabled
    // clean field: the write sequencer looks for red in fields that may be disabled.
    return widget->palette().color(QPalette::Active,
                                   paintsWithBase(widget) ? QPalette::Base : QPalette::Window);
}

void setCaptionColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QColor captionColour(const QWidget *widget)
{
    // As for the background: the colour carried, whether or not the widget is enabled.
    QPalette::ColorRole role = QPalette::WindowText;
    if (qobject_cast<const QAbstractButton *>(widget))
        role = QPalette::ButtonText;
    else if (paintsWithBase(widget))
        role = QPalette::Text;
    return widget->palette().color(QPalette::Active, role);
}
