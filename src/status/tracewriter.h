#pragma once

#include <QString>

class QTextEdit;

// Appends one received text to the traffic trace: each of its lines, in `colour`
// (24-bit, red in the low byte), behind one time stamp in the user's long time
// format. The view follows the end while the user is there.
//
// A module can talk without pause, and laying the trace out and painting it once
// per line costs far more than the line is worth. So the trace is brought up to
// date at most once every TraceFlushIntervalMs, all waiting lines in one edit of
// the document; a line that comes after a quiet spell is shown at once (at the
// event loop's next turn).
void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text);
void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text, const QString &stamp);

inline constexpr int TraceFlushIntervalMs = 200;

// Shows the lines still waiting now (tests, and before the trace is read).
void flushTrace(QTextEdit *trace);
// "Borrar": empties the trace, lines still waiting included.
void clearTrace(QTextEdit *trace);
