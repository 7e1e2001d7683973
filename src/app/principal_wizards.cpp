#include "principal.h"

// Attaches the APP-server and CRA wizards to the window's controls.
void TFPrincipal::attachWizards()
{
}
