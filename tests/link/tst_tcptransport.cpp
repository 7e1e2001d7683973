// The TCP transport on a real loopback connection: what a module's end sees, and
// what the transport says of it.

#include "../loopmain.h"
#include "protocol.h"
#include "tcptransport.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

// Connecting, receiving and losing a link are told by signals from the event loop, so the tests
// wait with QTRY macros, which keep the loop turning. The servers listen on a port the system
// picks, so no fixed port has to be free.
class TestTcpTransport : public QObject {
    Q_OBJECT
private slots:
    void malformedAddressFailsAtOnce_data();
    void malformedAddressFailsAtOnce();
    void refusedConnectionFails();
    void bytesAreHandedOnAsTheyArrive();
    void farEndClosingIsSaidOnce();
    void finishSendsWhatWasWrittenFirst();
    void lossFoundWhileWritingIsSaidAfterTheWrite();
};

void TestTcpTransport::malformedAddressFailsAtOnce_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no port") << "127.0.0.1";
    QTest::newRow("port zero") << "127.0.0.1:0";
    // One above the largest 16-bit port, which must be refused and not wrap round to 0.
    QTest::newRow("port too big") << "127.0.0.1:65536";
    // The digits in front must not be taken as port 80.
    QTest::newRow("port not a number") << "127.0.0.1:80a";
}

void TestTcpTransport::malformedAddressFailsAtOnce()
{
    QFETCH(QString, address);
    TcpTransport tcp;
    QVERIFY(!tcp.open(address));
    QVERIFY(!tcp.isOpen());
    QVERIFY(!tcp.write(QStringLiteral("x")));
}

void TestTcpTransport::refusedConnectionFails()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Read while the server still listens, since serverPort() gives 0 after close().
    const quint16 port = server.serverPort();
    server.close(); // nothing listens there now
    TcpTransport tcp;
    QSignalSpy failed(&tcp, &Transport::openFailed);
    QSignalSpy opened(&tcp, &Transport::opened);
    // True says only that the attempt has begun; a refusal comes later through openFailed, unlike
    // a malformed address, which makes open() itself return false.
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1:%1").arg(port)));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!tcp.isOpen());
}

void TestTcpTransport::bytesAreHandedOnAsTheyArrive()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpTransport tcp;
    QSignalSpy opened(&tcp, &Transport::opened);
    QSignalSpy received(&tcp, &Transport::bytesReceived);
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    QTRY_COMPARE(opened.count(), 1);
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket *module = server.nextPendingConnection();

    QByteArray heard;
    // TCP may deliver the text in pieces and QTRY_COMPARE calls this again and again, so it adds
    // to what came before instead of replacing it.
    const auto hear = [&] { return heard += module->readAll(); };
    QVERIFY(tcp.write(QStringLiteral("\rsp+ver\r")));
    QTRY_COMPARE(hear(), QByteArray("\rsp+ver\r"));
    heard.clear();
    // "ñ" exists in ISO-8859-1 but not in ASCII, and it leaves over TCP as '?'.
    QVERIFY(tcp.write(QStringLiteral("\rsp+120=\u00f1\r")));
    QTRY_COMPARE(hear(), QByteArray("\rsp+120=?\r"));

    module->write("+ver:Rem");
    module->flush();
    // Waiting for the first piece keeps the two apart; written back to back they could arrive as
    // one read, and the count would never reach 2.
    QTRY_COMPARE(received.count(), 1);
    module->write("oto\r");
    module->flush();
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).toByteArray() + received.at(1).at(0).toByteArray(),
             QByteArray("+ver:Remoto\r"));
}

void TestTcpTransport::farEndClosingIsSaidOnce()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpTransport tcp;
    QSignalSpy lost(&tcp, &Transport::lost);
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    QTRY_VERIFY(tcp.isOpen());
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket *module = server.nextPendingConnection();
    module->close();
    QTRY_COMPARE(lost.count(), 1);
    // Keeps the event loop turning a little longer, so that a second signal would have time to
    // show up.
    QTest::qWait(50);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!tcp.isOpen());
    QVERIFY(!tcp.write(QStringLiteral("\rsp+ver\r")));
    QVERIFY(!tcp.errorText().isEmpty());
}

void TestTcpTransport::finishSendsWhatWasWrittenFirst()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpTransport tcp;
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    QTRY_VERIFY(tcp.isOpen());
    QTRY_VERIFY(server.hasPendingConnections());
    QPointer<QTcpSocket> module = server.nextPendingConnection();
    QVERIFY(tcp.write(protocol::statusReportsOff()));
    tcp.finish();
    // The transport counts as closed for its user at once, even though the text may still be on
    // its way to the module.
    QVERIFY(!tcp.isOpen());
    QByteArray heard;
    // The comma expression reads first and then looks at the state, on every try. The read after
    // the loop picks up bytes that came in together with the close.
    QTRY_VERIFY((heard += module->readAll(), module->state() != QAbstractSocket::ConnectedState));
    heard += module->readAll();
    QCOMPARE(heard, protocol::encodeTcp(protocol::statusReportsOff()));
}

// Bytes leave within write(); a reset found there reaches the sender from the event
// loop, not from inside the call it is making.
void TestTcpTransport::lossFoundWhileWritingIsSaidAfterTheWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("The far end's reset is made with a POSIX socket option.");
#else
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TcpTransport tcp;
    bool writing = false;
    int lostWhileWriting = 0;
    QSignalSpy lost(&tcp, &Transport::lost);
    // Adds 1 when the signal arrives while write() is still running, and 0 otherwise.
    connect(&tcp, &Transport::lost, this, [&] { lostWhileWriting += writing; });
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    QTRY_VERIFY(tcp.isOpen());
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket *module = server.nextPendingConnection();
    // The module's end goes with a reset, which this end learns only when it sends.
    const linger resetAtClose{1, 0};
    // Lingering switched on with a time of zero makes the close drop the connection with a reset
    // instead of the usual orderly end.
    QCOMPARE(::setsockopt(int(module->socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetAtClose,
                          sizeof resetAtClose),
             0);
    module->abort();
    QThread::msleep(50); // the reset is in; the event loop has not run
    // The event loop does not run in here, so the spy can fill only from inside write(), which is
    // what must not happen. The repeated writes give the transport more than one chance to meet
    // the reset.
    for (int i = 0; i < 3 && lost.isEmpty(); ++i) {
        writing = true;
        tcp.write(QStringLiteral("\rsp+ver\r"));
        writing = false;
        QThread::msleep(20);
    }
    // Turning the event loop is what lets the signal out.
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(lostWhileWriting, 0);
    QVERIFY(!tcp.isOpen());
#endif
}

ARDELO_GUILESS_MAIN(TestTcpTransport)
#include "tst_tcptransport.moc"
