// Saves a picture of the window with each wizard page in front, for a visual check
// that nothing is clipped and the questions read well.
//   wizards_grab_screens [output folder]
#include "principal.h"
#include "radiogroup.h"
#include "wizardpanels.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyleFactory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    TFPrincipal window;
    window.show();
    const PrincipalUi &u = window.ui();
    u.PServidorAPP->setEnabled(true);
    u.PIPReceptora->setEnabled(true);
    WizardHost *host = wizardsOf(&window);

    const auto grabPages = [&](QWidget *panel, QStackedWidget *pages, const char *prefix) {
        TFPrincipal::showInFront(panel);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            const QString path = QDir(folder).filePath(
                QStringLiteral("%1_%2.png").arg(QLatin1String(prefix)).arg(i));
            window.grab().save(path);
            printf("%s\n", qPrintable(path));
        }
        panel->hide();
    };
    host->appUi.EAjudaIPServidor->setText(QStringLiteral("203.0.113.25/9000"));
    host->appUi.EAjudaCompte->setText(QStringLiteral("100237"));
    host->appUi.EAjudaTempsPolling->setText(QStringLiteral("15"));
    grabPages(u.PAjudaAPP, host->appUi.fields.pages, "wizard_app");
    host->craUi.RGAjudaProtocol->setItemIndex(1);
    host->craUi.EAjudaIPCra->setText(QStringLiteral("198.51.100.40/5001"));
    host->craUi.EAjudaAbonat->setText(QStringLiteral("0421"));
    host->craUi.EAjudaTempsXec->setText(QStringLiteral("999"));
    grabPages(u.PAjudaCra, host->craUi.fields.pages, "wizard_cra");
    return 0;
}
