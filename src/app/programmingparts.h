#pragma once

#include "configbinder.h"
#include "fieldrules.h"
#include "programmingsession.h"

#include <memory>

// The module-programming pieces the window holds for the whole run: the programming
// session, and the field rules and binder that put it on the window's fields.
struct ProgrammingParts : ProgrammingSession {
    using ProgrammingSession::ProgrammingSession;
    std::unique_ptr<FieldRules> rules;
    std::unique_ptr<ConfigBinder> binder;
};
