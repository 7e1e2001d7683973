// The operator list panel: the grid bound to the configuration's operator table,
// its reading and writing.
#include "principal.h"

#include "configfiletools.h"
#include "journaltools.h"
#include "settingsstore.h"

#include "operatorcelldelegate.h"
#include "operatorgrid.h"
#include "programmingparts.h"
#include "statuspanels.h"
#include "statusscreen.h"
#include <QSettings>

#include <QAction>
#include <QTimer>
#include <QToolButton>

void TFPrincipal::attachOperatorList()
{
    const PrincipalUi &u = m_ui;
    ProgrammingParts &p = *m_programming;
    LinkSelector &session = *m_selector;
    u.SGOperadores->setItemDelegate(new OperatorCellDelegate(u.SGOperadores));

    for (QWidget *panel : {u.PLlistatOp, u.PAjudaAPP, u.PAjudaCra})
        panel->setProperty(FloatingPanelProperty, true);
    // "COM" raises the console page from the console's own code; keep the panels over it.
    connect(u.BBUSB, &QToolButton::clicked, this, [this] { bringToFront(m_ui.PPortSerie); });

    connect(u.MIIOperadores, &QAction::triggered, this, &TFPrincipal::MIIOperadoresClick);
    connect(u.BBLlegirOp, &QToolButton::clicked, this, &TFPrincipal::BBLlegirOpClick);
    connect(u.BBSortirOp, &QToolButton::clicked, this, &TFPrincipal::BBSortirOpClick);
    connect(u.BBGravarOP, &QToolButton::clicked, this, [this] { m_programming->writeOperators(); });

    auto *files = new ConfigFileTools(u.MIProgramacio, this, session, p, this);
    files->showMessage = [this](QMessageBox::Icon icon, const QString &text) {
        showMessage(icon, text);
    };
    files->showOperatorList = [this] { showInFront(m_ui.PLlistatOp); };

    const std::unique_ptr<QSettings> settings = openSettingsStore();
    const int waitSeconds = savedJournalWaitSeconds(settings.get());
    m_journal = new JournalTools(
        u.MIProgramacio, this, p, Journal::defaultFolder(), savedJournalDatabase(settings.get()),
        waitSeconds > 0 ? waitSeconds * 1000 : Journal::DefaultWaitMs, this);
    m_journal->setDrafts(m_drafts.get());
    connect(m_journal, &JournalTools::failed, this, [this](const QString &text) {
        m_historyStop = text;
        m_ui.SBEstat->setPanelText(1, text);
    });
    // An older history being taken up can take a few seconds: said if it does, and
    // the window goes on meanwhile (a pass's items wait for it).
    QTimer::singleShot(300, this, [this] {
        if (!m_journal->journal().isOpen() && m_journal->journal().failure().isEmpty())
            m_ui.SBEstat->setPanelText(1, QStringLiteral("Preparando el historial de "
                                                         "programación…"));
    });
    connect(&m_journal->journal(), &JournalQueue::opened, this, [this] {
        if (m_ui.SBEstat->panelText(1).startsWith(u"Preparando el historial"))
            m_ui.SBEstat->setPanelText(1, {});
    });
}

void TFPrincipal::BBLlegirOpClick()
{
    m_programming->readOperators();
}

void TFPrincipal::MIIOperadoresClick()
{
    // Opening the list must not undo what waits in it to be programmed.
    m_programming->refreshOperators();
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
