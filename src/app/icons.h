#pragma once

#include <QIcon>
#include <QPixmap>

// Our pictures live in the resource as SVG; the build also renders them to PNG at
// 16, 32 and 128 pixels so that no SVG plug-in is needed at run time.
QIcon appIcon(const QString &name);
QPixmap appPicture(const QString &name, int size);
