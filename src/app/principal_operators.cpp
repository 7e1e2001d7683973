#include "principal.h"

// Attaches the operator list panel to the window's controls.
void TFPrincipal::attachOperatorList()
{
}
