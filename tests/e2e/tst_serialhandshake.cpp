/*
 * Runs three exchanges between the link code and a simulated module, with no window involved.
 * Requests go from RequestChannel or RequestSender through PortSide to the SerialTransport.
 * Received bytes go from the transport to LineAssembler, whose completed lines RequestChannel
 * routes to signals that the tests record. The whole chain and the child process are built anew
 * before each test and taken down after it.
 */
#include "lineassembler.h"
#include "linkside.h"
#include "protocol.h"
#include "replyrouter.h"
#include "requestchannel.h"
#include "requestsender.h"
#include "serialtransport.h"
#include "simprocess.h"

#include <QSignalSpy>
#include <QTest>

// The program's link code on one end of a real pseudo-terminal, the simulated module
// on the other: what the program sends is what the module sees, byte for byte, and
// what the module answers comes back as routed reply lines.
namespace {

// The bare port as the sender's side: the bytes go straight to it.
class PortSide : public LinkSide {
public:
    // Keeps only a reference, so the port must outlive this side.
    explicit PortSide(SerialTransport &port) : m_port(port) {}
    LinkKind kind() const override { return LinkKind::Serial; }
    QString place() const override { return m_port.address(); }

protected:
    bool writeBytes(const QString &request) override { return m_port.write(request); }

private:
    SerialTransport &m_port;
};

} // namespace

class TestSerialHandshake : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handshakeRoutesTheVersionReply();
    void readBackLinesReachTheirConsumer();
    void statusReportsFlowWhileSwitchedOn();

private:
    SimProcess *m_sim = nullptr;
    QString m_heardVersion;
    SerialTransport *m_serial = nullptr;
    LineAssembler *m_assembler = nullptr;
    PortSide *m_side = nullptr;
    RequestSender *m_sender = nullptr;
    RequestChannel *m_requests = nullptr;
    QStringList m_traces;
    QStringList m_parameterLines;
    QStringList m_reports;
};

void TestSerialHandshake::init()
{
    m_sim = new SimProcess;
    const QString pty = m_sim->start({QStringLiteral("--period"), QStringLiteral("100")});
    QVERIFY2(!pty.isEmpty(), "the simulated module did not report its pseudo-terminal");

    // One test object serves all the test functions, so what an earlier one recorded must go
    // before the next starts.
    m_heardVersion.clear();
    m_traces.clear();
    m_parameterLines.clear();
    m_reports.clear();
    m_serial = new SerialTransport;
    m_side = new PortSide(*m_serial);
    m_sender = new RequestSender(m_side);
    m_requests = new RequestChannel(*m_sender, SessionClock::system());
    connect(m_requests, &RequestChannel::lineHeard, this,
            [this](ReplyRule rule, const QString &line) {
                if (rule == ReplyRule::Version)
                    m_heardVersion = line;
            });
    connect(m_requests, &RequestChannel::statusReport, this,
            [this](const QString &line) { m_reports << line; });
    // The first callback records trace text, the second feeds lines to the channel; the channel
    // must therefore exist before bytes arrive.
    m_assembler = new LineAssembler(
        [this](TraceKind, const QString &text) { m_traces << text; },
        [this](const QString &line) { m_requests->route(line, LinkKind::Serial, true); });
    connect(m_serial, &SerialTransport::bytesReceived, this,
            [this](const QByteArray &bytes) { m_assembler->bytesArrived(bytes); });

    // Opened last, once every receiver is connected, so no early bytes are missed.
    QVERIFY2(m_serial->open(pty), qPrintable(m_serial->port().errorString()));
}

void TestSerialHandshake::cleanup()
{
    // Users go before what they use: the assembler's callback calls the channel, which was built
    // on the sender, then the side, then the port. No event may be processed in between, as the
    // port's connection still points at the deleted assembler.
    delete m_assembler;
    delete m_requests;
    delete m_sender;
    delete m_side;
    delete m_serial;
    // stop() gives -1 when it has to kill the child, so 0 demands that the simulator ended by
    // itself.
    QCOMPARE(m_sim->stop(), 0);
    delete m_sim;
}

void TestSerialHandshake::handshakeRoutesTheVersionReply()
{
    Request *handshake = m_requests->sendHandshake();
    QVERIFY(handshake);
    bool answered = false;
    connect(handshake, &Request::finished, this,
            [&answered](Request::End end) { answered = end == Request::End::Answered; });
    QCOMPARE(m_requests->awaited(), QStringLiteral("+ver"));
    QTRY_VERIFY_WITH_TIMEOUT(m_heardVersion.contains(u"+ver:"), 5000);
    // Checked without a further wait: the request must have finished by the time its line is
    // heard.
    QVERIFY(answered);
    QVERIFY(m_heardVersion.endsWith(u'\r'));
    QVERIFY(m_heardVersion.contains(u" Ver "));
    QCOMPARE(m_traces.last(), QStringLiteral("-->") + m_heardVersion);
    // The reply's '\r' completes the line, so nothing may stay held.
    QCOMPARE(m_assembler->heldCount(), 0);
}

void TestSerialHandshake::readBackLinesReachTheirConsumer()
{
    Request *readBack = m_requests->readBack();
    connect(readBack, &Request::replied, this,
            [this](const QString &line) { m_parameterLines << line; });
    bool answered = false;
    connect(readBack, &Request::finished, this,
            [&answered](Request::End end) { answered = end == Request::End::Answered; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    // The end of the request is the only thing awaited, so all 12 lines must have been delivered
    // before it.
    QCOMPARE(m_parameterLines.size(), 12);
    QVERIFY(m_parameterLines.contains(QStringLiteral("+120:10001\r")));
}

void TestSerialHandshake::statusReportsFlowWhileSwitchedOn()
{
    m_sender->send(protocol::statusReportsOn());
    // Three reports from one request show a repeating flow, not a single answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_reports.size() >= 3, 5000);
    for (const QString &report : std::as_const(m_reports))
        QVERIFY2(report.startsWith(u"+inf"), qPrintable(report));
    m_sender->send(protocol::statusReportsOff());
}

QTEST_GUILESS_MAIN(TestSerialHandshake)
#include "tst_serialhandshake.moc"
