// The module's parameters: which fields carry them, the rules that mark a field as
// modified, the read-back and the verified write.
#include "principal.h"

#include "programmingparts.h"
#include "programmingtexts.h"
#include "protocol.h"
#include "radiogroup.h"
#include "statuspanels.h"
#include "widgetfactory.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include <memory>

QString TFPrincipal::itemCaption(const QString &name) const
{
    return ::itemCaption(name);
}

void TFPrincipal::attachProgramming()
{
    ProgrammingParts &p = *m_programming;
    const PrincipalUi &u = m_ui;
    LinkSelector &session = *m_selector;

    ModuleConfig &config = p.config();
    p.rules = std::make_unique<FieldRules>(session.moduleLink().activity(), config);
    p.rules->showError = [this](const QString &text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    };
    p.binder = std::make_unique<ConfigBinder>(config, *p.rules);
    for (QLineEdit *edit : {u.EPort, u.EPasSMS, u.EIPServidor, u.ECompte, u.ETempsPolling, u.EIPCra,
                            u.EAbonat, u.ETempsXec})
        p.binder->bindEdit(edit, tagOf(edit));
    for (QComboBox *list : {u.CBBaudrate, u.CBIPServidor, u.CBIPCRA})
        p.binder->bindList(list, tagOf(list));
    p.binder->bindRadio(u.RGProtocol, tagOf(u.RGProtocol));

    // "Programar" writes the parameters only: operator cells marked to write (typed,
    // or brought by a file) wait for the list's own button, and the end of the pass
    // says so, or they would look written.
    auto parametersPass = std::make_shared<bool>(false);
    connect(&p, &ProgrammingSession::progressNoted, this,
            [this, parametersPass](ProgressNote note, int count) {
                QString text = programmingtexts::progress(note, count);
                const bool ended =
                    note == ProgressNote::None || note == ProgressNote::WriteIncomplete;
                if (ended && std::exchange(*parametersPass, false)) {
                    const int cells = m_programming->config().operators().cellsToWrite();
                    if (cells > 0)
                        text =
                            programmingtexts::joined(text, programmingtexts::cellsWaiting(cells));
                }
                m_ui.SBEstat->setPanelText(1, text);
                m_ui.SBEstat->repaint();
            });
    auto writeParameters = [this, parametersPass] {
        *parametersPass = true;
        m_programming->writeParameters();
    };
    // What a pass left unconfirmed, in a box that does not hold up the event loop.
    connect(&p, &ProgrammingSession::passLeftUnconfirmed, this,
            [this](const QList<UnconfirmedItem> &items) {
                auto *box = new QMessageBox(
                    QMessageBox::Warning, QStringLiteral("Programación"),
                    programmingtexts::unconfirmedReport(
                        items, [this](const QString &name) { return itemCaption(name); },
                        std::exchange(m_historyStop, {})),
                    QMessageBox::Ok, this);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
    connect(u.BBLlegir, &QToolButton::clicked, this, [this] { m_programming->readBack(); });
    connect(u.MIILlegir, &QAction::triggered, this, [this] { m_programming->readBack(); });
    connect(u.BBGravar, &QToolButton::clicked, this, writeParameters);
    // The menu entry does what its button does.
    connect(u.MIIGravar, &QAction::triggered, this, writeParameters);
}
