#include "protocol.h"
#include "recordingside.h"
#include "requestchannel.h"
#include "requestsender.h"

#include <QTest>

using namespace protocol;

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void hextoint_data();
    void hextoint();
    void requests_data();
    void requests();
    void serialEncoding_data();
    void serialEncoding();
    void tcpEncoding_data();
    void tcpEncoding();
    void decoding();
    void sendChoosesTransportByRemoteMode();
    void heldSenderSendsAndAwaitsNothing();
};

void TestProtocol::hextoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    QTest::newRow("F") << "F" << 15;
    QTest::newRow("f") << "f" << 15;
    QTest::newRow("1F") << "1F" << 31;
    QTest::newRow("G") << "G" << 0;
    // One wrong character makes the whole result 0; the valid 1 before it is not kept.
    QTest::newRow("1G: invalid after valid digits") << "1G" << 0;
    QTest::newRow("G1") << "G1" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("space") << " 1" << 0;
    QTest::newRow("mixed case") << "aBcD" << 0xABCD;
    QTest::newRow("B4 supply") << "B4" << 180;
    QTest::newRow("8 digits fill 32 bits") << "7FFFFFFF" << 0x7FFFFFFF;
    // The digits fill all 32 bits and the result is signed, so FFFFFFFF reads as -1 and not as an
    // overflow.
    QTest::newRow("8 digits, sign bit") << "FFFFFFFF" << -1;
    // Each new digit shifts the earlier ones up by four bits, so the leading 1 falls out of the
    // 32-bit value and 23456789 remains.
    QTest::newRow("9 digits keep the last 8") << "123456789" << 0x23456789;
    QTest::newRow("many digits keep the last 8") << "ABCDEF0012345678" << 0x12345678;
    QTest::newRow("non-ASCII letter") << QStringLiteral("\u00c1") << 0;
    // Only ASCII digits count. A Unicode-aware digit test would take this character for a 1.
    QTest::newRow("fullwidth digit") << QStringLiteral("\uff11") << 0;
}

void TestProtocol::hextoint()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QCOMPARE(Hextoint(text), value);
}

void TestProtocol::requests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("wire");
    QTest::newRow("handshake") << versionHandshake() << "\rsp+ver\r";
    QTest::newRow("reports on") << statusReportsOn() << "\rsp+Sinf\r";
    QTest::newRow("reports off") << statusReportsOff() << "\rsp+Ninf\r";
    QTest::newRow("gsm on") << gsmReportsOn() << "\rsp+Sgsm\r";
    QTest::newRow("gsm off") << gsmReportsOff() << "\rsp+Ngsm\r";
    QTest::newRow("uart on") << uartReportsOn() << "\rsp+Suar\r";
    QTest::newRow("uart off") << uartReportsOff() << "\rsp+Nuar\r";
    QTest::newRow("test") << testCommand() << "\rsp+tst\r";
    QTest::newRow("read-back") << readBack() << "\rsp+1xx\r";
    QTest::newRow("operator list") << operatorList() << "\rsp+Axx\r";
    QTest::newRow("parameter write") << parameterWrite(120, u"10001") << "\rsp+120=10001\r";
    QTest::newRow("parameter write, empty value") << parameterWrite(141, u"") << "\rsp+141=\r";
    // The column is written as it is and the row less one, so (3,2) becomes A31.
    QTest::newRow("cell (3,2)") << operatorCellWrite(3, 2, u"wap") << "\rsp+A31=wap\r";
    QTest::newRow("cell (0,1)") << operatorCellWrite(0, 1, u"Movistar") << "\rsp+A00=Movistar\r";
    // The row takes a single hex digit: 16 - 1 = 15 gives F, so sixteen rows fit in one character.
    QTest::newRow("cell row 16 is F") << operatorCellWrite(2, 16, u"u") << "\rsp+A2F=u\r";
    QTest::newRow("cell row 11 is A") << operatorCellWrite(1, 11, u"x") << "\rsp+A1A=x\r";
    QTest::newRow("typed command") << typedModuleCommand(u"tst") << "\rsp+tst\r";
    QTest::newRow("typed command, empty") << typedModuleCommand(u"") << "\rsp+\r";
    QTest::newRow("gsm pass-through") << gsmPassThrough(u"AT+CSQ") << "\rmv=AT+CSQ\r";
    QTest::newRow("gsm pass-through, empty") << gsmPassThrough(u"") << "\rmv=\r";
}

void TestProtocol::requests()
{
    QFETCH(QString, request);
    QFETCH(QString, wire);
    QCOMPARE(request, wire);
    // Requests end in CR alone; an added LF would be an extra byte on the wire.
    QVERIFY(!request.contains(u'\n'));
}

void TestProtocol::serialEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "\rsp+ver\r" << QByteArray("\rsp+ver\r");
    QTest::newRow("latin-1 keeps its byte") << QStringLiteral("ñó") << QByteArray("\xf1\xf3");
    // The upper byte of each character is dropped: U+20AC becomes AC, and U+0141 becomes 41, the
    // letter A. Such text does not survive a round trip.
    QTest::newRow("above U+00FF: low 8 bits")
        << QStringLiteral("\u20ac\u0141") << QByteArray("\xac\x41");
    // Both sides are built with an explicit single character, since a literal would end at the NUL
    // and compare nothing.
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(1, '\0');
}

void TestProtocol::serialEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeSerial(text), bytes);
}

void TestProtocol::tcpEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "\rmv=AT\r" << QByteArray("\rmv=AT\r");
    // 127 is the last code kept on TCP. The U+0080 row below is the first one replaced.
    QTest::newRow("DEL stays") << QString(QChar(127)) << QByteArray("\x7f");
    QTest::newRow("ñ becomes ?") << QStringLiteral("\rsp+Españ\r") << QByteArray("\rsp+Espa?\r");
    QTest::newRow("U+0080 becomes ?") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("euro becomes ?") << QStringLiteral("\u20ac") << QByteArray("?");
}

void TestProtocol::tcpEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeTcp(text), bytes);
}

void TestProtocol::decoding()
{
    // Ten bytes, with F3 and 80 outside ASCII and 7F on its edge. Serial decoding maps each byte
    // to the character of the same code, while TCP decoding puts U+FFFD for the two high ones.
    const QByteArray bytes("+120:a\xf3\x7f\x80\r", 10);
    QCOMPARE(decodeSerial(bytes), QStringLiteral("+120:aó\u007f\u0080\r"));
    QCOMPARE(decodeTcp(bytes), QStringLiteral("+120:a\ufffd\u007f\ufffd\r"));
    // Every byte value round-trips on the serial link.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    QCOMPARE(encodeSerial(decodeSerial(all)), all);
}

void TestProtocol::sendChoosesTransportByRemoteMode()
{
    RecordingSide serial;
    RecordingSide tcp(LinkKind::Tcp);
    RequestSender sender(&serial);
    RequestChannel requests(sender, SessionClock::system());

    sender.send(statusReportsOn());
    sender.setSide(&tcp);
    QVERIFY(requests.remote());
    requests.readOperators();
    requests.sendHandshake();
    QCOMPARE(requests.awaited(), QStringLiteral("+ver"));
    sender.setSide(&serial);
    sender.send(testCommand());

    QCOMPARE(serial.written, QStringList({"\rsp+Sinf\r", "\rsp+tst\r"}));
    QCOMPARE(tcp.written, QStringList({"\rsp+Axx\r", "\rsp+ver\r"}));
}

// While a TCP attempt is pending nothing goes out, and nothing is awaited either: a
// reply prefix set for a request never sent would make the next silent tick count a
// miss.
void TestProtocol::heldSenderSendsAndAwaitsNothing()
{
    RecordingSide side;
    RequestSender sender(&side);
    RequestChannel requests(sender, SessionClock::system());
    QStringList &serial = side.written;
    requests.writeItem(QStringLiteral("120"), QStringLiteral("10001"));
    serial.clear();
    sender.setHeld(true);
    requests.readOperators();
    requests.sendHandshake();
    sender.send(testCommand());
    QVERIFY(serial.isEmpty());
    QCOMPARE(requests.awaited(), QStringLiteral("+120"));

    sender.setHeld(false);
    requests.readOperators();
    QCOMPARE(requests.awaited(), QStringLiteral("+Axx"));
    QCOMPARE(serial, QStringList{operatorList()});
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
