#include "colours.h"
#include "faketransport.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "linktexts.h"
#include "principal.h"
#include "programmingparts.h"
#include "serialtransport.h"
#include "simprocess.h"
#include "startoptions.h"
#include "statuspanels.h"
#include "tcptransport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The program reaching the simulated module over TCP on 127.0.0.1.
class TestTcp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectsAndWorksOverTcpOnly();
    void replySplitAcrossSegmentsIsRoutedWhole();
    void crlfLineEndsFillEveryField();
    void silentModuleEndsTheSessionNotTheConnection();
    void userDisconnects();
    void noSerialSessionFromTheTcpModulesReply_data();
    void noSerialSessionFromTheTcpModulesReply();
    void silentUsbModuleNeverLinksAfterTcp_data();
    void silentUsbModuleNeverLinksAfterTcp();
    void failedStatusSwitchStopsTheSessionOpening();
    void serialSideWaitsForTheAttempt();
    void failedAttemptResumesTheSerialSide();
    void teardownEndsAWriteOrARead_data();
    void teardownEndsAWriteOrARead();
    void serverCloseAndNextWriteTearDownSilently();
    void badPorts_data();
    void badPorts();
    void refusedWhileUsbLinked();
    void eventLoopRunsWhileConnecting();
    void serialSupervisedAgainAfterwards();

private:
    void startWindow(const StartOptions &options);
    void connectTo(quint16 port);
    void linkOverTcp();
    // The supervisor's next tick; the version replies counted since start afresh.
    void tick()
    {
        m_versionReplies = 0;
        QVERIFY(m_clock.advanceToNext());
    }

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<SimProcess> m_sim;
    quint16 m_port = 0;
    ManualClock m_clock;
    std::unique_ptr<TFPrincipal> m_w;
    QStringList m_serial;
    QStringList m_messages;
    // What the session said: where the link stands, and the version replies that
    // linked a module (since the last tick, and in all).
    LinkSelector::Link m_link = LinkSelector::Link::None;
    int m_versionReplies = 0;
    int m_linkedTotal = 0;
};

void TestTcp::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
    m_sim = std::make_unique<SimProcess>();
    m_port = m_sim->startTcp(
        {QStringLiteral("--verbose"), QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(m_port != 0);
    // No USB module: the serial side is a fake port, open, that hears what is sent
    // to it and answers nothing.
    auto *serial = new FakeTransport(m_clock);
    serial->open(QStringLiteral("/dev/pts/fake"));
    StartOptions options;
    options.linkSelector = new LinkSelector(serial, new TcpTransport, m_clock);
    startWindow(options);
}

void TestTcp::startWindow(const StartOptions &options)
{
    // The ticks are the test's to give: the session's clock stands still.
    m_w = options.linkSelector ? settledOn(m_clock, std::make_unique<TFPrincipal>(options))
                               : windowOnClock(m_clock, options);
    m_serial.clear();
    m_messages.clear();
    m_link = LinkSelector::Link::None;
    m_versionReplies = 0;
    m_linkedTotal = 0;
    connect(&m_w->linkSelector(), &LinkSelector::linkChanged, this,
            [this](LinkSelector::Link link) { m_link = link; });
    connect(&m_w->linkSelector().moduleLink(), &ModuleLink::linked, this, [this] {
        ++m_versionReplies;
        ++m_linkedTotal;
    });
    connect(&m_w->linkSelector(), &LinkSelector::requestSent, this,
            [this](const QString &request, bool tcp) {
                if (!tcp)
                    m_serial << request;
            });
    m_w->showMessage = [this](QMessageBox::Icon, const QString &t) { m_messages << t; };
}

void TestTcp::cleanup()
{
    m_w.reset();
    m_sim.reset();
}

void TestTcp::connectTo(quint16 port)
{
    m_w->ui().EIPRemot->setText(QStringLiteral("127.0.0.1"));
    m_w->ui().EPortRemot->setText(QString::number(port));
    QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
}

void TestTcp::linkOverTcp()
{
    connectTo(m_port);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().remote(), 5000);
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Comunicando"));
    QCOMPARE(m_clock.untilNext(), 500); // the first tick after the connection
    QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 5000);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
}

void TestTcp::connectsAndWorksOverTcpOnly()
{
    linkOverTcp();
    const PrincipalUi &u = m_w->ui();
    QCOMPARE(u.BBConectarRemot->text(), QStringLiteral("CONECTADO"));
    QCOMPARE(panelColour(u.PIP), fromToolkitColour(ToolkitColour::Lime));
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(u.BBUSB->isHidden());
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("CONECTADO"));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QCOMPARE(u.EPort->text(), QStringLiteral("10001"));
    QVERIFY(m_sim->log().contains(QStringLiteral("<- sp+1xx")));
    QVERIFY(m_serial.isEmpty());
}

// A module that ends its lines with CR LF: each reply after the first starts with
// the LF, and is still read from its '+'.
void TestTcp::crlfLineEndsFillEveryField()
{
    linkOverTcp();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QVERIFY(m_sim->control("crlf on"));
    const PrincipalUi &u = m_w->ui();
    const QList<std::pair<QLineEdit *, QString>> expected = {
        {u.EPort, "10001"},    {u.EPasSMS, "1234"},     {u.EIPServidor, "192.0.2.10/5000"},
        {u.ECompte, "123456"}, {u.ETempsPolling, "10"}, {u.EIPCra, "198.51.100.20/9000"},
        {u.EAbonat, "1234"},   {u.ETempsXec, "30"}};
    for (const auto &[field, text] : expected)
        field->setText(QStringLiteral("x"));
    m_w->programming().readBack();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 10000);
    for (const auto &[field, text] : expected)
        QCOMPARE(field->text(), text);
    QCOMPARE(u.CBBaudrate->currentText(), QStringLiteral("115200"));
    QCOMPARE(u.CBIPServidor->currentIndex(), 2);
    QCOMPARE(u.CBIPCRA->currentIndex(), 2);
}

void TestTcp::replySplitAcrossSegmentsIsRoutedWhole()
{
    linkOverTcp();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QVERIFY(m_sim->control("split on"));
    m_w->ui().EPort->setText(QStringLiteral("1"));
    m_w->ui().EIPCra->setText(QStringLiteral("x"));
    m_w->programming().readBack();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 10000);
    QCOMPARE(m_w->ui().EPort->text(), QStringLiteral("10001"));
    QCOMPARE(m_w->ui().EIPCra->text(), QStringLiteral("198.51.100.20/9000"));
}

void TestTcp::silentModuleEndsTheSessionNotTheConnection()
{
    linkOverTcp();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QVERIFY(m_sim->control("silent on"));
    QTest::qWait(200);
    int ticks = 0;
    while (m_w->linkSelector().moduleLink().state().sessionOpen() && ticks < 6) {
        tick();
        ++ticks;
    }
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QVERIFY(ticks <= 4);
    QVERIFY(m_w->linkSelector().moduleLink().state().remote());
    QVERIFY(!m_w->linkSelector().moduleLink().state().side->place().isEmpty()); // still connected
    QCOMPARE(panelColour(m_w->ui().PIP), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!m_w->ui().BBUSB->isHidden());
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
}

void TestTcp::userDisconnects()
{
    linkOverTcp();
    // Once the read-back is over: a module still sending when the connection closes
    // answers the close with a reset, and the reset may take the farewell still
    // unread in its buffer with it.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
    QCOMPARE(m_messages, QStringList{linktexts::ConnectionFinished});
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->log().contains(QStringLiteral("<- sp+Ninf")), 5000);
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Conectar"));
    QCOMPARE(panelColour(m_w->ui().PIP), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!m_w->ui().BBUSB->isHidden());
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
}

// The TCP link ends with the module's version reply still unread by the supervisor:
// nothing answers on the serial side, so the ticks that follow must not take that
// reply for a USB module.
void TestTcp::noSerialSessionFromTheTcpModulesReply_data()
{
    QTest::addColumn<bool>("byTheUser"); // else by a failed write
    QTest::newRow("the user disconnects") << true;
    QTest::newRow("a write fails") << false;
}

void TestTcp::noSerialSessionFromTheTcpModulesReply()
{
    QFETCH(bool, byTheUser);
    linkOverTcp();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    tick(); // the keep-alive handshake
    QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 5000);

    if (byTheUser) {
        QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
    } else {
        QCOMPARE(m_sim->stop(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().side->place().isEmpty(),
                                 5000);
        m_w->linkSelector().moduleLink().send(protocol::versionHandshake());
    }
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    const int linkedBefore = m_linkedTotal;

    // What the TCP module said counts for nothing on the serial side: no tick opens a
    // session there.
    m_serial.clear();
    for (int i = 0; i < 3; ++i)
        tick();
    for (const QString &request : std::as_const(m_serial))
        QVERIFY2(!request.contains(u"Sinf") && !request.contains(u"1xx"), qPrintable(request));
    const PrincipalUi &u = m_w->ui();
    QCOMPARE(m_linkedTotal, linkedBefore);
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!u.BBLlegir->isEnabled());
}

void TestTcp::silentUsbModuleNeverLinksAfterTcp_data()
{
    QTest::addColumn<bool>("byTheUser"); // else by a failed write
    QTest::addColumn<int>("point");      // where in the supervisor's cycle it ends
    const char *points[] = {"during the read-back", "reply pending", "reply taken"};
    for (int point = 0; point < 3; ++point) {
        QTest::addRow("the user disconnects, %s", points[point]) << true << point;
        QTest::addRow("a write fails, %s", points[point]) << false << point;
    }
}

// Two modules, two processes: one over TCP, one on the serial port that hears
// everything and answers nothing. However the TCP session ends, the serial side
// is only greeted: no session opens on it and it is asked for nothing else.
void TestTcp::silentUsbModuleNeverLinksAfterTcp()
{
    QFETCH(bool, byTheUser);
    QFETCH(int, point);
    SimProcess usb;
    const QString pty = usb.start({QStringLiteral("--verbose")});
    QVERIFY(!pty.isEmpty());
    QVERIFY(usb.control("silent on"));
    startWindow({}); // on the real serial port this time
    LinkSelector &s = m_w->linkSelector();
    s.selectPort(pty);
    s.openSavedPort();

    linkOverTcp();
    if (point > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().activity().kind()
                                     == SessionActivity::Kind::Idle,
                                 5000);
        tick(); // the keep-alive handshake
        QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 10000);
        if (point == 2)
            tick();
    }
    if (byTheUser) {
        QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
    } else {
        QCOMPARE(m_sim->stop(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(s.moduleLink().state().side->place().isEmpty(), 5000);
        s.moduleLink().send(protocol::versionHandshake());
    }
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QCOMPARE(m_link, LinkSelector::Link::None);
    const int linkedBefore = m_linkedTotal;

    for (int i = 0; i < 3; ++i) {
        tick();
        QTest::qWait(50); // time for an answer that must not come
    }
    const PrincipalUi &u = m_w->ui();
    QCOMPARE(m_linkedTotal, linkedBefore);
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!u.BBLlegir->isEnabled());
    QCOMPARE(m_w->windowTitle(), TFPrincipal::defaultTitle());
    QTRY_VERIFY_WITH_TIMEOUT(usb.log().contains(QStringLiteral("<- sp+ver")), 5000);
    const QString heard = usb.log();
    QVERIFY2(!heard.contains(u"Sinf") && !heard.contains(u"sp+1"), qPrintable(heard));
}

// A connection attempt stands for one blocking step: the serial supervisor does
// not tick, nothing is sent, and what a USB module says meanwhile is not routed
// before the attempt ends, so it cannot link beside the TCP module.
void TestTcp::serialSideWaitsForTheAttempt()
{
    connectTo(m_port);
    QCOMPARE(m_link, LinkSelector::Link::TcpConnecting);
    QCOMPARE(m_clock.untilNext(), RemoteConnection::ConnectBound); // no tick meanwhile
    const PrincipalUi &u = m_w->ui();
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("Conectando"));
    QCOMPARE(u.SBEstat->panelText(1),
             QStringLiteral("Conectándose a internet. Un momento, por favor"));

    m_w->linkSelector().moduleLink().send(QStringLiteral("\rsp+tst\r")); // "Estado", "COM", ...
    QCOMPARE(m_serial, QStringList());
    emit m_w->linkSelector()
        .findChild<Transport *>(QStringLiteral("ComPort"))
        ->bytesReceived("+ver:USB Ver 1.00:x\r"); // a USB module answers
    QCOMPARE(m_linkedTotal, 0);                   // kept, not heard
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("Conectando"));

    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().remote(), 5000);
    QVERIFY(!m_w->ui().LTitol->text().contains(u"USB"));
    QCOMPARE(m_clock.untilNext(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 5000);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QVERIFY(!m_w->ui().LTitol->text().contains(u"USB"));
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QCOMPARE(panelColour(u.PIP), fromToolkitColour(ToolkitColour::Lime));
}

void TestTcp::failedAttemptResumesTheSerialSide()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 nobodyThere = closed.serverPort();
    closed.close();

    connectTo(nobodyThere);
    QCOMPARE(m_clock.untilNext(), RemoteConnection::ConnectBound); // no tick meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(m_link != LinkSelector::Link::TcpConnecting, 5000);
    QCOMPARE(m_messages, QStringList{linktexts::ConnectFailed});
    QCOMPARE(m_clock.untilNext(), 1000); // the supervisor goes on as it was
    m_w->linkSelector().moduleLink().send(QStringLiteral("\rsp+tst\r"));
    QCOMPARE(m_serial, QStringList{"\rsp+tst\r"});
}

// The module answered the handshake, then the connection dropped: the write that
// switches its reports on fails and tears the link down. The session does not open
// on the way out, and its read-back does not go to the serial port.
void TestTcp::failedStatusSwitchStopsTheSessionOpening()
{
    connectTo(m_port);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().remote(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 5000);
    QCOMPARE(m_sim->stop(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().side->place().isEmpty(),
                             5000);
    m_serial.clear();
    tick(); // links, and opens the session with "sp+Sinf", which fails

    const PrincipalUi &u = m_w->ui();
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle);
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    QCOMPARE(panelColour(u.PUSB), fromToolkitColour(ToolkitColour::Red));
    QCOMPARE(panelColour(u.PIP), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!u.BBLlegir->isEnabled());
    QCOMPARE(m_serial, QStringList());
}

// The TCP link is torn down by a failed write while a write pass or a read-back is
// under way: it ends there, and nothing of it goes on over the serial port.
void TestTcp::teardownEndsAWriteOrARead_data()
{
    QTest::addColumn<bool>("writing"); // else reading back
    QTest::newRow("during a write") << true;
    QTest::newRow("during a read-back") << false;
}

void TestTcp::teardownEndsAWriteOrARead()
{
    QFETCH(bool, writing);
    linkOverTcp();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QVERIFY(m_sim->control("silent on")); // nothing is echoed or read back
    const PrincipalUi &u = m_w->ui();
    if (writing) {
        QTest::keyClicks(u.ETempsXec, QStringLiteral("5"));
        QTest::mouseClick(u.BBGravar, Qt::LeftButton);
        QVERIFY(m_w->linkSelector().moduleLink().activity().kind()
                == SessionActivity::Kind::Writing);
        QVERIFY(runUntil(m_clock,
                         [this] { return m_sim->log().contains(QStringLiteral("<- sp+143=")); }));
    } else {
        m_w->programming().readBack();
        QCOMPARE(m_w->linkSelector().moduleLink().activity().kind(),
                 SessionActivity::Kind::ReadingBack);
    }
    QVERIFY(m_w->linkSelector().moduleLink().activity().busy());

    QCOMPARE(m_sim->stop(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().side->place().isEmpty(),
                             5000);
    m_serial.clear();
    m_w->linkSelector().moduleLink().send(
        protocol::versionHandshake()); // fails: the link is torn down
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() != SessionActivity::Kind::Writing);
    QVERIFY(m_w->linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle);
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    // Serial supervision resumes; no write is retried on the serial port.
    QCOMPARE(m_clock.untilNext(), 1000);
    for (const QString &request : std::as_const(m_serial))
        QVERIFY2(!request.contains(u'='), qPrintable(request));
}

void TestTcp::serverCloseAndNextWriteTearDownSilently()
{
    linkOverTcp();
    QCOMPARE(m_sim->stop(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_w->linkSelector().moduleLink().state().side->place().isEmpty(),
                             5000);
    const QStringList before = m_messages;
    m_w->linkSelector().moduleLink().send(protocol::versionHandshake());
    QCOMPARE(m_messages, before);
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Conectar"));
    QCOMPARE(panelColour(m_w->ui().PIP), fromToolkitColour(ToolkitColour::Red));
    QVERIFY(!m_w->ui().EPort->isEnabled());
    // Nothing is left linked: the next tick opens no session.
    tick();
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
}

void TestTcp::badPorts_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("refused") << "1";
    QTest::newRow("not a number") << "10a01";
    QTest::newRow("out of range") << "70000";
}

void TestTcp::badPorts()
{
    QFETCH(QString, port);
    m_w->ui().EIPRemot->setText(QStringLiteral("127.0.0.1"));
    m_w->ui().EPortRemot->setText(port);
    QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList{linktexts::ConnectFailed}, 5000);
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Conectar"));
    QCOMPARE(panelColour(m_w->ui().PIP), fromToolkitColour(ToolkitColour::Red));
    QCOMPARE(m_w->ui().SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
}

void TestTcp::refusedWhileUsbLinked()
{
    // A USB module answers and the supervisor links it.
    emit m_w->linkSelector()
        .findChild<Transport *>(QStringLiteral("ComPort"))
        ->bytesReceived("+ver:USB Ver 1.00:x\r");
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    connectTo(m_port);
    QCOMPARE(m_messages, QStringList{linktexts::UsbLinked});
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Conectar"));
    QCOMPARE(m_link, LinkSelector::Link::Serial);
}

void TestTcp::eventLoopRunsWhileConnecting()
{
    // A listener whose accept queue is full leaves a new connection pending.
    QTcpServer server;
    server.setListenBacklogSize(0);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> fillers;
    for (int i = 0; i < 4; ++i) {
        auto *s = new QTcpSocket(&server);
        s->connectToHost(QHostAddress::LocalHost, server.serverPort());
        fillers << s;
    }
    QTest::qWait(200);

    int fired = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&] { ++fired; });
    beat.start(10);
    connectTo(server.serverPort());
    // The click came back before any answer: the attempt runs in the event loop.
    QCOMPARE(m_w->ui().BBConectarRemot->text(), QStringLiteral("Conectando"));
    QCOMPARE(m_link, LinkSelector::Link::TcpConnecting);
    QVERIFY(m_w->linkSelector().moduleLink().activity().busy());
    QTRY_VERIFY_WITH_TIMEOUT(fired >= 20, 2000);
}

void TestTcp::serialSupervisedAgainAfterwards()
{
    startWindow({}); // on the real serial port
    linkOverTcp();
    QTest::mouseClick(m_w->ui().BBConectarRemot, Qt::LeftButton);
    QCOMPARE(m_clock.untilNext(), 1000); // the serial side is looked at again
    QVERIFY(!m_w->linkSelector().moduleLink().state().remote());

    // A module on the serial side is found by the supervisor's next ticks.
    SimProcess serialModule;
    const QString pty = serialModule.start();
    QVERIFY(!pty.isEmpty());
    LinkSelector &lc = m_w->linkSelector();
    lc.selectPort(pty);
    tick();
    QVERIFY(m_w->linkSelector().serialPort().open);
    QTRY_VERIFY_WITH_TIMEOUT(m_versionReplies > 0, 5000);
    tick();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    QCOMPARE(panelColour(m_w->ui().PUSB), fromToolkitColour(ToolkitColour::Lime));
    m_w.reset();
}

QTEST_MAIN(TestTcp)
#include "tst_tcp.moc"
