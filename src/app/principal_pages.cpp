// The left button column and the three stacked pages of the page area: help page,
// console and status screen.
#include "principal.h"

#include "colours.h"
#include "fonts.h"
#include "gauge.h"
#include "icons.h"
#include "traceview.h"
#include "widgetfactory.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <initializer_list>
#include <iterator>

namespace {

// Creates the button column and the three pages, which share one rectangle, and stores the widgets
// in m_ui for other code to fill and connect; no click is connected here. m_ui.ClientArea must
// exist first, and a page must exist before its groups, because each widget is created inside its
// parent. Qt stacks siblings in order of creation, so that order decides which page is in front at
// the start. Repeated widgets come from small tables whose rows hold the address of the m_ui
// member to set.
const QRect PageArea(65, 200, 588, 337);

// The trace is a record of what the module said; Enter must not break its lines.
class SwallowEnter : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the event here, so the view does not see the key; other keys and other
    // kinds of event go through. Text that the program itself adds is not affected, as it does not
    // arrive as a key press.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The cast is valid just because the test above has let nothing but key presses through.
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

// The text is compiled into the program as a Qt resource and read as UTF-8. If it cannot be opened
// the result is empty, and the help page is blank rather than an error.
QString helpText()
{
    QFile file(QStringLiteral(":/help/ayuda.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The dashes stand in for a value until the status code writes one. The size defaults to 8 points;
// the IP value asks for 10 to match its caption.
QLabel *makeValueLabel(QWidget *parent, const char *name, int x, int y, int pointSize = 8)
{
    return makeLabel(parent, name, x, y, QStringLiteral("----------"),
                     toolkitFont(Face::MsSansSerif, pointSize, Bold));
}

} // namespace

void TFPrincipal::buildButtonColumn()
{
    // The column shares its top and height with PageArea and ends at x 65, where the pages begin;
    // 65 + 588 gives 653, the full client width. Changing one rectangle means changing the other.
    m_ui.PBotons = makePanel(m_ui.ClientArea, "PBotons", QRect(0, 200, 65, 337));
    const QFont captionFont = toolkitFont(Face::Tahoma, 9, Bold);
    struct Button {
        // Points at the m_ui member itself, so the loop can store the new button there.
        QToolButton **member;
        const char *name;
        int y;
        const char *caption;
        const char *picture;
        int colour;
    };
    // The tops are 63 apart: a button 57 high plus a gap of 6. The same 6 is left on both sides,
    // as 6 + 53 + 6 fills the column's 65.
    const Button buttons[] = {
        {&m_ui.BBLlegirEstat, "BBLlegirEstat", 6, "Estado", "estado", ToolkitColour::Navy},
        {&m_ui.BBInfo, "BBInfo", 69, "Info", "info", ToolkitColour::Blue},
        {&m_ui.BBUSB, "BBUSB", 132, "COM", "com", ToolkitColour::Green},
    };
    for (const Button &b : buttons) {
        QToolButton *button =
            makePictureButton(m_ui.PBotons, b.name, QRect(6, b.y, 53, 57),
                              QString::fromUtf8(b.caption), QString::fromLatin1(b.picture), 28);
        button->setFont(captionFont);
        setCaptionColour(button, fromToolkitColour(b.colour));
        *b.member = button;
    }
}

void TFPrincipal::buildPages()
{
    // Created first, so the console and the status screen cover it until bringToFront raises it.
    m_ui.REMemo = new QTextEdit(m_ui.ClientArea);
    m_ui.REMemo->setProperty(PageProperty, true);
    m_ui.REMemo->setObjectName(QStringLiteral("REMemo"));
    m_ui.REMemo->setGeometry(PageArea);
    m_ui.REMemo->setReadOnly(true);
    m_ui.REMemo->setAcceptRichText(false);
    m_ui.REMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Set as plain text, so characters such as "<" in the help file show as they are and are not
    // read as markup.
    m_ui.REMemo->setPlainText(helpText());

    buildConsole();
    // Created last of the three, so the status screen is the page in front.
    buildStatusScreen();
}

void TFPrincipal::buildStatusScreen()
{
    // The page has to come before the two groups, which are placed inside it side by side: the
    // modem group spans x 6 to 286 and the circuit group starts at 295.
    m_ui.PEstat = makePanel(m_ui.ClientArea, "PEstat", PageArea);
    m_ui.PEstat->setProperty(PageProperty, true);
    m_ui.PEstat->setFont(toolkitFont(Face::MsSansSerif, 8));
    // The band starts empty; the linked signal puts the module's version text in it.
    m_ui.LTitol = makeTopBand(m_ui.PEstat, "LTitol", 16, QString(),
                              toolkitFont(Face::MsSansSerif, 10, Bold | Underline));
    setCaptionColour(m_ui.LTitol, fromToolkitColour(ToolkitColour::TitleGrey));
    buildModemGroup();
    buildCircuitGroup();
}

void TFPrincipal::buildModemGroup()
{
    m_ui.PModem = makePanel(m_ui.PEstat, "PModem", QRect(6, 19, 280, 300), QFrame::Plain);
    m_ui.PModem->setFrameShape(QFrame::Box);
    setPanelColour(m_ui.PModem, fromToolkitColour(ToolkitColour::ModemPanel));
    QFrame *group = m_ui.PModem;

    const QFont titleFont = toolkitFont(Face::MsSansSerif, 10, Bold | Underline);
    // The height comes from the font's own metrics, so the title is not cut off when the system
    // substitutes a font of another height.
    m_ui.LTitleModem =
        makeLabel(group, "LTitleModem", QRect(-2, 14, 275, QFontMetrics(titleFont).height() + 2),
                  QStringLiteral("Módem GPRS"), Qt::AlignCenter, titleFont);

    struct Row {
        const char *captionName;
        const char *caption;
        QLabel **value;
        const char *valueName;
    };
    // The order here is the order on screen, not that of the numbers in the names: LEst6 is the
    // second row. ModemCaptions is filled by the same index, so moving a row also moves its
    // caption in that array, which needs room for all eight.
    const Row rows[] = {
        {"LCaptionEst1", "FABRICANTE :", &m_ui.LEst1, "LEst1"},
        {"LCaptionEst6", "OPERADOR :", &m_ui.LEst6, "LEst6"},
        {"LCaptionEst3", "SOFTWARE  :", &m_ui.LEst3, "LEst3"},
        {"LCaptionEst2", "MODELO :", &m_ui.LEst2, "LEst2"},
        {"LCaptionEst4", "IMEI :", &m_ui.LEst4, "LEst4"},
        {"LCaptionEst5", "IDENTIFICADOR SIM :", &m_ui.LEst5, "LEst5"},
        {"LCaptionLocActual", "CELDA ACTUAL :", &m_ui.LLocActual, "LLocActual"},
        {"LCaptionGPRS", "ESTADO ACTUAL:", &m_ui.LGPRS, "LGPRS"},
    };
    // Taken from the table, so the bold caption goes to whichever row stands last; the blue value
    // below is tied to LGPRS by name and does not move with it.
    const int lastRow = int(std::size(rows)) - 1;
    for (int i = 0; i <= lastRow; ++i) {
        // The rows are 30 apart: the first is at 50 and the eighth, with i = 7, at 260. A ninth
        // would start at 290 in a panel 300 high, so a new row needs a smaller step or a taller
        // panel.
        const int y = 50 + 30 * i;
        const QFont captionFont = toolkitFont(Face::MsSansSerif, 8, i == lastRow ? Bold : Plain);
        m_ui.ModemCaptions[size_t(i)] = makeLabel(group, rows[i].captionName, 16, y,
                                                  QString::fromUtf8(rows[i].caption), captionFont);
        *rows[i].value = makeValueLabel(group, rows[i].valueName, 131, y);
    }
    setCaptionColour(m_ui.LGPRS, fromToolkitColour(ToolkitColour::ValueBlue));
}

void TFPrincipal::buildCircuitGroup()
{
    m_ui.PCircuit = makePanel(m_ui.PEstat, "PCircuit", QRect(295, 18, 280, 300));
    setPanelColour(m_ui.PCircuit, fromToolkitColour(ToolkitColour::GroupBlue));
    QFrame *group = m_ui.PCircuit;

    m_ui.LTitleCircuit =
        makeLabel(group, "LTitleCircuit", 76, 16, QStringLiteral("Estado del circuito"),
                  toolkitFont(Face::MsSansSerif, 10, Bold | Underline));

    // Four pictures in one place; the status code shows one at a time.
    struct Picture {
        QLabel **member;
        const char *name;
        const char *picture;
    };
    const Picture pictures[] = {
        {&m_ui.IConfigurant, "IConfigurant", "configurant"},
        {&m_ui.IEscoltant, "IEscoltant", "escoltant"},
        {&m_ui.IConnectat, "IConnectat", "connectat"},
        {&m_ui.IApp, "IApp", "app"},
    };
    // The four labels have the same rectangle and none is hidden here, so the last one created,
    // IApp, lies on top until the status code chooses.
    for (const Picture &p : pictures) {
        auto *image = new QLabel(group);
        image->setObjectName(QLatin1String(p.name));
        image->setGeometry(94, 49, 105, 105);
        image->setScaledContents(true);
        // width() is 105 here because the geometry was set first; asked for earlier it would give
        // the widget's default width and a picture of the wrong size, which setScaledContents
        // would then stretch.
        image->setPixmap(appPicture(QLatin1String(p.picture), image->width()));
        *p.member = image;
    }

    const QFont bigBold = toolkitFont(Face::MsSansSerif, 10, Bold);
    m_ui.LEstat = makeLabel(group, "LEstat", QRect(8, 160, 265, QFontMetrics(bigBold).height() + 2),
                            QStringLiteral("----------"), Qt::AlignCenter, bigBold);

    const QColor valueBlue = fromToolkitColour(ToolkitColour::ValueBlue);
    m_ui.LCaptionIP = makeLabel(group, "LCaptionIP", 56, 194, QStringLiteral("IP:"), bigBold);
    setCaptionColour(m_ui.LCaptionIP, valueBlue);
    m_ui.LIP = makeValueLabel(group, "LIP", 81, 194, 10);
    setCaptionColour(m_ui.LIP, valueBlue);
    setPanelColour(m_ui.LIP, fromToolkitColour(ToolkitColour::Silver));

    m_ui.LCaptionCobertura =
        makeLabel(group, "LCaptionCobertura", 25, 232, QStringLiteral("COBERTURA :"));
    m_ui.GCobertura = new Gauge(group);
    m_ui.GCobertura->setObjectName(QStringLiteral("GCobertura"));
    m_ui.GCobertura->setGeometry(112, 232, 113, 15);
    // The ends of the scale are fixed here, so a reading has to be brought into 0 to 9 before it
    // can fill the bar in proportion.
    m_ui.GCobertura->setRange(0, 9);
    m_ui.GCobertura->setColours(fromToolkitColour(ToolkitColour::GaugeRed),
                                fromToolkitColour(ToolkitColour::Green));
    m_ui.LCob = makeLabel(group, "LCob", 236, 232, QStringLiteral("--"),
                          toolkitFont(Face::MsSansSerif, 8, Bold));
    setCaptionColour(m_ui.LCob, fromToolkitColour(ToolkitColour::CoverageGreen));

    m_ui.LCaptionAlim = makeLabel(group, "LCaptionAlim", 25, 267, QStringLiteral("ALIMENTACION :"));
    m_ui.LAlim = makeValueLabel(group, "LAlim", 147, 267);
}

void TFPrincipal::buildConsole()
{
    // Built between the help page and the status screen, and so starts out between them in the
    // stack. The left 270 pixels hold the controls above the trace, and the event log takes the
    // rest.
    m_ui.PPortSerie = makePanel(m_ui.ClientArea, "PPortSerie", PageArea);
    m_ui.PPortSerie->setProperty(PageProperty, true);
    QFrame *page = m_ui.PPortSerie;

    // The event log takes the part of the page that the trace, the send boxes and
    // the buttons leave free, so that "COM", which raises it, shows the log and the
    // console side by side instead of burying the console beneath the log.
    constexpr int ConsoleEnd = 270; // the trace and the buttons end here
    QRect log = page->contentsRect();
    // setLeft moves the left edge and keeps the right one, so the log shrinks to run from x 272 to
    // the inside of the frame. moveLeft would keep the width and push the log off the page.
    log.setLeft(ConsoleEnd + 2);
    m_ui.MInformacio = new LineView(page);
    m_ui.MInformacio->setObjectName(QStringLiteral("MInformacio"));
    m_ui.MInformacio->setGeometry(log);
    m_ui.MInformacio->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ui.MInformacio->setFont(toolkitFont(Face::MsSansSerif, 8));
    setPanelColour(m_ui.MInformacio, fromToolkitColour(ToolkitColour::LogGrey));
    setCaptionColour(m_ui.MInformacio, captionTextColour());

    m_ui.REPortserie = new TraceView(page);
    m_ui.REPortserie->setObjectName(QStringLiteral("REPortserie"));
    // 1 + 269 ends at 270, which is ConsoleEnd, and the top at 94 clears the buttons, which end at
    // 88. These numbers are not derived from the constant, so they have to be changed together
    // with it.
    m_ui.REPortserie->setGeometry(1, 94, 269, 240);
    m_ui.REPortserie->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ui.REPortserie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The trace is the filter's parent, so Qt deletes the filter along with it.
    m_ui.REPortserie->installEventFilter(new SwallowEnter(m_ui.REPortserie));

    m_ui.EEnviarArdelo = makeEdit(page, "EEnviarArdelo", QRect(6, 5, 135, 21));
    m_ui.EEnviarArdelo->setPlaceholderText(QStringLiteral("Enviar al ArdeloTex"));
    m_ui.BEnviarArdelo = makeButton(page, "BEnviarArdelo", QRect(147, 5, 123, 25),
                                    QStringLiteral("Enviar al ArdeloTex"));
    m_ui.EEnviarModul = makeEdit(page, "EEnviarModul", QRect(6, 36, 138, 21));
    m_ui.EEnviarModul->setPlaceholderText(QStringLiteral("Enviar al módulo"));
    m_ui.BEnviarModul =
        makeButton(page, "BEnviarModul", QRect(147, 32, 123, 25), QStringLiteral("Enviar al GSM"));

    // The toggles keep their on/off state in the caption colour; all start off.
    m_ui.BInfo = makeButton(page, "BInfo", QRect(4, 63, 41, 25), QStringLiteral("Info"));
    m_ui.BGsm = makeButton(page, "BGsm", QRect(45, 63, 41, 25), QStringLiteral("Gsm"));
    m_ui.BUart = makeButton(page, "BUart", QRect(86, 63, 41, 25), QStringLiteral("Uart"));
    // The starting colour is set explicitly because it is state, not decoration: the session turns
    // "Info" red later to show it is on.
    for (QPushButton *toggle : {m_ui.BInfo, m_ui.BGsm, m_ui.BUart})
        setCaptionColour(toggle, windowTextColour());
    m_ui.BTest = makeButton(page, "BTest", QRect(139, 63, 50, 25), QStringLiteral("Test"));
    m_ui.BEsborrarREportSerie =
        makeButton(page, "BEsborrarREportSerie", QRect(220, 63, 50, 25), QStringLiteral("Borrar"));
    // In the gap between "Test" and "Borrar".
    m_ui.BRegistre =
        makeImageButton(page, "BRegistre", QRect(192, 63, 25, 25), QStringLiteral("registro"));

    // Sending, "Test" and "Borrar" start disabled, to be enabled from elsewhere. The three toggles
    // and the button that saves the traffic are left out of the list and can be used from the
    // start.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui.EEnviarArdelo, m_ui.BEnviarArdelo, m_ui.EEnviarModul,
                                          m_ui.BEnviarModul, m_ui.BTest, m_ui.BEsborrarREportSerie})
        w->setEnabled(false);
}
