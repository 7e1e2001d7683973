#pragma once

#include <vector>

// The buttons a wizard page can carry; each page has at most one of each.
enum class WizardButton { Si, No, Atras, Programar, Cerrar };

// What a step does to the main window (or to the wizard's own entry boxes).
enum class WizardEffect {
    None,
    // APP-server wizard
    ServerInTexecom, // CBIPServidor item 1; address, account and polling time emptied
    NoServer,        // CBIPServidor item 0; address, account and polling time emptied
    StartAppEntry,   // the wizard's three boxes emptied, focus to the address box
    CopyAppAnswers,  // CBIPServidor item 2; the three typed answers copied whole
    MarkAppGroup,    // the four APP fields red, panel hidden
    // CRA wizard
    NoCra,          // CBIPCRA item 0; no type; address, subscriber and polling emptied
    ClearCraFields, // no type; address, subscriber and polling emptied; CBIPCRA kept
    StartCraEntry,  // wizard type "Ardelo", its three boxes emptied, focus to the type
    CopyCraAnswers, // CBIPCRA item 2; type and the three answers copied
    CopyCraType,    // CBIPCRA item 1; type copied from the page-4 group
    MarkCraGroup,   // the five CRA fields red, panel hidden
};

inline constexpr int WizardClosed = -1;

// One row of a wizard's state table: on `page`, `button` leads to `next`.
struct WizardStep {
    int page;
    WizardButton button;
    int next; // WizardClosed hides the panel
    WizardEffect effect;
};

// The two state tables. Cancel is not in them: it closes from any page.
const std::vector<WizardStep> &appWizardSteps();
const std::vector<WizardStep> &craWizardSteps();

// The row for a button on a page, or nullptr when the page has no such button.
const WizardStep *findWizardStep(const std::vector<WizardStep> &table, int page,
                                 WizardButton button);
