#include "lineview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

QList<LineView::Line> numbered(int count, int from = 0, const QColor &colour = Qt::black)
{
    QList<LineView::Line> lines;
    for (int i = from; i < from + count; ++i)
        lines << LineView::Line{QStringLiteral("09:15:02 -->linea %1").arg(i), colour};
    return lines;
}

// A view on screen (offscreen), 300 x 120.
struct Shown {
    LineView view;
    Shown()
    {
        view.resize(300, 120);
        view.show();
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() const { return view.verticalScrollBar(); }
    // Where line `row` of those in view has its text, at column `offset`.
    QPoint at(int row, int offset) const
    {
        const QFontMetricsF metrics(view.font());
        const QString text = view.line(row + view.verticalScrollBar()->value()).text;
        return QPoint(LineView::Margin + int(metrics.horizontalAdvance(text.left(offset))) + 1,
                      LineView::Margin + int((row + 0.5) * std::ceil(metrics.height())));
    }
};

} // namespace

class TestLineView : public QObject {
    Q_OBJECT
private slots:
    void eachLineInItsColour();
    void followsOnlyAUserAtTheEnd();
    void limitDropsTheOldestAndKeepsThePlace();
    void crBreaksOnScreenOnly();
    void mouseAndKeyboardSelectAndCopy();
    void findWrapsBothWays_data();
    void findWrapsBothWays();
    void scrollWidthIsTheWidestLine();
    void onlyLinesNearTheViewKeepTheirLayout();
};

void TestLineView::eachLineInItsColour()
{
    Shown s;
    s.view.appendLines({{QStringLiteral("██████"), QColor(128, 0, 0)},
                        {QStringLiteral("██████"), QColor(0, 0, 255)}});
    const QImage image = s.view.viewport()->grab().toImage();
    const auto has = [&image](int fromY, int toY, QRgb colour) {
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                if (image.pixel(x, y) == colour)
                    return true;
        return false;
    };
    const int height = int(std::ceil(QFontMetricsF(s.view.font()).height()));
    const int top = LineView::Margin;
    QVERIFY(has(top, top + height, qRgb(128, 0, 0)));
    QVERIFY(!has(top, top + height, qRgb(0, 0, 255)));
    QVERIFY(has(top + height, top + 2 * height, qRgb(0, 0, 255)));
}

void TestLineView::followsOnlyAUserAtTheEnd()
{
    Shown s;
    s.view.appendLines(numbered(50));
    QVERIFY(s.bar()->maximum() > 0);
    QCOMPARE(s.bar()->value(), s.bar()->maximum());

    s.bar()->setValue(3); // scrolled back to read
    s.view.appendLines(numbered(5, 50));
    QCOMPARE(s.bar()->value(), 3);

    s.view.scrollToEnd();
    s.view.setFollowHeld(true); // the find bar open
    const int held = s.bar()->value();
    s.view.appendLines(numbered(5, 55));
    QCOMPARE(s.bar()->value(), held);
    s.view.setFollowHeld(false);
    s.view.scrollToEnd();
    s.view.appendLines(numbered(5, 60));
    QCOMPARE(s.bar()->value(), s.bar()->maximum());
}

void TestLineView::limitDropsTheOldestAndKeepsThePlace()
{
    Shown s;
    s.view.setLineLimit(100);
    s.view.appendLines(numbered(100));
    s.bar()->setValue(40);
    QCOMPARE(s.view.line(40).text, QStringLiteral("09:15:02 -->linea 40"));
    s.view.appendLines(numbered(10, 100));
    QCOMPARE(s.view.lineCount(), 100);
    QCOMPARE(s.view.line(0).text, QStringLiteral("09:15:02 -->linea 10"));
    // The same line is still at the top of the view.
    QCOMPARE(s.view.line(s.bar()->value()).text, QStringLiteral("09:15:02 -->linea 40"));

    s.view.setLineLimit(3);
    QCOMPARE(s.view.toPlainText(), QStringLiteral("09:15:02 -->linea 107\n09:15:02 -->linea 108\n"
                                                  "09:15:02 -->linea 109"));
    s.view.clear();
    QCOMPARE(s.view.lineCount(), 0);
    QCOMPARE(s.bar()->maximum(), 0);
    QVERIFY(s.view.toPlainText().isEmpty());
}

void TestLineView::crBreaksOnScreenOnly()
{
    Shown s;
    s.view.appendLines({{QStringLiteral("uno\rdos"), Qt::black}, {QStringLiteral("tres"), Qt::black}});
    QCOMPARE(s.view.lineCount(), 2);
    QCOMPARE(s.view.toPlainText(), QStringLiteral("uno\ndos\ntres"));
    s.view.appendLines(numbered(30));
    s.view.scrollToEnd();
    // Three rows for the first two lines: 32 lines take 33 rows.
    QCOMPARE(s.bar()->maximum() + s.bar()->pageStep(), 33);
}

void TestLineView::mouseAndKeyboardSelectAndCopy()
{
    Shown s;
    s.view.appendLines(numbered(3));
    QSignalSpy changed(&s.view, &LineView::selectionChanged);
    // "linea 0" to "09:1" of the next line, dragged.
    QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, s.at(0, 12));
    QTest::mouseMove(s.view.viewport(), s.at(1, 4));
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, s.at(1, 4));
    QCOMPARE(s.view.selectedText(), QStringLiteral("linea 0\n09:1"));
    QVERIFY(changed.count() > 0);

    QTest::keyClick(&s.view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(s.view.selectedText(), QStringLiteral("linea 0\n09:15:02 -->linea 1"));
    QTest::keyClick(&s.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&s.view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(s.view.selectedText(),
             QStringLiteral("linea 0\n09:15:02 -->linea 1\n09:15:02 -->linea "));

    QTest::keyClick(&s.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), s.view.selectedText());
    QTest::keyClick(&s.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.view.selectedText(), s.view.toPlainText());

    // A double click takes the whole line.
    QTest::mouseDClick(s.view.viewport(), Qt::LeftButton, {}, s.at(2, 3));
    QCOMPARE(s.view.selectedText(), QStringLiteral("09:15:02 -->linea 2"));
}

void TestLineView::findWrapsBothWays_data()
{
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("forward") << false << QList<int>{10, 30, 10};
    QTest::newRow("backward") << true << QList<int>{30, 10, 30};
}

void TestLineView::findWrapsBothWays()
{
    QFETCH(bool, backward);
    QFETCH(QList<int>, lines);
    Shown s;
    QList<LineView::Line> traffic = numbered(40);
    traffic[10].text = QStringLiteral("09:15:02 -->+inft:Polling");
    traffic[30].text = QStringLiteral("09:15:03 -->+inft:POLLING otra vez");
    s.view.appendLines(traffic);
    s.bar()->setValue(20);
    for (int expected : lines) {
        QVERIFY(s.view.find(QStringLiteral("polling"), backward));
        QCOMPARE(s.view.selectedText().toLower(), QStringLiteral("polling"));
        const int top = s.bar()->value();
        QVERIFY2(top <= expected && expected < top + s.bar()->pageStep(), "the match in view");
        QVERIFY(s.view.toPlainText().split(u'\n').at(expected).contains(s.view.selectedText()));
    }
    QVERIFY(!s.view.find(QStringLiteral("no está"), backward));
}

// The scroll width is the widest line's, though lines are measured only when they
// could be wider than what is known.
void TestLineView::scrollWidthIsTheWidestLine()
{
    Shown s;
    const QString widest = QStringLiteral("09:15:02 -->+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#");
    QList<LineView::Line> lines = numbered(200);
    lines.insert(77, {widest, Qt::black});
    lines.insert(150, {QStringLiteral("WWWWWWWWWWWW"), Qt::black});
    s.view.appendLines(lines);
    const QFontMetricsF metrics(s.view.font());
    const qreal wanted = qMax(metrics.horizontalAdvance(widest),
                              metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWWWW")));
    QVERIFY(s.view.contentWidth() >= wanted);
    QVERIFY(s.view.contentWidth() <= 1.1 * wanted);
    QCOMPARE(s.view.horizontalScrollBar()->maximum(),
             qMax(0, s.view.contentWidth() - (s.view.viewport()->width() - 2 * LineView::Margin)));
}

void TestLineView::onlyLinesNearTheViewKeepTheirLayout()
{
    Shown s;
    s.view.appendLines(numbered(5000));
    for (int value : {0, 1000, 2500, s.bar()->maximum()}) {
        s.bar()->setValue(value);
        s.view.viewport()->repaint();
        QVERIFY2(s.view.layoutsKept() <= s.bar()->pageStep() + 2 * 100 + 2,
                 qPrintable(QString::number(s.view.layoutsKept())));
        QVERIFY(s.view.layoutsKept() >= s.bar()->pageStep());
    }
}

QTEST_MAIN(TestLineView)
#include "tst_lineview.moc"
