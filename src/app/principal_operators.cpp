// The operator list panel: reading the module's operator table into the grid, the
// red cells that differ from it, and writing them back.
#include "principal.h"

#include "operatorcelldelegate.h"
#include "operatorgrid.h"
#include "programmingparts.h"
#include "protocol.h"
#include "statuspanels.h"

#include <QAction>
#include <QToolButton>

namespace {
const QString ReadingListText = QStringLiteral("Leyendo la lista de operadoras");
const QStringList Headers{"Operador", "APN", "Usuario", "Password"};
} // namespace

void TFPrincipal::attachOperatorList()
{
    const PrincipalUi &u = m_ui;
    ProgrammingParts &p = *m_programming;
    u.SGOperadores->setItemDelegate(new OperatorCellDelegate(OperatorSnapshot, u.SGOperadores));

    OperatorGridAccess grid;
    grid.cell = [this](int c, int r) { return m_ui.SGOperadores->cell(c, r); };
    grid.setCell = [this](int c, int r, const QString &t) { m_ui.SGOperadores->setCell(c, r, t); };
    grid.snapshot = [this](int c, int r) { return OperatorSnapshot[c][r]; };
    grid.setSnapshot = [this](int c, int r, const QString &t) { OperatorSnapshot[c][r] = t; };
    grid.repaintCell = [this](int c, int r) {
        OperatorGrid *g = m_ui.SGOperadores;
        g->viewport()->repaint(g->visualItemRect(g->item(r, c)));
    };
    p.gridStage = std::make_unique<OperatorGridStage>(grid);
    p.sequencer->addStage(QStringLiteral("StringGrid"), QStringLiteral("final"), p.gridStage.get());

    m_session->consumers().Llegir_LlistaOper = [this] { Llegir_LlistaOper(); };

    for (QWidget *panel : {u.PLlistatOp, u.PAjudaAPP, u.PAjudaCra})
        panel->setProperty(FloatingPanelProperty, true);
    // "COM" raises the console page from the console's own code; keep the panels over it.
    connect(u.BBUSB, &QToolButton::clicked, this, [this] { bringToFront(m_ui.PPortSerie); });

    connect(u.MIIOperadores, &QAction::triggered, this, &TFPrincipal::MIIOperadoresClick);
    connect(u.BBLlegirOp, &QToolButton::clicked, this, &TFPrincipal::BBLlegirOpClick);
    connect(u.BBSortirOp, &QToolButton::clicked, this, &TFPrincipal::BBSortirOpClick);
    connect(u.BBGravarOP, &QToolButton::clicked, this,
            [this] { OperatorGridStage::BBGravarOPClick(*m_programming->sequencer); });
}

void TFPrincipal::BBLlegirOpClick()
{
    m_session->activity().setKind(SessionActivity::Kind::ReadingOperators);
    m_session->sender().sendAwaiting(protocol::OperatorListPrefix.toString(),
                                     protocol::operatorList());
    m_session->activity().setBusy(true);
    m_ui.SBEstat->setPanelText(1, ReadingListText);
    m_ui.SBEstat->repaint();
}

void TFPrincipal::MIIOperadoresClick()
{
    BBLlegirOpClick();
    showInFront(m_ui.PLlistatOp);
    // The keyboard goes into the panel.
    if (m_ui.SGOperadores->isEnabled())
        m_ui.SGOperadores->setFocus();
    else
        m_ui.BBSortirOp->setFocus();
}

void TFPrincipal::BBSortirOpClick()
{
    m_ui.PLlistatOp->hide();
}

void TFPrincipal::Llegir_LlistaOper()
{
    const OperatorLine line = parseOperatorLine(link().ReplyLine);
    switch (line.kind) {
    case OperatorLine::Kind::Closing:
        for (int c = 0; c < OperatorColumns; ++c) {
            m_ui.SGOperadores->setCell(c, 0, Headers[c]);
            OperatorSnapshot[c][0] = Headers[c];
        }
        m_session->activity().setBusy(false);
        m_session->activity().setKind(SessionActivity::Kind::Idle);
        m_ui.SBEstat->setPanelText(1, QString());
        m_ui.SBEstat->repaint();
        m_ui.SGOperadores->viewport()->update();
        break;
    case OperatorLine::Kind::Cell:
        m_session->activity().setBusy(true);
        m_ui.SBEstat->setPanelText(1, ReadingListText);
        m_ui.SBEstat->repaint();
        // Grid and snapshot change together: the grid may repaint at any moment.
        OperatorSnapshot[line.column][line.row] = line.text;
        m_ui.SGOperadores->setCell(line.column, line.row, line.text);
        break;
    case OperatorLine::Kind::Ignored:
        break;
    }
}
