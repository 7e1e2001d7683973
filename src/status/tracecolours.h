#pragma once

#include "lineassembler.h"

// The trace's colours, as 24-bit values whose low byte is red, then green, then blue.
namespace TraceColour {
inline constexpr int Maroon = 128;
inline constexpr int Blue = 16711680;
inline constexpr int Fuchsia = 16711935;
inline constexpr int Red = 255;     // the module's Uart report ("u>")
inline constexpr int Green = 32768; // the module's Gsm report ("g>")
} // namespace TraceColour

// The colour a received line is shown in.
constexpr int traceColour(TraceKind kind)
{
    switch (kind) {
    case TraceKind::Reply:
        return TraceColour::Fuchsia;
    case TraceKind::Numbered:
        return TraceColour::Blue;
    case TraceKind::Uart:
        return TraceColour::Red;
    case TraceKind::Gsm:
        return TraceColour::Green;
    case TraceKind::Unrouted:
        break;
    }
    return TraceColour::Maroon;
}
