#pragma once

#include <QFrame>
#include <QStringList>

class DraftKeeper;
class QLabel;
class QPushButton;
class QToolButton;

// The bar over the programming area that offers the changes kept from before a lost
// link ("Recuperar", "Descartar"), then says what was put back or that a kept draft
// could not be read. It never takes the keyboard from the user and never blocks the
// window; passwords are never shown. Its buttons are reached with Tab, or with Alt+R
// and Alt+D while the offer shows; Escape closes a report from within the bar. A
// screen reader is told when it appears.
class DraftBar : public QFrame {
    Q_OBJECT
public:
    static QString offerText(int changes);

    DraftBar(DraftKeeper &keeper, QWidget *parent);
    // Where it lies: the one-line band it covers when its text fits.
    void place(const QRect &band)
    {
        m_oneLineHeight = band.height();
        setGeometry(band);
    }

    QLabel *text() const { return m_text; }
    QPushButton *recoverButton() const { return m_recover; }
    QPushButton *discardButton() const { return m_discard; }
    QToolButton *closeButton() const { return m_close; }

    // What the bar says once the draft is back.
    static QString recoveredText(int parameters, int cells, const QStringList &passwordsToRetype);
    // What it says when the module's kept draft was unreadable and set aside at `path`.
    static QString setAsideText(const QString &path);

signals:
    // It appeared or changed its words, and told assistive technology so (an alert
    // with its text).
    void announced(const QString &text);

private:
    void say(const QString &text, bool offering);

    QLabel *m_text;
    QPushButton *m_recover;
    QPushButton *m_discard;
    QToolButton *m_close;
    int m_oneLineHeight = 22;
};
