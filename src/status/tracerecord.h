#pragma once

#include <QDateTime>
#include <QString>

// One line of the module's traffic as the log file and a saved trace keep it: when,
// which way, and the text; and, for the trace, the colour it is drawn in.
struct TraceRecord {
    enum class Direction { SerialIn, SerialOut, TcpIn, TcpOut };
    qint64 msecsSinceEpoch = 0;
    Direction direction = Direction::SerialIn;
    QString text;
    // 24-bit, red in the low byte. Kept with the line because it cannot be worked out
    // again later: the maroon of a split line depends on the assembler's state when
    // it arrived.
    int colour = 0;
};

// The record as one line of the file, without its line end:
//   2026-12-16T09:15:02.345+01:00 < -->+ver:Ardelo Ver 2.14
// An ISO 8601 local time with milliseconds and the offset; "<" received and ">"
// sent on the serial port, "tcp <" and "tcp >" on the TCP link; then the text,
// with CR, LF, NUL and the backslash itself written as \r, \n, \0 and \\, and
// passwords as **** (see maskSecrets).
QString logLine(const TraceRecord &record);

// The text with the values that are passwords replaced by ****: the SMS code as it
// is set ("sp+180=") and reported ("+180:"), and an operator password, column 3 of
// the operator table, set ("sp+A3x=") and reported ("+A3x:"). The value runs to the
// end of the request or reply: the next CR, or the end of the text.
QString maskSecrets(const QString &text);

// 2026-12-16T09:15:02.345+01:00, in local time.
QString isoStamp(qint64 msecsSinceEpoch);
