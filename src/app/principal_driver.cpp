#include "principal.h"

// Attaches the "Instalar driver" to the window's controls.
void TFPrincipal::attachDriverInstaller()
{
}
