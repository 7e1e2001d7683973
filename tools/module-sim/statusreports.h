#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// What the module's GSM modem says about itself.
struct ModemIdentity {
    QString maker = QStringLiteral("Telemod");
    QString model = QStringLiteral("TM-900");
    QString software = QStringLiteral("TM900R11A04");
    QString imei = QStringLiteral("356000000000017");
    QString simId = QStringLiteral("8934070000000000017");
    QString operatorName = QStringLiteral("Movistar");
};

// The module's status reports while they are switched on: one report per tick in
// the rotation identity, network, circuit, with an event after every other circuit
// report. Coverage and supply wander a little so a status screen looks alive.
class StatusReports {
public:
    static constexpr int RegisteredState = 5; // GPRS state "registered in the network"

    StatusReports();
    void setSeed(quint32 seed);

    // Identity and network at once, as the module does when reports are switched on;
    // the rotation goes on with the circuit report.
    QStringList switchedOn(bool withIdentity = true);
    void setImei(const QString &imei) { m_identity.imei = imei; }
    QStringList tick();
    QString gsmLine();
    QString uartLine();

    QString identityLine() const;
    QString networkLine() const;
    QString circuitLine() const;
    QString eventLine();

    const ModemIdentity &identity() const { return m_identity; }
    int coverage() const { return m_coverage; }
    int supply() const { return m_supply; }
    QString ipAddress() const { return m_ipAddress; }

private:
    void wander();

    enum class Next { Identity, Network, Circuit };

    QRandomGenerator m_rng;
    ModemIdentity m_identity;
    QString m_ipAddress = QStringLiteral("192.0.2.45");
    QString m_cellArea = QStringLiteral("2B4F");
    QString m_cellId = QStringLiteral("1A3C");
    Next m_next = Next::Identity;
    int m_circuitReports = 0;
    int m_coverage = 7;  // 0..9
    int m_supply = 0xB4; // raw measurement, about 13.2 V
    int m_event = 0;
    int m_uart = 0;
    bool m_connected = false;
};
