#pragma once

#include "operatortable.h"
#include "parameterstore.h"

// What the module remembers. Every connection to the simulated module (the pty and
// each TCP client) shares one, so a value written over one is read back over another.
struct ModuleMemory {
    ParameterStore parameters;
    OperatorTable operators;
};
