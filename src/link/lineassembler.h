#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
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
// across any number of notifications: the assembler's own buffer carries it over. A
// line held is at most MaxLineLength characters, its CR included; a longer one is
// abandoned and the assembler waits for the next '+'. Every CR also
// produces one trace entry ("-->" and the text, ending with the CR) in a colour
// chosen by the line.
class LineAssembler {
public:
    using TraceSink = std::function<void(int colour, const QString &text)>;
    using LineSink = std::function<void(const QString &line)>;

    static constexpr int BufferSize = 20000;
    static constexpr int MaxLineLength = BufferSize - 1;

    LineAssembler(TraceSink trace, LineSink route);

    // One characters-received notification: every byte waiting, in order.
    void ComPortRxChar(QByteArrayView bytes);
    // How many characters of a reply line are held, waiting for its CR.
    int heldCount() const { return m_count; }

private:
    void traceStep(const QString &traceText);
    void clearHeldLine();
    QString heldLine(int from = 0) const;

    std::array<char16_t, BufferSize> m_buffer{};
    int m_count = 0;
    TraceSink m_trace;
    LineSink m_route;
};
