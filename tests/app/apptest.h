#pragma once

// Helpers shared by the main window's widget tests.

#include "principal.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The settings store the hints read lives under a fresh folder for each test run.
inline void useFreshSettingsStore(QTemporaryDir &dir)
{
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).absolutePath().toLocal8Bit());
}

// The control a user sees at a point of `container`: the child of `container`
// that is on top there (nullptr when none).
inline QWidget *topChildAt(QWidget *container, const QPoint &point)
{
    QWidget *w = container->childAt(point);
    while (w && w->parentWidget() != container)
        w = w->parentWidget();
    return w;
}

inline QPoint centreIn(QWidget *widget, QWidget *ancestor)
{
    return widget->mapTo(ancestor, widget->rect().center());
}
