#include "icons.h"

#include <QFile>

QIcon appIcon(const QString &name)
{
    QIcon icon;
    for (int size : {16, 32, 128}) {
        const QString png = QStringLiteral(":/icons/png/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(png))
            icon.addFile(png, QSize(size, size));
    }
    if (icon.isNull())
        icon.addFile(QStringLiteral(":/icons/%1.svg").arg(name));
    return icon;
}

QPixmap appPicture(const QString &name, int size)
{
    return appIcon(name).pixmap(QSize(size, size));
}
