#include "linksupervisor.h"
#include "replyrouter.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct FakeHost : SupervisorHost {
    QStringList calls;
    QString portText = QStringLiteral("ttyACM0");
    bool listOk = true;
    bool portOpen = true;
    QByteArray linkedAs;

    void endBusy() override { calls << "cursor"; }
    bool refreshPortList(QString &text) override
    {
        calls << "refresh";
        text = portText;
        return listOk;
    }
    bool serialPortOpen() override { return portOpen; }
    void openSerialPort() override
    {
        calls << "open";
        portOpen = true;
    }
    void showPortUnreachable() override { calls << "unreachable"; }
    void showLinked(const QByteArray &title) override
    {
        calls << "linked";
        linkedAs = title;
    }
    void showLinkLost() override { calls << "lost"; }
    void openSession() override { calls << "openSession"; }
    void closeSession() override { calls << "closeSession"; }
};

struct Rig {
    LinkState state;
    IntervalTimer timer{1000ms, true};
    RequestSender sender{state};
    RequestChannel requests{state, sender, SessionClock::system()};
    FakeHost host;
    LinkSupervisor supervisor{state, timer, requests, host};
    QStringList serialSent, tcpSent;

    Rig()
    {
        sender.setSerialWriter([this](const QString &r) { serialSent << r; });
        sender.setTcpWriter([this](const QString &r) { tcpSent << r; });
    }
    void tick(const QString &reply = {})
    {
        if (!reply.isEmpty()) {
            state.ReplyLine = reply;
            state.RetryCount = 3; // as the router does for an accepted line
        }
        host.calls.clear();
        serialSent.clear();
        tcpSent.clear();
        supervisor.TimerCircuitTimer();
    }
};

const QString Version = QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM 11/2026\r");

} // namespace

class TestSupervisor : public QObject {
    Q_OBJECT
private slots:
    void versionReplyOpensTheSessionOnce();
    void versionWithoutVerNeverLinks();
    void threeSilentTicksCloseTheSession();
    void silentTickWithNothingPendingCountsNothing();
    void closedPortIsReopened();
    void unlistedPortGetsNoHandshake();
    void overTcp();
    void versionReplyFollowedByAReportStillLinks();
};

void TestSupervisor::versionReplyOpensTheSessionOnce()
{
    Rig r;
    r.tick(Version);
    QVERIFY(r.state.DeviceLinked);
    QVERIFY(r.state.SessionOpen);
    QCOMPARE(r.state.VersionTitle, QByteArray("ArdeloTex GPRS Ver 2.07:SIM 11/2026"));
    QCOMPARE(r.host.calls, (QStringList{"linked", "openSession"}));
    QVERIFY(r.state.ReplyLine.isEmpty());
    QCOMPARE(r.timer.interval(), 3000);
    QVERIFY(r.serialSent.isEmpty());

    // Later version replies change the titles only.
    r.tick(QStringLiteral("+ver:Other Ver 3:x\r"));
    QCOMPARE(r.host.calls, QStringList{"linked"});
    QCOMPARE(r.host.linkedAs, QByteArray("Other Ver 3:x"));

    // Text outside ISO-8859-1 becomes '?'.
    r.tick(QStringLiteral("xx+ver:A\u20ac Ver 1:\r"));
    QCOMPARE(r.state.VersionTitle, QByteArray("A? Ver 1:"));
}

void TestSupervisor::versionWithoutVerNeverLinks()
{
    Rig r;
    r.requests.awaitVersionReply();
    for (int i = 0; i < 5; ++i) {
        r.tick(QStringLiteral("+ver:ArdeloTex 2.07:x\r"));
        QVERIFY(!r.state.DeviceLinked);
        QCOMPARE(r.state.RetryCount, 3);
        QVERIFY(!r.host.calls.contains("lost"));
    }
}

void TestSupervisor::threeSilentTicksCloseTheSession()
{
    Rig r;
    r.tick(Version);
    r.requests.awaitVersionReply();

    const QList<int> retries{2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        r.tick();
        QCOMPARE(r.state.RetryCount, retries[i]);
        QCOMPARE(r.timer.interval(), 1000);
        QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
        QCOMPARE(r.state.DeviceLinked, i < 2);
    }
    QCOMPARE(r.host.calls, (QStringList{"cursor", "refresh", "lost", "cursor", "closeSession"}));
    QVERIFY(!r.state.SessionOpen);

    // At 0 the handshake goes on every 3000 ms and nothing is counted.
    r.tick();
    QCOMPARE(r.state.RetryCount, 0);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
    QVERIFY(!r.host.calls.contains("closeSession"));

    // One accepted line brings the count back; a version reply links again.
    r.tick(Version);
    QCOMPARE(r.state.RetryCount, 3);
    QVERIFY(r.host.calls.contains("openSession"));
}

void TestSupervisor::silentTickWithNothingPendingCountsNothing()
{
    Rig r;
    r.requests.forgetAwaited(); // a read-back has just started
    r.tick();
    QCOMPARE(r.state.RetryCount, 3);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.requests.awaited(), QStringLiteral("+ver"));
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
    r.tick();
    QCOMPARE(r.state.RetryCount, 2);
}

void TestSupervisor::closedPortIsReopened()
{
    Rig r;
    // As a failed write leaves it: port closed, link dropped, session not yet closed.
    r.state.SessionOpen = true;
    r.state.DeviceLinked = false;
    r.host.portOpen = false;
    r.tick();
    // Reopening clears the session flag, so a version reply opens a new session.
    QCOMPARE(r.host.calls, (QStringList{"cursor", "refresh", "open"}));
    QVERIFY(!r.state.SessionOpen);
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
    r.tick(Version);
    QVERIFY(r.host.calls.contains("openSession"));
}

void TestSupervisor::unlistedPortGetsNoHandshake()
{
    Rig r;
    r.host.portText.clear();
    r.requests.awaitVersionReply();
    r.tick();
    QVERIFY(r.serialSent.isEmpty());
    QCOMPARE(r.state.RetryCount, 2);

    r.host.listOk = false;
    r.state.DeviceLinked = true;
    r.tick();
    QVERIFY(!r.state.DeviceLinked);
    QVERIFY(r.host.calls.contains("unreachable"));
}

void TestSupervisor::overTcp()
{
    Rig r;
    r.state.RemoteMode = true;
    r.requests.awaitVersionReply();
    r.tick();
    QCOMPARE(r.state.RetryCount, 2);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.tcpSent, QStringList{"\rsp+ver\r"});
    QVERIFY(r.serialSent.isEmpty());
    QVERIFY(!r.host.calls.contains("refresh"));
}

void TestSupervisor::versionReplyFollowedByAReportStillLinks()
{
    // A module reporting more often than the tick: its version reply is followed by a
    // report before every tick, and it must link all the same.
    Rig r;
    r.requests.route(Version, LinkKind::Serial);
    r.requests.route(QStringLiteral("+infv:#15#27\r"), LinkKind::Serial);
    QVERIFY(!r.state.ReplyLine.contains(u"+ver:"));
    r.tick();
    QVERIFY(r.state.DeviceLinked);
    QVERIFY(r.host.calls.contains("openSession"));
    QVERIFY(r.state.VersionReply.isEmpty());
}

QTEST_GUILESS_MAIN(TestSupervisor)
#include "tst_supervisor.moc"
