// The floating panels (operator list, wizards), the status bar and the main menu.
#include "principal.h"

#include "colours.h"
#include "fonts.h"
#include "icons.h"
#include "menubarstyle.h"
#include "operatorgrid.h"
#include "programmingparts.h"
#include "statuspanels.h"
#include "widgetfactory.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

// Three groups float over ClientArea at fixed coordinates and stay hidden until something shows
// them. ClientArea must already be built and m_programming set, because the operator grid is
// constructed on its configuration.
void TFPrincipal::buildFloatingPanels()
{
    QWidget *client = m_ui.ClientArea;

    m_ui.PLlistatOp = makePanel(client, "PLlistatOp", QRect(116, 164, 456, 198), QFrame::Raised, 2);
    setPanelColour(m_ui.PLlistatOp, fromToolkitColour(ToolkitColour::OperatorGrey));
    QFrame *list = m_ui.PLlistatOp;
    const QFont titleFont = toolkitFont(Face::Arial, 10, Bold | Underline);
    m_ui.LLlistatOp =
        makeLabel(list, "LLlistatOp", QRect(21, 3, 360, 19),
                  QStringLiteral("LISTADO DE OPERADORAS"), Qt::AlignCenter, titleFont);

    // The grid is given the configuration's own operators object, the one attachProgramming asks
    // for cells still to write and Esborra_Camps clears on disconnection.
    m_ui.SGOperadores = new OperatorGrid(m_programming->config().operators(), list);
    m_ui.SGOperadores->setObjectName(QStringLiteral("SGOperadores"));
    m_ui.SGOperadores->setGeometry(21, 24, 360, 166);
    m_ui.SGOperadores->setColumnWidths(84);
    m_ui.SGOperadores->setRowHeights(22);
    m_ui.SGOperadores->setHeaderColour(fromToolkitColour(ToolkitColour::TitleBlue));

    m_ui.BBLlegirOp = makePictureButton(list, "BBLlegirOp", QRect(387, 48, 62, 56),
                                        QStringLiteral("Leer"), QStringLiteral("leer"), 28);
    m_ui.BBGravarOP =
        makePictureButton(list, "BBGravarOP", QRect(387, 115, 62, 56), QStringLiteral("Programar"),
                          QStringLiteral("programar"), 28);
    m_ui.BBSortirOp =
        makeImageButton(list, "BBSortirOp", QRect(431, 6, 20, 20), QStringLiteral("cerrar"));
    m_ui.BBSortirOp->setToolTip(QStringLiteral("Cerrar"));
    // Qt fires a button's shortcut while the button is visible, so Escape does nothing with the
    // list hidden, and the same key on BBSortirHist does not compete while that panel is hidden.
    m_ui.BBSortirOp->setShortcut(QKeySequence(Qt::Key_Escape));
    // An explicit hide() survives the parent being shown; without it the panel would appear
    // together with ClientArea.
    list->hide();

    // Over the status screen, in the operator list's dress; the plot is given its
    // history when the status code is attached.
    m_ui.PHistorial = makePanel(client, "PHistorial", QRect(95, 236, 528, 266), QFrame::Raised, 2);
    setPanelColour(m_ui.PHistorial, fromToolkitColour(ToolkitColour::OperatorGrey));
    m_ui.LHistorial = makeLabel(m_ui.PHistorial, "LHistorial", QRect(21, 3, 486, 19),
                                QStringLiteral("HISTORIAL DE COBERTURA Y ALIMENTACIÓN"),
                                Qt::AlignCenter, titleFont);
    // The title runs to x 21 + 486 = 507 and this button starts at 503. Created after the label,
    // the button lies above it and takes the clicks on the shared four pixels.
    m_ui.BBSortirHist = makeImageButton(m_ui.PHistorial, "BBSortirHist", QRect(503, 6, 20, 20),
                                        QStringLiteral("cerrar"));
    m_ui.BBSortirHist->setToolTip(QStringLiteral("Cerrar"));
    m_ui.BBSortirHist->setShortcut(QKeySequence(Qt::Key_Escape));
    m_ui.PHistorial->hide();

    // The wizards' pages are added by the wizard code.
    m_ui.PAjudaAPP = makePanel(client, "PAjudaAPP", QRect(120, 23, 321, 196), QFrame::Raised, 2);
    // Neither wizard panel is given a colour here, so the background is filled from the palette; a
    // plain child widget paints none, and the controls underneath would show through.
    m_ui.PAjudaAPP->setAutoFillBackground(true);
    m_ui.PAjudaAPP->hide();
    m_ui.PAjudaCra = makePanel(client, "PAjudaCra", QRect(330, 22, 321, 236), QFrame::Raised, 2);
    m_ui.PAjudaCra->setAutoFillBackground(true);
    m_ui.PAjudaCra->hide();
}

// The bar takes the bottom 36 pixels of the client area. Panel 0 carries the link state and panel
// 1 the programming progress and draft errors, so it must exist before Esborra_Camps or a progress
// note writes to it.
void TFPrincipal::buildStatusBar()
{
    m_ui.SBEstat = new StatusPanels(m_ui.ClientArea);
    m_ui.SBEstat->setObjectName(QStringLiteral("SBEstat"));
    m_ui.SBEstat->setGeometry(0, ClientHeight - 36, ClientWidth, 36);
}

// Creates the entries without connecting them; attachProgramming later ties MIILlegir and
// MIIGravar to the same calls as their buttons.
void TFPrincipal::buildMenu()
{
    m_ui.MainMenu = new QMenuBar(this);
    m_ui.MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // setStyle() does not take ownership of the style, so parenting it to the menu bar is what
    // gets it deleted.
    auto *style = new MenuBarStyle;
    style->setParent(m_ui.MainMenu);
    m_ui.MainMenu->setStyle(style);
    setMenuBar(m_ui.MainMenu);

    // Captions and hints go through UTF-8 because they hold accented letters, while names and
    // picture keys are plain ASCII. A null hint leaves the tool tip unset.
    auto addEntry = [](QMenu *menu, const char *name, const char *caption, const char *picture,
                       const char *hint) {
        QAction *action =
            menu->addAction(appIcon(QLatin1String(picture)), QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(name));
        if (hint)
            action->setToolTip(QString::fromUtf8(hint));
        return action;
    };

    m_ui.MISistema =
        m_ui.MainMenu->addMenu(appIcon(QStringLiteral("sistema")), QStringLiteral("Sistema"));
    m_ui.MISistema->setObjectName(QStringLiteral("MISistema"));
    // A QMenu does not show its actions' tool tips by default; without this the hints would stay
    // invisible.
    m_ui.MISistema->setToolTipsVisible(true);
    m_ui.MIIDriver =
        addEntry(m_ui.MISistema, "MIIDriver", "Instalar driver", "driver",
                 "Instala automáticamente el driver para la comuniación con el circuito ArdeloTex");
    m_ui.MIISortir = addEntry(m_ui.MISistema, "MIISortir", "Salir", "salir", nullptr);

    m_ui.MIProgramacio = m_ui.MainMenu->addMenu(appIcon(QStringLiteral("programacion")),
                                                QStringLiteral("Programación"));
    m_ui.MIProgramacio->setObjectName(QStringLiteral("MIProgramacio"));
    m_ui.MIProgramacio->setToolTipsVisible(true);
    m_ui.MIILlegir = addEntry(m_ui.MIProgramacio, "MIILlegir", "Leer", "leer",
                              "Lee la programación del circuito");
    // Enabled and disabled with the "Programar" button; nothing is attached to it.
    m_ui.MIIGravar = addEntry(m_ui.MIProgramacio, "MIIGravar", "Programar", "programar",
                              "Graba la programación en el circuito");
    m_ui.MIIOperadores =
        addEntry(m_ui.MIProgramacio, "MIIOperadores", "Listado operadoras", "operadoras", nullptr);
    // With no module linked there is nothing to read or write. Esborra_Camps puts these three back
    // in the same state.
    for (QAction *a : {m_ui.MIILlegir, m_ui.MIIGravar, m_ui.MIIOperadores})
        a->setEnabled(false);

    // Two entries of the bar act at once instead of opening a menu.
    m_ui.MIEstado =
        m_ui.MainMenu->addAction(appIcon(QStringLiteral("estado")), QStringLiteral("Estado"));
    m_ui.MIEstado->setObjectName(QStringLiteral("MIEstado"));
    m_ui.MIEstado->setToolTip(QStringLiteral("Muestra la pantalla de estado del circuito"));
    m_ui.MIInfo = m_ui.MainMenu->addAction(appIcon(QStringLiteral("info")), QStringLiteral("Info"));
    m_ui.MIInfo->setObjectName(QStringLiteral("MIInfo"));
    m_ui.MIInfo->setToolTip(QStringLiteral("Información sobre el circuito ArdeloTex"));
}
