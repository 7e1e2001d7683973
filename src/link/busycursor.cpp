/*
 * Keeps one process-wide flag and passes each change of it, but no repeated value, to the
 * installed callback.
 */
#include "busycursor.h"

namespace BusyCursor {

namespace {

bool busy = false;

Display &display()
{
    static Display shown;
    return shown;
}

void changeTo(bool value)
{
    if (busy == value)
        return;
    // Set before the callback runs, so shown() called from inside it already gives the new value.
    busy = value;
    if (display())
        display()(busy);
}

} // namespace

void setDisplay(Display shownBy)
{
    display() = std::move(shownBy);
}

bool shown()
{
    return busy;
}

void show()
{
    changeTo(true);
}

void restore()
{
    changeTo(false);
}

} // namespace BusyCursor
