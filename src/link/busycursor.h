#pragma once

// The hourglass is process-wide state, not decoration: the option lists and the
// radio group refuse to be marked as modified while it shows. Showing it twice and
// restoring it once leaves the normal cursor, as one flag would.
namespace BusyCursor {
void show();
void restore();
bool shown();
} // namespace BusyCursor
