#pragma once

class QWidget;

// Keeps a control out of the user's reach: it takes no focus, so Tab passes it by,
// and neither keys nor the mouse wheel change it. The program still sets and reads
// it as before.
void putOutOfReach(QWidget *widget);
