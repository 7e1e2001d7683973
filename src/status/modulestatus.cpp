/*
 * Turns parsed status reports into stored values that announce themselves: takeReport passes
 * identity and address effects to the setters, and a setter signals only when its value differs.
 */
#include "modulestatus.h"

#include "statusreport.h"

void ModuleStatus::takeReport(const QString &line)
{
    for (const StatusEffect &effect : parseStatusReport(line)) {
        if (effect.target == StatusTarget::ModuleIP)
            setIp(effect.text);
        else if (effect.target == StatusTarget::Identity)
            setIdentity(effect.number, effect.text);
    }
}

void ModuleStatus::setIp(const QString &ip)
{
    if (ip == m_ip)
        return;
    m_ip = ip;
    emit ipChanged(ip);
}

void ModuleStatus::setGprsPort(const QString &port)
{
    if (port == m_gprsPort)
        return;
    m_gprsPort = port;
    emit gprsPortChanged(port);
}

void ModuleStatus::setIdentity(int n, const QString &text)
{
    if (n < 1 || n > int(m_identity.size()) || m_identity[size_t(n - 1)] == text)
        return;
    // Stored before the signals go out, so a slot that reads identity() or imei() already gets the
    // new text.
    m_identity[size_t(n - 1)] = text;
    emit identityChanged(n, text);
    if (n == ImeiField)
        emit imeiChanged(text);
}

void ModuleStatus::reset()
{
    setIp({});
    setGprsPort({});
    // Clearing through the setter keeps fields that were already empty silent.
    for (int n = 1; n <= int(m_identity.size()); ++n)
        setIdentity(n, {});
}
