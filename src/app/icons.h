#pragma once

#include <QIcon>
#include <QPixmap>

// Our pictures are SVG in the resource, drawn by Qt SVG at the size and screen scale
// each place asks for, so they stay crisp on any screen and nothing is converted at
// build time.
QIcon appIcon(const QString &name);
// The picture `name` for a place `size` pixels square, at the screen's scale.
QPixmap appPicture(const QString &name, int size);
