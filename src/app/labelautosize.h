#pragma once

class QLabel;

// Labels placed by their top-left corner grow and shrink with their text, as the
// status screen's values must when the module reports a long operator name or an
// IP address. QLabel has no such mode outside a layout: the label asks its parent
// for a new layout when its text changes, and a filter on the parent answers by
// resizing the label to its text.
void keepSizedToText(QLabel *label);
