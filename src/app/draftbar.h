#pragma once

#include <QFrame>
#include <QStringList>

class DraftKeeper;
class QLabel;
class QPushButton;
class QToolButton;

// The bar over the programming area that offers the changes kept from before a lost
// link ("Recuperar", "Descartar"), then says what was put back. It never takes the
// keyboard from the user and never blocks the window; passwords are never shown.
class DraftBar : public QFrame {
    Q_OBJECT
public:
    static const QString OfferText;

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

    // What the bar says once the draft is back.
    static QString recoveredText(int parameters, int cells, const QStringList &passwordsToRetype);

private:
    void say(const QString &text, bool offering);

    QLabel *m_text;
    QPushButton *m_recover;
    QPushButton *m_discard;
    QToolButton *m_close;
    int m_oneLineHeight = 22;
};
