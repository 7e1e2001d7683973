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
    // The folder must already exist, because saving a picture doesn't create it.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    TFPrincipal window;
    window.show();
    const PrincipalUi &u = window.ui();
    u.PServidorAPP->setEnabled(true);
    u.PIPReceptora->setEnabled(true);
    WizardHost *host = wizardsOf(&window);

    // Turns the pages by index, without pressing the wizard's own buttons, and names each picture
    // by prefix and index, such as wizard_app_0.png. The picture takes in the whole window, so the
    // panel is hidden at the end to keep it out of the next wizard's pictures.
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
    // Finds the field by object name; it must exist in the window, as the result is used directly.
    const auto type = [&](const char *name, const QString &text) {
        window.findChild<QLineEdit *>(QLatin1String(name))->setText(text);
    };
    type("EAjudaIPServidor", QStringLiteral("203.0.113.25/9000"));
    type("EAjudaCompte", QStringLiteral("100237"));
    type("EAjudaTempsPolling", QStringLiteral("15"));
    grabPages(u.PAjudaAPP, host->appView.pages, "wizard_app");
    // Chosen before the pictures are taken, so they show the second option selected.
    window.findChild<RadioGroup *>(QStringLiteral("RGAjudaProtocol"))->setItemIndex(1);
    type("EAjudaIPCra", QStringLiteral("198.51.100.40/5001"));
    type("EAjudaAbonat", QStringLiteral("0421"));
    type("EAjudaTempsXec", QStringLiteral("999"));
    grabPages(u.PAjudaCra, host->craView.pages, "wizard_cra");
    // Ends without entering the event loop, since grab() paints the widgets itself.
    return 0;
}
