#pragma once

#include "configbinder.h"
#include "fieldrules.h"
#include "moduleconfig.h"
#include "operatorlist.h"
#include "parameterstage.h"
#include "readback.h"
#include "writesequencer.h"

#include <memory>

// The module-programming pieces the window holds for the whole run.
struct ProgrammingParts {
    std::unique_ptr<ModuleConfig> config = std::make_unique<ModuleConfig>();
    std::unique_ptr<FieldRules> rules;
    std::unique_ptr<ConfigBinder> binder;
    std::unique_ptr<ParameterReadBack> readBack;
    std::unique_ptr<WriteSequencer> sequencer;
    std::unique_ptr<ParameterStage> editStage;
    std::unique_ptr<ParameterStage> comboStage;
    std::unique_ptr<ParameterStage> radioStage;
    std::unique_ptr<OperatorGridStage> gridStage;
    std::unique_ptr<OperatorListRead> operatorRead;
};
