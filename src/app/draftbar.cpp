#include "draftbar.h"

#include "draftkeeper.h"
#include "fonts.h"
#include "icons.h"
#include "moduleconfig.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

const QString DraftBar::OfferText =
    QStringLiteral("Hay %1 cambios sin programar de antes de perder la conexión.");

namespace {

QString counted(int n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ")
           + items.last();
}

} // namespace

DraftBar::DraftBar(DraftKeeper &keeper, QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_recover(new QPushButton(this)),
      m_discard(new QPushButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("PBorrador"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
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
    for (QPushButton *button : {m_recover, m_discard}) {
        button->setFocusPolicy(Qt::NoFocus); // the keyboard stays where the user is
        button->setFixedHeight(18);
    }
    m_close->setObjectName(QStringLiteral("BCerrarBorrador"));
    m_close->setIcon(appIcon(QStringLiteral("cerrar")));
    m_close->setIconSize(QSize(10, 10));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Cerrar"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(4);
    row->addWidget(m_text, 1);
    row->addWidget(m_recover);
    row->addWidget(m_discard);
    row->addWidget(m_close);
    m_text->setWordWrap(true);
    hide();

    connect(m_recover, &QPushButton::clicked, &keeper, &DraftKeeper::recover);
    connect(m_discard, &QPushButton::clicked, this, [this, &keeper] {
        keeper.discard();
        hide();
    });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    connect(&keeper, &DraftKeeper::offered, this,
            [this](int changes) { say(OfferText.arg(changes), true); });
    connect(&keeper, &DraftKeeper::recovered, this,
            [this](int parameters, int cells, const QStringList &passwords) {
                say(recoveredText(parameters, cells, passwords), false);
            });
    // Nothing differed: the offer goes without a word.
    connect(&keeper, &DraftKeeper::droppedUnneeded, this, &QWidget::hide);
}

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
        if (!text.isEmpty())
            text += u' ';
        text += QStringLiteral("Las contraseñas no se guardan; escriba otra vez: %1.")
                    .arg(listed(names));
    }
    return text;
}

void DraftBar::say(const QString &text, bool offering)
{
    m_text->setText(text);
    m_recover->setVisible(offering);
    m_discard->setVisible(offering);
    m_close->setVisible(!offering);
    // One line over the title band; a second one, over the fields below, only while
    // a longer report is shown.
    layout()->activate();
    const int room = width() - layout()->contentsMargins().left()
                     - layout()->contentsMargins().right()
                     - (offering ? m_recover->sizeHint().width() + m_discard->sizeHint().width()
                                 : m_close->sizeHint().width())
                     - 2 * layout()->spacing() - 2;
    const QRect needed =
        m_text->fontMetrics().boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, text);
    resize(width(), std::max(m_oneLineHeight, needed.height() + 6));
    show();
    raise();
}
