#include "principal.h"

#include "driverinstaller.h"

#include <QAction>
#include <QMessageBox>

namespace {

// Window-modal and not waited for: the outcome does not hold up the event loop.
void showDriverMessage(QWidget *window, const driverinstall::Message &message)
{
    using Icon = driverinstall::Message::Icon;
    const QMessageBox::Icon icon = message.icon == Icon::Information ? QMessageBox::Information
                                   : message.icon == Icon::Warning   ? QMessageBox::Warning
                                                                     : QMessageBox::Critical;
    auto *box = new QMessageBox(icon, message.title, message.text, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The command to run by hand is there to be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!message.details.isEmpty())
        box->setDetailedText(message.details);
    box->open();
}

} // namespace

// Attaches the "Instalar driver" to the window's controls.
void TFPrincipal::attachDriverInstaller()
{
    auto *installer = new DriverInstaller(this);
    installer->setObjectName(QStringLiteral("driverInstaller"));
    installer->setMessageSink(
        [this](const driverinstall::Message &message) { showDriverMessage(this, message); });
    QAction *entry = m_ui.MIIDriver;
    connect(entry, &QAction::triggered, installer, &DriverInstaller::MIIDriverClick);
    // One installation at a time, and the menu shows that one is under way.
    connect(installer, &DriverInstaller::busyChanged, entry,
            [entry](bool busy) { entry->setEnabled(!busy); });
    // A port refused although the rule is in place changes what the entry says.
    connect(m_selector, &LinkSelector::portAccessChecked, installer,
            [this, installer](const QString &refusedPort) {
                installer->setRefusedPort(refusedPort, m_deviceGroup);
            });
}
