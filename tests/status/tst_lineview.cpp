/*
 * Drives a LineView inside a small window and checks what a user would meet: the text and colours
 * drawn, scrolling, selecting, copying and searching. Each test builds its own Shown, fills it
 * mostly with numbered() lines, acts through the view, its scroll bars or simulated input, and
 * then reads the state back. Scroll bar values count rows, which equal line indexes as long as no
 * line holds a CR. The drawing tests go through screenMatchesFreshDrawing(), which lets pending
 * events run and then compares the pixels on screen with a full redraw.
 */
#include "lineview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// The index at the end of the text lets a test tell which line it is looking at after others were
// dropped or scrolled. Passing the running total as `from` continues the numbering over several
// appends; a count of 0 gives an empty list.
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
        // Lets the show and resize be handled first, so that the viewport and the scroll bar's
        // page have their real size before a test measures them.
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() const { return view.verticalScrollBar(); }
    // Where line `row` of those in view has its text, at column `offset`.
    QPoint at(int row, int offset) const
    {
        // The bar's value is added to `row` to get a line index, so this holds only while every
        // line above takes one row. The row height is the font height rounded up, and row + 0.5
        // aims at the middle of the row: with a height of 15, row 1 gives int(22.5) = 22 pixels
        // below the margin. The extra pixel puts the point just inside the character at `offset`.
        const QFontMetricsF metrics(view.font());
        const QString text = view.line(row + view.verticalScrollBar()->value()).text;
        return QPoint(LineView::Margin + int(metrics.horizontalAdvance(text.left(offset))) + 1,
                      LineView::Margin + int((row + 0.5) * std::ceil(metrics.height())));
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once for each row.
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
    void whatIsOnScreenIsAFreshDrawing_data();
    void whatIsOnScreenIsAFreshDrawing();
    void followingDrawsOnlyTheNewRows();
    void aBarAppearsAndGoesWithItsRange();
};

// Full block characters give solid areas, so some pixels have exactly the line's colour, which the
// smoothed edges of ordinary letters might not offer.
void TestLineView::eachLineInItsColour()
{
    Shown s;
    s.view.appendLines({{QStringLiteral("██████"), QColor(128, 0, 0)},
                        {QStringLiteral("██████"), QColor(0, 0, 255)}});
    const QImage image = s.view.viewport()->grab().toImage();
    // Looks for one exact match within a band of rows, in the left half of the image, where the
    // text begins.
    const auto has = [&image](int fromY, int toY, QRgb colour) {
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                if (image.pixel(x, y) == colour)
                    return true;
        return false;
    };
    const int height = int(std::ceil(QFontMetricsF(s.view.font()).height()));
    const int top = LineView::Margin;
    // The first row must hold its own colour and none of the second line's, which shows that
    // colours do not spill over between lines.
    QVERIFY(has(top, top + height, qRgb(128, 0, 0)));
    QVERIFY(!has(top, top + height, qRgb(0, 0, 255)));
    QVERIFY(has(top + height, top + 2 * height, qRgb(0, 0, 255)));
}

// Three cases in turn: at the end the view follows new lines, scrolled back it stays, and while
// held it stays even though it was at the end.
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
    // The append made during the hold left the bar short of its maximum, so the view has to be
    // sent to the end again before following can be tested.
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

    // A lower limit trims at once, without waiting for an append: of the lines up to 109, the last
    // three stay.
    s.view.setLineLimit(3);
    QCOMPARE(s.view.toPlainText(), QStringLiteral("09:15:02 -->linea 107\n09:15:02 -->linea 108\n"
                                                  "09:15:02 -->linea 109"));
    s.view.clear();
    QCOMPARE(s.view.lineCount(), 0);
    QCOMPARE(s.bar()->maximum(), 0);
    QVERIFY(s.view.toPlainText().isEmpty());
}

// A line with a CR counts once in lineCount() but gives two lines of plain text and two rows.
// Indexes into the split plain text therefore stop matching line indexes after such a line.
void TestLineView::crBreaksOnScreenOnly()
{
    Shown s;
    s.view.appendLines(
        {{QStringLiteral("uno\rdos"), Qt::black}, {QStringLiteral("tres"), Qt::black}});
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
        // No line here has a CR, so the expected line index can be compared with the bar's rows
        // directly.
        QVERIFY2(top <= expected && expected < top + s.bar()->pageStep(), "the match in view");
        QVERIFY(s.view.toPlainText().split(u'\n').at(expected).contains(s.view.selectedText()));
    }
    // A search that wraps must still end and report failure when the text is nowhere.
    QVERIFY(!s.view.find(QStringLiteral("no está"), backward));
}

// The scroll width is the widest line's, though lines are measured only when they
// could be wider than what is known.
void TestLineView::scrollWidthIsTheWidestLine()
{
    Shown s;
    const QString widest =
        QStringLiteral("09:15:02 -->+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#");
    QList<LineView::Line> lines = numbered(200);
    lines.insert(77, {widest, Qt::black});
    // Far fewer characters than the other long line, but of a wide letter, so a count of
    // characters alone could not be relied on to find the widest.
    lines.insert(150, {QStringLiteral("WWWWWWWWWWWW"), Qt::black});
    s.view.appendLines(lines);
    const QFontMetricsF metrics(s.view.font());
    const qreal wanted = qMax(metrics.horizontalAdvance(widest),
                              metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWWWW")));
    // Too small a width would cut text off, so the lower bound is strict; above it, up to a tenth
    // of excess is accepted.
    QVERIFY(s.view.contentWidth() >= wanted);
    QVERIFY(s.view.contentWidth() <= 1.1 * wanted);
    QCOMPARE(s.view.horizontalScrollBar()->maximum(),
             qMax(0, s.view.contentWidth() - (s.view.viewport()->width() - 2 * LineView::Margin)));
}

// The upper bound depends on the page and not on the 5000 lines, so layouts must be let go as the
// view moves. The lower bound requires one for each row of the page.
void TestLineView::onlyLinesNearTheViewKeepTheirLayout()
{
    Shown s;
    s.view.appendLines(numbered(5000));
    for (int value : {0, 1000, 2500, s.bar()->maximum()}) {
        s.bar()->setValue(value);
        // repaint() draws at once, so the count read next belongs to this position.
        s.view.viewport()->repaint();
        QVERIFY2(s.view.layoutsKept() <= s.bar()->pageStep() + 2 * 100 + 2,
                 qPrintable(QString::number(s.view.layoutsKept())));
        QVERIFY(s.view.layoutsKept() >= s.bar()->pageStep());
    }
}

namespace {

// What the view's window holds on screen now (its backing store), against what
// drawing it afresh gives.
bool screenMatchesFreshDrawing(LineView &view)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // queued checks, then the paint
    // The screen is read before view.grab(), because grab() renders the widget and the comparison
    // needs what ordinary painting had left. Both images go to one format, so that only the pixels
    // can differ.
    const QImage screen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen != fresh) {
        screen.save(QStringLiteral("lineview-screen.png"));
        fresh.save(QStringLiteral("lineview-fresh.png"));
        return false;
    }
    return true;
}

// Counts the pixels drawn in a widget's paint events.
struct PaintedArea : QObject {
    // Totals over every widget the filter is installed on. The rectangles of a region do not
    // overlap, so adding their areas counts no pixel twice within one paint.
    qint64 pixels = 0;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        // False passes the event on, so the widget still paints.
        return false;
    }
};

} // namespace

// Both lists of a row need the same length, as one index walks through them. The move is relative
// to where the bar stands after the append.
void TestLineView::whatIsOnScreenIsAFreshDrawing_data()
{
    // Each step: lines appended (0: none), then the scroll bar moved by (rows).
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("appended");
    QTest::addColumn<QList<int>>("scrolled");
    QTest::newRow("following, a few lines at a time")
        << 1000 << QList<int>{1, 2, 3, 1, 4, 2} << QList<int>{0, 0, 0, 0, 0, 0};
    // The total reaches 40 at the fourth step; the next two steps drop one and seven old lines
    // while the view follows.
    QTest::newRow("following at the limit")
        << 40 << QList<int>{30, 3, 2, 5, 1, 7} << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("more than a page at once")
        << 1000 << QList<int>{3, 30, 2, 60} << QList<int>{0, 0, 0, 0};
    // The first append already exceeds the limit by five, and later ones drop lines above a view
    // that is no longer at the end.
    QTest::newRow("scrolled back while lines come and go")
        << 40 << QList<int>{45, 3, 0, 2, 4} << QList<int>{-6, 0, 2, 0, -1};
    QTest::newRow("wheel up and down")
        << 1000 << QList<int>{60, 0, 0, 0, 1} << QList<int>{-3, 3, -1, 1, 0};
}

void TestLineView::whatIsOnScreenIsAFreshDrawing()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, appended);
    QFETCH(QList<int>, scrolled);
    Shown s;
    s.view.setLineLimit(limit);
    int next = 0;
    for (int step = 0; step < appended.size(); ++step) {
        // The blue part follows the running count, so rows left over from an earlier step would
        // show in another colour.
        QList<LineView::Line> lines = numbered(appended[step], next, QColor(128, 0, next % 255));
        // One line of two rows makes row and line counts differ from here on. The check for an
        // empty list is needed because some tables append nothing in this step.
        if (step == 1 && !lines.isEmpty())
            lines.first().text += QStringLiteral("\rsegunda fila");
        next += appended[step];
        s.view.appendLines(lines);
        s.bar()->setValue(s.bar()->value() + scrolled[step]);
        QVERIFY2(screenMatchesFreshDrawing(s.view),
                 qPrintable(QStringLiteral("step %1").arg(step)));
    }
    // A selection drawn, then more lines under it.
    s.view.selectAll();
    s.view.appendLines(numbered(2, next));
    QVERIFY(screenMatchesFreshDrawing(s.view));
    // Lines twice before one paint: nothing stale is moved.
    s.view.scrollToEnd();
    s.view.appendLines(numbered(1, next + 2));
    s.view.appendLines(numbered(2, next + 3));
    QVERIFY(screenMatchesFreshDrawing(s.view));
}

void TestLineView::followingDrawsOnlyTheNewRows()
{
    Shown s;
    // With the bar shown from the start, its coming and going cannot change the viewport while
    // paints are being counted.
    s.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.view.appendLines(numbered(3000));
    // Finishes the first full paint before the filters are installed, so that it is not counted.
    QVERIFY(screenMatchesFreshDrawing(s.view));
    PaintedArea text, bars;
    s.view.viewport()->installEventFilter(&text);
    s.bar()->installEventFilter(&bars);
    s.view.horizontalScrollBar()->installEventFilter(&bars);
    for (int i = 0; i < 10; ++i) {
        s.view.appendLines(numbered(2, 3000 + 2 * i));
        for (int j = 0; j < 3; ++j)
            QCoreApplication::processEvents();
    }
    // Two new rows and the margin each time, not the whole view; the slider,
    // at the end and at its shortest, is not drawn again.
    const qint64 whole = qint64(s.view.viewport()->width()) * s.view.viewport()->height();
    // Ten full redraws would come to 10 times `whole`; the limit is half of that, so an append may
    // cost less than half a view on average.
    QVERIFY2(text.pixels < whole * 10 / 2, qPrintable(QString::number(text.pixels)));
    QCOMPARE(bars.paints, 0);
    s.view.viewport()->removeEventFilter(&text); // a fresh drawing paints it all
    s.bar()->removeEventFilter(&bars);
    s.view.horizontalScrollBar()->removeEventFilter(&bars);
    QVERIFY(screenMatchesFreshDrawing(s.view));
}

// The horizontal bar takes height from the viewport, so both its arrival and its departure must
// leave the screen drawn correctly. Events are processed before each visibility check, since the
// change may be queued.
void TestLineView::aBarAppearsAndGoesWithItsRange()
{
    Shown s;
    QScrollBar *horizontal = s.view.horizontalScrollBar();
    s.view.appendLines(numbered(2));
    QCoreApplication::processEvents();
    QVERIFY(!horizontal->isVisible());
    s.view.appendLines({{QString(200, u'x'), Qt::black}});
    QCoreApplication::processEvents();
    QVERIFY(horizontal->isVisible());
    QVERIFY(screenMatchesFreshDrawing(s.view));
    s.view.clear();
    QCoreApplication::processEvents();
    QVERIFY(!horizontal->isVisible());
    QVERIFY(screenMatchesFreshDrawing(s.view));
}

// Widgets need the QApplication this macro creates. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLineView)
#include "tst_lineview.moc"
