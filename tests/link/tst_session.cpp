// The module session without any window: a serial port on a pseudo-terminal that
// only the test speaks on, a TCP module on loopback, and the supervisor's ticks
// called by hand. What is checked is what the window would be told and what goes
// out on each wire when one transport takes over from the other.

#include "modulesession.h"
#include "protocol.h"
#include "serialtransport.h"
#include "tcplink.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QByteArray UsbVersion = "+ver:USB Ver 1.00:x\r";
const QByteArray RemoteVersion = "+ver:Remoto Ver 2.00:x\r";

// Everything a session is wired to: the USB cable's far end (a pty master), a TCP
// module listening on loopback, and spies on what the window would be told.
struct Rig {
    Rig()
        : opened(&session, &ModuleSession::sessionOpened), linked(&session, &ModuleSession::linked),
          resets(&session, &ModuleSession::resetRequested),
          interrupted(&session, &ModuleSession::writeInterrupted)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this] { peer = server.nextPendingConnection(); });
        session.selectPort(slave);
        session.openSavedPort();
        // The test ticks by hand.
        session.TimerCircuit->stop();
        serialOutput();
    }
    ~Rig()
    {
        if (master >= 0)
            ::close(master);
    }

    void tick() { session.supervisor().TimerCircuitTimer(); }

    // What the session wrote to the serial port since the last call.
    QByteArray serialOutput()
    {
        if (session.serialPort().isOpen())
            session.serialPort().port().flush();
        QByteArray all;
        char buffer[512];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all;
    }

    void usbModuleSays(const QByteArray &line)
    {
        const auto before = session.state().RxCount;
        QVERIFY(::write(master, line.constData(), size_t(line.size())) == line.size());
        QTRY_VERIFY(session.state().RxCount != before || !session.state().ReplyLine.isEmpty()
                    || !session.state().VersionReply.isEmpty());
    }

    void clickConnect()
    {
        session.toggleTcp(QStringLiteral("127.0.0.1"),
                                     QString::number(server.serverPort()));
    }

    // Connects over TCP and waits until the module has heard the handshake.
    bool connectTcp()
    {
        clickConnect();
        if (!QTest::qWaitFor([this] { return peer && peer->bytesAvailable() > 0; }, 5000))
            return false;
        session.TimerCircuit->stop();
        tcpOutput();
        return session.link() == ModuleSession::Link::TcpCommunicating;
    }

    QByteArray tcpOutput()
    {
        (void)QTest::qWaitFor([this] { return peer && peer->bytesAvailable() > 0; }, 200);
        return peer ? peer->readAll() : QByteArray();
    }

    // The TCP module sends `bytes`; the session's polls take them until `heard`.
    void tcpModuleSays(const QByteArray &bytes, const std::function<bool()> &heard)
    {
        peer->write(bytes);
        peer->flush();
        QVERIFY(QTest::qWaitFor(
            [&] {
                session.tcp().TimerTCPTimer();
                return heard();
            },
            5000));
    }
    void tcpModuleSays(const QByteArray &versionReply)
    {
        tcpModuleSays(versionReply, [this] { return !session.state().VersionReply.isEmpty(); });
    }

    // A TCP session opened with the module: linked and reported.
    void openTcpSession()
    {
        QVERIFY(connectTcp());
        tcpModuleSays(RemoteVersion);
        tick();
        QCOMPARE(session.link(), ModuleSession::Link::TcpLinked);
        QCOMPARE(opened.count(), 1);
        tcpOutput();
        opened.clear();
        linked.clear();
        resets.clear();
    }

    // The TCP link ends by the user's click, or because a write found it gone.
    void endTcp(bool byUser)
    {
        if (byUser) {
            clickConnect();
        } else {
            session.tcp().client()->abort();
            session.sender().send(protocol::statusReportsOn());
        }
    }

    int master = -1;
    QString slave;
    QTcpServer server;
    QPointer<QTcpSocket> peer;
    ModuleSession session;
    QSignalSpy opened;
    QSignalSpy linked;
    QSignalSpy resets;
    QSignalSpy interrupted;
};

bool onlyHandshakes(const QByteArray &wire)
{
    const QByteArray handshake = protocol::encodeSerial(protocol::versionHandshake());
    return QByteArray(wire).replace(handshake, QByteArray()).isEmpty();
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void endOfTcpNeverLinksTheSilentSerialSide_data();
    void endOfTcpNeverLinksTheSilentSerialSide();
    void pendingAttemptHoldsTheSerialSide();
    void refusedWhileUsbLinked();
    void failedOpeningWriteOverTcpStopsTheOpening();
    void endOfTcpEndsWhatWasUnderWay_data();
    void endOfTcpEndsWhatWasUnderWay();
    void replugLinksOnlyOnAFreshReply();
    void crlfLinesOverTcp();
    void tcpRepliesAreTakenAsTheyArrive();
};

void TestSession::endOfTcpNeverLinksTheSilentSerialSide_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::newRow("ended by the user") << true;
    QTest::newRow("ended by a failed write") << false;
}

void TestSession::endOfTcpNeverLinksTheSilentSerialSide()
{
    QFETCH(bool, byUser);
    Rig r;
    QVERIFY(!r.slave.isEmpty());
    r.openTcpSession();
    // The module's next version reply is in, and the supervisor has not looked yet.
    r.tcpModuleSays(RemoteVersion);
    QVERIFY(!r.session.state().VersionReply.isEmpty());

    r.endTcp(byUser);
    QCOMPARE(r.session.link(), ModuleSession::Link::None);
    QVERIFY(!r.session.state().RemoteMode);
    QCOMPARE(r.resets.count(), 1);
    QCOMPARE(r.session.TimerCircuit->interval(), 1000); // the serial side is looked at again
    r.serialOutput();

    for (int i = 0; i < 3; ++i)
        r.tick();
    QCOMPARE(r.linked.count(), 0);
    QCOMPARE(r.opened.count(), 0);
    QVERIFY(!r.session.state().DeviceLinked);
    const QByteArray wire = r.serialOutput();
    QVERIFY2(!wire.isEmpty() && onlyHandshakes(wire), wire.constData());
}

void TestSession::pendingAttemptHoldsTheSerialSide()
{
    Rig r;
    QSignalSpy ports(&r.session, &ModuleSession::portListChanged);
    QSignalSpy status(&r.session, &ModuleSession::linkStatusChanged);
    QSignalSpy detail(&r.session, &ModuleSession::portUnreachable);
    r.clickConnect();
    QCOMPARE(r.session.link(), ModuleSession::Link::TcpConnecting);
    QVERIFY(r.session.busy());
    QVERIFY(!r.session.TimerCircuit->isActive());

    // A USB module answers while the attempt is pending: kept, not routed.
    emit r.session.serialPort().bytesReceived(UsbVersion);
    QVERIFY(r.session.state().VersionReply.isEmpty());
    // What the user does meanwhile is not taken.
    r.session.CCBPortChange(QStringLiteral("ttyACM9"));
    QCOMPARE(r.session.currentPort(), r.slave);
    QCOMPARE(ports.count(), 1);
    QCOMPARE(r.resets.count(), 0);
    r.session.switchReportsOn();
    r.session.sender().sendHandshake();
    QVERIFY(r.serialOutput().isEmpty());
    // The panels keep saying what is going on.
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).value<ModuleSession::LinkStatus>(),
             ModuleSession::LinkStatus::Connecting);
    QCOMPARE(detail.count(), 0);

    QVERIFY(QTest::qWaitFor([&] { return r.peer && r.peer->bytesAvailable() > 0; }, 5000));
    QCOMPARE(r.session.link(), ModuleSession::Link::TcpCommunicating);
    QCOMPARE(r.peer->readAll(), protocol::encodeTcp(protocol::versionHandshake()));
    // The USB reply was routed when the attempt ended, and dropped by the switch.
    QVERIFY(r.session.state().VersionReply.isEmpty());
    r.session.TimerCircuit->stop();
    r.tick();
    QCOMPARE(r.linked.count(), 0);
    QVERIFY(r.serialOutput().isEmpty());
}

void TestSession::refusedWhileUsbLinked()
{
    Rig r;
    QSignalSpy messages(&r.session, &ModuleSession::noticeRaised);
    r.usbModuleSays(UsbVersion);
    r.tick();
    QCOMPARE(r.session.link(), ModuleSession::Link::Serial);
    r.clickConnect();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<ModuleSession::Notice>(), ModuleSession::Notice::UsbLinked);
    QCOMPARE(r.session.link(), ModuleSession::Link::Serial);
    QVERIFY(!r.session.serialSideHeld());
}

void TestSession::failedOpeningWriteOverTcpStopsTheOpening()
{
    Rig r;
    QSignalSpy opening(&r.session, &ModuleSession::sessionOpening);
    QVERIFY(r.connectTcp());
    r.tcpModuleSays(RemoteVersion);
    r.session.tcp().client()->abort();
    r.tick(); // links, and its status-report switch finds the connection gone
    QCOMPARE(r.linked.count(), 1);
    QCOMPARE(opening.count(), 1);
    QCOMPARE(r.opened.count(), 0);
    QCOMPARE(r.session.link(), ModuleSession::Link::None);
    QVERIFY(!r.session.state().RemoteMode);
    QVERIFY(!r.session.state().SessionOpen);
    QVERIFY(r.serialOutput().isEmpty());
}

void TestSession::endOfTcpEndsWhatWasUnderWay_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<bool>("writing");
    QTest::newRow("write, ended by the user") << true << true;
    QTest::newRow("write, ended by a failed write") << false << true;
    QTest::newRow("read-back, ended by the user") << true << false;
    QTest::newRow("read-back, ended by a failed write") << false << false;
}

void TestSession::endOfTcpEndsWhatWasUnderWay()
{
    QFETCH(bool, byUser);
    QFETCH(bool, writing);
    Rig r;
    r.openTcpSession();
    QSignalSpy busy(&r.session, &ModuleSession::busyChanged);
    QSignalSpy activity(&r.session, &ModuleSession::activityChanged);
    SessionActivity &under = r.session.activity();
    under.setBusy(true);
    if (writing) {
        under.setKind(SessionActivity::Kind::Writing);
        r.session.TimerGravar->start();
        r.session.sharedState().ProgStage = QStringLiteral("edit");
    } else {
        under.setKind(SessionActivity::Kind::ReadingBack);
        r.session.sharedState().ProgStage = QStringLiteral("xxx");
    }
    r.endTcp(byUser);
    // A write is ended by its sequencer, told why; a read ends here.
    QCOMPARE(r.interrupted.count(), writing ? 1 : 0);
    QCOMPARE(r.session.activity().kind(), SessionActivity::Kind::Idle);
    QCOMPARE(activity.count(), 2);
    if (!writing) {
        QVERIFY(r.session.state().ProgStage.isEmpty());
        QVERIFY(!r.session.busy());
        QCOMPARE(busy.last().at(0).toBool(), false);
    }
    r.session.TimerGravar->stop();
}

void TestSession::replugLinksOnlyOnAFreshReply()
{
    Rig r;
    r.usbModuleSays(UsbVersion);
    r.tick();
    QCOMPARE(r.opened.count(), 1);
    r.serialOutput();
    // A reply is waiting for the tick when the cable is pulled.
    r.usbModuleSays(UsbVersion);
    QVERIFY(!r.session.state().VersionReply.isEmpty());
    r.session.serialPort().close();
    emit r.session.serialPort().deviceLost();
    QCOMPARE(r.session.link(), ModuleSession::Link::None);
    QCOMPARE(r.resets.count(), 1);
    QVERIFY(!r.session.state().DeviceLinked);

    // Plugged straight back in: the port opens again and is only greeted.
    r.tick();
    QVERIFY(r.session.serialPort().isOpen());
    QCOMPARE(r.opened.count(), 1);
    const QByteArray wire = r.serialOutput();
    QVERIFY2(!wire.isEmpty() && onlyHandshakes(wire), wire.constData());
    r.usbModuleSays(UsbVersion);
    r.tick();
    QCOMPARE(r.opened.count(), 2);
}

void TestSession::crlfLinesOverTcp()
{
    Rig r;
    QStringList reports;
    QObject::connect(&r.session, &ModuleSession::statusReport,
                     [&](const QString &line) { reports << line; });
    QVERIFY(r.connectTcp());
    r.tcpModuleSays("+ver:Remoto Ver 2.00:x\r\n+inft:Polling\r\nruido\r\n",
                    [&] { return !reports.isEmpty(); });
    QCOMPARE(reports, QStringList{QStringLiteral("+inft:Polling\r")});
    r.tick();
    QCOMPARE(r.session.link(), ModuleSession::Link::TcpLinked);
}

// No poll is needed for a reply to be routed: it is taken when it arrives.
void TestSession::tcpRepliesAreTakenAsTheyArrive()
{
    Rig r;
    QVERIFY(r.connectTcp());
    r.session.TimerTCP->stop();
    r.peer->write(RemoteVersion);
    r.peer->flush();
    QTRY_VERIFY(!r.session.state().VersionReply.isEmpty());
    QVERIFY(!r.session.TimerTCP->isActive());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
