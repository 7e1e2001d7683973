#pragma once

#include <QObject>
#include <QString>

#include <array>

// What the module has said about itself, as the rest of the program reads it: its
// IP address (from its network report), its GPRS port (from a read-back or a
// confirmed write), and its identity (maker, model, software, IMEI, SIM, operator).
// One owner feeds it; the status screen, the window's tools and the command line
// read it and follow its signals.
class ModuleStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString ip() const { return m_ip; }
    QString gprsPort() const { return m_gprsPort; }
    // The identity report's field n: 1 maker, 2 model, 3 software, 4 IMEI, 5 SIM,
    // 6 operator; empty before any.
    QString identity(int n) const
    {
        return n >= 1 && n <= int(m_identity.size()) ? m_identity[size_t(n - 1)] : QString();
    }
    QString imei() const { return identity(ImeiField); }
    static constexpr int ImeiField = 4;

    // One status report line ("+inf..."): its address and identity parts.
    void takeReport(const QString &line);
    void setIp(const QString &ip);
    void setGprsPort(const QString &port);
    void setIdentity(int n, const QString &text);
    // Another module may come next: everything forgotten.
    void reset();

signals:
    void ipChanged(const QString &ip);
    void gprsPortChanged(const QString &port);
    void identityChanged(int n, const QString &text);
    void imeiChanged(const QString &imei);

private:
    QString m_ip;
    QString m_gprsPort;
    std::array<QString, 6> m_identity;
};
