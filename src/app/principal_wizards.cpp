#include "principal.h"

#include "programmingparts.h"
#include "wizardpanels.h"

#include <QPushButton>
#include <QToolButton>

#include <utility>
#include <vector>

// Attaches the APP-server and CRA wizards to the window's controls: each opening
// button, each page's buttons, and the cancel button.
void TFPrincipal::attachWizards()
{
    const PrincipalUi &u = m_ui;
    auto *host = new WizardHost(this);
    ModuleConfig &config = m_programming->config();
    host->appUi = buildAppWizard(u.PAjudaAPP);
    host->app = std::make_unique<Wizard>(Wizard::appTable(), config);
    host->craUi = buildCraWizard(u.PAjudaCra);
    host->cra = std::make_unique<Wizard>(Wizard::craTable(), config);

    using B = WizardButton;
    const AppWizardUi &a = host->appUi;
    const CraWizardUi &c = host->craUi;
    struct Attached {
        Wizard *wizard;
        const WizardWidgets &view;
        QAbstractButton *open;
        QAbstractButton *cancel;
        std::vector<std::pair<QAbstractButton *, WizardButton>> buttons;
    };
    const Attached wizards[] = {
        {host->app.get(), a.fields, u.BAjudaAPP, a.BSortirAjudaApp,
         {{a.BSITexecom, B::Si},
          {a.BNOTexecom, B::No},
          {a.BEndarreraArdelo, B::Atras},
          {a.BSIArdelo, B::Si},
          {a.BNOArdelo, B::No},
          {a.BEndarreraProg, B::Atras},
          {a.BProgAPP, B::Programar},
          {a.BTancarAJudaAPP, B::Cerrar}}},
        {host->cra.get(), c.fields, u.BAjudaCra, c.BSortirAjudaCra,
         {{c.BSITexecomCra, B::Si},
          {c.BNOTexecomCra, B::No},
          {c.BEndarreraCra, B::Atras},
          {c.BSIArdeloCra, B::Si},
          {c.BNoArdeloCra, B::No},
          {c.BEndarreraProgCra, B::Atras},
          {c.BProgCra, B::Programar},
          {c.BEndarreraProgCra1, B::Atras},
          {c.BprogCra2, B::Programar},
          {c.BAjudaTancarCra, B::Cerrar}}},
    };
    for (const Attached &w : wizards) {
        Wizard *wizard = w.wizard;
        bindWizardView(*wizard, w.view, &TFPrincipal::showInFront);
        connect(w.open, &QAbstractButton::clicked, host, [wizard] { wizard->open(); });
        connect(w.cancel, &QAbstractButton::clicked, host, [wizard] { wizard->cancel(); });
        for (const auto &[button, which] : w.buttons)
            connect(button, &QAbstractButton::clicked, host,
                    [wizard, which = which] { wizard->press(which); });
    }
}
