/*
 * Runs the Internet link as a small state machine driven by socket signals and timers. A click
 * starts an attempt, which ends in connected() or attemptFailed(); once connected, TimerTCP polls
 * the socket and passes decoded text to the splitter, while the link's sender writes through
 * escriu_TCP. The link ends through disconnectFromModule() at the user's wish or tearDown() when a
 * write fails. The serial side is held during an attempt and must be released on both outcomes.
 * m_connecting and m_waitingForData decide which socket signals count, so they change before the
 * calls that may raise those signals.
 */
#include "tcplink.h"

#include "busycursor.h"
#include "colours.h"
#include "intervaltimer.h"
#include "linkcontroller.h"
#include "principal.h"
#include "protocol.h"
#include "statuspanels.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QToolButton>

#include <utility>

const QString TcpLink::ConnectFailedText =
    QStringLiteral("No se puede conectar con el circuito\r\nCompruebe la IP y el puerto.");
const QString TcpLink::UsbLinkedText = QStringLiteral(
    "Hay un equipo conectado al puerto USB.\r\nDesconecte el puerto USB antes de conectar por internet");
const QString TcpLink::InternetErrorText =
    QStringLiteral("Error de internet\r\nInténtelo de nuevo.");
const QString TcpLink::FinishedText = QStringLiteral("Conexión por internet finalizada");

namespace {
const QString Idle = QStringLiteral("Conectar");
const QString NoLink = QStringLiteral("SIN CONEXION");
} // namespace

// The window is the parent and so deletes this object. Its link state, BBConectarRemot and
// TimerTCP must exist before this runs, because the constructor uses them at once.
TcpLink::TcpLink(TFPrincipal &window, LinkController &link)
    : QObject(&window), m_window(window), m_link(link), m_splitter(window.link(), link.consumers())
{
    showMessage = [this](QMessageBox::Icon icon, const QString &text) {
        auto *box =
            new QMessageBox(icon, m_window.windowTitle(),
                            QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                            QMessageBox::Ok, &m_window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns immediately, so the code after a showMessage call runs while the box is
        // still on screen; the box deletes itself when closed.
        box->open();
    };
    m_connectBound.setSingleShot(true);
    m_connectBound.setInterval(ConnectBound);
    connect(&m_connectBound, &QTimer::timeout, this, [this] {
        if (m_connecting)
            attemptFailed();
    });
    // From here on, what the sender writes for TCP arrives in escriu_TCP, so a failed write can
    // tear the link down in the middle of a sender call.
    link.sender().setTcpWriter([this](const QString &text) { escriu_TCP(text); });
    connect(window.ui().BBConectarRemot, &QPushButton::clicked, this,
            [this] { BBConectarRemotClick(); });
    connect(window.TimerTCP, &IntervalTimer::timeout, this, [this] { TimerTCPTimer(); });
}

void TcpLink::setStatus(const QString &panel0, const QString &panel1)
{
    m_window.ui().SBEstat->setPanelText(0, panel0);
    m_window.ui().SBEstat->setPanelText(1, panel1);
    // Paints the new texts at once instead of waiting for the next pass of the event loop.
    m_window.ui().SBEstat->repaint();
}

void TcpLink::BBConectarRemotClick()
{
    // The attempt is under way; the button waits for its outcome like the rest.
    if (m_connecting)
        return;
    // Any caption but "Conectar" means there is a link to end: with "Conectando" excluded above,
    // that is "Comunicando".
    if (m_window.ui().BBConectarRemot->text() == Idle)
        connectToModule();
    else
        disconnectFromModule();
}

void TcpLink::connectToModule()
{
    LinkState &state = m_window.link();
    const PrincipalUi &u = m_window.ui();
    if (state.DeviceLinked) {
        showMessage(QMessageBox::Warning, UsbLinkedText);
        return;
    }
    // A client from an earlier link is still held here, since neither disconnectFromModule() nor
    // tearDown() releases it.
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
    }
    m_client = new QTcpSocket(this);
    bool isNumber = false;
    const int port = u.EPortRemot->text().trimmed().toInt(&isNumber, 10);
    // " 8080 " passes after trimming; "0", "70000", "80a" and an empty box end as a failed attempt
    // without touching the network.
    if (!isNumber || port < 1 || port > 65535) {
        attemptFailed();
        return;
    }
    u.BBConectarRemot->setText(QStringLiteral("Conectando"));
    setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Orange));
    setStatus(QStringLiteral("Conectando"),
              QStringLiteral("Conectándose a internet. Un momento, por favor"));
    BusyCursor::show();

    // The attempt is one step: the serial side waits for its outcome, its
    // supervisor included, as it would behind a blocking connect.
    m_circuitWasActive = m_window.TimerCircuit->isActive();
    // The timer's state is saved just before it is stopped, so attemptFailed() restarts it only if
    // it was running.
    m_window.TimerCircuit->stop();
    m_link.holdSerialSide(true);
    m_connecting = true;
    m_readFailureReported = false;
    m_waitingForData = false;
    connect(m_client, &QTcpSocket::connected, this, [this] {
        if (m_connecting)
            connected();
    });
    connect(m_client, &QTcpSocket::errorOccurred, this, [this] {
        if (m_connecting)
            attemptFailed();
    });
    connect(m_client, &QTcpSocket::readyRead, this, [this] {
        if (m_waitingForData)
            readArrived();
    });
    m_connectBound.start();
    // Comes last, when the flags, the handlers and the time limit are in place, so no outcome can
    // be missed. A host name is resolved to IPv4 addresses only.
    m_client->connectToHost(u.EIPRemot->text(), quint16(port), QIODevice::ReadWrite,
                            QAbstractSocket::IPv4Protocol);
}

void TcpLink::attemptFailed()
{
    // Cleared first, so that an error signal raised by the abort() below cannot enter this method
    // again.
    m_connecting = false;
    m_connectBound.stop();
    m_link.holdSerialSide(false);
    // Reads and clears the flag in one step, so a second failure cannot start the timer again by
    // mistake.
    if (std::exchange(m_circuitWasActive, false))
        m_window.TimerCircuit->start();
    BusyCursor::restore();
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_window.TimerTCP->stop();
    showMessage(QMessageBox::Critical, ConnectFailedText);
    backToIdle();
}

void TcpLink::backToIdle()
{
    const PrincipalUi &u = m_window.ui();
    setStatus(NoLink, QString());
    u.BBConectarRemot->setText(Idle);
    setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Red));
}

void TcpLink::connected()
{
    m_connecting = false;
    m_connectBound.stop();
    // What the serial port received meanwhile is routed now; the switch that follows
    // drops whatever it left pending.
    m_link.holdSerialSide(false);
    m_circuitWasActive = false;
    LinkState &state = m_window.link();
    // The switch must precede the handshake, which would otherwise not go out over TCP. The
    // splitter is reset so that an unfinished line from an earlier link is not joined to the new
    // data.
    switchTransport(state, true);
    m_splitter.reset();
    m_window.ui().BBConectarRemot->setText(QStringLiteral("Comunicando"));
    setStatus(
        QStringLiteral("Comunicando"),
        QStringLiteral("Estableciendo la comunicación con el circuito. Un momento, por favor"));
    m_link.sender().sendHandshake();
    if (!state.RemoteMode)
        return; // the handshake's write failed and took the link down
    // The first poll comes after 100 ms to pick up the handshake's answer; TimerTCPTimer() then
    // slows the pace to 2000 ms.
    m_window.TimerTCP->setInterval(100);
    m_window.TimerTCP->start();
    m_window.TimerCircuit->setInterval(500);
    m_window.TimerCircuit->start();
}

void TcpLink::resumeSerialSupervision()
{
    // With the Internet link gone, a module plugged into USB is looked for again.
    m_window.TimerCircuit->setInterval(1000);
    m_window.TimerCircuit->start();
}

void TcpLink::disconnectFromModule()
{
    LinkState &state = m_window.link();
    const PrincipalUi &u = m_window.ui();
    const QByteArray goodbye = protocol::encodeTcp(protocol::statusReportsOff());
    // A partial write counts as a failure too. In each failing case the method returns with the
    // link state, the timers and the caption unchanged.
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState
        || m_client->write(goodbye) != goodbye.size()) {
        showMessage(QMessageBox::Critical,
                    m_client ? m_client->errorString() : QStringLiteral("No hay conexión"));
        return;
    }
    m_client->flush();
    // Closes only after pending bytes are written, so the goodbye is not cut off as it would be by
    // abort().
    m_client->disconnectFromHost();
    m_waitingForData = false;
    m_window.TimerTCP->stop();
    m_window.Esborra_Camps(); // still remote: the console keeps its state
    switchTransport(state, false);
    state.SessionOpen = false;
    emit linkEnded();
    resumeSerialSupervision();
    setStatus(NoLink, QString());
    showMessage(QMessageBox::Information, FinishedText);
    u.BBConectarRemot->setText(Idle);
    setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Red));
    u.BBUSB->show();
}

void TcpLink::escriu_TCP(const QString &text)
{
    const QByteArray bytes = protocol::encodeTcp(text);
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState
        && m_client->write(bytes) == bytes.size()) {
        // A write usually brings an answer, so the poll interval drops from 2000 to 100 ms.
        m_window.TimerTCP->setInterval(100);
        return;
    }
    tearDown();
}

void TcpLink::tearDown()
{
    LinkState &state = m_window.link();
    if (m_client)
        m_client->abort();
    m_waitingForData = false;
    m_window.TimerTCP->stop();
    switchTransport(state, false);
    state.SessionOpen = false;
    // Here the fields are cleared after the switch, with remote mode already off;
    // disconnectFromModule() clears them before it.
    m_window.Esborra_Camps();
    emit linkEnded();
    // Nothing is under way on a link that is gone, the connection's wait included.
    BusyCursor::restore();
    resumeSerialSupervision();
    backToIdle();
}

void TcpLink::TimerTCPTimer()
{
    m_window.TimerTCP->setInterval(2000);
    if (!m_client)
        return;
    // Buffered data is checked before the connection state, so what the module sent before closing
    // is still delivered.
    if (m_client->bytesAvailable() > 0) {
        m_waitingForData = false;
        readArrived();
        return;
    }
    if (m_client->state() != QAbstractSocket::ConnectedState) {
        // Reported once; the supervisor's next write takes the link down.
        if (!m_readFailureReported) {
            m_readFailureReported = true;
            showMessage(QMessageBox::Critical, m_client->errorString());
        }
        return;
    }
    // Nothing yet: take what arrives within the read wait, without blocking.
    m_waitingForData = true;
    m_waitStarted.start();
}

void TcpLink::readArrived()
{
    // Data 600 ms after the poll began is read now; data after 1400 ms exceeds ReadWait and stays
    // in the socket's buffer until the next poll finds it.
    if (m_waitingForData && m_waitStarted.elapsed() > ReadWait) {
        m_waitingForData = false;
        return; // too late for this poll; the next one takes it
    }
    m_waitingForData = false;
    const QByteArray bytes = m_client->readAll();
    if (!bytes.isEmpty())
        RebutIP(protocol::decodeTcp(bytes));
}

void TcpLink::sayGoodbye()
{
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState)
        return;
    // Results are ignored, and neither the link state nor the captions are updated, because this
    // runs on exit.
    m_client->write(protocol::encodeTcp(protocol::statusReportsOff()));
    m_client->flush();
    m_client->disconnectFromHost();
}
