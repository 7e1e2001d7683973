#include "consolecontroller.h"

#include "linkselector.h"
#include "smscode.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {

void showInformationBox(const QString &text)
{
    // No parent: the box is centred on the screen, not on the window.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

ConsoleController::ConsoleController(const StatusScreenWidgets &screen,
                                     const TrafficConsoleWidgets &console,
                                     const ModuleStatus &status, LinkSelector &session,
                                     QObject *parent)
    : QObject(parent), showInformation(showInformationBox), m_statusScreen(screen, status),
      m_console(console, session.moduleLink())
{
    setObjectName(QStringLiteral("ConsoleController"));
}

void ConsoleController::BInfoSMSClick()
{
    // A message box shows "\n" as the line break on every platform.
    showInformation(smsHelpText(factorySmsCode(), QStringLiteral("\n")));
}
