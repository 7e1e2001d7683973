#pragma once

#include <QString>
#include <QStringList>

// How one text handed to the traffic trace becomes trace lines (before the time
// stamp is put in front): NUL shows as 0x01; a text is cut at the first line break
// only when it holds both a CR and an LF; the last character of the remainder
// (normally the closing CR) is left out; a one-character remainder adds nothing.
QStringList traceLines(QString text);
