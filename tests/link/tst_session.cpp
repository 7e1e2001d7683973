// The module session without any window, on two transports the test holds in its
// hand and a clock it moves on. What is checked is what the window would be told and
// what goes out on each wire, and when, as one transport takes over from the other.

#include "faketransport.h"
#include "linkselector.h"
#include "manualclock.h"
#include "programmingsession.h"
#include "protocol.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray UsbVersion = "+ver:USB Ver 1.00:x\r";
const QByteArray RemoteVersion = "+ver:Remoto Ver 2.00:x\r";
const QString Handshake = protocol::versionHandshake();
const QString Port = QStringLiteral("/dev/pts/fake");

struct Rig {
    Rig()
        : opened(&session.moduleLink(), &ModuleLink::sessionOpened),
          linked(&session.moduleLink(), &ModuleLink::linked),
          resets(&session.moduleLink(), &ModuleLink::resetRequested),
          interrupted(&session.moduleLink(), &ModuleLink::writeInterrupted),
          notices(&session, &LinkSelector::noticeRaised)
    {
        QObject::connect(&session, &LinkSelector::linkChanged,
                         [this](LinkSelector::Link now) { link = now; });
        session.selectPort(Port);
        session.openSavedPort();
    }

    // The supervisor's next tick, wherever it falls.
    void tick() { QVERIFY(clock.advanceToNext()); }

    void clickConnect() { session.toggleTcp(QStringLiteral("192.0.2.7"), QStringLiteral("5000")); }

    // Connected over TCP; the module has been sent the handshake.
    void connectTcp()
    {
        clickConnect();
        QVERIFY(remote->pending());
        remote->accept();
        QCOMPARE(link, LinkSelector::Link::TcpCommunicating);
        QCOMPARE(remote->requests(), QStringList{Handshake});
    }

    // A TCP session opened with the module: linked and reported.
    void openTcpSession()
    {
        connectTcp();
        remote->feed(RemoteVersion);
        tick();
        QCOMPARE(link, LinkSelector::Link::TcpLinked);
        QCOMPARE(opened.count(), 1);
        opened.clear();
        linked.clear();
        resets.clear();
        remote->clearSent();
        serial->clearSent();
    }

    // The TCP link ends by the user's click, or because a write found it gone.
    void endTcp(bool byUser)
    {
        if (byUser) {
            clickConnect();
        } else {
            remote->refuseWrites();
            session.moduleLink().send(protocol::statusReportsOn());
        }
    }

    ManualClock clock;
    FakeTransport *serial = new FakeTransport(clock);
    FakeTransport *remote = new FakeTransport(clock, true);
    LinkSelector session{serial, remote, clock};
    QSignalSpy opened;
    QSignalSpy linked;
    QSignalSpy resets;
    QSignalSpy interrupted;
    QSignalSpy notices;
    LinkSelector::Link link = LinkSelector::Link::None; // as last said
};

LinkSelector::Notice noticeAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<LinkSelector::Notice>();
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void greetingAndSupervisorTiming();
    void endOfTcpNeverLinksTheSilentSerialSide_data();
    void endOfTcpNeverLinksTheSilentSerialSide();
    void pendingAttemptHoldsTheSerialSide();
    void connectAndDisconnectDoOnlyWhatTheySay();
    void attemptGivenUpAfterItsBound_data();
    void attemptGivenUpAfterItsBound();
    void refusedWhileUsbLinked();
    void failedOpeningWriteOverTcpStopsTheOpening();
    void lostConnectionIsSaidOnceAndEndsAtTheNextWrite();
    void endOfTcpEndsWhatWasUnderWay_data();
    void endOfTcpEndsWhatWasUnderWay();
    void replugLinksOnlyOnAFreshReply();
    void crlfLinesOverTcp();
    void lateTcpReplyLinksWhenItComes();
    void silentReadEndsAtItsDeadline_data();
    void silentReadEndsAtItsDeadline();
    void lostLinkEndsTheReadUnderWay();
};

// The handshake at once, the first tick 100 ms later, then every 3000 ms, and every
// 1000 ms while the module owes a reply.
void TestSession::greetingAndSupervisorTiming()
{
    Rig r;
    QCOMPARE(r.serial->requests(), QStringList{Handshake});
    QCOMPARE(r.serial->sent().at(0).at, 0);
    r.serial->feed(UsbVersion);
    r.clock.advance(99);
    QCOMPARE(r.opened.count(), 0);
    r.clock.advance(1);
    QCOMPARE(r.opened.count(), 1); // linked at the first tick, 100 ms in
    QCOMPARE(r.serial->requests(1), QStringList{protocol::statusReportsOn()});
    r.serial->clearSent();

    // Silent from now on: a handshake each tick, a second apart while the handshake
    // is owed a reply, and the link is lost at the third miss. The tick after that is
    // still a second away; then the supervisor looks every 3 s.
    const auto times = [&r] {
        QList<qint64> at;
        for (const FakeTransport::Sent &sent : r.serial->sent())
            at << (sent.request == Handshake ? sent.at : -1);
        return at;
    };
    r.clock.advance(5000);
    QCOMPARE(times(), (QList<qint64>{3100, 4100, 5100}));
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(r.resets.count(), 1);
    r.clock.advance(4000);
    QCOMPARE(times(), (QList<qint64>{3100, 4100, 5100, 6100, 9100}));
}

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
    r.openTcpSession();
    // The module's next version reply is in (it links at once), and the supervisor
    // has not looked yet.
    r.remote->feed(RemoteVersion);
    QCOMPARE(r.linked.count(), 1);
    r.linked.clear();

    const qint64 ended = r.clock.now();
    r.endTcp(byUser);
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(r.resets.count(), 1);
    if (byUser) {
        QCOMPARE(r.remote->requests(), QStringList{protocol::statusReportsOff()});
        QVERIFY(r.remote->finished());
        QCOMPARE(noticeAt(r.notices, 0), LinkSelector::Notice::ConnectionFinished);
    }

    // The serial side is looked at again, a second after, and its silence links
    // nothing.
    r.serial->clearSent();
    r.clock.advance(1000 + 3000 + 1000);
    QCOMPARE(r.linked.count(), 0);
    QCOMPARE(r.opened.count(), 0);
    QCOMPARE(r.serial->requests(), (QStringList{Handshake, Handshake, Handshake}));
    QCOMPARE(r.serial->sent().at(0).at - ended, 1000);
    QCOMPARE(r.serial->sent().at(2).at - ended, 5000);
}

// The window's one button connects, waits for the attempt's outcome, and disconnects.
void TestSession::connectAndDisconnectDoOnlyWhatTheySay()
{
    Rig r;
    r.clickConnect();
    r.clickConnect(); // one attempt at a time: the button waits for its outcome
    QCOMPARE(r.remote->openings(), 1);
    QVERIFY(r.remote->pending());
    r.remote->accept();
    QCOMPARE(r.link, LinkSelector::Link::TcpCommunicating);
    QCOMPARE(r.remote->requests(), QStringList{Handshake});

    r.clickConnect(); // "Desconectar"
    QCOMPARE(r.remote->requests(), (QStringList{Handshake, protocol::statusReportsOff()}));
    QVERIFY(r.remote->finished());
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(noticeAt(r.notices, 0), LinkSelector::Notice::ConnectionFinished);
}

void TestSession::pendingAttemptHoldsTheSerialSide()
{
    Rig r;
    r.serial->clearSent();
    QSignalSpy ports(&r.session, &LinkSelector::portListChanged);
    QSignalSpy status(&r.session, &LinkSelector::linkStatusChanged);
    r.clickConnect();
    QCOMPARE(r.link, LinkSelector::Link::TcpConnecting);
    QVERIFY(r.remote->pending());
    QVERIFY(r.session.moduleLink().activity().busy());

    // A USB module answers while the attempt is pending: kept, not routed.
    r.serial->feed(UsbVersion);
    // What the user does meanwhile is not taken, and the supervisor waits too.
    r.session.choosePort(QStringLiteral("ttyACM9"));
    QCOMPARE(r.session.portChoice().current(), Port);
    QCOMPARE(ports.count(), 1);
    QCOMPARE(r.resets.count(), 0);
    r.session.moduleLink().send(protocol::statusReportsOn());
    r.clock.advance(10000);
    QVERIFY(r.serial->sent().isEmpty());
    QCOMPARE(r.serial->openings(), 1);
    // The panels keep saying what is going on.
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).value<LinkSelector::LinkStatus>(),
             LinkSelector::LinkStatus::Connecting);

    r.remote->accept();
    QCOMPARE(r.link, LinkSelector::Link::TcpCommunicating);
    QCOMPARE(r.remote->requests(), QStringList{Handshake});
    // The USB reply was routed when the attempt ended, and dropped by the switch: the
    // first tick, 500 ms after the connection, links nothing.
    r.clock.advance(500);
    QCOMPARE(r.linked.count(), 0);
    QCOMPARE(r.remote->requests(), (QStringList{Handshake, Handshake}));
    QCOMPARE(r.remote->sent().at(1).at - r.remote->sent().at(0).at, 500);
    QVERIFY(r.serial->sent().isEmpty());
}

void TestSession::attemptGivenUpAfterItsBound_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("after");
    QTest::newRow("no answer: 15 s") << "5000" << false << qint64(RemoteConnection::ConnectBound);
    QTest::newRow("refused") << "5000" << true << qint64(0);
    QTest::newRow("port not a number") << "50x0" << false << qint64(0);
    QTest::newRow("port out of range") << "70000" << false << qint64(0);
}

void TestSession::attemptGivenUpAfterItsBound()
{
    QFETCH(QString, portText);
    QFETCH(bool, refused);
    QFETCH(qint64, after);
    Rig r;
    r.clock.advance(100); // the first tick: nothing answered
    r.session.toggleTcp(QStringLiteral("192.0.2.7"), portText);
    if (refused)
        r.remote->refuse();
    r.clock.advance(after - 1);
    if (after > 0) {
        QCOMPARE(r.notices.count(), 0);
        r.clock.advance(1);
    }
    QCOMPARE(r.notices.count(), 1);
    QCOMPARE(noticeAt(r.notices, 0), LinkSelector::Notice::ConnectFailed);
    QCOMPARE(r.link, LinkSelector::Link::None);
    QVERIFY(!r.session.moduleLink().activity().busy());
    QVERIFY(!r.remote->pending());
    // The serial side's supervisor goes on looking for a module.
    r.serial->clearSent();
    r.clock.advance(3000);
    QVERIFY(!r.serial->sent().isEmpty());
    QCOMPARE(r.serial->requests().filter(Handshake).size(), r.serial->sent().size());
}

void TestSession::refusedWhileUsbLinked()
{
    Rig r;
    r.serial->feed(UsbVersion);
    r.tick();
    QCOMPARE(r.link, LinkSelector::Link::Serial);
    r.clickConnect();
    QCOMPARE(r.notices.count(), 1);
    QCOMPARE(noticeAt(r.notices, 0), LinkSelector::Notice::UsbLinked);
    QCOMPARE(r.link, LinkSelector::Link::Serial);
    QCOMPARE(r.remote->openings(), 0);
    // Nothing holds the serial side: its supervisor goes on.
    r.serial->clearSent();
    r.tick();
    QCOMPARE(r.serial->requests(), QStringList{Handshake});
}

void TestSession::failedOpeningWriteOverTcpStopsTheOpening()
{
    Rig r;
    QSignalSpy opening(&r.session, &LinkSelector::sessionOpening);
    r.connectTcp();
    r.remote->feed(RemoteVersion);
    r.remote->refuseWrites();
    r.serial->clearSent();
    r.tick(); // links, and its status-report switch finds the connection gone
    QCOMPARE(r.linked.count(), 1);
    QCOMPARE(opening.count(), 1);
    QCOMPARE(r.opened.count(), 0);
    QCOMPARE(r.link, LinkSelector::Link::None);
    QVERIFY(r.serial->sent().isEmpty());
}

// The far end closes: the user is told once, and the link ends when the supervisor
// next writes, as it would find out on a blocking socket.
void TestSession::lostConnectionIsSaidOnceAndEndsAtTheNextWrite()
{
    Rig r;
    r.openTcpSession();
    r.remote->drop();
    r.remote->drop();
    QCOMPARE(r.notices.count(), 1);
    QCOMPARE(noticeAt(r.notices, 0), LinkSelector::Notice::ConnectionError);
    QCOMPARE(r.link, LinkSelector::Link::TcpLinked);
    r.clock.advance(3000); // a silent tick: its handshake finds the link gone
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(r.resets.count(), 1);
    QCOMPARE(r.notices.count(), 1);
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
    ProgrammingSession programming(r.session.moduleLink());
    r.openTcpSession();
    if (writing) {
        programming.config().setText(143, QStringLiteral("30"));
        programming.config().mark(143);
        programming.writeParameters();
        r.clock.advance(100);
        QCOMPARE(r.remote->requests().last(), QStringLiteral("\rsp+143=30\r"));
    } else {
        programming.readBack();
    }
    QVERIFY(r.session.moduleLink().activity().busy());
    QSignalSpy passes(&programming, &ProgrammingSession::passFinished);
    r.endTcp(byUser);
    // A write is ended by its sequencer, told why; a read ends here.
    QCOMPARE(r.interrupted.count(), writing ? 1 : 0);
    QCOMPARE(passes.count(), writing ? 1 : 0);
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(!r.session.moduleLink().activity().busy());
    // Nothing of it goes on, on either wire.
    r.remote->clearSent();
    r.serial->clearSent();
    r.clock.advance(2500);
    QVERIFY(r.remote->sent().isEmpty());
    QCOMPARE(r.serial->requests(), QStringList{Handshake});
}

void TestSession::replugLinksOnlyOnAFreshReply()
{
    Rig r;
    r.serial->feed(UsbVersion);
    r.tick();
    QCOMPARE(r.opened.count(), 1);
    // A reply is waiting for the tick when the cable is pulled.
    r.serial->feed(UsbVersion);
    r.serial->drop();
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(r.resets.count(), 1);
    QVERIFY(!r.session.serialPort().open);

    // Plugged straight back in: the port opens again and is only greeted.
    r.serial->clearSent();
    r.tick();
    QVERIFY(r.session.serialPort().open);
    QCOMPARE(r.serial->openings(), 2);
    QCOMPARE(r.opened.count(), 1);
    QCOMPARE(r.serial->requests(), QStringList{Handshake});
    r.serial->feed(UsbVersion);
    r.tick();
    QCOMPARE(r.opened.count(), 2);
}

void TestSession::crlfLinesOverTcp()
{
    Rig r;
    QStringList reports;
    QObject::connect(&r.session.moduleLink(), &ModuleLink::statusReport,
                     [&](const QString &line) { reports << line; });
    r.connectTcp();
    r.remote->feed("+ver:Remoto Ver 2.00:x\r\n+inft:Po");
    r.remote->feed("lling\r\nruido\r\n");
    QCOMPARE(reports, QStringList{QStringLiteral("+inft:Polling\r")});
    r.tick();
    QCOMPARE(r.link, LinkSelector::Link::TcpLinked);
}

// A module answering over GPRS 0.61 s after the connection: linked when its reply
// comes, though the supervisor's next tick (which opens the session) is 3.5 s in. The
// wire is as before: the handshakes at 0 and 500 ms, the reports switched on at 3.5 s.
void TestSession::lateTcpReplyLinksWhenItComes()
{
    Rig r;
    r.connectTcp();
    const qint64 connected = r.clock.now();
    r.clock.advance(610);
    QCOMPARE(r.remote->requests(), (QStringList{Handshake, Handshake}));
    r.remote->feed(RemoteVersion);
    QCOMPARE(r.linked.count(), 1);
    QCOMPARE(r.linked.at(0).at(0).toByteArray(), QByteArray("Remoto Ver 2.00:x"));
    QCOMPARE(r.opened.count(), 0);
    r.clock.advance(3500 - 610 - 1);
    QCOMPARE(r.opened.count(), 0);
    r.clock.advance(1);
    QCOMPARE(r.opened.count(), 1);
    const QList<FakeTransport::Sent> sent = r.remote->sent();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(1).at - connected, 500);
    QCOMPARE(sent.at(2).request, protocol::statusReportsOn());
    QCOMPARE(sent.at(2).at - connected, 3500);
}

void TestSession::silentReadEndsAtItsDeadline_data()
{
    QTest::addColumn<bool>("operators");
    QTest::newRow("read-back") << false;
    QTest::newRow("operator list") << true;
}

// A module that stops answering half-way through a read but goes on reporting: the
// link stays, and the read ends once, timed out, as long after its last line as an
// item may wait; the session is idle and no longer busy.
void TestSession::silentReadEndsAtItsDeadline()
{
    QFETCH(bool, operators);
    Rig r;
    r.serial->feed(UsbVersion);
    r.tick();
    QVERIFY(r.session.moduleLink().state().sessionOpen());
    QSignalSpy timedOut(&r.session.moduleLink(), &ModuleLink::readTimedOut);
    Request *read =
        operators ? r.session.moduleLink().readOperators() : r.session.moduleLink().readBack();
    QList<Request::End> ends;
    connect(read, &Request::finished, this, [&ends](Request::End end) { ends << end; });
    QVERIFY(r.session.moduleLink().activity().busy());
    r.clock.advance(100);
    r.serial->feed(operators ? "+A00:Movistar\r" : "+120:10001\r");
    const qint64 lastLine = r.clock.now();
    for (int second = 1; second <= 9; ++second) {
        r.clock.advance(1000);
        r.serial->feed("+infv:#15#27\r");
        QCOMPARE(ends.isEmpty(), r.clock.now() - lastLine < Request::ReadSilence);
    }
    QCOMPARE(ends, QList<Request::End>{Request::End::TimedOut});
    QCOMPARE(timedOut.count(), 1);
    QVERIFY(r.session.moduleLink().state().sessionOpen());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(!r.session.moduleLink().activity().busy());
}

// A module gone silent in the middle of a read: the link is lost at the third miss,
// and the read ends then, cancelled, with the session idle.
void TestSession::lostLinkEndsTheReadUnderWay()
{
    Rig r;
    r.serial->feed(UsbVersion);
    r.tick();
    Request *read = r.session.moduleLink().readOperators();
    QList<Request::End> ends;
    connect(read, &Request::finished, this, [&ends](Request::End end) { ends << end; });
    r.clock.advance(5000);
    QCOMPARE(r.link, LinkSelector::Link::None);
    QCOMPARE(ends, QList<Request::End>{Request::End::Cancelled});
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QVERIFY(!r.session.moduleLink().activity().busy());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
