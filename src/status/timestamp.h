#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// The user's long time format without the time zone: the unquoted "t" is taken out
// with the brackets and blanks around it ("H:mm:ss (t)" -> "H:mm:ss", "t HH:mm:ss" ->
// "HH:mm:ss"). The zone would take a third of a trace line and says nothing to an
// installer reading times on their own laptop.
QString timeFormatWithoutZone(const QString &format);
// `time` in that format.
QString longTimeStamp(const QLocale &locale, QTime time);
