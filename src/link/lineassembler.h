#pragma once

#include "linkstate.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Trace colours, as 24-bit values whose low byte is red, then green, then blue.
namespace TraceColour {
inline constexpr int Maroon = 128;
inline constexpr int Blue = 16711680;
inline constexpr int Fuchsia = 16711935;
inline constexpr int Red = 255;     // the module's Uart report ("u>")
inline constexpr int Green = 32768; // the module's Gsm report ("g>")
} // namespace TraceColour

// Turns the bytes of the serial link into reply lines. A reply line runs from a '+'
// (while none is being assembled) up to and including the next CR, and may be split
// across any number of notifications: RxBuffer/RxCount carry it over. Every CR also
// produces one trace entry ("-->" and the text, ending with the CR) in a colour
// chosen by the line.
class LineAssembler {
public:
    using TraceSink = std::function<void(int colour, const QString &text)>;
    using LineSink = std::function<void(const QString &line)>;

    LineAssembler(LinkState &state, TraceSink trace, LineSink route);

    // One characters-received notification: every byte waiting, in order.
    void ComPortRxChar(QByteArrayView bytes);

private:
    void traceStep(const QString &traceText);
    void clearHeldLine();
    QString heldLine(int from = 0) const;

    LinkState &m_state;
    TraceSink m_trace;
    LineSink m_route;
};
