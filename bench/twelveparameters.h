#pragma once

#include "moduleconfig.h"

#include <QList>
#include <QPair>
#include <QString>

// All twelve parameters given values that differ from run `run - 1`'s, and marked:
// "Programar" then writes every one of them.
inline void markTwelveParameters(ModuleConfig &values, int run)
{
    const QString n = QString::number(run % 10);
    const QList<QPair<int, QString>> texts{
        {120, "1000" + n},  {180, "123" + n}, {131, "192.0.2." + n + "/5000"},
        {132, "12345" + n}, {133, "1" + n},   {141, "198.51.100." + n + "/9000"},
        {142, "432" + n},   {143, "3" + n}};
    for (const auto &[tag, text] : texts)
        values.setText(tag, text);
    values.setIndex(100, run % 8);
    values.setIndex(130, run % 3);
    values.setIndex(140, (run + 1) % 3);
    values.setIndex(144, run % 2);
    for (int tag : {120, 180, 131, 132, 133, 141, 142, 143, 100, 130, 140, 144})
        values.mark(tag);
}
