#pragma once

#include "fieldrules.h"
#include "operatorlist.h"
#include "parameterfields.h"
#include "parameterstage.h"
#include "readback.h"
#include "writesequencer.h"

#include <memory>

// The module-programming pieces the window holds for the whole run.
struct ProgrammingParts {
    ParameterFields fields;
    std::unique_ptr<FieldRules> rules;
    std::unique_ptr<ParameterReadBack> readBack;
    std::unique_ptr<WriteSequencer> sequencer;
    std::unique_ptr<ParameterStage> editStage;
    std::unique_ptr<ParameterStage> comboStage;
    std::unique_ptr<ParameterStage> radioStage;
    std::unique_ptr<OperatorGridStage> gridStage;
};
