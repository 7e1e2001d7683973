#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <unordered_map>

class QTextLayout;

// A read-only view of many short lines, each in its own colour, for the traffic trace
// and the event log. It holds the lines itself, up to a limit (the oldest go), and
// draws only those in view: each visible line is laid out once and its layout kept
// while it stays in view or near it. A CR inside a line breaks it on screen without
// making it two lines.
//
// The scroll width is the widest line's: a new line is only measured when the font's
// widest advance times its length could exceed the width known so far, and widths
// are remembered by text, as the module repeats itself.
//
// When new lines push the view down by less than a page, the rows already drawn are
// moved and only the new ones drawn; the scroll bars are drawn again only when their
// picture changes.
//
// While the user is at the end the view follows new lines; scrolled back, or held
// (the find bar open), it stays where it is. Selection by mouse and keyboard, Ctrl+C
// and Ctrl+A work as in any text view.
class LineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Line {
        QString text;
        QColor colour;
    };
    // Where in the lines: a line (counted from the first ever appended) and a
    // character in it.
    struct Position {
        qint64 line = 0;
        int offset = 0;
        friend bool operator==(const Position &a, const Position &b)
        {
            return a.line == b.line && a.offset == b.offset;
        }
        friend bool operator<(const Position &a, const Position &b)
        {
            return a.line < b.line || (a.line == b.line && a.offset < b.offset);
        }
    };
    static constexpr int Margin = 4; // around the text, as a text document's margin

    explicit LineView(QWidget *parent = nullptr);
    ~LineView() override;

    void appendLines(const QList<Line> &lines);
    void clear();
    int lineLimit() const { return m_limit; }
    // Fewer lines than the view holds drops the oldest at once.
    void setLineLimit(int lines);
    int lineCount() const { return int(m_lines.size()); }
    // Line i of those held, oldest first.
    const Line &line(int i) const { return m_lines[size_t(i)].line; }

    // While held, new lines never move the view (the find bar is open).
    void setFollowHeld(bool held) { m_followHeld = held; }
    bool isAtEnd() const;
    void scrollToEnd();

    // The lines with '\n' between them; a CR inside a line comes out as '\n' too.
    QString toPlainText() const;
    bool hasSelection() const { return !(m_anchor == m_cursor); }
    // The line the selection's moving end is on (of those held), and putting it,
    // with nothing selected, at the start of the first line.
    int cursorLine() const { return indexOf(m_cursor.line); }
    void moveToStart() { setSelection({m_linesGone, 0}, {m_linesGone, 0}); }
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // Selects the next (or previous) match of `text` after (before) the selection,
    // ignoring case and wrapping around, and scrolls it into view. False when none.
    bool find(const QString &text, bool backward = false);

    // The scroll width the view keeps for its lines (without the margins).
    int contentWidth() const { return m_extent; }
    // How many lines are laid out and kept now (near the view).
    int layoutsKept() const { return int(m_layouts.size()); }

signals:
    void selectionChanged();
    // Lines were added, dropped or cleared.
    void linesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Held {
        Line line;
        qint64 firstRow; // counted from the first row ever appended
        int rows;
    };
    int rowHeight() const;
    qint64 firstRow() const { return m_lines.empty() ? m_rowsGone : m_lines.front().firstRow; }
    qint64 rowCount() const;
    int visibleRows() const;
    // The held line on row `row` (from the first held), or -1.
    int lineAtRow(qint64 row) const;
    int indexOf(qint64 line) const { return int(line - m_linesGone); }
    QTextLayout &layoutOf(int index);
    void measure(const QString &text);
    void updateScrollBars();
    void dropOverLimit();
    // Brings what is drawn in line with the scroll bars: moves the pixels already
    // drawn when the view went down by a few rows (new lines at the end), and has
    // only the rows from `changedFrom` (absolute) on, and those uncovered, drawn
    // again. Anything else is drawn whole.
    void showRows(qint64 changedFrom = -1);
    void redrawAll();
    Position positionAt(const QPoint &point);
    void setSelection(const Position &anchor, const Position &cursor);
    void ensureVisible(const Position &at);
    QString textOf(int index) const;

    std::deque<Held> m_lines;
    qint64 m_linesGone = 0; // lines dropped from the front, or cleared
    qint64 m_rowsGone = 0;
    int m_limit = 20000;
    int m_extent = 0;
    QHash<QString, int> m_widths; // by text, as measured
    std::unordered_map<qint64, std::unique_ptr<QTextLayout>> m_layouts;
    Position m_anchor;
    Position m_cursor;
    bool m_followHeld = false;
    // What the drawn pixels show: the absolute row at the top and the left offset.
    qint64 m_shownTop = 0;
    int m_shownLeft = 0;
    bool m_settling = false; // scroll bars moving in steps; showRows decides at the end
};
