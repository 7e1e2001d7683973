// The two wizard panels: a title band, a page stack without tabs, and on every page
// a coloured strip with a picture down the left edge, a question or the entry
// boxes, and big buttons.
#include "wizardpanels.h"

#include "colours.h"
#include "fonts.h"
#include "icons.h"
#include "radiogroup.h"
#include "widgetfactory.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

constexpr int StripWidth = 79;
constexpr int PictureSize = 40;
constexpr int ButtonWidth = 53;
constexpr int ButtonHeight = 33;
constexpr int CancelLeft = 303;
const QString CancelHint = QStringLiteral("Cancelar los cambios realizados");

// The cancel button answers Escape wherever the keyboard is in the window, and
// cancels at once (a plain button only flashes first, and with a shared key, as
// when both wizards are open, merely takes the focus). With both open, each press
// closes one of them.
class EscapeButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Shortcut) {
            click();
            return true;
        }
        return QToolButton::event(event);
    }
};

QFont arialPixels(int pixels, int style = Plain)
{
    QFont font = toolkitFont(Face::Arial, 10, style);
    font.setPixelSize(pixels);
    return font;
}

QFont buttonFont()
{
    return arialPixels(13, Bold);
}

// Arial 15 pixels; a pixel or two less where a substitute face would push the last
// words of a question out of its box.
void fitQuestion(QLabel *label)
{
    for (int pixels = 15; pixels > 9; --pixels) {
        label->setFont(arialPixels(pixels));
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | int(label->alignment()), label->text());
        if (room.contains(needed))
            return;
    }
}

// Arial 9 point bold underlined, a little smaller where a substitute face runs wider
// than the band leaves room for, so that no word is cut.
QFont titleFont(const QString &text, int lines, int width)
{
    QFont font = toolkitFont(Face::Arial, 9, Bold | Underline);
    for (qreal size = font.pointSizeF(); size > 6; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1000),
                                                  Qt::TextWordWrap | Qt::AlignHCenter, text);
        if (needed.width() <= width
            && needed.height() <= metrics.height() + (lines - 1) * metrics.lineSpacing())
            break;
    }
    return font;
}

// The panel's frame, a title band docked at the top, and the page stack below it.
QStackedWidget *frameWizard(QFrame *panel, const char *titleName, int titleHeight,
                            const QString &title, const char *stackName, QLabel *&titleLabel)
{
    // The text keeps clear of the cancel button in the top right corner.
    const QRect inside = panel->contentsRect();
    const int clearRight = inside.right() + 1 - CancelLeft + 2;
    const int lines = titleHeight >= 30 ? 2 : 1;
    titleLabel = makeTopBand(panel, titleName, titleHeight, title,
                             titleFont(title, lines, inside.width() - clearRight));
    titleLabel->setContentsMargins(0, 0, clearRight, 0);
    titleLabel->setWordWrap(lines > 1);
    setPanelColour(titleLabel, fromToolkitColour(ToolkitColour::Red));

    auto *stack = new QStackedWidget(panel);
    stack->setObjectName(QLatin1String(stackName));
    stack->setGeometry(inside.left(), inside.top() + titleHeight, inside.width(),
                       inside.height() - titleHeight);
    return stack;
}

QToolButton *makeCancelButton(QFrame *panel, const char *name)
{
    auto *button = new EscapeButton(panel);
    button->setObjectName(QLatin1String(name));
    button->setIcon(appIcon(QStringLiteral("cerrar")));
    button->setIconSize(QSize(12, 12));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // a picture, not a stop on the Tab round
    button->setGeometry(CancelLeft, 1, 16, 16);
    button->setToolTip(CancelHint);
    button->setShortcut(QKeySequence(Qt::Key_Escape));
    button->raise(); // over the title band
    return button;
}

QWidget *addPage(QStackedWidget *stack, const char *name, const QString &picture)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    setPanelColour(page, wizardPageColour());

    auto *strip = new QWidget(page);
    strip->setObjectName(QLatin1String(name) + QStringLiteral("Strip"));
    strip->setGeometry(0, 0, StripWidth, stack->height());
    setPanelColour(strip, wizardStripColour());
    auto *image = new QLabel(strip);
    image->setObjectName(QLatin1String(name) + QStringLiteral("Image"));
    image->setGeometry(24, 20, PictureSize, PictureSize);
    image->setPixmap(appPicture(picture, PictureSize));

    stack->addWidget(page);
    return page;
}

QLabel *makeSunkenText(QWidget *page, const char *name, const QRect &geometry, const QString &text)
{
    QLabel *label = makeLabel(page, name, geometry, text, Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setWordWrap(true);
    fitQuestion(label);
    return label;
}

// "PROCESO FINALIZADO": only its corner is fixed; the box fits the text.
QLabel *makeFinishedText(QWidget *page, const char *name, int x, int y)
{
    QLabel *label =
        makeLabel(page, name, x, y, QStringLiteral("PROCESO FINALIZADO"), arialPixels(15));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(2);
    label->adjustSize();
    return label;
}

QPushButton *makeWizardButton(QWidget *page, const char *name, int x, int y, const QString &caption,
                              int width = ButtonWidth)
{
    QPushButton *button = makeButton(page, name, QRect(x, y, width, ButtonHeight), caption);
    button->setFont(buttonFont());
    return button;
}

// A caption right-aligned in the room left of an entry box.
QLabel *makeEntryCaption(QWidget *page, const QString &text, int left, const QLineEdit *edit)
{
    const QRect box = edit->geometry();
    QLabel *label = makeLabel(page, "", QRect(left, box.top(), box.left() - 3 - left, box.height()),
                              text, Qt::AlignRight | Qt::AlignVCenter);
    label->setObjectName(edit->objectName() + QStringLiteral("Caption"));
    return label;
}

// A radio group with its caption set into the top edge of its box.
RadioGroup *makeTypeGroup(QWidget *page, const char *name, const QRect &geometry)
{
    auto *holder = new QWidget(page);
    holder->setObjectName(QLatin1String(name) + QStringLiteral("Box"));
    holder->setGeometry(geometry);
    auto *group = new RadioGroup({QStringLiteral("Norvel"), QStringLiteral("Ardelo")}, 2, holder);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(0, 6, geometry.width(), geometry.height() - 6);
    QLabel *caption = makeLabel(holder, "", 8, 0, QStringLiteral("Tipo de CRA "));
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    setPanelColour(caption, wizardPageColour()); // breaks the box's top line
    caption->raise();
    return group;
}

void chainTabs(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

QColor wizardPageColour()
{
    return QColor(185, 209, 234); // the system's gradient active caption
}

QColor wizardStripColour()
{
    return QColor(0, 120, 215); // the system's menu highlight
}

AppWizardUi buildAppWizard(QFrame *panel)
{
    AppWizardUi ui;
    AppWizardUi &f = ui;
    ui.fields.panel = panel;
    ui.fields.pages = frameWizard(panel, "LAjudaAPP", 15,
                                  QStringLiteral("AYUDA A LA PROGRAMACION DEL SERVIDOR APP"),
                                  "PCAJudaAPP", ui.LAjudaAPP);
    QStackedWidget *stack = ui.fields.pages;
    const QString question = QStringLiteral("pregunta");

    QWidget *p0 = addPage(stack, "TSAjudaAPP1", question);
    makeSunkenText(
        p0, "LPreguntaAPP1", QRect(100, 34, 201, 76),
        QStringLiteral("¿Ha programado la dirección IP del servidor APP en la central de "
                       "alarmas TEXECOM?"));
    ui.BSITexecom = makeWizardButton(p0, "BSITexecom", 188, 116, QStringLiteral("SI"));
    ui.BNOTexecom = makeWizardButton(p0, "BNOTexecom", 247, 116, QStringLiteral("NO"));
    chainTabs({ui.BSITexecom, ui.BNOTexecom});

    QWidget *p1 = addPage(stack, "TSAjudaAPP2", question);
    makeSunkenText(
        p1, "LPreguntaAPP2", QRect(102, 41, 189, 56),
        QStringLiteral("¿Desea programar la dirección IP del servidor APP en el Ardelo?"));
    ui.BEndarreraArdelo =
        makeWizardButton(p1, "BEndarreraArdelo", 89, 116, QStringLiteral("Atrás"));
    ui.BSIArdelo = makeWizardButton(p1, "BSIArdelo", 188, 116, QStringLiteral("SI"));
    ui.BNOArdelo = makeWizardButton(p1, "BNOArdelo", 247, 116, QStringLiteral("NO"));
    chainTabs({ui.BSIArdelo, ui.BEndarreraArdelo, ui.BNOArdelo});

    QWidget *p2 = addPage(stack, "TSAjudaAPP3", question);
    f.EAjudaIPServidor = makeEdit(p2, "EAjudaIPServidor", QRect(145, 23, 141, 21));
    f.EAjudaCompte = makeEdit(p2, "EAjudaCompte", QRect(165, 54, 60, 21));
    f.EAjudaTempsPolling = makeEdit(p2, "EAjudaTempsPolling", QRect(165, 85, 30, 21), 2);
    makeEntryCaption(p2, QStringLiteral("IP/puerto :"), StripWidth + 2, f.EAjudaIPServidor);
    makeEntryCaption(p2, QStringLiteral("Núm. cuenta: "), StripWidth + 2, f.EAjudaCompte);
    makeEntryCaption(p2, QStringLiteral("Tiempo polling: "), StripWidth + 2, f.EAjudaTempsPolling);
    ui.BEndarreraProg = makeWizardButton(p2, "BEndarreraProg", 89, 116, QStringLiteral("Atrás"));
    ui.BProgAPP = makeWizardButton(p2, "BProgAPP", 208, 116, QStringLiteral("Programar"), 94);
    chainTabs(
        {f.EAjudaIPServidor, f.EAjudaCompte, f.EAjudaTempsPolling, ui.BProgAPP, ui.BEndarreraProg});

    QWidget *p3 = addPage(stack, "TSAjudaAPP4", QStringLiteral("finalizado"));
    makeFinishedText(p3, "LFinalAPP", 114, 59);
    ui.BTancarAJudaAPP =
        makeWizardButton(p3, "BTancarAJudaAPP", 150, 116, QStringLiteral("CERRAR"), 83);

    ui.BSortirAjudaApp = makeCancelButton(panel, "BSortirAjudaApp");
    ui.fields.edits = {f.EAjudaIPServidor, f.EAjudaCompte, f.EAjudaTempsPolling};
    ui.fields.firstOnEntry = f.EAjudaIPServidor;
    return ui;
}

CraWizardUi buildCraWizard(QFrame *panel)
{
    CraWizardUi ui;
    CraWizardUi &f = ui;
    ui.fields.panel = panel;
    ui.fields.pages =
        frameWizard(panel, "LAjudaCra", 30,
                    QStringLiteral("AYUDA A LA PROGRAMACION DE LA CENTRAL RECEPTORA DE ALARMAS"),
                    "PCAjudaCra", ui.LAjudaCra);
    QStackedWidget *stack = ui.fields.pages;
    const QString question = QStringLiteral("pregunta");

    QWidget *p0 = addPage(stack, "TSAjudaCra1", question);
    makeSunkenText(p0, "LPreguntaCra1", QRect(100, 42, 201, 63),
                   QStringLiteral("¿Ha programado la dirección IP de la Central Receptora de "
                                  "Alarmas (CRA) en Texecom?"));
    ui.BSITexecomCra = makeWizardButton(p0, "BSITexecomCra", 188, 140, QStringLiteral("SI"));
    ui.BNOTexecomCra = makeWizardButton(p0, "BNOTexecomCra", 247, 140, QStringLiteral("NO"));
    chainTabs({ui.BSITexecomCra, ui.BNOTexecomCra});

    QWidget *p1 = addPage(stack, "TSAjudaCra2", question);
    makeSunkenText(p1, "LPreguntaCra2", QRect(108, 42, 189, 77),
                   QStringLiteral("¿Desea programar la dirección IP de la Central Receptora de "
                                  "Alarmas (CRA) en el Ardelo?"));
    ui.BEndarreraCra = makeWizardButton(p1, "BEndarreraCra", 95, 140, QStringLiteral("Atrás"));
    ui.BSIArdeloCra = makeWizardButton(p1, "BSIArdeloCra", 187, 140, QStringLiteral("SI"));
    ui.BNoArdeloCra = makeWizardButton(p1, "BNoArdeloCra", 246, 140, QStringLiteral("NO"));
    chainTabs({ui.BSIArdeloCra, ui.BEndarreraCra, ui.BNoArdeloCra});

    QWidget *p2 = addPage(stack, "TSAjudaCra3", question);
    f.RGAjudaProtocol = makeTypeGroup(p2, "RGAjudaProtocol", QRect(111, 20, 157, 33));
    f.EAjudaIPCra = makeEdit(p2, "EAjudaIPCra", QRect(148, 68, 141, 21));
    f.EAjudaAbonat = makeEdit(p2, "EAjudaAbonat", QRect(142, 108, 60, 21), 4);
    f.EAjudaTempsXec = makeEdit(p2, "EAjudaTempsXec", QRect(259, 108, 30, 21), 3);
    makeEntryCaption(p2, QStringLiteral("IP/puerto : "), StripWidth + 2, f.EAjudaIPCra);
    makeEntryCaption(p2, QStringLiteral("Abonado : "), StripWidth + 2, f.EAjudaAbonat);
    makeEntryCaption(p2, QStringLiteral("T. Polling: "), 204, f.EAjudaTempsXec);
    ui.BEndarreraProgCra =
        makeWizardButton(p2, "BEndarreraProgCra", 89, 148, QStringLiteral("Atrás"));
    ui.BProgCra = makeWizardButton(p2, "BProgCra", 208, 148, QStringLiteral("Programar"), 94);
    chainTabs({f.RGAjudaProtocol->button(0), f.RGAjudaProtocol->button(1), f.EAjudaIPCra,
               f.EAjudaAbonat, f.EAjudaTempsXec, ui.BProgCra, ui.BEndarreraProgCra});

    QWidget *p3 = addPage(stack, "TSAjudaCra4", QStringLiteral("finalizado"));
    makeFinishedText(p3, "LFinalCra", 114, 67);
    ui.BAjudaTancarCra =
        makeWizardButton(p3, "BAjudaTancarCra", 150, 131, QStringLiteral("CERRAR"), 83);

    QWidget *p4 = addPage(stack, "TSAjudaCra31", question);
    f.RGAjudaProtocol1 = makeTypeGroup(p4, "RGAjudaProtocol1", QRect(112, 52, 157, 33));
    ui.BEndarreraProgCra1 =
        makeWizardButton(p4, "BEndarreraProgCra1", 89, 148, QStringLiteral("Atrás"));
    ui.BprogCra2 = makeWizardButton(p4, "BprogCra2", 208, 148, QStringLiteral("Programar"), 94);
    chainTabs({f.RGAjudaProtocol1->button(0), f.RGAjudaProtocol1->button(1), ui.BprogCra2,
               ui.BEndarreraProgCra1});

    ui.BSortirAjudaCra = makeCancelButton(panel, "BSortirAjudaCra");
    ui.fields.edits = {f.EAjudaIPCra, f.EAjudaAbonat, f.EAjudaTempsXec};
    ui.fields.groups = {f.RGAjudaProtocol, f.RGAjudaProtocol1};
    ui.fields.firstOnEntry = f.RGAjudaProtocol->button(1); // "Ardelo"
    return ui;
}

namespace {

// The page stack follows the wizard: shown on top when it opens, hidden when it
// closes.
void bindPages(Wizard &wizard, QWidget *panel, QStackedWidget *pages,
               void (*showPanel)(QWidget *panel))
{
    QObject::connect(&wizard, &Wizard::pageChanged, panel, [panel, pages](int page) {
        if (page == WizardClosed)
            panel->hide();
        else
            pages->setCurrentIndex(page);
    });
    QObject::connect(&wizard, &Wizard::opened, panel, [panel, showPanel] { showPanel(panel); });
}

} // namespace

void bindWizardView(Wizard &wizard, const WizardWidgets &view, void (*showPanel)(QWidget *panel))
{
    bindPages(wizard, view.panel, view.pages, showPanel);
    for (QLineEdit *box : view.edits)
        QObject::connect(box, &QLineEdit::textChanged, view.panel,
                         [&wizard, box](const QString &text) {
                             wizard.setAnswer(box->objectName(), text);
                         });
    for (RadioGroup *group : view.groups)
        QObject::connect(group, &RadioGroup::itemIndexChanged, view.panel, [&wizard, group] {
            wizard.setAnswer(group->objectName(), group->itemIndex());
        });
    QObject::connect(&wizard, &Wizard::entryStarted, view.panel, [&wizard, view] {
        const QVariantHash answers = wizard.answers();
        for (RadioGroup *group : view.groups)
            if (answers.contains(group->objectName()))
                group->setItemIndex(answers.value(group->objectName()).toInt());
        for (QLineEdit *box : view.edits)
            if (answers.contains(box->objectName()))
                box->setText(answers.value(box->objectName()).toString());
        view.firstOnEntry->setFocus(Qt::OtherFocusReason);
    });
}

WizardHost::WizardHost(QObject *window) : QObject(window)
{
    setObjectName(QStringLiteral("Wizards"));
}

WizardHost::~WizardHost() = default;

WizardHost *wizardsOf(const QObject *window)
{
    return window->findChild<WizardHost *>(QStringLiteral("Wizards"), Qt::FindDirectChildrenOnly);
}
