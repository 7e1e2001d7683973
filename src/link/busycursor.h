#pragma once

#include <functional>

// Whether the program is busy with the module (a read-back, a write, an operator
// read, a connection attempt). It is state, not decoration: the option lists and the
// radio group refuse to be marked as modified while it is set. Setting it twice and
// clearing it once leaves it clear, as one flag would.
//
// This is a plain flag, so it works the same without widgets; the window shows it as
// the hourglass through the display it installs.
namespace BusyCursor {
using Display = std::function<void(bool busy)>;
// Called with every change of the flag.
void setDisplay(Display display);
void show();
void restore();
bool shown();
} // namespace BusyCursor
