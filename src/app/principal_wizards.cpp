#include "principal.h"

#include "programmingparts.h"
#include "wizardpanels.h"

#include <QPushButton>
#include <QToolButton>

// Attaches the APP-server and CRA wizards to the window's controls.
void TFPrincipal::attachWizards()
{
    const PrincipalUi &u = m_ui;
    auto *host = new WizardHost(this);

    ModuleConfig &config = m_programming->config();
    host->appUi = buildAppWizard(u.PAjudaAPP);
    host->app = std::make_unique<AppWizard>(config);
    bindWizardView(*host->app, host->appUi.fields, &TFPrincipal::showInFront);

    host->craUi = buildCraWizard(u.PAjudaCra);
    host->cra = std::make_unique<CraWizard>(config);
    bindWizardView(*host->cra, host->craUi.fields, &TFPrincipal::showInFront);

    AppWizard *app = host->app.get();
    const AppWizardUi &a = host->appUi;
    const auto onClick = [host](QAbstractButton *button, auto handler) {
        connect(button, &QAbstractButton::clicked, host, handler);
    };
    onClick(u.BAjudaAPP, [app] { app->BAjudaAPPClick(); });
    onClick(a.BSITexecom, [app] { app->BSITexecomClick(); });
    onClick(a.BNOTexecom, [app] { app->BNOTexecomClick(); });
    onClick(a.BEndarreraArdelo, [app] { app->BEndarreraClick(); });
    onClick(a.BEndarreraProg, [app] { app->BEndarreraClick(); });
    onClick(a.BSIArdelo, [app] { app->BSIArdeloClick(); });
    onClick(a.BNOArdelo, [app] { app->BNOArdeloClick(); });
    onClick(a.BProgAPP, [app] { app->BProgAPPClick(); });
    onClick(a.BTancarAJudaAPP, [app] { app->BTancarAJudaAPPClick(); });
    onClick(a.BSortirAjudaApp, [app] { app->BSortirAjudaAppClick(); });

    CraWizard *cra = host->cra.get();
    const CraWizardUi &c = host->craUi;
    onClick(u.BAjudaCra, [cra] { cra->BAjudaCraClick(); });
    onClick(c.BSITexecomCra, [cra] { cra->BSITexecomCraClick(); });
    onClick(c.BNOTexecomCra, [cra] { cra->BNOTexecomCraClick(); });
    onClick(c.BEndarreraCra, [cra] { cra->BEndarreraCraClick(); });
    onClick(c.BEndarreraProgCra, [cra] { cra->BEndarreraCraClick(); });
    onClick(c.BSIArdeloCra, [cra] { cra->BSIArdeloCraClick(); });
    onClick(c.BNoArdeloCra, [cra] { cra->BNoArdeloCraClick(); });
    onClick(c.BProgCra, [cra] { cra->BProgCraClick(); });
    onClick(c.BEndarreraProgCra1, [cra] { cra->BEndarreraProgCra1Click(); });
    onClick(c.BprogCra2, [cra] { cra->BprogCra2Click(); });
    onClick(c.BAjudaTancarCra, [cra] { cra->BAjudaTancarCraClick(); });
    onClick(c.BSortirAjudaCra, [cra] { cra->BSortirAjudaCraClick(); });
}
