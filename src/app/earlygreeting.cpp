#include "earlygreeting.h"

#include "linkcontroller.h"
#include "protocol.h"
#include "serialtransport.h"
#include "settingsstore.h"

#include <QSettings>

#include <memory>

SerialTransport *greetModuleEarly(const QString &portOption)
{
    QString name = portOption;
    if (name.isEmpty()) {
        const std::unique_ptr<QSettings> store = openSettingsStore();
        if (store && store->status() == QSettings::NoError)
            name = store->value(QLatin1String(PortSettingName)).toString();
        if (name.isEmpty())
            name = LinkController::defaultPortName();
        if (!SerialTransport::availablePortNames().contains(name))
            return nullptr;
    }
    auto port = std::make_unique<SerialTransport>();
    if (!port->open(name) || !port->write(protocol::versionHandshake()))
        return nullptr; // the window tries again and says why
    // A serial port writes from the event loop, which is not running yet.
    port->port().flush();
    return port.release();
}
