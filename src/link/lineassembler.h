#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// What a received trace entry is; the trace chooses its colour.
enum class TraceKind {
    Reply,    // a reply line, shown whole from its '+'
    Numbered, // a line that begins "+in" and a digit, shown from its fourth character
    Uart,     // the module's Uart report ("u>"), shown without the prefix
    Gsm,      // the module's Gsm report ("g>"), shown without the prefix
    Unrouted, // anything else: no reply line, shown as it came
};

// Turns the bytes of the serial link into reply lines. A reply line runs from a '+'
// (while none is being assembled) up to and including the next CR, and may be split
// across any number of notifications: the assembler's own buffer carries it over. A
// line held is at most MaxLineLength characters, its CR included; a longer one is
// abandoned and the assembler waits for the next '+'. Every CR also
// produces one trace entry ("-->" and the text, ending with the CR) of a kind
// chosen by the line.
class LineAssembler {
public:
    using TraceSink = std::function<void(TraceKind kind, const QString &text)>;
    using LineSink = std::function<void(const QString &line)>;

    static constexpr int BufferSize = 20000;
    static constexpr int MaxLineLength = BufferSize - 1;

    LineAssembler(TraceSink trace, LineSink route);

    // One characters-received notification: every byte waiting, in order.
    void bytesArrived(QByteArrayView bytes);
    // How many characters of a reply line are held, waiting for its CR.
    int heldCount() const { return int(m_line.size()); }

private:
    void traceStep(const QString &traceText);
    void clearHeldLine();
    QString heldLine(int from = 0) const;

    // Grows with the line held, up to MaxLineLength: a fleet of a thousand modules
    // keeps a thousand assemblers, most of them never holding more than a short line.
    QString m_line;
    TraceSink m_trace;
    LineSink m_route;
};
