#include "consolecontroller.h"

#include "linkcontroller.h"
#include "principal.h"
#include "smscode.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {

StatusScreenWidgets statusScreenOf(const PrincipalUi &u)
{
    StatusScreenWidgets w;
    w.LEst = {u.LEst1, u.LEst2, u.LEst3, u.LEst4, u.LEst5, u.LEst6};
    w.LLocActual = u.LLocActual;
    w.LGPRS = u.LGPRS;
    w.LIP = u.LIP;
    w.GCobertura = u.GCobertura;
    w.LCob = u.LCob;
    w.LAlim = u.LAlim;
    w.LEstat = u.LEstat;
    w.pictures = {u.IConfigurant, u.IEscoltant, u.IConnectat, u.IApp};
    w.MInformacio = u.MInformacio;
    return w;
}

TrafficConsoleWidgets consoleOf(const PrincipalUi &u)
{
    TrafficConsoleWidgets w;
    w.PPortSerie = u.PPortSerie;
    w.MInformacio = u.MInformacio;
    w.REPortserie = u.REPortserie;
    w.EEnviarArdelo = u.EEnviarArdelo;
    w.BEnviarArdelo = u.BEnviarArdelo;
    w.EEnviarModul = u.EEnviarModul;
    w.BEnviarModul = u.BEnviarModul;
    w.BInfo = u.BInfo;
    w.BGsm = u.BGsm;
    w.BUart = u.BUart;
    w.BTest = u.BTest;
    w.BEsborrarREportSerie = u.BEsborrarREportSerie;
    return w;
}

void showInformationBox(const QString &text)
{
    // No parent: the box is centred on the screen, not on the window.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

ConsoleController::ConsoleController(TFPrincipal &window)
    : QObject(&window), showInformation(showInformationBox),
      m_statusScreen(statusScreenOf(window.ui()), window.ModuleIP, window.ModulePort),
      m_console(consoleOf(window.ui()), window.linkController().sender())
{
    setObjectName(QStringLiteral("ConsoleController"));
}

void ConsoleController::BInfoSMSClick()
{
    // A message box shows "\n" as the line break on every platform.
    showInformation(smsHelpText(factorySmsCode(), QStringLiteral("\n")));
}
