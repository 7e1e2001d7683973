#include "principal.h"

// Attaches the status screen and traffic console to the window's controls.
void TFPrincipal::attachStatusAndConsole()
{
}
