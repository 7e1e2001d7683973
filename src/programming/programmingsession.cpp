#include "programmingsession.h"

#include "modulesession.h"
#include "protocol.h"

ProgrammingSession::ProgrammingSession(ModuleSession &s, QObject *parent)
    : QObject(parent), session(s)
{
    LinkState &state = session.sharedState();
    parameterRead =
        std::make_unique<ParameterReadBack>(state, session.sender(), session.activity(), *config);
    sequencer = std::make_unique<WriteSequencer>(state, session.sender(), session.activity(),
                                                 *session.TimerGravar, *session.TimerCircuit);
    parameterRead->setWriteSequencer(sequencer.get());
    editStage = std::make_unique<ParameterStage>(ParameterStage::Kind::Text, *config);
    comboStage = std::make_unique<ParameterStage>(ParameterStage::Kind::List, *config);
    radioStage = std::make_unique<ParameterStage>(ParameterStage::Kind::Radio, *config);
    sequencer->addStage(QStringLiteral("edit"), QStringLiteral("ComboBox"), editStage.get());
    sequencer->addStage(QStringLiteral("ComboBox"), QStringLiteral("RadioGroup"), comboStage.get());
    sequencer->addStage(QStringLiteral("RadioGroup"), QStringLiteral("final"), radioStage.get());
    gridStage = std::make_unique<OperatorGridStage>(config->operators());
    sequencer->addStage(QStringLiteral("StringGrid"), QStringLiteral("final"), gridStage.get());
    operatorRead = std::make_unique<OperatorListRead>(state, session.sender(), session.activity(),
                                                      config->operators());
    const auto note = [this](ProgressNote what, int count) { emit progressNoted(what, count); };
    parameterRead->showProgress = note;
    sequencer->showProgress = note;
    operatorRead->showProgress = note;
    sequencer->itemEnded = [this](const QString &name, PassItem::Result result) {
        noteItemEnd(name, result);
    };

    ReplyConsumers &consumers = session.consumers();
    consumers.Llegir_pantalla = [this] {
        emit replyTaken();
        parameterRead->Llegir_pantalla();
    };
    consumers.Llegir_LlistaOper = [this] {
        emit replyTaken();
        operatorRead->Llegir_LlistaOper();
    };
    // The echo of the pending write: a running sequencer looks at it at once.
    consumers.writeEchoArrived = [this] {
        emit replyTaken();
        session.TimerGravar->setInterval(WriteSequencer::AtOnce);
    };

    QObject *context = m_context.get();
    // A session that has just opened reads the module's parameters.
    QObject::connect(&session, &ModuleSession::sessionOpened, context, [this](bool remote) {
        m_identity.transport =
            remote ? ModuleIdentity::Transport::Tcp : ModuleIdentity::Transport::Serial;
        m_identity.place = session.modulePlace();
        parameterRead->start();
    });
    QObject::connect(&session, &ModuleSession::linked, context,
                     [this](const QByteArray &title) {
                         m_identity.version = QString::fromLatin1(title);
                     });
    QObject::connect(&session, &ModuleSession::statusReport, &m_status,
                     &ModuleStatus::takeReport);
    QObject::connect(&m_status, &ModuleStatus::imeiChanged, context, [this](const QString &imei) {
        if (!imei.isEmpty())
            emit identified(imei);
    });
    // The GPRS port, as a read-back gives it or a write confirms it.
    parameterRead->showGprsPort = [this](const QString &port) { m_status.setGprsPort(port); };
    editStage->showGprsPort = [this](const QString &port) { m_status.setGprsPort(port); };
    // Another module may be linked next: nothing said by this one stays.
    QObject::connect(&session, &ModuleSession::resetRequested, context, [this] {
        m_identity = {};
        m_status.reset();
    });
    QObject::connect(session.TimerGravar, &IntervalTimer::timeout, context,
                     [this] { sequencer->TimerGravarTimer(); });
    // A write or read under way ends with the transport it was running on.
    QObject::connect(&session, &ModuleSession::writeInterrupted, context,
                     [this] { sequencer->transportLost(); });
    // Every pass ends by leaving the writing activity, however it ended.
    QObject::connect(&session.activity(), &SessionActivity::kindChanged, context,
                     [this] {
                         // The kind now, not the one signalled: a slot before this one
                         // may have started the next pass already.
                         if (session.activity().kind() != SessionActivity::Kind::Writing)
                             finishPass();
                     });
}

ProgrammingSession::~ProgrammingSession()
{
    m_context.reset();
    ReplyConsumers &consumers = session.consumers();
    consumers.Llegir_pantalla = nullptr;
    consumers.Llegir_LlistaOper = nullptr;
    consumers.writeEchoArrived = nullptr;
}

void ProgrammingSession::readBack()
{
    parameterRead->start();
}

void ProgrammingSession::readOperators()
{
    operatorRead->start();
}

void ProgrammingSession::writeParameters()
{
    QList<PassItem> plan;
    for (ModuleConfig::Kind kind :
         {ModuleConfig::Kind::Text, ModuleConfig::Kind::List, ModuleConfig::Kind::Radio})
        for (int tag : ModuleConfig::tagsOf(kind)) {
            if (!config->isModified(tag))
                continue;
            PassItem item;
            item.name = QString::number(tag);
            item.value = config->wireValue(tag);
            if (config->isHeld(tag)) {
                if (kind == ModuleConfig::Kind::Text)
                    item.before = config->heldText(tag);
                else if (ModuleConfig::isSpeedList(tag))
                    item.before = ModuleConfig::speeds().value(config->heldIndex(tag));
                else
                    item.before = QString::number(config->heldIndex(tag));
            }
            plan << item;
        }
    startPass(plan);
    sequencer->startParameterPass();
}

void ProgrammingSession::writeOperators()
{
    const OperatorTableModel &grid = config->operators();
    QList<PassItem> plan;
    for (int row = 1; row < OperatorRows; ++row)
        for (int column = 0; column < OperatorColumns; ++column) {
            if (grid.cell(column, row) == grid.snapshot(column, row))
                continue;
            PassItem item;
            item.name = protocol::operatorCellName(column, row);
            item.value = grid.cell(column, row);
            if (grid.listRead())
                item.before = grid.snapshot(column, row);
            plan << item;
        }
    startPass(plan);
    OperatorGridStage::startPass(*sequencer);
}

void ProgrammingSession::startPass(QList<PassItem> plan)
{
    finishPass(); // one pass at a time: a new one ends the record of the last
    m_pass = WritePass{identity(), QDateTime::currentDateTime(), std::move(plan)};
}

void ProgrammingSession::noteItemEnd(const QString &name, PassItem::Result result)
{
    if (!m_pass)
        return;
    for (PassItem &item : m_pass->items) {
        if (item.name != name || item.result != PassItem::Result::NotSent)
            continue;
        item.result = result;
        emit itemEnded(item);
        return;
    }
}

void ProgrammingSession::finishPass()
{
    if (!m_pass)
        return;
    const WritePass pass = std::move(*m_pass);
    m_pass.reset();
    emit passFinished(pass);
}
