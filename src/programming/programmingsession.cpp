#include "programmingsession.h"

#include "modulesession.h"

ProgrammingSession::ProgrammingSession(ModuleSession &s) : session(s)
{
    LinkState &state = session.sharedState();
    readBack =
        std::make_unique<ParameterReadBack>(state, session.sender(), session.activity(), *config);
    sequencer = std::make_unique<WriteSequencer>(state, session.sender(), session.activity(),
                                                 *session.TimerGravar, *session.TimerCircuit);
    readBack->setWriteSequencer(sequencer.get());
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

    ReplyConsumers &consumers = session.consumers();
    consumers.Llegir_pantalla = [this] { readBack->Llegir_pantalla(); };
    consumers.Llegir_LlistaOper = [this] { operatorRead->Llegir_LlistaOper(); };
    // The echo of the pending write: a running sequencer looks at it at once.
    consumers.writeEchoArrived = [this] {
        session.TimerGravar->setInterval(WriteSequencer::AtOnce);
    };

    QObject *context = m_context.get();
    // A session that has just opened reads the module's parameters.
    QObject::connect(&session, &ModuleSession::sessionOpened, context,
                     [this] { readBack->BBLlegirClick(); });
    QObject::connect(session.TimerGravar, &IntervalTimer::timeout, context,
                     [this] { sequencer->TimerGravarTimer(); });
    // A write or read under way ends with the transport it was running on.
    QObject::connect(&session, &ModuleSession::writeInterrupted, context,
                     [this] { sequencer->transportLost(); });
}

ProgrammingSession::~ProgrammingSession()
{
    m_context.reset();
    ReplyConsumers &consumers = session.consumers();
    consumers.Llegir_pantalla = nullptr;
    consumers.Llegir_LlistaOper = nullptr;
    consumers.writeEchoArrived = nullptr;
}

void ProgrammingSession::setShowActivity(const std::function<void(const QString &)> &show)
{
    readBack->showActivity = show;
    sequencer->showActivity = show;
    operatorRead->showActivity = show;
}

void ProgrammingSession::setShowGprsPort(const std::function<void(const QString &)> &show)
{
    readBack->showGprsPort = show;
    editStage->showGprsPort = show;
}
