#include "wizardsteps.h"

using B = WizardButton;
using E = WizardEffect;

const std::vector<WizardStep> &appWizardSteps()
{
    // Page 0 asks whether the panel already holds the server, page 1 whether the
    // module should, page 2 takes the answers, page 3 says it is done.
    static const std::vector<WizardStep> steps = {
        {0, B::Si, 3, E::ServerInTexecom},
        {0, B::No, 1, E::NoServer},
        {1, B::Atras, 0, E::None},
        {1, B::Si, 2, E::StartAppEntry},
        {1, B::No, 3, E::NoServer},
        {2, B::Atras, 1, E::None},
        {2, B::Programar, 3, E::CopyAppAnswers},
        {3, B::Cerrar, WizardClosed, E::MarkAppGroup},
    };
    return steps;
}

const std::vector<WizardStep> &craWizardSteps()
{
    // As the APP wizard, plus page 4: the panel holds the CRA, only the type is asked.
    // Its "Atrás" returns to the first question, the page that led to it.
    static const std::vector<WizardStep> steps = {
        {0, B::Si, 4, E::None},
        {0, B::No, 1, E::NoCra},
        {1, B::Atras, 0, E::None},
        {1, B::Si, 2, E::StartCraEntry},
        {1, B::No, 3, E::ClearCraFields},
        {2, B::Atras, 1, E::None},
        {2, B::Programar, 3, E::CopyCraAnswers},
        {4, B::Atras, 0, E::None},
        {4, B::Programar, 3, E::CopyCraType},
        {3, B::Cerrar, WizardClosed, E::MarkCraGroup},
    };
    return steps;
}

const WizardStep *findWizardStep(const std::vector<WizardStep> &table, int page,
                                 WizardButton button)
{
    for (const WizardStep &step : table)
        if (step.page == page && step.button == button)
            return &step;
    return nullptr;
}
