#include "earlygreeting.h"

#include "portchoice.h"
#include "protocol.h"
#include "serialtransport.h"
#include "settingsstore.h"

#include <QSettings>

SerialTransport *greetModuleEarly(const QString &portOption)
{
    QString name = portOption;
    if (name.isEmpty()) {
        name = savedPortName(openSettingsStore().get());
        if (name.isEmpty())
            name = PortChoice::defaultPortName();
        if (!SerialTransport::availablePortNames().contains(name))
            return nullptr;
    }
    auto port = std::make_unique<SerialTransport>();
    if (!port->open(name) || !port->write(protocol::versionHandshake()))
        return nullptr; // the window tries again and says why
    // A serial port writes from the event loop, which is not running yet.
    port->flush();
    return port.release();
}
