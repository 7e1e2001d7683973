#pragma once

#include "intervaltimer.h"
#include "lineassembler.h"
#include "linksupervisor.h"
#include "portchoice.h"
#include "readbatcher.h"
#include "remoteconnection.h"
#include "replyrouter.h"
#include "request.h"
#include "requestchannel.h"
#include "requestsender.h"
#include "serialtransport.h"
#include "sessionactivity.h"
#include "sessionclock.h"
#include "transport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The one owner of the conversation with the module. It composes the parts that
// hold the link: the serial port's choice (PortChoice), the Internet connection's
// life (RemoteConnection), the one path of requests and replies (RequestChannel,
// with the sender, the line assembler and the serial reads' batches), and the
// supervisor that links a module when it answers and counts its silences. It
// switches between the two transports in one place. Front ends ask by intent
// (choosePort, readBack, toggleTcp, ...) and learn of every change through the
// signals below; nothing above it changes the link's state. Runs under
// QCoreApplication.
class ModuleSession : public QObject, private SupervisorHost {
    Q_OBJECT
    friend struct SessionProbe; // the tests' look inside
public:
    // Where the module is, as the user sees it. "TcpSilent": the TCP connection is
    // open but its module stopped answering.
    enum class Link { None, TcpConnecting, TcpCommunicating, TcpLinked, TcpSilent, Serial };
    Q_ENUM(Link)

    static constexpr int ConnectBound = RemoteConnection::ConnectBound;

    // `greeted`: a port opened and greeted before the session existed, or null. The
    // session takes it over.
    explicit ModuleSession(SerialTransport *greeted = nullptr, QObject *parent = nullptr);
    // The session on transports and a clock of the caller's choosing (a test's fakes).
    // It takes both transports over; the clock must outlive it. `serialGreeted`: the
    // serial transport was opened and greeted already.
    ModuleSession(Transport *serial, Transport *remote, SessionClock &clock,
                  bool serialGreeted = false, QObject *parent = nullptr);
    ~ModuleSession() override;

    // A module answers and its session is open (after the first tick that heard it).
    bool sessionOpen() const { return m_supervisor.sessionOpen(); }
    // The module is reached over the Internet: the TCP link is the transport in use.
    bool remote() const { return m_supervisor.remote(); }
    // The linked module's version title (ISO-8859-1), as its handshake reply gave it.
    QByteArray versionTitle() const { return m_supervisor.versionTitle(); }
    // What is under way (read-back, operator read, write) and whether the program is
    // busy. It follows the requests and write passes the session runs.
    const SessionActivity &activity() const { return m_activity; }
    bool busy() const { return m_activity.busy(); }

    // Requests that await a reply, one at a time (see RequestChannel); each returns
    // the request under way, which ends exactly once. The caller owns its verdicts;
    // the session owns the object.
    Request *readBack() { return startRead(SessionActivity::Kind::ReadingBack); }
    Request *readOperators() { return startRead(SessionActivity::Kind::ReadingOperators); }
    // Null when the value cannot be sent (a line break in it): nothing goes out.
    Request *writeItem(const QString &name, const QString &value)
    {
        return m_requests.writeItem(name, value);
    }
    // A request that awaits nothing (console commands, report switches).
    void send(const QString &request) { m_requests.send(request); }
    // A write pass holds the link for itself: the supervisor waits, nothing is
    // awaited and what was heard is forgotten, and the session is busy writing. At
    // its end the supervisor comes back (after the handshake, unless the transport is
    // gone) and the session is idle. `busy`: the pass shows the program busy (the
    // parameters' pass does, the operator table's does not).
    void beginWritePass(bool busy);
    void endWritePass(bool sendHandshake);
    // What the module said so far does not count as an answer.
    void forgetHeard() { m_supervisor.forgetHeard(); }
    // A timer on the session's clock, for those who time their steps with it.
    ClockTimer *createTimer(QObject *parent) { return m_clock.createTimer(parent); }

    // The serial port as it stands: its name as set (selected, saved or opened),
    // whether it is open, why its last opening failed and who holds it if busy.
    struct SerialPort {
        QString name;
        bool open = false;
        Transport::OpenFailure failure = Transport::OpenFailure::None;
        QString holder;
    };
    SerialPort serialPort() const
    {
        return {m_port->address(), m_port->isOpen(), m_port->openFailure(), m_port->holder()};
    }

    // Why the last TCP connection could not be made or was lost, by kind, with the
    // system's words for it.
    struct ConnectionFailure {
        Transport::NetFailure kind = Transport::NetFailure::None;
        QString systemText;
    };
    ConnectionFailure connectionFailure() const
    {
        return {m_internet.failure(), m_internet.errorText()};
    }

    // Where the module is reached now: the serial port's name as given, or HOST:PORT
    // while a TCP connection is open; empty when nothing is linked.
    QString modulePlace() const;

    // The serial port list as shown: every port name and the one selected (empty
    // when the port in use is not listed).
    const PortChoice &portChoice() const { return m_ports; }

    // The store that keeps the port name between runs; not owned. Without one the
    // port name is not kept.
    void setSettingsStore(QSettings *store) { m_ports.setSettingsStore(store); }
    // Keeps the port name for the next run.
    void savePort();
    // Loads the saved port name, storing the default on a first run; never loops on a
    // store that cannot keep the value.
    void loadPortAtStartUp();
    // Opens the selected port and says hello to the module, unless the port handed
    // over at construction is that port and has been greeted already.
    void openSavedPort();
    // Selects a port by path for this run (one the system does not enumerate, such as
    // a pseudo-terminal).
    void selectPort(const QString &name);
    // The user picked `name` in the list: it is opened, saved if it opens, and
    // greeted; whatever was linked is reset.
    void choosePort(const QString &name);
    // The system's ports are looked through again (the list is about to show).
    void refreshPorts();

    // The module's status reports on.
    void switchReportsOn();
    // Connects over the Internet to `host` and the port typed when nothing is
    // connected, disconnects otherwise; ignored while an attempt is pending.
    void toggleTcp(const QString &host, const QString &portText);
    // The goodbye at exit, on both transports: reports off, ports closed.
    void sayGoodbye();
    // The goodbye, then nothing more: no tick, no reopening, no reconnecting. For a
    // front end that is done with this module (the command line).
    void endConversation();
    // Reaches the module over the Internet (as "Conectar" does); nothing happens while
    // a connection is open or under way.
    void connectTcp(const QString &host, quint16 port);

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
    // Why a transport ended what was under way.
    enum class EndReason {
        TcpConnected,
        TcpEndedByUser,
        TcpWriteFailed,
        SerialPortFailed,
        ModuleSilent
    };
    Q_ENUM(EndReason)

signals:
    void linkChanged(ModuleSession::Link link);
    void activityChanged(SessionActivity::Kind activity);
    // Busy with the module: a window shows the hourglass.
    void busyChanged(bool busy);
    void linkStatusChanged(ModuleSession::LinkStatus status);
    // The supervisor could not refresh the port list; `port` is the one selected.
    void portUnreachable(const QString &port);
    void portListChanged(const QStringList &names, const QString &current);
    // After every attempt to open a port: the port refused for lack of permission, or
    // empty when the attempt was not refused.
    void portAccessChecked(const QString &refusedPort);
    // An attempt to open a port failed, and why; `holder` names the program that
    // holds a busy port, when it can be told.
    void portOpenFailed(const QString &port, Transport::OpenFailure failure, const QString &holder);
    // Where the window repeats why the port cannot be opened, if it could not.
    void permissionHintDue();
    // A module answered the version handshake (title in ISO-8859-1).
    void linked(const QByteArray &versionTitle);
    // A session opens: first the connected state (before reports are switched on),
    // then, if the link survived that write, the opened session on `remote` or serial.
    void sessionOpening();
    void sessionOpened(bool remote);
    // Back to the disconnected state: every field emptied, every control disabled.
    void resetRequested();
    // A transport ended while a write was running, and why.
    void writeInterrupted(ModuleSession::EndReason reason);
    // One entry of the serial trace, and what kind of line it shows.
    void traceLine(TraceKind kind, const QString &text);
    // Every request handed to a transport, and every line the TCP link received.
    void requestSent(const QString &request, bool tcp);
    void tcpLineReceived(const QString &line);
    // A status report ("+inf..."), on either transport.
    void statusReport(const QString &line);
    // A line went to the request under way (a parameter line, a cell, an echo).
    void requestReplied();
    // A read-back or an operator list read heard nothing for Request::ReadSilence:
    // it is over, unfinished.
    void readTimedOut();
    void noticeRaised(ModuleSession::Notice notice, const QString &detail);

private:
    // Reads the saved port name and selects it; false when none was saved.
    bool loadSavedPort();
    // While a TCP connection attempt is pending the serial side waits: nothing is
    // sent, what the port receives is kept and routed when the hold ends, and a port
    // change is not taken.
    void holdSerialSide(bool hold);
    bool serialSideHeld() const { return m_sender.held(); }
    // When the switch resets the window: the reset sees the transport that was in
    // use before it, or the one after it; or only if a session was open.
    enum class Reset { IfSessionOpen, BeforeSwitch, AfterSwitch };
    // The one switch between transports, and from a transport to none. See
    // switchTransport() for what the state keeps; this also ends what was under way
    // on the old transport and runs the disconnected-state reset.
    void switchTo(bool remote, EndReason reason, Reset reset);
    // Ends a write, a read-back or an operator read that was running on a transport
    // that is gone.
    void endActivity(EndReason reason);
    // A read-back or an operator list read: the session is busy reading until its
    // closing line.
    Request *startRead(SessionActivity::Kind kind);
    // The disconnected state: nothing linked, and every front end told to reset.
    void resetToDisconnected();
    void setLink(Link link);

    bool openPort(const QString &name);
    // The two transports' writers; each handles its own failure.
    void writeSerial(const QString &text);
    void writeTcp(const QString &text);
    // A write refused or the device gone: the port closed, the window disconnected.
    void serialLinkFailed();
    void refreshPortList();

    // SupervisorHost
    void endBusy() override;
    bool refreshPortList(QString &text) override;
    bool serialPortOpen() override;
    void openSerialPort() override;
    void showPortUnreachable() override;
    void showLinked(const QByteArray &versionTitle) override;
    void showLinkLost() override;
    void openSession() override;
    void closeSession() override;

    // The Internet link.
    void connectToModule(const QString &host, const QString &portText);
    void disconnectFromModule();
    void tcpConnected();
    void tcpAttemptFailed();
    void tcpTearDown();
    void tcpBackToIdle();
    void resumeSerialSupervision();

    Link m_linkPhase = Link::None;
    SessionActivity m_activity;
    IntervalTimer *const m_circuit; // the supervisor's tick ("TimerCircuit"): running, 1000 ms
    SessionClock &m_clock;
    Transport *m_port;
    RemoteConnection m_internet;
    QString m_greetedPort;
    PortChoice m_ports;
    RequestSender m_sender;
    RequestChannel m_requests;
    LineAssembler m_assembler;
    ReadBatcher m_serialReads; // the serial port's chunks on their way to the assembler
    LinkSupervisor m_supervisor;
    QByteArray m_heldInput;
    bool m_circuitWasActive = false;
    bool m_sayingGoodbye = false;     // a failed goodbye takes nothing down
    bool m_droppingHeldInput = false; // the serial side's held lines count for nothing
};
