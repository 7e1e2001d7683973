/*
 * Builds both wizards over the same ModuleConfig and wires them in one loop, so they differ in
 * table and layout but not in behaviour; the panels, opening buttons and m_programming must exist
 * first.
 */
#include "principal.h"

#include "programmingparts.h"
#include "wizardpanels.h"

#include <QPushButton>
#include <QToolButton>

// Attaches the APP-server and CRA wizards to the window's controls: each opening
// button, each page's buttons, and the cancel button.
void TFPrincipal::attachWizards()
{
    const PrincipalUi &u = m_ui;
    // Holds wizards and views for as long as the window lives; the lambdas below keep bare
    // pointers into it.
    auto *host = new WizardHost(this);
    ModuleConfig &config = m_programming->config();
    host->appView = buildWizardPanel(u.PAjudaAPP, WizardPanelLayout::app());
    host->app = std::make_unique<Wizard>(Wizard::appTable(), config);
    host->craView = buildWizardPanel(u.PAjudaCra, WizardPanelLayout::cra());
    host->cra = std::make_unique<Wizard>(Wizard::craTable(), config);

    struct Attached {
        Wizard *wizard;
        const WizardWidgets &view;
        QAbstractButton *opener; // the window's button that opens it
    };
    const Attached wizards[] = {
        {host->app.get(), host->appView, u.BAjudaAPP},
        {host->cra.get(), host->craView, u.BAjudaCra},
    };
    for (const Attached &w : wizards) {
        Wizard *wizard = w.wizard;
        const WizardWidgets &view = w.view;
        bindWizardView(*wizard, view, &TFPrincipal::showInFront);
        connect(w.opener, &QAbstractButton::clicked, host, [wizard] { wizard->open(); });
        connect(view.cancel, &QAbstractButton::clicked, host, [wizard] { wizard->cancel(); });
        // The init-capture is needed because, before C++20, a lambda cannot capture a structured
        // binding by name.
        for (const auto &[button, which] : view.buttons)
            connect(button, &QAbstractButton::clicked, host,
                    [wizard, which = which] { wizard->press(which); });
    }
}
