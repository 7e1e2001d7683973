// The return to the disconnected state and the two page resets it ends with.
#include "principal.h"

#include "linktexts.h"

#include "lineview.h"
#include "statusscreen.h"

#include "colours.h"
#include "gauge.h"
#include "operatorgrid.h"
#include "programmingparts.h"
#include "statuspanels.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <initializer_list>

void TFPrincipal::Esborra_Camps()
{
    const PrincipalUi &u = m_ui;
    setWindowTitle(defaultTitle());
    u.LTitol->clear();

    u.SBEstat->setPanelText(0, linktexts::NoLink);
    u.SBEstat->setPanelText(1, QString());
    u.SBEstat->repaint();

    setPanelColour(u.PUSB, fromToolkitColour(ToolkitColour::Red));
    setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Red));

    u.BBLlegir->setEnabled(false);
    u.BBGravar->setEnabled(false);
    u.MIILlegir->setEnabled(false);
    u.MIIGravar->setEnabled(false);
    u.MIIOperadores->setEnabled(false);

    // Emptying the values here is the program's doing, not an edit: the states are
    // left alone, so a field the user changed stays marked.
    ModuleConfig &config = m_programming->config();
    for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::Text))
        config.setText(tag, QString());
    for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::List))
        config.setIndex(tag, -1);
    for (int tag : {ModuleConfig::SpeedTag, 120, 180})
        config.setEnabled(tag, false);
    // The next module linked may be another one.
    config.forgetModule();
    // Disabling a group leaves each member's own enabled state as it was.
    u.PServidorAPP->setEnabled(false);
    u.PIPReceptora->setEnabled(false);

    u.SGOperadores->setEnabled(false);
    config.operators().clear();

    u.PLlistatOp->hide();
    u.BBUSB->show();

    Inicialitza_PEstat();
    if (!m_selector->moduleLink().state().remote())
        Inicialitza_PPortserie();
}

void TFPrincipal::Inicialitza_PEstat()
{
    const PrincipalUi &u = m_ui;
    m_statusScreen->reset();

    for (QWidget *w : std::initializer_list<QWidget *>{
             u.EEnviarArdelo, u.EEnviarModul, u.BEnviarArdelo, u.BEnviarModul, u.BGsm, u.BUart,
             u.BTest, u.BEsborrarREportSerie, u.BInfo})
        w->setEnabled(true);

    m_programming->moduleStatus().reset();
}

void TFPrincipal::Inicialitza_PPortserie()
{
    const PrincipalUi &u = m_ui;
    for (QWidget *w : std::initializer_list<QWidget *>{
             u.EEnviarArdelo, u.EEnviarModul, u.BEnviarArdelo, u.BEnviarModul, u.BGsm, u.BUart,
             u.BTest, u.BEsborrarREportSerie, u.BInfo})
        w->setEnabled(false);
    u.MInformacio->clear();
}
