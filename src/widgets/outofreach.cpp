/*
 * Makes a widget refuse focus and swallows its key and wheel events in an event filter, before the
 * widget's own handlers see them.
 */
#include "outofreach.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class InputEater : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void putOutOfReach(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    // The widget is the filter's parent, so both are destroyed together.
    widget->installEventFilter(new InputEater(widget));
}
