#include "linksupervisor.h"
#include "recordingside.h"
#include "replyrouter.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct FakeHost : SupervisorHost {
    QStringList calls;
    QString portText = QStringLiteral("ttyACM0");
    bool portOpen = true;
    bool remote = false;
    QByteArray linkedAs;

    void endBusy() override { calls << "cursor"; }
    // As the serial side finds its way: the port list looked through, the port
    // reopened if it was closed. The connection's way is always open.
    LinkSide::Readiness readyToGreet() override
    {
        if (remote)
            return LinkSide::Readiness::Ready;
        calls << "refresh";
        if (portText.isEmpty())
            return LinkSide::Readiness::NoPort;
        if (portOpen)
            return LinkSide::Readiness::Ready;
        calls << "open";
        portOpen = true;
        return LinkSide::Readiness::Reopened;
    }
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
    IntervalTimer timer{1000ms, true};
    RecordingSide serial;
    RecordingSide tcp{LinkKind::Tcp};
    RequestSender sender{&serial};
    RequestChannel requests{sender, SessionClock::system()};
    FakeHost host;
    LinkSupervisor supervisor{timer, requests, host};
    QStringList &serialSent = serial.written;
    QStringList &tcpSent = tcp.written;

    Rig()
    {
        QObject::connect(
            &requests, &RequestChannel::lineHeard,
            [this](ReplyRule rule, const QString &line) { supervisor.lineHeard(rule, line); });
    }
    // A line as the router hands it over, on the link in use.
    void hear(const QString &line)
    {
        requests.route(line, supervisor.remote() ? LinkKind::Tcp : LinkKind::Serial,
                       supervisor.sessionOpen());
    }
    void tick(const QString &reply = {})
    {
        if (!reply.isEmpty())
            hear(reply);
        host.calls.clear();
        serialSent.clear();
        tcpSent.clear();
        supervisor.tick();
    }
};

const QString Version = QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM 11/2026\r");

} // namespace

class TestSupervisor : public QObject {
    Q_OBJECT
private slots:
    void versionReplyLinksAtOnceAndTheTickOpensTheSession();
    void versionWithoutVerNeverLinks();
    void threeSilentTicksCloseTheSession();
    void silentTickWithNothingPendingCountsNothing();
    void handshakesEndAnsweredOrUnanswered();
    void closedPortIsReopened();
    void unlistedPortGetsNoHandshake();
    void overTcp();
    void versionReplyFollowedByReadBackLinesIsNotSilence();
};

void TestSupervisor::versionReplyLinksAtOnceAndTheTickOpensTheSession()
{
    Rig r;
    r.hear(Version);
    // Linked when the reply comes; the session waits for the tick.
    QCOMPARE(r.host.calls, QStringList{"linked"});
    QVERIFY(r.supervisor.linked());
    QVERIFY(!r.supervisor.sessionOpen());
    QCOMPARE(r.supervisor.versionTitle(), QByteArray("ArdeloTex GPRS Ver 2.07:SIM 11/2026"));
    r.tick();
    QVERIFY(r.supervisor.sessionOpen());
    QCOMPARE(r.host.calls, QStringList{"openSession"});
    QVERIFY(!r.supervisor.heard());
    QCOMPARE(r.timer.interval(), 3000);
    QVERIFY(r.serialSent.isEmpty());

    // Later version replies change the titles only.
    r.tick(QStringLiteral("+ver:Other Ver 3:x\r"));
    QCOMPARE(r.host.calls, QStringList{});
    QCOMPARE(r.host.linkedAs, QByteArray("Other Ver 3:x"));

    // Text outside ISO-8859-1 becomes '?'.
    r.tick(QStringLiteral("xx+ver:A\u20ac Ver 1:\r"));
    QCOMPARE(r.supervisor.versionTitle(), QByteArray("A? Ver 1:"));
}

void TestSupervisor::versionWithoutVerNeverLinks()
{
    Rig r;
    r.requests.sendHandshake();
    for (int i = 0; i < 5; ++i) {
        r.tick(QStringLiteral("+ver:ArdeloTex 2.07:x\r"));
        QVERIFY(!r.supervisor.linked());
        QCOMPARE(r.supervisor.retries(), 3);
        QVERIFY(!r.host.calls.contains("lost"));
    }
}

void TestSupervisor::threeSilentTicksCloseTheSession()
{
    Rig r;
    r.tick(Version);
    r.tick();
    QVERIFY(r.supervisor.sessionOpen());
    r.requests.sendHandshake();

    const QList<int> retries{2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        r.tick();
        QCOMPARE(r.supervisor.retries(), retries[i]);
        QCOMPARE(r.timer.interval(), 1000);
        QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
        QCOMPARE(r.supervisor.linked(), i < 2);
    }
    QCOMPARE(r.host.calls, (QStringList{"cursor", "refresh", "lost", "cursor", "closeSession"}));
    QVERIFY(!r.supervisor.sessionOpen());

    // At 0 the handshake goes on every 3000 ms and nothing is counted.
    r.tick();
    QCOMPARE(r.supervisor.retries(), 0);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
    QVERIFY(!r.host.calls.contains("closeSession"));

    // One accepted line brings the count back; a version reply links again.
    r.tick(Version);
    QCOMPARE(r.supervisor.retries(), 3);
    QVERIFY(r.host.calls.contains("openSession"));
}

void TestSupervisor::silentTickWithNothingPendingCountsNothing()
{
    Rig r;
    r.requests.forgetAwaited(); // a read-back has just started
    r.tick();
    QCOMPARE(r.supervisor.retries(), 3);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.requests.awaited(), QStringLiteral("+ver"));
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
    r.tick();
    QCOMPARE(r.supervisor.retries(), 2);
}

// Each handshake ends once: answered by a version reply, or unanswered at the next
// tick that heard nothing.
void TestSupervisor::handshakesEndAnsweredOrUnanswered()
{
    Rig r;
    QList<Request::End> ends;
    QObject::connect(&r.requests, &RequestChannel::requestEnded,
                     [&](Request::Kind kind, Request::End end) {
                         if (kind == Request::Kind::Handshake)
                             ends << end;
                     });
    r.requests.sendHandshake();
    r.tick();
    QCOMPARE(ends, QList<Request::End>{Request::End::TimedOut});
    QCOMPARE(r.supervisor.retries(), 2);
    r.hear(Version); // to the handshake that tick sent
    QCOMPARE(ends, (QList<Request::End>{Request::End::TimedOut, Request::End::Answered}));
    r.tick();
    QCOMPARE(ends.size(), 2);
    QCOMPARE(r.supervisor.retries(), 3);
}

void TestSupervisor::closedPortIsReopened()
{
    Rig r;
    r.tick(Version);
    r.tick();
    QVERIFY(r.supervisor.sessionOpen());
    // The port found closed: reopened, and the session opens anew on it.
    r.host.portOpen = false;
    r.tick();
    QCOMPARE(r.host.calls, (QStringList{"cursor", "refresh", "open", "openSession"}));
    QCOMPARE(r.serialSent, QStringList{"\rsp+ver\r"});
}

void TestSupervisor::unlistedPortGetsNoHandshake()
{
    Rig r;
    r.host.portText.clear();
    r.requests.sendHandshake();
    r.tick();
    QVERIFY(r.serialSent.isEmpty());
    QCOMPARE(r.supervisor.retries(), 2);
}

void TestSupervisor::overTcp()
{
    Rig r;
    r.sender.setSide(&r.tcp);
    r.host.remote = true;
    r.supervisor.switchTransport();
    r.requests.sendHandshake();
    r.tcpSent.clear();
    r.tick();
    QCOMPARE(r.supervisor.retries(), 2);
    QCOMPARE(r.timer.interval(), 3000);
    QCOMPARE(r.tcpSent, QStringList{"\rsp+ver\r"});
    QVERIFY(r.serialSent.isEmpty());
    QVERIFY(!r.host.calls.contains("refresh"));
}

void TestSupervisor::versionReplyFollowedByReadBackLinesIsNotSilence()
{
    // A version reply, then read-back lines (which the supervisor does not hear)
    // before the tick: the tick is not a silent one, and sends no handshake.
    Rig r;
    r.requests.readBack();
    r.serialSent.clear();
    r.hear(Version);
    r.hear(QStringLiteral("+120:10001\r"));
    r.tick();
    QVERIFY(r.serialSent.isEmpty());
    QVERIFY(r.host.calls.contains("openSession"));
}

QTEST_GUILESS_MAIN(TestSupervisor)
#include "tst_supervisor.moc"
