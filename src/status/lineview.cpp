/*
 * Draws a scrollable, selectable list of coloured text lines, shaping just those near the view.
 * Line and row numbers are absolute: they go on counting as old lines are dropped, so selections
 * and cached layouts stay right, and m_linesGone and firstRow() turn them into places among the
 * lines held. Changes to the lines pass through updateScrollBars() and then showRows(), which
 * moves the pixels already drawn where it can. While m_settling is set, scroll bar changes draw
 * nothing, so several can be made before one drawing. Mouse, keys and find() all end in
 * setSelection().
 */
#include "lineview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Lines kept laid out on either side of those in view.
constexpr int LayoutSlack = 100;

// QTextLayout breaks a row at a line separator. One character replaces one, so an offset in the
// layout is the same offset in the held text.
QString shown(const QString &text)
{
    QString s = text;
    s.replace(u'\r', QChar::LineSeparator);
    return s;
}

// A scroll bar drawn again only when its picture changes. A view that follows a
// busy trace moves its range and value several times a second, while the slider,
// at the end and at its shortest, stays where it is: drawing the bar each time
// cost as much as drawing the text. The range and the value change one after the
// other, so the picture is compared once both have, after the current event.
class SteadyScrollBar : public QScrollBar {
public:
    explicit SteadyScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

protected:
    void sliderChange(SliderChange change) override
    {
        // The base class asks for a redraw on any change, so only a change of orientation is
        // passed on to it.
        if (change == SliderOrientationChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        // One check at a time waits in the queue: a range change and a value change within one
        // event share it.
        if (std::exchange(m_checkQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checkQueued = false;
                if (!(lookNow() == m_drawn))
                    update();
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // Noted at each paint, whatever asked for it, so that the next check compares with what is
        // really on screen.
        m_drawn = lookNow();
        QScrollBar::paintEvent(event);
    }

private:
    // The slider's rectangle alone is not enough: in a long range the last step to the end may not
    // move it by a pixel, yet the bar may look different once an end is reached.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool empty = false;
        bool operator==(const Look &o) const
        {
            return slider == o.slider && atMinimum == o.atMinimum && atMaximum == o.atMaximum
                   && empty == o.empty;
        }
    };
    Look lookNow() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum(), minimum() == maximum()};
    }
    Look m_drawn;
    bool m_checkQueued = false;
};

} // namespace

LineView::LineView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal));
    // The scroll area lays its bars out again after every change of their range, and
    // that stacks both anew and draws them again, though they stay where they are.
    // The lines change the range at every flush; only a bar that may appear or go
    // (its range becoming empty or not) needs the layout.
    static const char *const Relayout = "_q_showOrHideScrollBars()";
    // The slot is private to Qt, reachable by name only. Where it does not exist, the connections
    // Qt made are left as they are.
    if (metaObject()->indexOfSlot(Relayout) >= 0) {
        for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
            disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
            connect(bar, &QScrollBar::rangeChanged, this,
                    [this, empty = bar->minimum() == bar->maximum()](int min, int max) mutable {
                        if (std::exchange(empty, min == max) != empty)
                            QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars",
                                                      Qt::QueuedConnection);
                    });
        }
    }
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt fills the viewport with this colour before a paint, so paintEvent() has only text and
    // selection to draw.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBars();
}

LineView::~LineView() = default;

int LineView::rowHeight() const
{
    // Rounded up to whole pixels, 14.2 giving 15, so that rows moved by showRows() land exactly
    // where paintEvent() would draw them. At least 1, since other methods divide by it.
    return qMax(1, int(std::ceil(QFontMetricsF(font()).height())));
}

qint64 LineView::rowCount() const
{
    if (m_lines.empty())
        return 0;
    // Taken from the last line without a walk over the others: if it starts at absolute row 40,
    // has 2 rows, and the first row held is 10, the count is 32.
    const Held &last = m_lines.back();
    return last.firstRow + last.rows - firstRow();
}

int LineView::visibleRows() const
{
    // A row cut off at the bottom is not counted, so the end of the scroll range shows the last
    // row whole. Never less than 1, even in a viewport with no height.
    return qMax(1, (viewport()->height() - 2 * Margin) / rowHeight());
}

bool LineView::isAtEnd() const
{
    // Also true while all rows fit, as value and maximum are then both 0: a view that is not yet
    // full follows its new lines from the start.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void LineView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Widens m_extent, the width the horizontal bar covers, for the widest row of the text. It never
// narrows it; clear() and a font change start it again from 0.
void LineView::measure(const QString &text)
{
    // Nothing can be wider than the widest advance times its length: a line that
    // could not widen the view is never shaped for it.
    const QFontMetricsF metrics(font());
    for (const QStringView segment : QStringView(text).split(u'\r')) {
        if (metrics.maxWidth() * segment.size() <= m_extent)
            continue;
        const QString key = segment.toString();
        auto known = m_widths.constFind(key);
        if (known == m_widths.constEnd()) {
            // The cache is emptied whole once past 4096 texts, which bounds its memory; a text met
            // again is simply measured anew.
            if (m_widths.size() > 4096)
                m_widths.clear();
            known = m_widths.insert(key, int(std::ceil(metrics.horizontalAdvance(key))));
        }
        m_extent = qMax(m_extent, *known);
    }
}

void LineView::appendLines(const QList<Line> &lines)
{
    if (lines.isEmpty())
        return;
    // Read before anything is added: once the range has grown, a view that was at the end no
    // longer looks so.
    const bool follow = isAtEnd() && !m_followHeld;
    const qint64 rowsBefore = firstRow();
    // The absolute row where the new lines begin, 42 after a line that starts at 40 with 2 rows.
    // What lies above it need not be drawn again.
    const qint64 newFrom =
        m_lines.empty() ? m_rowsGone : m_lines.back().firstRow + m_lines.back().rows;
    m_settling = true;
    for (const Line &line : lines) {
        // A carriage return starts a new row within the same line: "a\rb" is one line of 2 rows.
        const int rows = int(line.text.count(u'\r')) + 1;
        const qint64 row =
            m_lines.empty() ? m_rowsGone : m_lines.back().firstRow + m_lines.back().rows;
        m_lines.push_back({line, row, rows});
        measure(line.text);
    }
    dropOverLimit();
    // Bar values count from the first row held. After 5 rows are dropped, value 30 must become 25
    // to keep the same absolute row on top; showRows() then sees no movement.
    const qint64 rowsDropped = firstRow() - rowsBefore;
    updateScrollBars();
    if (follow)
        scrollToEnd();
    else if (rowsDropped > 0)
        // The lines in view stay in view while older ones go.
        verticalScrollBar()->setValue(int(verticalScrollBar()->value() - rowsDropped));
    m_settling = false;
    showRows(newFrom);
    emit linesChanged();
}

void LineView::setLineLimit(int lines)
{
    // At least one line is kept, whatever is asked for.
    m_limit = qMax(1, lines);
    if (int(m_lines.size()) <= m_limit)
        return;
    const bool settling = std::exchange(m_settling, true);
    dropOverLimit();
    updateScrollBars();
    m_settling = settling;
    if (!m_settling)
        showRows();
}

void LineView::dropOverLimit()
{
    if (int(m_lines.size()) <= m_limit)
        return;
    while (int(m_lines.size()) > m_limit) {
        // The key is the line's absolute number, so its layout must go before m_linesGone moves
        // on.
        m_layouts.erase(m_linesGone);
        // Taken before the line is removed. It is also where numbering resumes when no line is
        // left.
        m_rowsGone = m_lines.front().firstRow + m_lines.front().rows;
        m_lines.pop_front();
        ++m_linesGone;
    }
    const Position first{m_linesGone, 0};
    if (m_anchor < first || m_cursor < first)
        setSelection(qMax(m_anchor, first), qMax(m_cursor, first));
}

void LineView::clear()
{
    // The numbers run on past the cleared lines instead of returning to 0, so no later line takes
    // the number of an earlier one.
    m_linesGone += qint64(m_lines.size());
    m_rowsGone = firstRow() + rowCount();
    m_lines.clear();
    m_layouts.clear();
    m_extent = 0;
    setSelection({m_linesGone, 0}, {m_linesGone, 0});
    updateScrollBars();
    redrawAll();
    emit linesChanged();
}

void LineView::updateScrollBars()
{
    // The previous state is put back below, not just false: called from appendLines() or
    // resizeEvent(), this must leave the drawing to them.
    const bool settling = std::exchange(m_settling, true);
    QScrollBar *vertical = verticalScrollBar();
    const int page = visibleRows();
    // The value is the row on top, so 120 rows with 20 in view give a range of 0 to 100. When all
    // rows fit, the range is empty.
    vertical->setRange(0, int(qMax<qint64>(0, rowCount() - page)));
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    const int room = viewport()->width() - 2 * Margin;
    horizontal->setRange(0, qMax(0, m_extent - room));
    horizontal->setPageStep(qMax(1, room));
    horizontal->setSingleStep(qMax(1, QFontMetrics(font()).averageCharWidth() * 2));
    m_settling = settling;
    if (!m_settling)
        showRows();
}

void LineView::scrollContentsBy(int, int)
{
    // The distances Qt passes are not needed: showRows() works out the movement from what it last
    // showed, which also covers changes made while m_settling was set.
    if (!m_settling)
        showRows();
}

void LineView::redrawAll()
{
    viewport()->update();
    // What is about to be drawn is noted as shown; without this the next showRows() would move
    // pixels by a distance already accounted for.
    m_shownTop = firstRow() + verticalScrollBar()->value();
    m_shownLeft = horizontalScrollBar()->value();
}

void LineView::showRows(qint64 changedFrom)
{
    // Brings the screen up to date with the bars. `changedFrom` is the absolute row from which the
    // content is new, negative when none is.
    const qint64 top = firstRow() + verticalScrollBar()->value();
    const qint64 moved = top - m_shownTop;
    // After a sideways move, or one of a page or more, the pixels on screen are of no use, so all
    // is drawn again.
    if (horizontalScrollBar()->value() != m_shownLeft || qAbs(moved) >= visibleRows()) {
        redrawAll();
        return;
    }
    const int height = rowHeight();
    const int width = viewport()->width();
    if (moved != 0) {
        // The pixels already drawn move; Qt has the rows uncovered drawn.
        viewport()->scroll(0, int(-moved * height));
        // The margin over the first row is blank: wipe what moved into it, or the
        // blank band that moved down with the rows.
        viewport()->update(QRect(0, 0, width, (moved < 0 ? int(-moved) * height : 0) + Margin));
        m_shownTop = top;
    }
    if (changedFrom >= 0) {
        // Rows starting above the view are drawn from its top edge, and those starting below it
        // need nothing. With rows of 15 pixels, row 142 under top row 130 starts 180 pixels below
        // the margin.
        const qint64 y = qMax<qint64>(0, Margin + (changedFrom - top) * height);
        if (y < viewport()->height())
            viewport()->update(QRect(0, int(y), width, viewport()->height() - int(y)));
    }
}

int LineView::lineAtRow(qint64 row) const
{
    if (m_lines.empty())
        return -1;
    // `row` counts from the first row held, as bar values do. The search finds the first line that
    // starts after it, so the line before that one holds it: with lines starting at rows 0, 2 and
    // 3, row 1 finds the second and gives index 0.
    const qint64 absolute = firstRow() + row;
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), absolute,
                               [](qint64 r, const Held &held) { return r < held.firstRow; });
    if (it == m_lines.begin())
        return -1;
    const int index = int(std::distance(m_lines.begin(), it)) - 1;
    const Held &held = m_lines[size_t(index)];
    // A row past the end of the last line belongs to none.
    return absolute < held.firstRow + held.rows ? index : -1;
}

QTextLayout &LineView::layoutOf(int index)
{
    // Keyed by absolute number, so a layout stays with its line while older lines go and indexes
    // shift. The reference returned lasts until the layout is erased by a paint, a drop, clear()
    // or a font change.
    const qint64 key = m_linesGone + index;
    auto found = m_layouts.find(key);
    if (found != m_layouts.end())
        return *found->second;
    auto layout = std::make_unique<QTextLayout>(shown(m_lines[size_t(index)].line.text), font());
    QTextOption option;
    // Without wrapping, the layout has as many rows as appendLines() counted from the carriage
    // returns, whatever the width of the view.
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    // Rows are set rowHeight() apart, not by the font's own fractional height, to agree with the
    // scroll bar and with positionAt().
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setPosition(QPointF(0, y));
        y += rowHeight();
    }
    layout->endLayout();
    // Laid out now, its width is known exactly.
    m_extent = qMax(m_extent, int(std::ceil(layout->maximumWidth())));
    return *m_layouts.emplace(key, std::move(layout)).first->second;
}

void LineView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const qint64 top = verticalScrollBar()->value();
    const int x = Margin - horizontalScrollBar()->value();
    // layoutOf() may find a line wider than m_extent; the comparison at the end then widens the
    // horizontal range.
    const int extentBefore = m_extent;
    // The top row may be in the middle of a line, which is then drawn from above the viewport.
    // With no lines this is -1 and the loop does not run.
    int first = lineAtRow(top);
    int last = first;
    const Position from = qMin(m_anchor, m_cursor);
    const Position to = qMax(m_anchor, m_cursor);
    const QPalette colours = palette();
    for (int index = first; index >= 0 && index < int(m_lines.size()); ++index) {
        const Held &held = m_lines[size_t(index)];
        const int y = Margin + int(held.firstRow - firstRow() - top) * height;
        if (y > viewport()->height())
            break;
        // Counted before the test for what is being drawn, so a paint of a small strip does not
        // throw away the layouts of other lines in view.
        last = index;
        if (y + held.rows * height <= event->rect().top() || y > event->rect().bottom())
            continue; // not in what is drawn now
        QTextLayout &layout = layoutOf(index);
        QList<QTextLayout::FormatRange> selection;
        const qint64 line = m_linesGone + index;
        if (hasSelection() && from.line <= line && line <= to.line) {
            // The first line is selected from its offset, the last up to its offset, and those
            // between whole.
            const int start = line == from.line ? from.offset : 0;
            const int end = line == to.line ? to.offset : int(held.line.text.size());
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            if (range.length > 0)
                selection << range;
        }
        painter.setPen(held.line.colour.isValid() ? held.line.colour
                                                  : colours.color(QPalette::Text));
        layout.draw(&painter, QPointF(x, y), selection);
    }
    // Only the lines in view and near them keep their layout.
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        const qint64 index = it->first - m_linesGone;
        if (first < 0 || index < first - LayoutSlack || index > last + LayoutSlack)
            it = m_layouts.erase(it);
        else
            ++it;
    }
    if (m_extent != extentBefore)
        updateScrollBars();
}

void LineView::resizeEvent(QResizeEvent *event)
{
    // Read before the size takes effect, since a new page size changes the maximum and with it the
    // answer.
    const bool follow = isAtEnd();
    const bool settling = std::exchange(m_settling, true);
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (follow)
        scrollToEnd();
    m_settling = settling;
    redrawAll();
}

void LineView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Shapes and widths all depend on the font, so they are dropped and the held lines
        // measured again. Row counts stay, as they come from the text alone.
        m_layouts.clear();
        m_widths.clear();
        m_extent = 0;
        for (const Held &held : m_lines)
            measure(held.line.text);
        updateScrollBars();
        redrawAll();
    }
    QAbstractScrollArea::changeEvent(event);
}

LineView::Position LineView::positionAt(const QPoint &point)
{
    if (m_lines.empty())
        return {m_linesGone, 0};
    const int height = rowHeight();
    // A point above the first row counts as on it.
    const qint64 row = verticalScrollBar()->value() + qMax(0, point.y() - Margin) / height;
    // Below the last row the last line is taken, so a drag past the end still selects.
    int index = lineAtRow(qMin(row, rowCount() - 1));
    if (index < 0)
        index = int(m_lines.size()) - 1;
    const Held &held = m_lines[size_t(index)];
    QTextLayout &layout = layoutOf(index);
    // The row within the line: for a line of 3 rows starting at row 10, row 12 gives 2. Bounded
    // because a point below the text gives a row beyond the line.
    const int inLine =
        int(qBound(qint64(0), row - (held.firstRow - firstRow()), qint64(held.rows - 1)));
    const QTextLine textLine = layout.lineAt(inLine);
    // Undoes the shift paintEvent() applies: the margin comes off and the scrolled distance is
    // added. The offset counts through the whole line, not from the start of its row.
    const int offset = textLine.xToCursor(point.x() - Margin + horizontalScrollBar()->value());
    return {m_linesGone + index, offset};
}

void LineView::setSelection(const Position &anchor, const Position &cursor)
{
    // Without a change there is no redraw and no signal, so a mouse moving within one character
    // costs nothing here.
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    // The anchor stays where the selection began and the cursor is the end that moves, so either
    // may come first; readers sort them with qMin and qMax.
    m_anchor = anchor;
    m_cursor = cursor;
    redrawAll();
    emit selectionChanged();
}

QString LineView::textOf(int index) const
{
    return m_lines[size_t(index)].line.text;
}

QString LineView::selectedText() const
{
    if (!hasSelection())
        return {};
    const Position from = qMin(m_anchor, m_cursor);
    const Position to = qMax(m_anchor, m_cursor);
    QStringList parts;
    for (qint64 line = from.line; line <= to.line; ++line) {
        const QString text = textOf(indexOf(line));
        const int start = line == from.line ? from.offset : 0;
        const int end = line == to.line ? to.offset : int(text.size());
        parts << text.mid(start, end - start);
    }
    // Carriage returns inside a line become line breaks as well, so the text has the rows seen on
    // screen.
    return parts.join(u'\n').replace(u'\r', u'\n');
}

QString LineView::toPlainText() const
{
    QStringList texts;
    for (const Held &held : m_lines)
        texts << held.line.text;
    return texts.join(u'\n').replace(u'\r', u'\n');
}

void LineView::selectAll()
{
    if (m_lines.empty())
        return;
    setSelection({m_linesGone, 0},
                 {m_linesGone + qint64(m_lines.size()) - 1, int(m_lines.back().line.text.size())});
}

void LineView::copy() const
{
    // With nothing selected the clipboard keeps what it holds.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineView::ensureVisible(const Position &at)
{
    const int index = indexOf(at.line);
    if (index < 0 || index >= int(m_lines.size()))
        return;
    const Held &held = m_lines[size_t(index)];
    QTextLayout &layout = layoutOf(index);
    const QTextLine line = layout.lineForTextPosition(at.offset);
    const qint64 row = held.firstRow - firstRow() + (line.isValid() ? line.lineNumber() : 0);
    // Scrolls no further than needed: with 20 rows in view, row 50 below them sets the value to
    // 31, making it the last row shown.
    QScrollBar *vertical = verticalScrollBar();
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + visibleRows())
        vertical->setValue(int(row - visibleRows() + 1));
    if (!line.isValid())
        return;
    // Measured from the start of the text without the margin, as the horizontal bar's value is, so
    // the two compare directly.
    const int x = int(line.cursorToX(at.offset));
    QScrollBar *horizontal = horizontalScrollBar();
    const int room = viewport()->width() - 2 * Margin;
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + room)
        horizontal->setValue(x - room + 1);
}

bool LineView::find(const QString &text, bool backward)
{
    if (text.isEmpty() || m_lines.empty())
        return false;
    // The search starts at the edge of the selection, which after a match is that match, so
    // repeating it goes on to the next one.
    const Position from = qMin(m_anchor, m_cursor);
    const Position to = qMax(m_anchor, m_cursor);
    const int count = int(m_lines.size());
    int index = qBound(0, indexOf(backward ? from.line : to.line), count - 1);
    int offset = backward ? from.offset : to.offset;
    // Every line once, round the end (or the start), and the starting line again.
    for (int step = 0; step <= count; ++step) {
        const QString &line = m_lines[size_t(index)].line.text;
        qsizetype at = -1;
        if (backward) {
            // The latest start for a match to end at or before `offset`: from 10, a text of 4 may
            // start at 6 at most. A negative value must not reach lastIndexOf(), which would count
            // it from the end of the line.
            const qsizetype before = offset - text.size();
            if (before >= 0)
                at = line.lastIndexOf(text, before, Qt::CaseInsensitive);
        } else {
            at = line.indexOf(text, offset, Qt::CaseInsensitive);
        }
        if (at >= 0) {
            const Position start{m_linesGone + index, int(at)};
            const Position end{m_linesGone + index, int(at + text.size())};
            setSelection(start, end);
            ensureVisible(backward ? start : end);
            return true;
        }
        // Going backward, `count` is added first to keep the remainder from being negative: of 5
        // lines, index 0 leads to 4.
        index = backward ? (index + count - 1) % count : (index + 1) % count;
        offset = backward ? int(m_lines[size_t(index)].line.text.size()) : 0;
    }
    return false;
}

void LineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    // With Shift the old anchor stays, and the selection stretches or shrinks to the point
    // clicked.
    setSelection(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
}

void LineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const Position at = positionAt(event->position().toPoint());
    setSelection(m_anchor, at);
    ensureVisible(at);
    // Where the platform has a separate selection clipboard, as X11 does, it follows the drag; the
    // ordinary clipboard is left to copy().
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void LineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The whole line: what a user picks out of a trace is a line.
    const Position at = positionAt(event->position().toPoint());
    setSelection({at.line, 0}, {at.line, int(textOf(indexOf(at.line)).size())});
}

void LineView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Without Shift the base class handles the key, scrolling for the arrows. The code below needs
    // at least one line, as it reads the lengths of lines.
    if (m_lines.empty() || !(event->modifiers() & Qt::ShiftModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Shift and a movement key: the selection's moving end goes with it.
    Position at = m_cursor;
    const qint64 firstLine = m_linesGone;
    const qint64 lastLine = m_linesGone + qint64(m_lines.size()) - 1;
    const auto lengthOf = [this](qint64 line) { return int(textOf(indexOf(line)).size()); };
    const bool wholeText = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        // At the start of a line, Left goes to the end of the one before; Right does the reverse.
        // At either end of the text the cursor stays put.
        if (at.offset > 0)
            --at.offset;
        else if (at.line > firstLine)
            at = {at.line - 1, lengthOf(at.line - 1)};
        break;
    case Qt::Key_Right:
        if (at.offset < lengthOf(at.line))
            ++at.offset;
        else if (at.line < lastLine)
            at = {at.line + 1, 0};
        break;
    case Qt::Key_Up:
        // Up and Down go by whole lines, even where a line has several rows. The offset is cut to
        // the new line's length: from 30 to a line of 12 it becomes 12, and a longer line after
        // that does not bring 30 back.
        at.line = qMax(firstLine, at.line - 1);
        at.offset = qMin(at.offset, lengthOf(at.line));
        break;
    case Qt::Key_Down:
        at.line = qMin(lastLine, at.line + 1);
        at.offset = qMin(at.offset, lengthOf(at.line));
        break;
    case Qt::Key_Home:
        // With Control, Home and End reach the ends of the whole text, otherwise those of the
        // line.
        at = wholeText ? Position{firstLine, 0} : Position{at.line, 0};
        break;
    case Qt::Key_End:
        at = wholeText ? Position{lastLine, lengthOf(lastLine)}
                       : Position{at.line, lengthOf(at.line)};
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Only the cursor moved, so bringing it into view is enough, even if the anchor scrolls out.
    setSelection(m_anchor, at);
    ensureVisible(at);
}
