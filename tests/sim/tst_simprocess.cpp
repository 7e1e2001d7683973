/*
 * Starts the simulator executable for each test, talks to it from outside and checks its replies,
 * output and exit code. Sim launches the child and learns from its standard output where it can be
 * reached; Client then opens that pty or TCP port and gathers what arrives. Control commands
 * travel separately, through the child's standard input. Replies are collected by the event loop,
 * so they are awaited with the QTRY macros, and a test normally ends the child itself and checks
 * for exit code 0.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

// The ardelo-sim program itself, as a child process: what it prints, that the module
// answers on its pty and its loopback port, how it takes its control commands and
// that it always leaves cleanly.
class TestSimProcess : public QObject {
    Q_OBJECT
private slots:
    void answersAndEndsCleanly_data();
    void answersAndEndsCleanly();
    void ptySurvivesTheProgramReopeningIt();
    void keepsRunningWhenStdinEnds();
    void controlCommandReachesTheModule();
    void aFleetIsModulesOfTheirOwn();
    void commandLine_data();
    void commandLine();
};

namespace {

// Bounds for a busy machine (or a sanitizer build), not expectations.
constexpr int StartTimeout = 10000;
constexpr int ReplyTimeout = 5000;
const QByteArray VersionRequest = "\rsp+ver\r";

// Owns the child and the addresses it announced. start() must succeed before ptyPath or tcpPort is
// used; an address that was not announced stays empty or 0.
struct Sim {
    QProcess process;
    QString ptyPath;
    quint16 tcpPort = 0;

    // Starts the simulator and reads its address lines; false if it did not print them.
    bool start(const QStringList &arguments, bool wantPty, bool wantTcp)
    {
        process.setProgram(QStringLiteral(ARDELO_SIM_PATH));
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(StartTimeout))
            return false;
        // The number of address lines to wait for: 2 when both the pty and TCP are wanted.
        const int needed = (wantPty ? 1 : 0) + (wantTcp ? 1 : 0);
        int seen = 0;
        while (seen < needed) {
            // Lines already buffered are used first, since waiting for new data could then run
            // into the timeout. The limit applies to each wait, not to the whole start.
            if (!process.canReadLine() && !process.waitForReadyRead(StartTimeout))
                return false;
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith(u"PTY /")) {
                    // Drops "PTY " but keeps the slash: "PTY /dev/pts/3" gives "/dev/pts/3".
                    ptyPath = line.mid(4);
                    ++seen;
                } else if (line.startsWith(u"TCP 127.0.0.1:")) {
                    tcpPort = quint16(line.section(u':', 1).toUInt());
                    ++seen;
                }
            }
        }
        return true;
    }

    // A child killed by a signal does not count as a normal exit, so the signal tests pass only if
    // the program catches the signal and returns by itself. Call this while the child still counts
    // as running, because waitForFinished() returns false for one already finished.
    bool finish()
    {
        return process.waitForFinished(StartTimeout)
               && process.exitStatus() == QProcess::NormalExit;
    }

    // A failed check returns from the test early; killing the child here keeps it from outliving
    // the test.
    ~Sim()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// The module's end as the program sees it: a socket or the pty slave, collecting
// whatever arrives.
class Client {
public:
    // The socket is handed to m_device only once connected, so after a failure there is nothing to
    // write to; callers must check the result first.
    bool openTcp(quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(ReplyTimeout))
            return false;
        m_device = std::move(socket);
        watch();
        return true;
    }

    bool openPty(const QString &path)
    {
        auto port = std::make_unique<QSerialPort>(path);
        port->setBaudRate(QSerialPort::Baud115200);
        if (!port->open(QIODevice::ReadWrite))
            return false;
        m_device = std::move(port);
        watch();
        return true;
    }

    // Destroys the device, which closes the connection; the bytes received so far stay readable.
    void close() { m_device.reset(); }
    void write(const QByteArray &bytes) { m_device->write(bytes); }
    QByteArray received() const { return m_received; }
    void clear() { m_received.clear(); }

private:
    // Appends each arriving piece, so a reply split over several reads is put together again. The
    // device is also the context object, which ends the connection when it is destroyed. The
    // lambda holds this, so a Client must not be moved once open.
    void watch()
    {
        QIODevice *device = m_device.get();
        QObject::connect(device, &QIODevice::readyRead, device,
                         [this, device]() { m_received += device->readAll(); });
    }

    std::unique_ptr<QIODevice> m_device;
    QByteArray m_received;
};

} // namespace

// overPty picks the channel the client uses, while hasTcp tells start() whether to expect a TCP
// line. They are separate because the last row has both channels and talks over TCP.
void TestSimProcess::answersAndEndsCleanly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("overPty");
    QTest::addColumn<bool>("hasTcp");
    QTest::addColumn<QString>("ending"); // "quit", or the signal sent
    QTest::newRow("tcp only, quit")
        << QStringList{u"--tcp"_s, u"0"_s, u"--no-pty"_s} << false << true << u"quit"_s;
    QTest::newRow("pty, quit") << QStringList() << true << false << u"quit"_s;
    QTest::newRow("pty, SIGTERM") << QStringList() << true << false << u"SIGTERM"_s;
    QTest::newRow("pty and tcp, over tcp, SIGINT")
        << QStringList{u"--tcp"_s, u"0"_s, u"--quiet"_s} << false << true << u"SIGINT"_s;
}

void TestSimProcess::answersAndEndsCleanly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, overPty);
    QFETCH(bool, hasTcp);
    QFETCH(QString, ending);
    Sim sim;
    // A text of the test's own lets the reply be compared in full and shows that the option
    // reached the module.
    arguments << u"--version-text"_s << u"Proc Ver 9.99:test"_s;
    QVERIFY(sim.start(arguments, !arguments.contains(u"--no-pty"_s), hasTcp));

    Client client;
    QVERIFY(overPty ? client.openPty(sim.ptyPath) : client.openTcp(sim.tcpPort));
    client.write(VersionRequest);
    QTRY_COMPARE_WITH_TIMEOUT(client.received(), QByteArray("+ver:Proc Ver 9.99:test\r"),
                              ReplyTimeout);
    client.close();

    // All three endings must lead to exit code 0; the two signals are requests to leave, not
    // failures.
    if (ending == u"quit")
        sim.process.write("quit\n");
    else
        ::kill(pid_t(sim.process.processId()), ending == u"SIGTERM" ? SIGTERM : SIGINT);
    QVERIFY(sim.finish());
    QCOMPARE(sim.process.exitCode(), 0);
}

// The Client of each round is destroyed at the end of the loop body, which closes the pty. On
// Linux, reads on the master side fail while no one has the slave open, and the simulator has to
// live through that and answer on the same path again.
void TestSimProcess::ptySurvivesTheProgramReopeningIt()
{
    Sim sim;
    QVERIFY(sim.start({}, true, false));
    for (int round = 0; round < 3; ++round) {
        Client client;
        QVERIFY2(client.openPty(sim.ptyPath), qPrintable(sim.ptyPath));
        client.write(VersionRequest);
        QTRY_VERIFY_WITH_TIMEOUT(client.received().endsWith('\r'), ReplyTimeout);
        QVERIFY(client.received().startsWith("+ver:"));
    }
    sim.process.write("quit\n");
    QVERIFY(sim.finish());
    QCOMPARE(sim.process.exitCode(), 0);
}

void TestSimProcess::keepsRunningWhenStdinEnds()
{
    Sim sim;
    QVERIFY(sim.start({u"--tcp"_s, u"0"_s, u"--no-pty"_s}, false, true));
    // The end of standard input must not be taken for "quit". It also closes the way for control
    // commands, so the child is ended with terminate() below, which sends SIGTERM.
    sim.process.closeWriteChannel();

    Client client;
    QVERIFY(client.openTcp(sim.tcpPort));
    client.write(VersionRequest);
    QTRY_VERIFY_WITH_TIMEOUT(client.received().startsWith("+ver:"), ReplyTimeout);
    QCOMPARE(sim.process.state(), QProcess::Running);
    sim.process.terminate();
    QVERIFY(sim.finish());
    QCOMPARE(sim.process.exitCode(), 0);
}

void TestSimProcess::controlCommandReachesTheModule()
{
    Sim sim;
    QVERIFY(sim.start({u"--tcp"_s, u"0"_s, u"--no-pty"_s, u"--verbose"_s}, false, true));
    Client client;
    QVERIFY(client.openTcp(sim.tcpPort));

    // Commands are taken in order; once the new version is answered, the refusal
    // given before it is in force.
    sim.process.write("refuse 120\nversion Steered Ver 1.0:x\n");
    // Standard input and the TCP socket have no order between them, so a request sent right away
    // could overtake the commands. The version is asked for again until the new text appears.
    bool steered = false;
    for (int attempt = 0; attempt < 100 && !steered; ++attempt) {
        client.clear();
        client.write(VersionRequest);
        // Waiting for the full reply before the next attempt keeps an old answer from arriving
        // after clear().
        QTRY_VERIFY_WITH_TIMEOUT(client.received().endsWith('\r'), ReplyTimeout);
        steered = client.received().contains("Steered");
    }
    QVERIFY(steered);
    client.clear();
    // 10002 is a valid port and is refused here only because of the refuse command; item 180 in
    // the same write is still accepted.
    client.write("\rsp+120=10002\r\rsp+180=9876\r");
    QTRY_COMPARE_WITH_TIMEOUT(client.received(), QByteArray("+120:errprg\r+180:9876\r"),
                              ReplyTimeout);

    sim.process.write("quit\n");
    QVERIFY(sim.finish());
    QCOMPARE(sim.process.exitCode(), 0);
    // The verbose log shows the traffic but never the SMS code.
    const QByteArray log = sim.process.readAllStandardError();
    QVERIFY2(log.contains("sp+120=10002"), log.constData());
    QVERIFY2(log.contains("sp+180=****"), log.constData());
    // The code is sent in the request and repeated in the reply, so both directions have to be
    // masked in the log.
    QVERIFY2(!log.contains("9876"), log.constData());
}

// One process, several modules: each on its own port, with its own IMEI and its own
// memory, all steered by the same commands.
void TestSimProcess::aFleetIsModulesOfTheirOwn()
{
    // Used without Sim, which keeps only one port. If a check fails, the QProcess destructor kills
    // the child.
    QProcess process;
    process.start(QStringLiteral(ARDELO_SIM_PATH), {u"--tcp-fleet"_s, u"3"_s, u"--quiet"_s});
    QVERIFY(process.waitForStarted(StartTimeout));
    QList<quint16> ports;
    while (ports.size() < 3) {
        QVERIFY(process.canReadLine() || process.waitForReadyRead(StartTimeout));
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        QVERIFY2(line.startsWith(u"TCP 127.0.0.1:"), qPrintable(line));
        ports << quint16(line.section(u':', 1).toUInt());
    }
    QCOMPARE(QSet<quint16>(ports.begin(), ports.end()).size(), 3);

    Client first, second;
    QVERIFY(first.openTcp(ports.at(0)));
    // Index 2 is the third module, which is why the second IMEI expected below is the one with
    // serial 2.
    QVERIFY(second.openTcp(ports.at(2)));
    first.write("\rsp+120=10002\r");
    QTRY_COMPARE_WITH_TIMEOUT(first.received(), QByteArray("+120:10002\r"), ReplyTimeout);
    second.write("\rsp+1xx\r");
    QTRY_VERIFY_WITH_TIMEOUT(second.received().contains("+120:"), ReplyTimeout);
    // The second module must still show its own port after the first has stored 10002.
    QVERIFY2(!second.received().contains("+120:10002"), second.received().constData());

    // Reports on: each says its own IMEI, a valid one (Luhn).
    first.clear();
    second.clear();
    process.write("period 50\n");
    first.write("\rsp+Sinf\r");
    second.write("\rsp+Sinf\r");
    // Seven fixed digits and eight more make the fifteen of an IMEI.
    static const QRegularExpression imei(QStringLiteral("(3560001\\d{8})"));
    QString imeis[2];
    Client *clients[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(imei.match(QString::fromLatin1(clients[i]->received())).hasMatch(),
                                 ReplyTimeout);
        imeis[i] = imei.match(QString::fromLatin1(clients[i]->received())).captured(1);
        // Luhn check from the right: every second digit is doubled, less 9 if the result exceeds
        // 9. For 356000100000025 the non-zero parts are 5 + 4 + 1 + 6 + 1 + 3 = 20, which divides
        // by 10.
        int sum = 0;
        for (int d = 0; d < 15; ++d) {
            int digit = imeis[i].at(14 - d).digitValue();
            // The doubling happens inside the condition, so it also holds for results of 9 or
            // less; only the subtraction depends on the comparison.
            if (d % 2 == 1 && (digit *= 2) > 9)
                digit -= 9;
            sum += digit;
        }
        QCOMPARE(sum % 10, 0);
    }
    QCOMPARE(imeis[0], QStringLiteral("356000100000009"));
    QCOMPARE(imeis[1], QStringLiteral("356000100000025"));

    process.write("quit\n");
    QVERIFY(process.waitForFinished(StartTimeout));
    QCOMPARE(process.exitCode(), 0);
}

// Command lines that end the program by themselves: code 0 for help and version, 2 for a usage
// error, whose message must name the option or value at fault.
void TestSimProcess::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("help, in Spanish")
        << QStringList{u"--help"_s} << 0 << QByteArray("\nOpciones:\n  -h, --help");
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << QByteArray("ardelo-sim " ARDELO_VERSION "\n");
    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << 2 << QByteArray("opción desconocida: --bogus");
    // Without a pty and without a TCP port no channel is left, so the message points to --tcp.
    QTest::newRow("nothing to talk on") << QStringList{u"--no-pty"_s} << 2 << QByteArray("--tcp");
    QTest::newRow("SMS code with a letter")
        << QStringList{u"--sms-code"_s, u"12a4"_s} << 2 << QByteArray("--sms-code");
    QTest::newRow("refuse no such item")
        << QStringList{u"--refuse"_s, u"999"_s} << 2 << QByteArray("999");
    QTest::newRow("an empty fleet")
        << QStringList{u"--tcp-fleet"_s, u"0"_s} << 2 << QByteArray("--tcp-fleet");
    QTest::newRow("a fleet and one port")
        << QStringList{u"--tcp-fleet"_s, u"2"_s, u"--tcp"_s, u"0"_s} << 2
        << QByteArray("--tcp-fleet y --tcp no van juntos");
    // 70000 is above 65535, the highest TCP port.
    QTest::newRow("port too high")
        << QStringList{u"--tcp"_s, u"70000"_s} << 2 << QByteArray("--tcp");
}

void TestSimProcess::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    QProcess process;
    process.start(QStringLiteral(ARDELO_SIM_PATH), arguments);
    // A bad command line that was accepted by mistake would leave the simulator running, and the
    // test would fail here at the timeout.
    QVERIFY(process.waitForFinished(StartTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Help and version are expected on standard output, errors on standard error.
    const QByteArray output =
        exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
    QVERIFY2(output.contains(says), output.constData());
}

// The sockets, the serial port and the child process need an event loop, but no display.
QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_simprocess.moc"
