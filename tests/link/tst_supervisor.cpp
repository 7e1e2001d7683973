#include "linksupervisor.h"
#include "manualclock.h"
#include "modulelink.h"
#include "protocol.h"
#include "recordingside.h"
#include "requestchannel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString Version = QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM 11/2026\r");
const QString Handshake = protocol::versionHandshake();
const QString ReportsOn = protocol::statusReportsOn();

// A module link on a serial side, greeted as at start-up: the handshake has gone out
// and the first tick is 100 ms away. What it writes is the side's; what it decides
// is said in its signals.
struct Rig {
    Rig()
    {
        link.supervise(ModuleLink::FirstTick, ModuleLink::Greeting::Send);
        serial.written.clear();
    }
    // The link's next tick, after the module said `reply` (if any); what was written
    // before it is forgotten.
    void tick(const QString &reply = {})
    {
        if (!reply.isEmpty())
            serial.say(reply);
        serial.written.clear();
        tcp.written.clear();
        QVERIFY(clock.advanceToNext());
    }
    // Linked, and the session opened at the tick after the reply.
    void openSession()
    {
        tick(Version);
        QVERIFY(link.state().sessionOpen());
        serial.written.clear();
        opened.clear();
    }
    QByteArray title() const { return linked.last().at(0).toByteArray(); }
    ModuleLink::Standing standing() const { return link.state().standing; }

    ManualClock clock;
    RecordingSide serial;
    RecordingSide tcp{LinkKind::Tcp};
    ModuleLink link{&serial, clock};
    QSignalSpy linked{&link, &ModuleLink::linked};
    QSignalSpy opened{&link, &ModuleLink::sessionOpened};
    QSignalSpy closed{&link, &ModuleLink::sessionClosed};
    QSignalSpy lost{&link, &ModuleLink::linkLost};
};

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
    r.serial.say(Version);
    // Linked when the reply comes; the session waits for the tick.
    QCOMPARE(r.linked.count(), 1);
    QCOMPARE(r.title(), QByteArray("ArdeloTex GPRS Ver 2.07:SIM 11/2026"));
    QCOMPARE(r.standing(), ModuleLink::Standing::Linked);
    QCOMPARE(r.opened.count(), 0);
    QCOMPARE(r.clock.untilNext(), ModuleLink::FirstTick);
    r.tick();
    QVERIFY(r.link.state().sessionOpen());
    QCOMPARE(r.opened.count(), 1);
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::NormalInterval);
    // A heard tick greets no one: the opened session switches the reports on.
    QCOMPARE(r.serial.written, QStringList{ReportsOn});

    // Later version replies change the titles only.
    r.tick(QStringLiteral("+ver:Other Ver 3:x\r"));
    QCOMPARE(r.opened.count(), 1);
    QCOMPARE(r.title(), QByteArray("Other Ver 3:x"));
    QVERIFY(r.serial.written.isEmpty());

    // Text outside ISO-8859-1 becomes '?'.
    r.tick(QStringLiteral("xx+ver:A\u20ac Ver 1:\r"));
    QCOMPARE(r.title(), QByteArray("A? Ver 1:"));
}

void TestSupervisor::versionWithoutVerNeverLinks()
{
    Rig r;
    for (int i = 0; i < 5; ++i) {
        r.tick(QStringLiteral("+ver:ArdeloTex 2.07:x\r"));
        QCOMPARE(r.standing(), ModuleLink::Standing::Unlinked);
        QCOMPARE(r.linked.count(), 0);
        // Heard all the same: no miss, no handshake again.
        QVERIFY(r.serial.written.isEmpty());
        QCOMPARE(r.clock.untilNext(), LinkSupervisor::NormalInterval);
    }
    QCOMPARE(r.lost.count(), 0);
}

void TestSupervisor::threeSilentTicksCloseTheSession()
{
    Rig r;
    r.openSession();
    r.link.send(Handshake); // awaited from the next silent tick on

    for (int i = 0; i < 3; ++i) {
        r.tick();
        QCOMPARE(r.clock.untilNext(), LinkSupervisor::MissInterval);
        QCOMPARE(r.serial.written, QStringList{Handshake});
        QCOMPARE(r.standing() != ModuleLink::Standing::Unlinked, i < 2);
    }
    QCOMPARE(r.lost.count(), 1);
    QCOMPARE(r.closed.count(), 1);
    QVERIFY(!r.link.state().sessionOpen());

    // With no miss left the handshake goes on every 3000 ms, the link said lost each
    // time, and nothing more is closed.
    r.tick();
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::NormalInterval);
    QCOMPARE(r.serial.written, QStringList{Handshake});
    QCOMPARE(r.lost.count(), 2);
    QCOMPARE(r.closed.count(), 1);

    // One version reply brings the count back and links again.
    r.tick(Version);
    QCOMPARE(r.opened.count(), 1);
    QCOMPARE(r.lost.count(), 2);
}

void TestSupervisor::silentTickWithNothingPendingCountsNothing()
{
    Rig r;
    r.link.readBack(); // a read-back awaits no prefix: its lines are known by shape
    r.tick();
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::NormalInterval); // no miss
    QCOMPARE(r.serial.written, QStringList{Handshake});
    r.tick();
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::MissInterval); // the handshake's
}

// Each handshake ends once: answered by a version reply, or unanswered at the next
// tick that heard nothing.
void TestSupervisor::handshakesEndAnsweredOrUnanswered()
{
    RecordingSide side;
    RequestSender sender(&side);
    RequestChannel requests(sender, SessionClock::system());
    QList<Request::End> ends;
    QObject::connect(&requests, &RequestChannel::requestEnded,
                     [&](Request::Kind kind, Request::End end) {
                         if (kind == Request::Kind::Handshake)
                             ends << end;
                     });
    requests.sendHandshake();
    QVERIFY(requests.tickWentSilent()); // a reply was owed: a miss
    QCOMPARE(ends, QList<Request::End>{Request::End::TimedOut});
    requests.sendHandshake();
    requests.route(Version, LinkKind::Serial, false);
    QCOMPARE(ends, (QList<Request::End>{Request::End::TimedOut, Request::End::Answered}));
    QVERIFY(requests.tickWentSilent()); // still owed until another request takes its place
    QCOMPARE(ends.size(), 2);
}

void TestSupervisor::closedPortIsReopened()
{
    Rig r;
    r.openSession();
    // The port found closed: reopened and greeted, and the session opens anew on it.
    r.serial.open = false;
    r.tick();
    QCOMPARE(r.serial.reopenings, 1);
    QCOMPARE(r.serial.written, (QStringList{Handshake, ReportsOn}));
    QCOMPARE(r.opened.count(), 1);
}

void TestSupervisor::unlistedPortGetsNoHandshake()
{
    Rig r;
    r.serial.listed = false;
    r.tick();
    QVERIFY(r.serial.written.isEmpty());
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::MissInterval); // the greeting's miss
}

void TestSupervisor::overTcp()
{
    Rig r;
    r.link.moveTo(&r.tcp, ModuleLink::EndReason::TcpConnected, ModuleLink::Reset::IfSessionOpen);
    r.link.supervise(ModuleLink::NewWayTick, ModuleLink::Greeting::Send);
    QCOMPARE(r.tcp.written, QStringList{Handshake});
    const int looks = r.serial.looks;
    r.tick();
    // A miss, but the interval stays: only the serial link hurries.
    QCOMPARE(r.clock.untilNext(), LinkSupervisor::NormalInterval);
    QCOMPARE(r.tcp.written, QStringList{Handshake});
    QVERIFY(r.serial.written.isEmpty());
    QCOMPARE(r.serial.looks, looks);
    r.tick();
    r.tick();
    QCOMPARE(r.lost.count(), 1);
}

void TestSupervisor::versionReplyFollowedByReadBackLinesIsNotSilence()
{
    // A version reply, then read-back lines (which the supervisor does not hear)
    // before the tick: the tick is not a silent one, and sends no handshake.
    Rig r;
    r.link.readBack();
    r.serial.written.clear();
    r.serial.say(Version);
    r.serial.say(QStringLiteral("+120:10001\r"));
    r.tick();
    QCOMPARE(r.serial.written, QStringList{ReportsOn});
    QCOMPARE(r.opened.count(), 1);
}

QTEST_GUILESS_MAIN(TestSupervisor)
#include "tst_supervisor.moc"
