/*
 * Builds the text lines a simulated module reports, from readings and counters kept between calls.
 * tick() moves through the rotation held in m_next, while switchedOn() sends its lines at once and
 * restarts the rotation at the circuit step. wander() changes the readings and the line builders
 * only format them, so it has to run first for a report to show new values. Events feed back into
 * the state: eventLine() may set m_connected, which later circuit lines show.
 */
#include "statusreports.h"

#include <QtGlobal>

#include <array>

namespace {

constexpr int MinCoverage = 4;
constexpr int MaxCoverage = 9;
constexpr int MinSupply = 0xB0;
constexpr int MaxSupply = 0xB8;

struct Event {
    const char *text;
    // With tick() alone, "Conectado" goes out with circuit report 2 and "Desconectado" with report
    // 8, so reports 3 to 8 show a connected circuit.
    int connected; // -1 leaves the circuit as it is
};

constexpr std::array<Event, 6> Events{{
    {"Conectado con CRA", 1},
    {"Polling CRA enviado", -1},
    {"Polling APP enviado", -1},
    {"Desconectado de CRA", 0},
    {"Evento de central recibido", -1},
    {"Transmision a CRA correcta", -1},
}};

constexpr std::array<const char *, 3> UartSamples{
    "u>RX central: polling",
    "u>TX central: ACK",
    "u>RX central: evento 1/3",
};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

StatusReports::StatusReports() : m_rng(QRandomGenerator::global()->generate()) {}

void StatusReports::setSeed(quint32 seed)
{
    // Restarts only the random sequence. Coverage, supply and the place in the rotation stay as
    // they are, so repeatable output needs the seed before the first report.
    m_rng.seed(seed);
}

QStringList StatusReports::switchedOn(bool withIdentity)
{
    wander();
    m_next = Next::Circuit;
    if (!withIdentity)
        return {networkLine()};
    return {identityLine(), networkLine()};
}

QStringList StatusReports::tick()
{
    switch (m_next) {
    case Next::Identity:
        m_next = Next::Network;
        return {identityLine()};
    case Next::Network:
        wander();
        m_next = Next::Circuit;
        return {networkLine()};
    case Next::Circuit:
        break;
    }
    wander();
    m_next = Next::Identity;
    // Built before eventLine() runs, so a change of connection shows in the next circuit report,
    // not in this one.
    QStringList lines{circuitLine()};
    if (++m_circuitReports % 2 == 0)
        lines.append(eventLine());
    return lines;
}

QString StatusReports::gsmLine()
{
    // Coverage 4 to 9 maps to 16 to 31, the top of the +CSQ scale; 7 gives 25.
    return QStringLiteral("g>+CSQ: %1,0").arg(m_coverage * 3 + 4);
}

QString StatusReports::uartLine()
{
    return QString::fromLatin1(UartSamples[m_uart++ % UartSamples.size()]);
}

QString StatusReports::identityLine() const
{
    return QStringLiteral("+inff:#1%1#2%2#3%3#4%4#5%5#6%6#")
        .arg(m_identity.maker, m_identity.model, m_identity.software, m_identity.imei,
             m_identity.simId, m_identity.operatorName);
}

QString StatusReports::networkLine() const
{
    return QStringLiteral("+infv:#1%1#2%2#3%3#4%4#5%5")
        .arg(QString::number(RegisteredState), QString::number(m_coverage), m_cellArea, m_cellId,
             m_ipAddress);
}

QString StatusReports::circuitLine() const
{
    // Configured, and either listening for the panel or connected to the receiver.
    return QStringLiteral("+infc:#1%1#2%2#31#40#5%3#6%4#")
        .arg(QString::number(m_supply, 16).toUpper().rightJustified(2, u'0'),
             QString::number(RegisteredState), flag(!m_connected), flag(m_connected));
}

QString StatusReports::eventLine()
{
    const Event &event = Events[m_event++ % Events.size()];
    if (event.connected >= 0)
        m_connected = event.connected == 1;
    return QStringLiteral("+inft:") + QString::fromLatin1(event.text);
}

void StatusReports::wander()
{
    // The upper bound of bounded() is exclusive: coverage moves by -1 to 1 and supply by -2 to 2.
    m_coverage = qBound(MinCoverage, m_coverage + m_rng.bounded(-1, 2), MaxCoverage);
    m_supply = qBound(MinSupply, m_supply + m_rng.bounded(-2, 3), MaxSupply);
}
