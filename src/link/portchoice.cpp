/*
 * Keeps the selected port in step with the system's list and the saved name in the settings.
 * refresh() fills the list, and applySaved() looks the saved name up in that list, so loadSaved()
 * and refresh() both have to run before it can select anything. The static functions judge ports
 * by their USB IDs and share none of that state.
 */
#include "portchoice.h"

#include "serialtransport.h"
#include "settingsstore.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

namespace {
constexpr quint16 ModuleVendorId = 0xc251;
constexpr quint16 ModuleProductId = 0x2405;
} // namespace

bool PortChoice::loadSaved()
{
    m_saved = savedPortName(m_settings);
    if (m_saved.isEmpty()) {
        // Held in memory only: the default reaches the store when save() is called.
        m_saved = defaultPortName();
        return false;
    }
    return true;
}

QString PortChoice::applySaved()
{
    if (m_names.contains(m_saved)) {
        m_current = m_saved;
        emit listChanged(m_names, m_current);
    }
    return m_current;
}

void PortChoice::save(const QString &name)
{
    m_saved = name;
    save();
}

void PortChoice::save()
{
    if (!m_settings)
        return;
    m_settings->setValue(QLatin1String(PortSettingName), m_saved);
    // Writes the name out now instead of leaving it to QSettings' own later sync.
    m_settings->sync();
}

void PortChoice::refresh(const QString &inUse)
{
    m_names = SerialTransport::availablePortNames(m_extraPorts);
    m_current = m_names.contains(inUse) ? inUse : QString();
    emit listChanged(m_names, m_current);
}

void PortChoice::addPath(const QString &name)
{
    if (!m_extraPorts.contains(name))
        m_extraPorts << name;
}

QString PortChoice::defaultPortName()
{
    const auto ports = SerialTransport::availablePorts();
    for (const QSerialPortInfo &info : ports)
        if (isModulePort(info))
            return info.portName();
    return QStringLiteral("COM1");
}

bool PortChoice::isModulePort(const QSerialPortInfo &info)
{
    return info.hasVendorIdentifier() && info.vendorIdentifier() == ModuleVendorId
           && info.hasProductIdentifier() && info.productIdentifier() == ModuleProductId;
}

QString PortChoice::deviceKey(const QString &port)
{
    // canonicalFilePath() is empty for a path that does not exist, so such a name serves as its
    // own key.
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

QStringList PortChoice::modulePorts()
{
    QStringList ports;
    QStringList keys;
    for (const QSerialPortInfo &info : SerialTransport::availablePorts()) {
        if (!isModulePort(info))
            continue;
        // Entries resolving to the same file count once; the first one listed stays, under its
        // listed location.
        const QString key = deviceKey(info.systemLocation());
        if (keys.contains(key))
            continue;
        keys << key;
        ports << info.systemLocation();
    }
    return ports;
}
