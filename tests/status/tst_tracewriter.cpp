// Adding received text to the traffic trace: the lines, their stamp and colour,
// and where the view stands afterwards.
#include "tracewriter.h"

#include "tracetest.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {
const QString Stamp = QStringLiteral("09:15:02");
constexpr int Maroon = 128;
constexpr int Blue = 16711680;
} // namespace

class TestTraceWriter : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void eachCallInItsOwnColour();
    void scrollsToTheEndOnlyForAUserAtTheEnd();
    void linesWaitForOneEditOfTheDocument();
    void clearingDropsWaitingLinesToo();
};

void TestTraceWriter::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("a received line loses its CR")
        << "-->+ver:Ardelo\r" << QStringList{"09:15:02 -->+ver:Ardelo"};
    QTest::newRow("NUL shows as 0x01")
        << QStringLiteral("-->a\u0000b\r") << QStringList{QStringLiteral("09:15:02 -->a\u0001b")};
    QTest::newRow("LF after the arrow: two lines, one stamp")
        << "-->\nhola\r" << QStringList{"09:15:02 -->", "09:15:02 hola"};
    // The CR stays inside the one trace line: the rest is not stamped as a line of
    // its own, though the CR breaks it on screen.
    QTest::newRow("two CR pieces, no LF: one line holding a CR")
        << "-->a\rb\r" << QStringList{"09:15:02 -->a", "b"};
    QTest::newRow("one character adds nothing") << "\r" << QStringList{};
}

void TestTraceWriter::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QTextEdit edit;
    Escriure_REPortserie(&edit, Maroon, text, Stamp);
    flushTrace(&edit);
    QCOMPARE(shownTexts(&edit), shown);
}

void TestTraceWriter::eachCallInItsOwnColour()
{
    QTextEdit edit;
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->uno\r"), Stamp);
    Escriure_REPortserie(&edit, Blue, QStringLiteral("-->dos\ntres\r"), QStringLiteral("09:15:03"));
    flushTrace(&edit);
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->cuatro\r"), QStringLiteral("09:15:04"));
    flushTrace(&edit);
    const QList<ShownLine> expected{{"09:15:02 -->uno", QColor(128, 0, 0)},
                                    {"09:15:03 -->dos", QColor(0, 0, 255)},
                                    {"09:15:03 tres", QColor(0, 0, 255)},
                                    {"09:15:04 -->cuatro", QColor(128, 0, 0)}};
    QCOMPARE(shownLines(&edit), expected);
    // Copied out, the lines come with ordinary line ends.
    QCOMPARE(edit.toPlainText(),
             QStringLiteral("09:15:02 -->uno\n09:15:03 -->dos\n09:15:03 tres\n09:15:04 -->cuatro"));
}

void TestTraceWriter::scrollsToTheEndOnlyForAUserAtTheEnd()
{
    QTextEdit edit;
    edit.resize(200, 100);
    edit.show();
    QScrollBar *bar = edit.verticalScrollBar();
    for (int i = 0; i < 50; ++i) {
        Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->linea %1\r").arg(i), Stamp);
        if (i % 7 == 0)
            flushTrace(&edit);
    }
    flushTrace(&edit);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(0);
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->otra\r"), Stamp);
    flushTrace(&edit);
    QCOMPARE(bar->value(), 0);
}

void TestTraceWriter::linesWaitForOneEditOfTheDocument()
{
    QTextEdit edit;
    int edits = 0;
    connect(edit.document(), &QTextDocument::contentsChange, this, [&edits] { ++edits; });
    for (int i = 0; i < 100; ++i)
        Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->linea %1\r").arg(i), Stamp);
    QVERIFY(edit.document()->isEmpty());
    // After a quiet spell the event loop shows them at its next turn, without
    // anybody asking.
    auto *timer = edit.findChild<QTimer *>(QStringLiteral("TraceFlush"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 0);

    flushTrace(&edit);
    QCOMPARE(edits, 1);
    const QStringList shown = shownTexts(&edit);
    QCOMPARE(shown.size(), 100);
    QCOMPARE(shown.first(), QStringLiteral("09:15:02 -->linea 0"));
    QCOMPARE(shown.last(), QStringLiteral("09:15:02 -->linea 99"));
    QVERIFY(!timer->isActive());
    // Lines share paragraphs, so that a line costs little more than its text; and
    // nothing is kept for undo.
    QVERIFY(edit.document()->blockCount() < 10);
    QVERIFY(!edit.document()->isUndoAvailable());

    // Right after a flush the next lines wait for the rest of the interval.
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->otra\r"), Stamp);
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() > 0 && timer->interval() <= TraceFlushIntervalMs);
    QCOMPARE(shownTexts(&edit).size(), 100);
}

void TestTraceWriter::clearingDropsWaitingLinesToo()
{
    QTextEdit edit;
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->antes\r"), Stamp);
    flushTrace(&edit);
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->en espera\r"), Stamp);
    clearTrace(&edit);
    flushTrace(&edit);
    QVERIFY(edit.document()->isEmpty());
    Escriure_REPortserie(&edit, Blue, QStringLiteral("-->despues\r"), Stamp);
    flushTrace(&edit);
    QCOMPARE(shownLines(&edit), (QList<ShownLine>{{"09:15:02 -->despues", QColor(0, 0, 255)}}));
}

QTEST_MAIN(TestTraceWriter)
#include "tst_tracewriter.moc"
