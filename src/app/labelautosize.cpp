/*
 * Marks a label with a property and lets one event filter on its parent resize every marked direct
 * child to its size hint on a layout request or on show. The filter returns false, so the parent
 * still handles the event itself.
 */
#include "labelautosize.h"

#include <QEvent>
#include <QLabel>

namespace {

const char AutoSizeProperty[] = "ardeloAutoSize";
const char FilterInstalledProperty[] = "ardeloAutoSizeFilter";

class AutoSizeFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            for (QObject *child : watched->children()) {
                auto *label = qobject_cast<QLabel *>(child);
                if (label && label->property(AutoSizeProperty).toBool()
                    && label->size() != label->sizeHint())
                    label->resize(label->sizeHint());
            }
        }
        return false;
    }
};

} // namespace

void keepSizedToText(QLabel *label)
{
    label->setProperty(AutoSizeProperty, true);
    label->adjustSize();
    QWidget *parent = label->parentWidget();
    // One filter serves all labels of a parent, as it reads their marks at each event. A label
    // without a parent is sized just this once.
    if (!parent || parent->property(FilterInstalledProperty).toBool())
        return;
    parent->setProperty(FilterInstalledProperty, true);
    parent->installEventFilter(new AutoSizeFilter(parent));
}
