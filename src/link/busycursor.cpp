#include "busycursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace BusyCursor {

bool shown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

void show()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || shown())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void restore()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace BusyCursor
