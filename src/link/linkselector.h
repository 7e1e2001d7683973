#pragma once

#include "modulelink.h"
#include "portchoice.h"
#include "remoteconnection.h"
#include "serialside.h"
#include "sessionclock.h"
#include "transport.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;
class SerialTransport;

// The window's link to the module: its one ModuleLink, moved between the serial side
// and the Internet side, and what only the window needs around it: the port list and
// the saved port, the USB/TCP switch (the serial side held while a connection is
// being made), the link's phase as the status bar shows it, and the notices. Runs
// under QCoreApplication.
class LinkSelector : public QObject {
    Q_OBJECT
public:
    // Where the module is, as the user sees it. "TcpSilent": the TCP connection is
    // open but its module stopped answering.
    enum class Link { None, TcpConnecting, TcpCommunicating, TcpLinked, TcpSilent, Serial };
    Q_ENUM(Link)
    // What the status bar's state says: the front end chooses the words.
    enum class LinkStatus { NoLink, Connecting, Communicating, Connected };
    Q_ENUM(LinkStatus)
    // Something about the Internet link the user is told once.
    enum class Notice {
        UsbLinked,          // a module is linked over USB: no Internet connection now
        ConnectFailed,      // the connection could not be made (address, port, refused)
        ConnectionFinished, // the user ended the connection
        ConnectionError,    // the connection failed; `detail` is the system's text, if any
    };
    Q_ENUM(Notice)

    // `greeted`: a port opened and greeted before the window existed, or null; taken
    // over.
    explicit LinkSelector(SerialTransport *greeted = nullptr, QObject *parent = nullptr);
    // On transports and a clock of the caller's choosing (a test's fakes). It takes
    // both transports over; the clock must outlive it. `serialGreeted`: the serial
    // transport was opened and greeted already.
    LinkSelector(Transport *serial, Transport *remote, SessionClock &clock,
                 bool serialGreeted = false, QObject *parent = nullptr);
    ~LinkSelector() override;

    // The conversation with the module, on whichever side is in use.
    ModuleLink &moduleLink() { return m_link; }
    const ModuleLink &moduleLink() const { return m_link; }

    // The serial port as it stands: its name as set (selected, saved or opened),
    // whether it is open, why its last opening failed and who holds it if busy.
    struct SerialPort {
        QString name;
        bool open = false;
        Transport::OpenFailure failure = Transport::OpenFailure::None;
        QString holder;
    };
    SerialPort serialPort() const;
    // The serial port list as shown: every port name and the one selected (empty
    // when the port in use is not listed).
    const PortChoice &portChoice() const { return m_ports; }

    // Loads the saved port name from `store` (not owned; null: nothing is kept between
    // runs), storing the default on a first run; never loops on a store that cannot
    // keep the value.
    void loadPortAtStartUp(QSettings *store);
    // Keeps the port name for the next run.
    void savePort() { m_ports.save(); }
    // Selects a port by path for this run (one the system does not enumerate, such as
    // a pseudo-terminal).
    void selectPort(const QString &name);
    // Opens the selected port and says hello to the module, unless the port handed
    // over at construction is that port and has been greeted already.
    void openSavedPort();
    // The user picked `name` in the list: it is opened, saved if it opens, and
    // greeted; whatever was linked is reset.
    void choosePort(const QString &name);
    // The system's ports are looked through again (the list is about to show).
    void refreshPorts() { refreshPortList(); }

    // Connects over the Internet to `host` and the port typed when nothing is
    // connected, disconnects otherwise; ignored while an attempt is pending.
    void toggleTcp(const QString &host, const QString &portText);
    // The goodbye at exit, on both sides: reports off, ports closed.
    void sayGoodbye();

signals:
    void linkChanged(LinkSelector::Link link);
    void linkStatusChanged(LinkSelector::LinkStatus status);
    // The link's session opens: the connected state is shown first.
    void sessionOpening();
    void portListChanged(const QStringList &names, const QString &current);
    // After every attempt to open a port: the port refused for lack of permission, or
    // empty when the attempt was not refused.
    void portAccessChecked(const QString &refusedPort);
    // An attempt to open a port failed, and why; `holder` names the program that
    // holds a busy port, when it can be told.
    void portOpenFailed(const QString &port, Transport::OpenFailure failure, const QString &holder);
    // Where the window repeats why the port cannot be opened, if it could not.
    void permissionHintDue();
    // One entry of the serial trace, and what kind of line it shows.
    void traceLine(TraceKind kind, const QString &text);
    // Every request handed to a side, and every line the TCP link received.
    void requestSent(const QString &request, bool tcp);
    void tcpLineReceived(const QString &line);
    void noticeRaised(LinkSelector::Notice notice, const QString &detail);

private:
    bool onInternet() const { return m_link.state().side == &m_internet; }
    void setLink(Link link);
    void refreshPortList();
    bool loadSavedPort();
    void portOpenAttempted(const QString &name, bool opened);
    // A write refused or the device gone: the port closed, the window disconnected.
    void serialLinkFailed();

    // The Internet link.
    void connectToModule(const QString &host, const QString &portText);
    void disconnectFromModule();
    void tcpConnected();
    void tcpAttemptFailed();
    void tcpTearDown();
    void tcpBackToIdle();

    PortChoice m_ports;
    SerialSide m_serial;
    RemoteConnection m_internet;
    ModuleLink m_link; // after the sides it speaks on
    Link m_linkPhase = Link::None;
    QString m_greetedPort;
    bool m_sayingGoodbye = false; // a failed goodbye takes nothing down
};
