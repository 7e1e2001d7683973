/*
 * Shows a strip that either offers to recover unprogrammed changes or reports what became of them.
 * DraftKeeper drives it: its signals are turned into text and passed to say, which picks the
 * buttons, fits the height and shows the bar. Recover and discard go back to the keeper, while
 * closing merely hides the bar. There is one label, so a new message replaces the one before.
 */
#include "draftbar.h"

#include "draftkeeper.h"
#include "fonts.h"
#include "icons.h"
#include "moduleconfig.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

// The singular is a complete text without a number, because Spanish changes more than the noun.
// Every other count, 0 included, goes into the "%1" of the plural.
QString counted(int n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

// Joins as Spanish does, with "y" before the last item: a, b and c give "a, b y c". A single item
// comes back alone and an empty list gives an empty text, so last() is not reached without items.
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ")
           + items.last();
}

} // namespace

QString DraftBar::offerText(int changes)
{
    return counted(changes,
                   QStringLiteral("Hay 1 cambio sin programar de antes de perder la conexión."),
                   QStringLiteral("Hay %1 cambios sin programar de antes de perder la conexión."));
}

QString DraftBar::setAsideText(const QString &path)
{
    return QStringLiteral("Los cambios guardados de este módulo no se pueden leer: apartados en %1")
        .arg(QDir::toNativeSeparators(path));
}

DraftBar::DraftBar(DraftKeeper &keeper, QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_recover(new QPushButton(this)),
      m_discard(new QPushButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("PBorrador"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // A child widget does not paint its own background unless told to, and the window colour set
    // below would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 225)); // the system's info colour
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setFont(toolkitFont(Face::Tahoma, 8));

    m_text->setObjectName(QStringLiteral("LBorrador"));
    m_recover->setObjectName(QStringLiteral("BRecuperarBorrador"));
    m_recover->setText(QStringLiteral("Recuperar"));
    m_discard->setObjectName(QStringLiteral("BDescartarBorrador"));
    m_discard->setText(QStringLiteral("Descartar"));
    // Keys, not mnemonics: the captions stay as they are, with no underline. A
    // button's shortcut acts only while the button shows, so only with the offer.
    m_recover->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    m_recover->setToolTip(QStringLiteral("Marcar otra vez en rojo los cambios guardados (Alt+R)"));
    m_discard->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    m_discard->setToolTip(QStringLiteral("Olvidar los cambios guardados (Alt+D)"));
    for (QPushButton *button : {m_recover, m_discard}) {
        // Reached with Tab; a click leaves the keyboard where the user is.
        button->setFocusPolicy(Qt::TabFocus);
        button->setFixedHeight(18);
    }
    m_close->setObjectName(QStringLiteral("BCerrarBorrador"));
    m_close->setIcon(appIcon(QStringLiteral("cerrar")));
    m_close->setIconSize(QSize(10, 10));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::TabFocus);
    m_close->setToolTip(QStringLiteral("Cerrar"));
    m_close->setAccessibleName(QStringLiteral("Cerrar el aviso de cambios guardados"));
    // Escape belongs to the operator and history panels in the window at large; here
    // it closes the report while the keyboard is in the bar.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // During an offer the close button is hidden, so Escape does nothing: the user has to choose
    // between recovering and discarding.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_close->isVisible())
            m_close->click();
    });
    setAccessibleName(QStringLiteral("Cambios guardados"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(4);
    row->addWidget(m_text, 1);
    row->addWidget(m_recover);
    row->addWidget(m_discard);
    row->addWidget(m_close);
    // say measures the text with word wrap; the label must wrap too, or the second line it makes
    // room for would not be used.
    m_text->setWordWrap(true);
    // Hidden explicitly, so that showing the parent window does not bring up an empty bar. say
    // shows it when there is something to tell.
    hide();

    // The bar is not hidden here. The keeper answers with recovered, which replaces the offer with
    // a report, or with droppedUnneeded, which hides it.
    connect(m_recover, &QPushButton::clicked, &keeper, &DraftKeeper::recover);
    // The keeper is captured by reference, so it must live as long as the bar can be clicked.
    connect(m_discard, &QPushButton::clicked, this, [this, &keeper] {
        keeper.discard();
        hide();
    });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    connect(&keeper, &DraftKeeper::offered, this,
            [this](int changes) { say(offerText(changes), true); });
    connect(&keeper, &DraftKeeper::setAside, this,
            [this](const QString &path) { say(setAsideText(path), false); });
    connect(&keeper, &DraftKeeper::recovered, this,
            [this](int parameters, int cells, const QStringList &passwords) {
                say(recoveredText(parameters, cells, passwords), false);
            });
    // Nothing differed: the offer goes without a word.
    connect(&keeper, &DraftKeeper::droppedUnneeded, this, &QWidget::hide);
}

// Builds up to two sentences, leaving out whatever is zero or empty. One parameter and 3 cells
// give "En rojo, sin programar: 1 parámetro y 3 celdas de operadores."; passwords to retype follow
// as a sentence of their own.
QString DraftBar::recoveredText(int parameters, int cells, const QStringList &passwordsToRetype)
{
    QStringList parts;
    if (parameters > 0)
        parts << counted(parameters, QStringLiteral("1 parámetro"),
                         QStringLiteral("%1 parámetros"));
    if (cells > 0)
        parts << counted(cells, QStringLiteral("1 celda de operadores"),
                         QStringLiteral("%1 celdas de operadores"));
    QString text = parts.isEmpty()
                       ? QString()
                       : QStringLiteral("En rojo, sin programar: %1.").arg(listed(parts));
    if (!passwordsToRetype.isEmpty()) {
        QStringList names;
        for (const QString &name : passwordsToRetype)
            names << itemCaption(name);
        // The space is wanted only between two sentences; with passwords alone the text must not
        // begin with one.
        if (!text.isEmpty())
            text += u' ';
        text += QStringLiteral("Las contraseñas no se guardan; escriba otra vez: %1.")
                    .arg(listed(names));
    }
    return text;
}

// Shows a text as an offer, with the recover and discard buttons, or as a report, with the close
// button. The two sets are never visible together.
void DraftBar::say(const QString &text, bool offering)
{
    // A key pressed on the bar's own button hides that button: the keyboard stays in
    // the bar, on what it shows next, rather than jumping to a field.
    const bool keyboardInBar = isVisible() && isAncestorOf(QApplication::focusWidget());
    m_text->setText(text);
    m_recover->setVisible(offering);
    m_discard->setVisible(offering);
    m_close->setVisible(!offering);
    // One line over the title band; a second one, over the fields below, only while
    // a longer report is shown.
    layout()->activate();
    // The width left for the text: the bar less its margins, the visible buttons, two gaps and 2
    // spare pixels. A 600-pixel bar with buttons of 70 and 75 leaves 600 - 8 - 145 - 8 - 2 = 437.
    const int room = width() - layout()->contentsMargins().left()
                     - layout()->contentsMargins().right()
                     - (offering ? m_recover->sizeHint().width() + m_discard->sizeHint().width()
                                 : m_close->sizeHint().width())
                     - 2 * layout()->spacing() - 2;
    const QRect needed =
        m_text->fontMetrics().boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, text);
    // The bar keeps its width and grows downwards. Two lines measuring 26 pixels ask for 32, and
    // m_oneLineHeight is the least it can have. Without the raise below, the extra height could
    // lie behind neighbouring widgets.
    resize(width(), std::max(m_oneLineHeight, needed.height() + 6));
    show();
    raise();
    if (keyboardInBar)
        (offering ? static_cast<QWidget *>(m_recover) : m_close)->setFocus(Qt::OtherFocusReason);
    // The bar does not take the focus when it appears, so a screen reader would miss it without
    // this alert.
    QAccessibleEvent alert(m_text, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // Emitted last, so that a receiver finds the bar already sized, visible and holding the text.
    emit announced(text);
}
