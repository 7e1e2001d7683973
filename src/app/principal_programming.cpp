// The programming area: title band, link panels, the module's parameter fields and
// the "Leer"/"Programar" buttons.
#include "principal.h"

#include "draftbar.h"
#include "draftkeeper.h"

#include "outofreach.h"

#include "portcombobox.h"

#include "colours.h"
#include "fonts.h"
#include "radiogroup.h"
#include "statuspanels.h"
#include "widgetfactory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Siblings created later lie on top, so the order of creation here is also the stacking order:
// bevel, panel, then the fields and groups inside the panel. ClientArea must exist first. The
// fields stay unconnected until attachProgramming binds them to the configuration.
void TFPrincipal::buildProgrammingArea()
{
    QWidget *client = m_ui.ClientArea;
    // A framing bevel the full width of the area, behind the panel.
    m_ui.BUSBProgramacio =
        makePanel(client, "BUSBProgramacio", QRect(0, 0, ClientWidth, 200), QFrame::Sunken);
    m_ui.PProgramacio = makePanel(client, "PProgramacio", QRect(0, 2, 654, 200));
    QFrame *area = m_ui.PProgramacio;

    m_ui.LTitleProgramacio =
        makeTopBand(area, "LTitleProgramacio", 20, QStringLiteral("Programación"),
                    toolkitFont(Face::Tahoma, 10));
    setPanelColour(m_ui.LTitleProgramacio, fromToolkitColour(ToolkitColour::TitleBlue));

    m_ui.LCaptionPort =
        makeLabel(area, "LCaptionPort", 133, 30, QStringLiteral("Puerto de comunicación GPRS:"));
    // The last number is the field's tag. attachProgramming reads it back with tagOf() to bind the
    // field to its parameter, and Esborra_Camps disables 120 and 180 by number, so a tag changed
    // here has to change there too.
    m_ui.EPort = makeEdit(area, "EPort", QRect(285, 26, 53, 21), 5, 120);
    m_ui.LCaptionPasSMS =
        makeLabel(area, "LCaptionPasSMS", 133, 54, QStringLiteral("Password SMS :"));
    m_ui.EPasSMS = makeEdit(area, "EPasSMS", QRect(212, 49, 53, 21), 4, 180);

    // The speed towards the panel is a parameter like the others, but the CRA
    // group is created after it and covers it: the user never sees it.
    m_ui.LCaptionBaudrate =
        makeLabel(area, "LCaptionBaudrate", 375, 32, QStringLiteral("Baudrate"));
    // The configuration handles lists by index, with -1 for no choice, so the order of the entries
    // carries meaning: 9600 is index 3, and an entry inserted before it would shift it to 4.
    m_ui.CBBaudrate =
        makeCombo(area, "CBBaudrate", QRect(425, 29, 76, 21),
                  {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                   QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                   QStringLiteral("56000"), QStringLiteral("115200")},
                  true, 100);
    // Hidden, it must not be changed unseen either: Shift+Tab from EPort and an arrow
    // key would otherwise mark it, and the next "Programar" would change the speed
    // the module talks to the panel at.
    putOutOfReach(m_ui.CBBaudrate);

    buildTcpPanel();
    buildUsbPanel();

    // The two buttons fill the space left under the link panels: PUSB ends at y 110 + 31 = 141 and
    // they start at 145, while the second ends at x 120, short of the server group at 126.
    m_ui.BBLlegir = makePictureButton(area, "BBLlegir", QRect(5, 145, 54, 51),
                                      QStringLiteral("Leer"), QStringLiteral("leer"), 24);
    m_ui.BBGravar = makePictureButton(area, "BBGravar", QRect(66, 145, 54, 51),
                                      QStringLiteral("Programar"), QStringLiteral("programar"), 24);

    buildServerGroup();
    buildCraGroup();
}

// The address and port here get no tag and are not among the fields attachProgramming binds: they
// belong to the link, not to the module's parameters.
void TFPrincipal::buildTcpPanel()
{
    m_ui.PIP = makePanel(m_ui.PProgramacio, "PIP", QRect(2, 23, 122, 85));
    // Red is the disconnected colour, the one Esborra_Camps restores on both link panels.
    setPanelColour(m_ui.PIP, fromToolkitColour(ToolkitColour::Red));
    QFrame *panel = m_ui.PIP;
    const QColor captionGrey = fromToolkitColour(ToolkitColour::LabelGrey);

    m_ui.LCaptionIPRemot = makeLabel(panel, "LCaptionIPRemot", QRect(6, 8, 22, 20),
                                     QStringLiteral("IP"), Qt::AlignCenter);
    setPanelColour(m_ui.LCaptionIPRemot, captionGrey);
    m_ui.EIPRemot = makeEdit(panel, "EIPRemot", QRect(30, 9, 89, 21));
    // Esborra_Camps does not touch this text or the port below, so what the user typed is still
    // there after a disconnection.
    m_ui.EIPRemot->setText(QStringLiteral("000.000.000.000"));
    m_ui.LCaptionPortRemot = makeLabel(panel, "LCaptionPortRemot", QRect(6, 36, 53, 20),
                                       QStringLiteral("Puerto"), Qt::AlignCenter);
    setPanelColour(m_ui.LCaptionPortRemot, captionGrey);
    m_ui.EPortRemot = makeEdit(panel, "EPortRemot", QRect(65, 36, 50, 21));
    m_ui.EPortRemot->setText(QStringLiteral("10001"));
    m_ui.EPortRemot->setAlignment(Qt::AlignCenter);

    m_ui.BBConectarRemot =
        makeButton(panel, "BBConectarRemot", QRect(6, 61, 87, 20), QStringLiteral("Conectar"));
    m_ui.BBConectarRemot->setFont(toolkitFont(Face::Tahoma, 8, Bold));
    setCaptionColour(m_ui.BBConectarRemot, hotTrackColour());
    // Its click is connected in attachStatusAndConsole, which hands it to the console controller.
    m_ui.BInfoSMS =
        makeImageButton(panel, "BInfoSMS", QRect(94, 58, 25, 25), QStringLiteral("sms"));
}

void TFPrincipal::buildUsbPanel()
{
    // Placed two pixels under PIP, which ends at y 23 + 85 = 108, and given the same starting
    // colour.
    m_ui.PUSB = makePanel(m_ui.PProgramacio, "PUSB", QRect(2, 110, 122, 31));
    setPanelColour(m_ui.PUSB, fromToolkitColour(ToolkitColour::Red));
    m_ui.LCaptionUSB = makeLabel(m_ui.PUSB, "LCaptionUSB", QRect(10, 8, 37, 16),
                                 QStringLiteral("USB"), Qt::AlignCenter);
    setPanelColour(m_ui.LCaptionUSB, fromToolkitColour(ToolkitColour::LabelGrey));
    // The link code fills the list with the system's ports.
    m_ui.CCBPort = new PortComboBox(m_ui.PUSB);
    m_ui.CCBPort->setObjectName(QStringLiteral("CCBPort"));
    m_ui.CCBPort->setGeometry(53, 6, 65, 21);
}

// The fields are children of the group panel, so Esborra_Camps can disable them together through
// PServidorAPP without touching each one's own enabled state. Tags 130 to 133 tie them to their
// parameters.
void TFPrincipal::buildServerGroup()
{
    m_ui.PServidorAPP = makePanel(m_ui.PProgramacio, "PServidorAPP", QRect(126, 75, 248, 118));
    setPanelColour(m_ui.PServidorAPP, fromToolkitColour(ToolkitColour::GroupBlue));
    QFrame *group = m_ui.PServidorAPP;

    m_ui.LTitleServidorAPP =
        makeTopBand(group, "LTitleServidorAPP", 15, QStringLiteral("SERVIDOR DE APP"),
                    toolkitFont(Face::Arial, 9, Bold | Underline));
    setPanelColour(m_ui.LTitleServidorAPP, hotTrackColour());
    // Position is what counts here as well: not sending is index 0 and the last entry is index 2.
    // Rewording a caption leaves the index alone, reordering does not.
    m_ui.CBIPServidor = makeCombo(group, "CBIPServidor", QRect(5, 28, 240, 21),
                                  {QStringLiteral("NO enviar a Servidor APP"),
                                   QStringLiteral("Servidor APP programado en TexeCom"),
                                   QStringLiteral("Servidor APP programado en Ardelo")},
                                  true, 130);
    // The button is 25 pixels high, taller than the title band, and has to be created after it to
    // stay on top. attachWizards makes it open the wizard.
    m_ui.BAjudaAPP =
        makeImageButton(group, "BAjudaAPP", QRect(223, 0, 25, 25), QStringLiteral("asistente"));
    m_ui.BAjudaAPP->setToolTip(QStringLiteral("Asistente a la programación del servidor de APP"));

    m_ui.LIPServidor =
        makeLabel(group, "LIPServidor", 5, 60, QStringLiteral("IP/puerto del servidor: "));
    m_ui.EIPServidor = makeEdit(group, "EIPServidor", QRect(120, 58, 125, 21), 0, 131);
    m_ui.LCompte = makeLabel(group, "LCompte", 5, 89, QStringLiteral("Núm. cuenta: "));
    m_ui.ECompte = makeEdit(group, "ECompte", QRect(80, 86, 53, 21), 6, 132);
    m_ui.LTempsPolling =
        makeLabel(group, "LTempsPolling", 139, 89, QStringLiteral("Tiempo polling: "));
    m_ui.ETempsPolling = makeEdit(group, "ETempsPolling", QRect(214, 86, 30, 21), 3, 133);
}

void TFPrincipal::buildCraGroup()
{
    // This rectangle spans x 375 to 650 and y 28 to 192, and CBBaudrate spans 425 to 501 and 29 to
    // 50, so it is covered entirely. Moving or shrinking the group, or building it earlier, would
    // bring the list into view.
    m_ui.PIPReceptora = makePanel(m_ui.PProgramacio, "PIPReceptora", QRect(375, 28, 275, 164));
    setPanelColour(m_ui.PIPReceptora, fromToolkitColour(ToolkitColour::GroupBlue));
    QFrame *group = m_ui.PIPReceptora;

    m_ui.LTitleIPReceptora =
        makeTopBand(group, "LTitleIPReceptora", 15, QStringLiteral("CENTRAL RECEPTORA DE ALARMAS "),
                    toolkitFont(Face::Arial, 9, Bold | Underline));
    setPanelColour(m_ui.LTitleIPReceptora, hotTrackColour());
    m_ui.CBIPCRA =
        makeCombo(group, "CBIPCRA", QRect(9, 28, 215, 21),
                  {QStringLiteral("No enviar a CRA"), QStringLiteral("CRA programada en TexeCom"),
                   QStringLiteral("CRA programada en Ardelo")},
                  true, 140);
    m_ui.BAjudaCra =
        makeImageButton(group, "BAjudaCra", QRect(247, 1, 25, 25), QStringLiteral("asistente"));
    m_ui.BAjudaCra->setToolTip(
        QStringLiteral("Asistente a la programación de la Central Receptora de Alarmas (CRA)"));

    m_ui.LCaptionProtocol =
        makeLabel(group, "LCaptionProtocol", 50, 65, QStringLiteral("Tipo de CRA : "));
    m_ui.RGProtocol =
        new RadioGroup({QStringLiteral("Norvel"), QStringLiteral("Ardelo")}, 2, group);
    m_ui.RGProtocol->setObjectName(QStringLiteral("RGProtocol"));
    m_ui.RGProtocol->setGeometry(125, 52, 129, 30);
    // The radio group is constructed directly, not by a factory call that takes a tag, so the tag
    // is set by hand. attachProgramming needs it for bindRadio().
    setTag(m_ui.RGProtocol, 144);

    m_ui.LIPPort = makeLabel(group, "LIPPort", 12, 96, QStringLiteral("IP/puerto de la CRA : "));
    m_ui.EIPCra = makeEdit(group, "EIPCra", QRect(124, 91, 141, 21), 0, 141);
    m_ui.LAbonat = makeLabel(group, "LAbonat", 17, 132, QStringLiteral("Abonado : "));
    m_ui.EAbonat = makeEdit(group, "EAbonat", QRect(76, 128, 42, 21), 4, 142);
    m_ui.LTempsXec = makeLabel(group, "LTempsXec", 152, 132, QStringLiteral("Tiempo polling: "));
    m_ui.ETempsXec = makeEdit(group, "ETempsXec", QRect(232, 128, 30, 21), 3, 143);
}

// Runs after buildProgrammingArea, whose panel and title it uses, and with m_drafts already
// created. The status bar is touched when a save fails, not during this call.
void TFPrincipal::buildDraftBar()
{
    m_draftBar = new DraftBar(*m_drafts, m_ui.PProgramacio);
    // The bar and the title share PProgramacio as parent, so the title's geometry applies
    // unchanged. The two extra pixels make a 20-pixel band into a 22-pixel bar, still above PIP at
    // y 23.
    const QRect title = m_ui.LTitleProgramacio->geometry();
    m_draftBar->place(QRect(title.left(), title.top(), title.width(), title.height() + 2));
    // The message shares panel 1 with the programming progress, so the next progress note replaces
    // it.
    connect(m_drafts.get(), &DraftKeeper::saveFailed, this, [this](const QString &error) {
        m_ui.SBEstat->setPanelText(
            1, QStringLiteral("No se pueden guardar los cambios sin programar: %1").arg(error));
    });
}
