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

// The picture sits inside this strip: placed at x 24 and 40 pixels wide, it ends at 63 of 79.
// Entry captions start 2 pixels to the right of the strip unless a table says otherwise.
constexpr int StripWidth = 79;
constexpr int PictureSize = 40;
constexpr int ButtonWidth = 53;
constexpr int ButtonHeight = 33;
// Both the button and the title depend on this x: frameWizard() works out the title's right margin
// from it, so moving the button also moves the edge of the text.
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
        // Qt sends this event also when the key is ambiguous, that is, held by two widgets at
        // once. The flag for that is not looked at, so both cases end in a click. Returning true
        // keeps the base class from handling the same key press again.
        if (event->type() == QEvent::Shortcut) {
            click();
            return true;
        }
        return QToolButton::event(event);
    }
};

QFont arialPixels(int pixels, int style = Plain)
{
    // The 10 points are only a starting value: setPixelSize() replaces them, which makes the text
    // the same height in pixels whatever the screen's resolution.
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
    // Tries 15, 14 and so on down to 10 pixels and stops at the first that fits; if none does, the
    // label is left at 10. The font has to be set before measuring, because fontMetrics() reads it
    // from the label. The frame must already be set too, since it takes its width out of
    // contentsRect().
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
    // Goes down by half a point and stops above 6, so from 9 points the last size tried is 6.5,
    // which is then used even if the text still does not fit.
    for (qreal size = font.pointSizeF(); size > 6; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        // The height of 1000 lets the text wrap into as many lines as it needs, so that too many
        // lines show up as too much height in the test below.
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1000),
                                                  Qt::TextWordWrap | Qt::AlignHCenter, text);
        // A single word too long to wrap makes the width fail; one line too many makes the height
        // fail. With a height of 14 and a line spacing of 15, two lines may take 14 + 15 = 29, and
        // a third would bring it to 44.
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
    // right() is the last pixel inside, hence the + 1. With an inside 320 wide starting at 0 this
    // gives 320 - 303 + 2 = 19, so the text ends at x 300 and two pixels stay free before the
    // button at 303.
    const int clearRight = inside.right() + 1 - CancelLeft + 2;
    const int lines = titleHeight >= 30 ? 2 : 1;
    // The font is fitted to the same width that the margin below leaves for the text. If one
    // changes without the other, the title is cut or shrinks for nothing. The label goes back to
    // the caller through the reference parameter.
    titleLabel = makeTopBand(panel, titleName, titleHeight, title,
                             titleFont(title, lines, inside.width() - clearRight));
    titleLabel->setContentsMargins(0, 0, clearRight, 0);
    titleLabel->setWordWrap(lines > 1);
    setPanelColour(titleLabel, fromToolkitColour(ToolkitColour::Red));

    auto *stack = new QStackedWidget(panel);
    stack->setObjectName(QLatin1String(stackName));
    // The height must be set before any page is added, because addPage() reads it to draw the
    // strip down to the bottom.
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

// Pages are numbered in the order they are added, and bindPages() passes the wizard's page number
// straight to setCurrentIndex(). The order of the pages in a table is therefore part of its
// meaning: moving a row shows another page for the same step.
QWidget *addPage(QStackedWidget *stack, const char *name, const QString &picture)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    setPanelColour(page, wizardPageColour());

    // The strip and the image get the page's name with a suffix, such as "TSAjudaAPP1Strip", so
    // that a search for the page's own name does not find them.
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
    // Comes last, since the fitting measures the finished label: its frame, its alignment and its
    // text.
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
    // Has to follow the frame and the margin, as both add to the size the label asks for.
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
    // The caption ends 3 pixels before its box. For a box at x 145 and a left edge of 81 the width
    // is 145 - 3 - 81 = 61, so it covers 81 to 141. `left` must lie more than 3 pixels before the
    // box, or no width remains.
    QLabel *label = makeLabel(page, "", QRect(left, box.top(), box.left() - 3 - left, box.height()),
                              text, Qt::AlignRight | Qt::AlignVCenter);
    label->setObjectName(edit->objectName() + QStringLiteral("Caption"));
    return label;
}

// A radio group with its caption set into the top edge of its box.
RadioGroup *makeTypeGroup(QWidget *page, const char *name, const QRect &geometry)
{
    // The holder is there so that the caption can stand partly above the group's box. It is named
    // with "Box" added, which leaves the plain name to the group itself: that is the name the Tab
    // list, the first focus and the answers use.
    auto *holder = new QWidget(page);
    holder->setObjectName(QLatin1String(name) + QStringLiteral("Box"));
    holder->setGeometry(geometry);
    auto *group = new RadioGroup({QStringLiteral("Norvel"), QStringLiteral("Ardelo")}, 2, holder);
    group->setObjectName(QLatin1String(name));
    // Starting 6 pixels down puts the top line of the box behind the middle of the caption. A
    // holder of 157 by 33 gives a group of 157 by 27.
    group->setGeometry(0, 6, geometry.width(), geometry.height() - 6);
    QLabel *caption = makeLabel(holder, "", 8, 0, QStringLiteral("Tipo de CRA "));
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    setPanelColour(caption, wizardPageColour()); // breaks the box's top line
    caption->raise();
    return group;
}

// Where the keyboard goes for a control named in the tables: the control itself, or
// a type group's button.
QWidget *focusTarget(QWidget *page, const char *name, int groupButton = 0)
{
    // The control must already exist on this page; a misspelt name in a table stops a debug build
    // here. `groupButton` counts only for a type group and is ignored for other controls.
    auto *control = page->findChild<QWidget *>(QLatin1String(name));
    Q_ASSERT(control);
    if (auto *group = qobject_cast<RadioGroup *>(control))
        return group->button(groupButton);
    return control;
}

// Names are first turned into widgets and then linked in pairs, so a group in the middle of the
// list joins its neighbours at both ends. On "TSAjudaCra3" six names become seven widgets and six
// links.
void chainTabs(QWidget *page, const QList<const char *> &names)
{
    QList<QWidget *> round;
    for (const char *name : names) {
        auto *control = page->findChild<QWidget *>(QLatin1String(name));
        Q_ASSERT(control);
        if (auto *group = qobject_cast<RadioGroup *>(control))
            round << group->button(0) << group->button(1);
        else
            round << control;
    }
    // Each call puts the second widget right after the first, so the links have to be made from
    // front to back. With an empty list, as on the closing pages, or with one widget, nothing is
    // linked.
    for (qsizetype i = 1; i < round.size(); ++i)
        QWidget::setTabOrder(round[i - 1], round[i]);
}

using C = WizardControl;
using K = WizardControl::Kind;
using B = WizardButton;

C question(const char *name, QRect rect, const QString &text)
{
    return C{K::Question, name, rect, text};
}
C finished(const char *name, int x, int y)
{
    // The zero size is not used: makeFinishedText() takes only the corner and sizes the label to
    // its text.
    return C{K::Finished, name, QRect(x, y, 0, 0), {}};
}
C button(const char *name, int x, int y, const QString &caption, WizardButton role,
         int width = ButtonWidth)
{
    return C{K::Button, name, QRect(x, y, width, ButtonHeight), caption, role};
}
C edit(const char *name, QRect rect, int maxLength, const QString &caption,
       int captionLeft = StripWidth + 2)
{
    // `B::Si` only fills the place before `maxLength`; the builder does not read the role of an
    // entry box. `captionLeft` matters when two boxes share a row: "EAjudaTempsXec" passes 204
    // because "EAjudaAbonat" reaches x 201, and the default of 81 would lay its caption over that
    // box.
    return C{K::Edit, name, rect, caption, B::Si, maxLength, captionLeft};
}
C typeGroup(const char *name, QRect rect)
{
    return C{K::TypeGroup, name, rect, {}};
}

// The tables copy these strings when they are first asked for. They must be initialised by then,
// so app() and cra() are not to be called from the static initialisers of another source file.
const QString Si = QStringLiteral("SI");
const QString No = QStringLiteral("NO");
const QString Atras = QStringLiteral("Atrás");
const QString Programar = QStringLiteral("Programar");
const QString Cerrar = QStringLiteral("CERRAR");

} // namespace

QColor wizardPageColour()
{
    return QColor(185, 209, 234); // the system's gradient active caption
}

QColor wizardStripColour()
{
    return QColor(0, 120, 215); // the system's menu highlight
}

const WizardPanelLayout &WizardPanelLayout::app()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // Positions are measured from the page's corner, below the title band. The Tab lists put the
    // SI button first even where Atrás is drawn to its left.
    static const WizardPanelLayout layout{
        "LAjudaAPP",
        15,
        QStringLiteral("AYUDA A LA PROGRAMACION DEL SERVIDOR APP"),
        "PCAJudaAPP",
        "BSortirAjudaApp",
        {
            {"TSAjudaAPP1",
             "pregunta",
             {question("LPreguntaAPP1", QRect(100, 34, 201, 76),
                       QStringLiteral("¿Ha programado la dirección IP del servidor APP en la "
                                      "central de alarmas TEXECOM?")),
              button("BSITexecom", 188, 116, Si, B::Si), button("BNOTexecom", 247, 116, No, B::No)},
             {"BSITexecom", "BNOTexecom"}},
            {"TSAjudaAPP2",
             "pregunta",
             {question("LPreguntaAPP2", QRect(102, 41, 189, 56),
                       QStringLiteral("¿Desea programar la dirección IP del servidor APP en el "
                                      "Ardelo?")),
              button("BEndarreraArdelo", 89, 116, Atras, B::Atras),
              button("BSIArdelo", 188, 116, Si, B::Si), button("BNOArdelo", 247, 116, No, B::No)},
             {"BSIArdelo", "BEndarreraArdelo", "BNOArdelo"}},
            {"TSAjudaAPP3",
             "pregunta",
             {edit("EAjudaIPServidor", QRect(145, 23, 141, 21), 0, QStringLiteral("IP/puerto :")),
              edit("EAjudaCompte", QRect(165, 54, 60, 21), 0, QStringLiteral("Núm. cuenta: ")),
              edit("EAjudaTempsPolling", QRect(165, 85, 30, 21), 2,
                   QStringLiteral("Tiempo polling: ")),
              button("BEndarreraProg", 89, 116, Atras, B::Atras),
              button("BProgAPP", 208, 116, Programar, B::Programar, 94)},
             {"EAjudaIPServidor", "EAjudaCompte", "EAjudaTempsPolling", "BProgAPP",
              "BEndarreraProg"}},
            {"TSAjudaAPP4",
             "finalizado",
             {finished("LFinalAPP", 114, 59),
              button("BTancarAJudaAPP", 150, 116, Cerrar, B::Cerrar, 83)},
             {}},
        },
        "EAjudaIPServidor"};
    return layout;
}

const WizardPanelLayout &WizardPanelLayout::cra()
{
    // The height of 30 gives the title two lines. "TSAjudaCra31" comes after the closing page and
    // so has index 4; it must stay last to keep the indexes of the others. Its type group has a
    // name of its own, which makes its answer a separate one from that of "RGAjudaProtocol".
    static const WizardPanelLayout layout{
        "LAjudaCra",
        30,
        QStringLiteral("AYUDA A LA PROGRAMACION DE LA CENTRAL RECEPTORA DE ALARMAS"),
        "PCAjudaCra",
        "BSortirAjudaCra",
        {
            {"TSAjudaCra1",
             "pregunta",
             {question("LPreguntaCra1", QRect(100, 42, 201, 63),
                       QStringLiteral("¿Ha programado la dirección IP de la Central Receptora de "
                                      "Alarmas (CRA) en Texecom?")),
              button("BSITexecomCra", 188, 140, Si, B::Si),
              button("BNOTexecomCra", 247, 140, No, B::No)},
             {"BSITexecomCra", "BNOTexecomCra"}},
            {"TSAjudaCra2",
             "pregunta",
             {question("LPreguntaCra2", QRect(108, 42, 189, 77),
                       QStringLiteral("¿Desea programar la dirección IP de la Central Receptora "
                                      "de Alarmas (CRA) en el Ardelo?")),
              button("BEndarreraCra", 95, 140, Atras, B::Atras),
              button("BSIArdeloCra", 187, 140, Si, B::Si),
              button("BNoArdeloCra", 246, 140, No, B::No)},
             {"BSIArdeloCra", "BEndarreraCra", "BNoArdeloCra"}},
            {"TSAjudaCra3",
             "pregunta",
             {typeGroup("RGAjudaProtocol", QRect(111, 20, 157, 33)),
              edit("EAjudaIPCra", QRect(148, 68, 141, 21), 0, QStringLiteral("IP/puerto : ")),
              edit("EAjudaAbonat", QRect(142, 108, 60, 21), 4, QStringLiteral("Abonado : ")),
              edit("EAjudaTempsXec", QRect(259, 108, 30, 21), 3, QStringLiteral("T. Polling: "),
                   204),
              button("BEndarreraProgCra", 89, 148, Atras, B::Atras),
              button("BProgCra", 208, 148, Programar, B::Programar, 94)},
             {"RGAjudaProtocol", "EAjudaIPCra", "EAjudaAbonat", "EAjudaTempsXec", "BProgCra",
              "BEndarreraProgCra"}},
            {"TSAjudaCra4",
             "finalizado",
             {finished("LFinalCra", 114, 67),
              button("BAjudaTancarCra", 150, 131, Cerrar, B::Cerrar, 83)},
             {}},
            {"TSAjudaCra31",
             "pregunta",
             {typeGroup("RGAjudaProtocol1", QRect(112, 52, 157, 33)),
              button("BEndarreraProgCra1", 89, 148, Atras, B::Atras),
              button("BprogCra2", 208, 148, Programar, B::Programar, 94)},
             {"RGAjudaProtocol1", "BprogCra2", "BEndarreraProgCra1"}},
        },
        "RGAjudaProtocol",
        1}; // "Ardelo"
    return layout;
}

WizardWidgets buildWizardPanel(QFrame *panel, const WizardPanelLayout &layout)
{
    // Collects bare pointers only: the widgets belong to their Qt parents and go with the panel.
    // Nothing is connected here; the buttons are handed back with their roles, and
    // bindWizardView() joins the entry controls to the wizard.
    WizardWidgets view;
    view.panel = panel;
    view.pages = frameWizard(panel, layout.titleName, layout.titleHeight, layout.title,
                             layout.stackName, view.title);
    for (const WizardPageLayout &pageLayout : layout.pages) {
        QWidget *page = addPage(view.pages, pageLayout.name, QLatin1String(pageLayout.picture));
        // Holds the boxes that still wait for a caption, with pointers into the table, which stays
        // unchanged during the build.
        QList<std::pair<QLineEdit *, const WizardControl *>> captioned;
        for (const WizardControl &control : pageLayout.controls) {
            // The captions come after the page's boxes, as the page was first drawn.
            if (control.kind != K::Edit && !captioned.isEmpty()) {
                // On "TSAjudaAPP3" the three boxes gather first, and the button after them brings
                // out their three captions before it is made itself.
                for (const auto &[box, entry] : captioned)
                    makeEntryCaption(page, entry->text, entry->captionLeft, box);
                // Without this the captions would be made again at the next control or after the
                // loop.
                captioned.clear();
            }
            switch (control.kind) {
            case K::Question:
                makeSunkenText(page, control.name, control.rect, control.text);
                break;
            case K::Finished:
                makeFinishedText(page, control.name, control.rect.x(), control.rect.y());
                break;
            case K::Button:
                view.buttons << qMakePair(makeWizardButton(page, control.name, control.rect.x(),
                                                           control.rect.y(), control.text,
                                                           control.rect.width()),
                                          control.role);
                break;
            case K::Edit: {
                QLineEdit *box = makeEdit(page, control.name, control.rect, control.maxLength);
                view.edits << box;
                captioned.append({box, &control});
                break;
            }
            case K::TypeGroup:
                view.groups << makeTypeGroup(page, control.name, control.rect);
                break;
            }
        }
        // Serves a page whose last control is an entry box. The pages of both tables end on a
        // button, so for them the list is already empty here.
        for (const auto &[box, entry] : captioned)
            makeEntryCaption(page, entry->text, entry->captionLeft, box);
        // Looks the controls up by name, so it has to wait until the whole page is built.
        chainTabs(page, pageLayout.tabs);
        // The first page that holds the named control decides, and the search beforehand keeps
        // focusTarget() from asserting on the others. Each table must name a control that exists,
        // because bindWizardView() uses the pointer without testing it.
        if (!view.firstOnEntry && page->findChild<QWidget *>(QLatin1String(layout.firstOnEntry)))
            view.firstOnEntry = focusTarget(page, layout.firstOnEntry, layout.firstOnEntryButton);
    }
    view.cancel = makeCancelButton(panel, layout.cancelName);
    return view;
}

namespace {

// The page stack follows the wizard: shown on top when it opens, hidden when it
// closes.
void bindPages(Wizard &wizard, QWidget *panel, QStackedWidget *pages,
               void (*showPanel)(QWidget *panel))
{
    // With the panel as context, Qt drops the connection when the panel is destroyed, so the
    // captured pointers are not used after that. Closing hides the panel and leaves the stack on
    // the page it had.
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
    // The box's objectName is the key of its answer, so renaming a control in a table renames the
    // answer too. The wizard is captured by reference and must outlive the signals of these
    // controls.
    for (QLineEdit *box : view.edits)
        QObject::connect(
            box, &QLineEdit::textChanged, view.panel,
            [&wizard, box](const QString &text) { wizard.setAnswer(box->objectName(), text); });
    for (RadioGroup *group : view.groups)
        QObject::connect(group, &RadioGroup::itemIndexChanged, view.panel, [&wizard, group] {
            wizard.setAnswer(group->objectName(), group->itemIndex());
        });
    // `view` is captured by value, since the caller's object may be gone when the signal comes;
    // the copy holds only pointers and lists of them.
    QObject::connect(&wizard, &Wizard::entryStarted, view.panel, [&wizard, view] {
        // A copy is taken before filling because setText() emits textChanged, which calls
        // setAnswer() while the loops are still running. Controls without a stored answer keep
        // what they show.
        const QVariantHash answers = wizard.answers();
        for (RadioGroup *group : view.groups)
            if (answers.contains(group->objectName()))
                group->setItemIndex(answers.value(group->objectName()).toInt());
        for (QLineEdit *box : view.edits)
            if (answers.contains(box->objectName()))
                box->setText(answers.value(box->objectName()).toString());
        // Done after the filling, so the keyboard lands in a control that already shows its
        // answer.
        view.firstOnEntry->setFocus(Qt::OtherFocusReason);
    });
}

WizardHost::WizardHost(QObject *window) : QObject(window)
{
    // wizardsOf() searches for this very name, so the two strings must stay the same.
    setObjectName(QStringLiteral("Wizards"));
}

WizardHost::~WizardHost() = default;

WizardHost *wizardsOf(const QObject *window)
{
    // Only direct children are searched, so a host deeper in the tree is not found. A window
    // without one gives null.
    return window->findChild<WizardHost *>(QStringLiteral("Wizards"), Qt::FindDirectChildrenOnly);
}
