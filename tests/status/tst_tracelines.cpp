/*
 * Checks how traceLines() cuts a received text into trace lines: the last character is dropped, LF
 * separates the lines and takes a CR before it along, and a lone CR stays inside its line.
 */
#include "tracelines.h"

#include <QTest>

class TestTraceLines : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
};

void TestTraceLines::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("usual line: CR left out") << "-->+ver:x\r" << QStringList{"-->+ver:x"};
    QTest::newRow("NUL shows as 0x01")
        << QStringLiteral("-->a\u0000b\r") << QStringList{QStringLiteral("-->a\u0001b")};
    QTest::newRow("LF after the arrow, CR at the end")
        << "-->\nhola\r" << QStringList{"-->", "hola"};
    QTest::newRow("two CR pieces and no LF stay one line") << "-->a\rb\r" << QStringList{"-->a\rb"};
    QTest::newRow("CR LF in the middle") << "-->a\r\nb\r" << QStringList{"-->a", "b"};
    QTest::newRow("LF at the front is removed") << "\n-->x\r" << QStringList{"-->x"};
    // Dropping the last character leaves nothing, which gives no line at all instead of an empty
    // one.
    QTest::newRow("one character adds nothing") << "\r" << QStringList{};
    QTest::newRow("empty adds nothing") << "" << QStringList{};
    // The last character goes whatever it is: here "c", where a CR usually stands.
    QTest::newRow("no line break: last character left out") << "-->abc" << QStringList{"-->ab"};
}

void TestTraceLines::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(traceLines(text), lines);
}

QTEST_GUILESS_MAIN(TestTraceLines)
#include "tst_tracelines.moc"
