/*
 * Byte chunks go into a LineAssembler, and two outputs are checked: trace texts, each with a
 * colour kind, and the lines handed to the consumer. Harness gathers both as string lists, so a
 * test feeds chunks and then compares whole lists, order included. Table rows cover single cases,
 * while other tests vary where the stream is cut, how long a line is and whether half a line waits
 * between calls. The last test joins the assembler to a RequestChannel and logs everything in one
 * list, which shows how tracing and routing interleave.
 */
#include "lineassembler.h"
#include "recordingside.h"
#include "replyrouter.h"
#include "requestchannel.h"

#include <QTest>

#include <algorithm>

using Chunks = QList<QByteArray>;

namespace {

// The kinds by the colours the trace gives them.
QString colourName(TraceKind kind)
{
    // A kind without a case gets an empty name, so its trace starts with a bare colon and matches
    // no expected row.
    switch (kind) {
    case TraceKind::Unrouted:
        return QStringLiteral("maroon");
    case TraceKind::Numbered:
        return QStringLiteral("blue");
    case TraceKind::Reply:
        return QStringLiteral("fuchsia");
    case TraceKind::Uart:
        return QStringLiteral("red");
    case TraceKind::Gsm:
        return QStringLiteral("green");
    }
    return {};
}

// Both callbacks capture this, so a harness must stay where it was built. The lists are declared
// before the assembler so that they exist before it and outlive it.
struct Harness {
    QStringList traces; // "colour:text"
    QStringList lines;
    LineAssembler assembler{
        [this](TraceKind kind, const QString &text) { traces << colourName(kind) + u':' + text; },
        [this](const QString &line) { lines << line; }};

    void feed(const Chunks &chunks)
    {
        for (const QByteArray &chunk : chunks)
            assembler.bytesArrived(chunk);
    }

    bool idleAndZeroed() const { return assembler.heldCount() == 0; }
};

} // namespace

class TestAssembler : public QObject {
    Q_OBJECT
private slots:
    void traceAndLines_data();
    void traceAndLines();
    void splitAtEveryBoundary();
    void overlongLine_data();
    void overlongLine();
    void halfLineSurvivesBetweenNotifications();
    void routesThroughTheSharedRuleOrder();
};

// Each row holds the chunks as delivered, the expected traces as colour, colon and "-->" text, and
// the expected lines. Traces and lines differ on purpose: a trace may drop a prefix that the line
// keeps, and text without a '+' is traced but gives no line.
void TestAssembler::traceAndLines_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("traces");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("version reply, whole line in fuchsia")
        << Chunks{"+ver:Ardelo Ver 2.0:x\r"} << QStringList{"fuchsia:-->+ver:Ardelo Ver 2.0:x\r"}
        << QStringList{"+ver:Ardelo Ver 2.0:x\r"};
    QTest::newRow("status report in fuchsia")
        << Chunks{"+inff:#1SIMCOM#\r"} << QStringList{"fuchsia:-->+inff:#1SIMCOM#\r"}
        << QStringList{"+inff:#1SIMCOM#\r"};
    // The trace loses "+in" and starts at the digit, but the consumer still gets all of
    // "+in5abc\r".
    QTest::newRow("'+in' and a digit: blue from the fourth character")
        << Chunks{"+in5abc\r"} << QStringList{"blue:-->5abc\r"} << QStringList{"+in5abc\r"};
    QTest::newRow("'+in' without a digit is fuchsia")
        << Chunks{"+in\r"} << QStringList{"fuchsia:-->+in\r"} << QStringList{"+in\r"};
    // The count includes the CR: '+', 'i' and CR make three. The next row holds only '+' and CR,
    // and turns maroon.
    QTest::newRow("three characters held is fuchsia")
        << Chunks{"+i\r"} << QStringList{"fuchsia:-->+i\r"} << QStringList{"+i\r"};
    QTest::newRow("'+' then CR is maroon, with what came before it")
        << Chunks{"ab+\r"} << QStringList{"maroon:-->ab+\r"} << QStringList{"+\r"};
    QTest::newRow("no '+': maroon, never a line")
        << Chunks{"hello\r"} << QStringList{"maroon:-->hello\r"} << QStringList{};
    QTest::newRow("bare CR") << Chunks{"\r"} << QStringList{"maroon:-->\r"} << QStringList{};
    QTest::newRow("uart report in red from its third character")
        << Chunks{"u>uart 1\r"} << QStringList{"red:-->uart 1\r"} << QStringList{};
    QTest::newRow("gsm report in green from its third character, '+' and all")
        << Chunks{"g>+CSQ: 17,0\r"} << QStringList{"green:-->+CSQ: 17,0\r"}
        << QStringList{"+CSQ: 17,0\r"};
    QTest::newRow("uart report with a '+' in red")
        << Chunks{"u>+12:ab\r"} << QStringList{"red:-->+12:ab\r"} << QStringList{"+12:ab\r"};
    QTest::newRow("short uart report with a '+'")
        << Chunks{"u>+a\r"} << QStringList{"red:-->+a\r"} << QStringList{"+a\r"};
    // The digit rule wins over the "g>" prefix: the text is blue, not green, and starts at the
    // '5'.
    QTest::newRow("'+in' and a digit after a prefix stays blue")
        << Chunks{"g>+in5abc\r"} << QStringList{"blue:-->5abc\r"} << QStringList{"+in5abc\r"};
    QTest::newRow("gsm report without '+'")
        << Chunks{"g>OK\r"} << QStringList{"green:-->OK\r"} << QStringList{};
    QTest::newRow("'u>' not at the start stays maroon")
        << Chunks{"xu>1\r"} << QStringList{"maroon:-->xu>1\r"} << QStringList{};
    // Here "junk" is missing from the trace as well, unlike "ab" in the maroon row above.
    QTest::newRow("characters before the '+' are not part of the line")
        << Chunks{"junk+120:1\r"} << QStringList{"fuchsia:-->+120:1\r"} << QStringList{"+120:1\r"};
    QTest::newRow("a later '+' stays inside the line")
        << Chunks{"+a+b:1\r"} << QStringList{"fuchsia:-->+a+b:1\r"} << QStringList{"+a+b:1\r"};
    QTest::newRow("reply split across notifications is whole")
        << Chunks{"+ver:Ar", "delo Ver", " 1:x\r"}
        << QStringList{"fuchsia:-->+ver:Ardelo Ver 1:x\r"} << QStringList{"+ver:Ardelo Ver 1:x\r"};
    // Without a '+' nothing is kept between notifications, so "hel" is gone by the time the CR
    // arrives with "lo".
    QTest::newRow("line without '+' split: only the last part is traced")
        << Chunks{"hel", "lo\r"} << QStringList{"maroon:-->lo\r"} << QStringList{};
    QTest::newRow("CR LF: the LF starts the next trace text, never a line")
        << Chunks{"+120:1\r\n+121:2\r\n"}
        << QStringList{"fuchsia:-->+120:1\r", "fuchsia:-->+121:2\r"}
        << QStringList{"+120:1\r", "+121:2\r"};
    // The LF left over from the first line stands before "u>", yet the prefix is still recognised.
    // The last LF and CR have no such text and come out together in maroon.
    QTest::newRow("CR LF before a uart report")
        << Chunks{"+a:1\r\nu>x\r\n\r"}
        << QStringList{"fuchsia:-->+a:1\r", "red:-->x\r", "maroon:-->\n\r"}
        << QStringList{"+a:1\r"};
    QTest::newRow("two lines in one notification, in order")
        << Chunks{"+A00:Movistar\r+A10:movistar.es\r"}
        << QStringList{"fuchsia:-->+A00:Movistar\r", "fuchsia:-->+A10:movistar.es\r"}
        << QStringList{"+A00:Movistar\r", "+A10:movistar.es\r"};
    // The length is given because a plain literal would end at the NUL. The six bytes are '+',
    // '1', NUL, 0xf3, ':' and CR, and 0xf3 reads as ó in Latin-1.
    QTest::newRow("NUL and Latin-1 bytes are kept")
        << Chunks{QByteArray("+1\0\xf3:\r", 6)}
        << QStringList{QStringLiteral("fuchsia:-->+1\u0000ó:\r")}
        << QStringList{QStringLiteral("+1\u0000ó:\r")};
    QTest::newRow("no CR yet: nothing traced")
        << Chunks{"+ver:abc"} << QStringList{} << QStringList{};
}

void TestAssembler::traceAndLines()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, traces);
    QFETCH(QStringList, lines);

    Harness h;
    h.feed(chunks);
    QCOMPARE(h.traces, traces);
    QCOMPARE(h.lines, lines);
    // After a final CR or LF nothing may be held. The row without a CR is exempt, since its half
    // line is rightly still waiting.
    if (chunks.last().endsWith('\r') || chunks.last().endsWith('\n'))
        QVERIFY(h.idleAndZeroed());
}

// Where the serial driver cuts the stream must not change which lines come out.
void TestAssembler::splitAtEveryBoundary()
{
    // Seven lines come out: every CR-ended piece with a '+' gives one, even the bare "+\r", while
    // "u>uart\r" gives none.
    const QByteArray stream("\r\n+ver:Ardelo Ver 2.07:SIM\r+inff:#1SIMCOM#2SIM800#\r"
                            "u>uart\r+in7x\rjunk+120:10001\r\n+A3F:pw\r+\r+1xx:ok\r");
    Harness whole;
    whole.feed({stream});
    QCOMPARE(whole.lines.size(), 7);

    // The cut runs from 1 to size - 1, so neither part is empty. Only lines are compared, because
    // the trace of text without a '+' depends on where the cut falls.
    for (int cut = 1; cut < stream.size(); ++cut) {
        Harness h;
        h.feed({stream.left(cut), stream.mid(cut)});
        QCOMPARE(h.lines, whole.lines);
        QVERIFY(h.idleAndZeroed());
    }
    // One byte per notification, too.
    Harness bytewise;
    for (char c : stream)
        bytewise.feed({QByteArray(1, c)});
    QCOMPARE(bytewise.lines, whole.lines);
}

// The lengths sit on both sides of the limit, so a bound that is off by one fails a row.
void TestAssembler::overlongLine_data()
{
    QTest::addColumn<int>("length"); // of the whole line, '+' and CR included
    QTest::addColumn<bool>("kept");
    QTest::newRow("19,998") << 19998 << true;
    QTest::newRow("19,999: the longest line held") << LineAssembler::MaxLineLength << true;
    QTest::newRow("20,000: abandoned") << LineAssembler::MaxLineLength + 1 << false;
    QTest::newRow("far longer: abandoned") << 70000 << false;
}

void TestAssembler::overlongLine()
{
    QFETCH(int, length);
    QFETCH(bool, kept);

    // '+' and CR take two places, so 19,999 needs 19,997 times 'x'. In pieces of 4096 bytes, a
    // 20,000 byte line passes the limit only in its fifth piece, after 16,384 bytes were taken in.
    const QByteArray line = '+' + QByteArray(length - 2, 'x') + '\r';
    Harness h;
    // Delivered in pieces, as a driver would.
    for (int at = 0; at < line.size(); at += 4096)
        h.feed({line.mid(at, 4096)});
    QVERIFY(h.assembler.heldCount() <= LineAssembler::MaxLineLength);
    // The count is zero either way: a kept line is released at its CR, and an abandoned one leaves
    // nothing behind. The tail of an abandoned line has no '+', so its CR yields a maroon trace
    // and no line.
    QVERIFY(h.idleAndZeroed());
    QCOMPARE(h.lines.size(), kept ? 1 : 0);
    if (kept)
        QCOMPARE(h.lines.first().size(), length);
    else
        QVERIFY(h.traces.last().startsWith(u"maroon:"));

    // The next reply is assembled as usual.
    h.feed({"+ver:a Ver b\r"});
    // For an abandoned length this is the only line in the list, which proves that the overflow
    // did not spill into the next reply.
    QCOMPARE(h.lines.last(), QStringLiteral("+ver:a Ver b\r"));
}

void TestAssembler::halfLineSurvivesBetweenNotifications()
{
    Harness h;
    h.feed({"+120:100"});
    // The '+' counts too: "+120:100" is eight characters.
    QCOMPARE(h.assembler.heldCount(), 8);
    QVERIFY(h.lines.isEmpty());
    h.feed({"01\r"});
    QCOMPARE(h.lines, QStringList{"+120:10001\r"});
    QVERIFY(h.idleAndZeroed());
}

// The trace is written before the consumer acts on the same line.
void TestAssembler::routesThroughTheSharedRuleOrder()
{
    // The routing callback captures this by reference, so changing it later affects the next line
    // without rebuilding anything.
    bool sessionOpen = false;
    RecordingSide side;
    RequestSender sender(&side);
    RequestChannel requests(sender, SessionClock::system());
    Request *list = requests.readOperators();
    QStringList events;
    QObject::connect(&requests, &RequestChannel::statusReport,
                     [&](const QString &line) { events << "inf:" + line; });
    QObject::connect(list, &Request::replied,
                     [&](const QString &line) { events << "oper:" + line; });
    QObject::connect(&requests, &RequestChannel::lineHeard,
                     [&](ReplyRule, const QString &line) { events << "heard:" + line; });
    LineAssembler assembler(
        [&](TraceKind, const QString &text) { events << "trace" + text; },
        [&](const QString &line) { requests.route(line, LinkKind::Serial, sessionOpen); });

    // Outside a session an operator cell is heard (the module is alive), not taken.
    assembler.bytesArrived("+A10:apn\r");
    // The operator request already exists here, but with the session closed it receives nothing;
    // only lineHeard fires.
    QCOMPARE(events, (QStringList{"trace-->+A10:apn\r", "heard:+A10:apn\r"}));

    sessionOpen = true;
    events.clear();
    assembler.bytesArrived("+A20:usr\r+infv:#15\r");
    // Both lines arrive in one chunk, yet the first is traced, heard and delivered before the
    // second is traced. Collecting all lines first and routing them afterwards would break this
    // order.
    QCOMPARE(events, (QStringList{"trace-->+A20:usr\r", "heard:+A20:usr\r", "oper:+A20:usr\r",
                                  "trace-->+infv:#15\r", "heard:+infv:#15\r", "inf:+infv:#15\r"}));
}

QTEST_GUILESS_MAIN(TestAssembler)
#include "tst_assembler.moc"
