/*
 * Feeds text to a TcpLineSplitter in pieces, as a TCP stream may cut it, and checks what reaches
 * its callbacks. The table-driven test joins reads into lines and compares those routed with the
 * expected list. The other two cover the bound on carried text and the callback that runs for a
 * finished line even when nothing is routed. Each test builds its own splitter, since text without
 * a CR stays in it between calls.
 */
#include "tcplinesplitter.h"

#include <QTest>

using Reads = QStringList;

// What was heard, when the test does not look at it.
const auto ignore = [](const QString &) {};

class TestTcpSplitter : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void overlongCarriedLineIsAbandoned();
    void everyLineResetsRetriesEvenUnrouted();
};

void TestTcpSplitter::lines_data()
{
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<QStringList>("routed"); // the lines handed on, from their '+'
    QTest::newRow("two replies in one read")
        << Reads{"+120:10001\r+131:192.0.2.1/5000\r"}
        << QStringList{"+120:10001\r", "+131:192.0.2.1/5000\r"};
    QTest::newRow("reply whose CR comes in the next read is completed")
        << Reads{"+120:100", "01\r"} << QStringList{"+120:10001\r"};
    // The pieces join into +120:10001 and its CR; the trailing +180: has no CR yet, so it is not
    // routed.
    QTest::newRow("split over three reads")
        << Reads{"+1", "20:1", "0001\r+180:"} << QStringList{"+120:10001\r"};
    QTest::newRow("a line starts at its '+'") << Reads{"\n+120:1\r"} << QStringList{"+120:1\r"};
    // The LF after a CR falls at the head of the next line and goes with whatever precedes the
    // '+'.
    QTest::newRow("CR LF line ends")
        << Reads{"+120:10001\r\n+131:192.0.2.1/5000\r\n+xx:ok\r\n"}
        << QStringList{"+120:10001\r", "+131:192.0.2.1/5000\r", "+xx:ok\r"};
    QTest::newRow("CR LF split between reads")
        << Reads{"+120:10001\r", "\n+1", "31:a\r\n"} << QStringList{"+120:10001\r", "+131:a\r"};
    QTest::newRow("junk before the '+'") << Reads{"ab+120:1\r"} << QStringList{"+120:1\r"};
    QTest::newRow("a line without '+' is dropped") << Reads{"\n120:1\r\n\r"} << QStringList{};
    QTest::newRow("text without CR is only carried") << Reads{"+120:1"} << QStringList{};
    QTest::newRow("U+FFFD reaches the consumer")
        << Reads{QStringLiteral("+131:a\ufffd\r")} << QStringList{QStringLiteral("+131:a\ufffd\r")};
}

void TestTcpSplitter::lines()
{
    QFETCH(Reads, reads);
    QFETCH(QStringList, routed);
    QStringList seen;
    TcpLineSplitter splitter(ignore, [&](const QString &line) { seen << line; });
    for (const QString &read : reads)
        splitter.textArrived(read);
    QCOMPARE(seen, routed);
}

void TestTcpSplitter::overlongCarriedLineIsAbandoned()
{
    QStringList seen;
    TcpLineSplitter splitter(ignore, [&](const QString &line) { seen << line; });

    const QString chunk(5000, u'x');
    splitter.textArrived(QStringLiteral("+131:"));
    for (int i = 0; i < 5; ++i) {
        splitter.textArrived(chunk);
        // Checked after each chunk, so the bound must hold while the line grows to 25005
        // characters without a CR.
        QVERIFY(splitter.carried() <= LineAssembler::MaxLineLength);
    }
    // The tail has no '+', so only the reply after its CR may be routed.
    splitter.textArrived(QStringLiteral("tail:of the long line\r+120:10001\r"));
    QCOMPARE(seen, QStringList{"+120:10001\r"});

    // The longest line that fits is still delivered whole.
    splitter.textArrived(QStringLiteral("+131:") + QString(LineAssembler::MaxLineLength - 6, u'y'));
    // The CR counts towards the limit: 5 + (MaxLineLength - 6) + 1 is exactly MaxLineLength.
    splitter.textArrived(QStringLiteral("\r"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last().size(), LineAssembler::MaxLineLength);
}

void TestTcpSplitter::everyLineResetsRetriesEvenUnrouted()
{
    int alive = 0;
    TcpLineSplitter splitter(ignore, {}, [&] { ++alive; });
    splitter.textArrived(QStringLiteral("garbage"));
    QCOMPARE(alive, 0);
    // The CR alone completes the carried text, which has no '+' to route.
    splitter.textArrived(QStringLiteral("\r"));
    QCOMPARE(alive, 1);
}

QTEST_GUILESS_MAIN(TestTcpSplitter)
#include "tst_tcpsplitter.moc"
