#pragma once

#include <QString>

class QTextEdit;

// Appends one received text to the traffic trace: each of its lines, in `colour`
// (24-bit, red in the low byte), behind one time stamp in the user's long time
// format, then scrolls to the end.
void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text);
void Escriure_REPortserie(QTextEdit *trace, int colour, const QString &text, const QString &stamp);
