#pragma once

#include <QFont>

// The window is laid out in pixels for Tahoma 8 pt and a few captions in Arial and
// MS Sans Serif. These give the named face when the system has it and otherwise the
// installed sans-serif whose widths come closest, so the fixed geometry still fits.
enum class Face { Tahoma, Arial, MsSansSerif };

enum FontStyle { Plain = 0, Bold = 1, Underline = 2 };

QFont toolkitFont(Face face, int pointSize, int style = Plain);

// Family names tried for a face, in order (what toolkitFont() resolves).
QStringList familiesFor(Face face);
