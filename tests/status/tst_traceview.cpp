// Adding received text to the traffic trace: the lines, their stamp and colour,
// and where the view stands afterwards.
#include "traceview.h"

#include "tracetest.h"

#include <QLineEdit>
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

class TestTraceView : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void eachCallInItsOwnColour();
    void scrollsToTheEndOnlyForAUserAtTheEnd();
    void linesWaitForOneEditOfTheDocument();
    void clearingDropsWaitingLinesToo();
    void lineLimit_data();
    void lineLimit();
    void loweringTheLimitDropsAtOnce();
    void findForwardsBackwardsAndAround();
    void findBarKeys();
};

void TestTraceView::lines_data()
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

void TestTraceView::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    TraceView edit;
    Escriure_REPortserie(&edit, Maroon, text, Stamp);
    flushTrace(&edit);
    QCOMPARE(shownTexts(&edit), shown);
}

void TestTraceView::eachCallInItsOwnColour()
{
    TraceView edit;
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
    // Each record keeps the colour it was drawn in.
    QList<int> colours;
    for (const TraceRecord &record : edit.records())
        colours << record.colour;
    QCOMPARE(colours, (QList<int>{Maroon, Blue, Blue, Maroon}));
    // Copied out, the lines come with ordinary line ends.
    QCOMPARE(edit.toPlainText(),
             QStringLiteral("09:15:02 -->uno\n09:15:03 -->dos\n09:15:03 tres\n09:15:04 -->cuatro"));
}

void TestTraceView::scrollsToTheEndOnlyForAUserAtTheEnd()
{
    TraceView edit;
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

void TestTraceView::linesWaitForOneEditOfTheDocument()
{
    TraceView edit;
    int edits = 0;
    connect(&edit, &LineView::linesChanged, this, [&edits] { ++edits; });
    for (int i = 0; i < 100; ++i)
        Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->linea %1\r").arg(i), Stamp);
    QCOMPARE(edit.lineCount(), 0);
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
    QCOMPARE(edit.lineCount(), 100);

    // Right after a flush the next lines wait for the rest of the interval.
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->otra\r"), Stamp);
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() > 0 && timer->interval() <= TraceFlushIntervalMs);
    // On the beat every busy view shares (the event log's too), so that they are
    // drawn in one go.
    const qint64 due = (flushBeatPhase() + timer->remainingTime()) % TraceFlushIntervalMs;
    QVERIFY2(due <= 2 || due >= TraceFlushIntervalMs - 2, qPrintable(QString::number(due)));
    QCOMPARE(shownTexts(&edit).size(), 100);
}

void TestTraceView::clearingDropsWaitingLinesToo()
{
    TraceView edit;
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->antes\r"), Stamp);
    flushTrace(&edit);
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->en espera\r"), Stamp);
    clearTrace(&edit);
    flushTrace(&edit);
    QVERIFY(edit.lineCount() == 0);
    Escriure_REPortserie(&edit, Blue, QStringLiteral("-->despues\r"), Stamp);
    flushTrace(&edit);
    QCOMPARE(shownLines(&edit), (QList<ShownLine>{{"09:15:02 -->despues", QColor(0, 0, 255)}}));
}

// The trace keeps exactly its limit of lines, the newest, however the lines come:
// one text at a time, many between two flushes, a text of several lines that
// crosses the limit, more lines waiting than the limit holds.
void TestTraceView::lineLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("texts");        // texts handed over
    QTest::addColumn<int>("linesPerText"); // lines in each
    QTest::addColumn<int>("flushEvery");   // texts between flushes
    QTest::newRow("under the limit") << 10 << 7 << 1 << 1;
    QTest::newRow("exactly the limit") << 10 << 10 << 1 << 3;
    QTest::newRow("one past, flushed each time") << 10 << 11 << 1 << 1;
    QTest::newRow("far past, in batches") << 10 << 95 << 1 << 7;
    QTest::newRow("texts of three lines crossing the limit") << 10 << 9 << 3 << 2;
    QTest::newRow("more waiting than the limit holds") << 10 << 25 << 2 << 1000;
    QTest::newRow("a limit of one") << 1 << 5 << 2 << 2;
    QTest::newRow("a batch replacing every line shown") << 10 << 25 << 1 << 12;
}

void TestTraceView::lineLimit()
{
    QFETCH(int, limit);
    QFETCH(int, texts);
    QFETCH(int, linesPerText);
    QFETCH(int, flushEvery);
    TraceView edit;
    edit.setLineLimit(limit);
    int line = 0;
    for (int t = 0; t < texts; ++t) {
        QStringList parts;
        for (int l = 0; l < linesPerText; ++l)
            parts << QStringLiteral("linea %1").arg(line++);
        // Several lines in one text: CR and LF both, as the module's modem answers.
        Escriure_REPortserie(&edit, Maroon, parts.join(QStringLiteral("\r\n")) + u'\r', Stamp);
        if ((t + 1) % flushEvery == 0)
            flushTrace(&edit);
    }
    flushTrace(&edit);
    const int kept = qMin(limit, line);
    QStringList expected;
    for (int i = line - kept; i < line; ++i)
        expected << QStringLiteral("09:15:02 linea %1").arg(i);
    // The first line of each text carries no prefix of its own here.
    QCOMPARE(shownTexts(&edit), expected);
    // Cutting the oldest lines leaves the colour of those that stay.
    for (const ShownLine &shown : shownLines(&edit))
        QCOMPARE(shown.colour, QColor(128, 0, 0));
    QCOMPARE(edit.lineCount(), kept);
    QCOMPARE(int(edit.records().size()), kept);
    QCOMPARE(edit.records().back().text, QStringLiteral("linea %1").arg(line - 1));
    QCOMPARE(edit.records().front().text, QStringLiteral("linea %1").arg(line - kept));
}

void TestTraceView::loweringTheLimitDropsAtOnce()
{
    TraceView edit;
    for (int i = 0; i < 30; ++i)
        Escriure_REPortserie(&edit, Maroon, QStringLiteral("linea %1\r").arg(i), Stamp);
    flushTrace(&edit);
    QCOMPARE(edit.lineCount(), 30);
    edit.setLineLimit(4);
    QCOMPARE(shownTexts(&edit), (QStringList{"09:15:02 linea 26", "09:15:02 linea 27",
                                             "09:15:02 linea 28", "09:15:02 linea 29"}));
    QCOMPARE(int(edit.records().size()), 4);
    QCOMPARE(edit.lineLimit(), 4);
    QCOMPARE(TraceView().lineLimit(), 20000);
}

namespace {
// The number of the trace line the selection is in.
int selectedLine(const TraceView &edit)
{
    return edit.cursorLine();
}
} // namespace

void TestTraceView::findForwardsBackwardsAndAround()
{
    TraceView edit;
    for (const char *line :
         {"-->+inft:Polling", "-->+ver:Ardelo", "-->POLLING CRA", "-->+infc:#1B4"})
        Escriure_REPortserie(&edit, Maroon, QString::fromLatin1(line) + u'\r', Stamp);
    flushTrace(&edit);
    edit.moveToStart();
    QVERIFY(edit.findText(QStringLiteral("polling"))); // any case
    QCOMPARE(selectedLine(edit), 0);
    QCOMPARE(edit.selectedText(), QStringLiteral("Polling"));
    QVERIFY(edit.findText(QStringLiteral("polling")));
    QCOMPARE(selectedLine(edit), 2);
    QVERIFY(edit.findText(QStringLiteral("polling"))); // round the end
    QCOMPARE(selectedLine(edit), 0);
    QVERIFY(edit.findText(QStringLiteral("polling"), true)); // backwards, round the start
    QCOMPARE(selectedLine(edit), 2);
    QVERIFY(edit.findText(QStringLiteral("polling"), true));
    QCOMPARE(selectedLine(edit), 0);
    QVERIFY(!edit.findText(QStringLiteral("nada")));
    QCOMPARE(selectedLine(edit), 0); // left where it was
    QCOMPARE(edit.selectedText(), QStringLiteral("Polling"));
}

void TestTraceView::findBarKeys()
{
    QWidget window;
    window.resize(300, 260);
    auto *edit = new TraceView(&window);
    edit->setGeometry(1, 1, 269, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 60; ++i)
        Escriure_REPortserie(edit, Maroon,
                             QStringLiteral("-->linea %1%2\r").arg(i).arg(i % 20 ? "" : " marca"),
                             Stamp);
    flushTrace(edit);
    QScrollBar *bar = edit->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());

    edit->openFind();
    QVERIFY(edit->isFindOpen());
    QLineEdit *find = edit->findBar();
    QVERIFY(find->isVisible());
    // Over the bottom of the trace, inside it.
    QVERIFY(edit->rect().contains(find->geometry()));
    QCOMPARE(find->geometry().bottom(), edit->viewport()->geometry().bottom());
    QTest::keyClicks(find, QStringLiteral("MARCA"));
    edit->moveToStart();
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(selectedLine(*edit), 0);
    QTest::keyClick(find, Qt::Key_F3);
    QCOMPARE(selectedLine(*edit), 20);
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(selectedLine(*edit), 0);
    QTest::keyClick(find, Qt::Key_F3, Qt::ShiftModifier); // round the start
    QCOMPARE(selectedLine(*edit), 40);

    // While the bar is open new lines do not move the view.
    const int place = bar->value();
    Escriure_REPortserie(edit, Maroon, QStringLiteral("-->nueva\r"), Stamp);
    flushTrace(edit);
    QCOMPARE(bar->value(), place);

    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(!edit->isFindOpen());
}

QTEST_MAIN(TestTraceView)
#include "tst_traceview.moc"
