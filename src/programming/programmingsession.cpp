#include "programmingsession.h"

#include "modulelink.h"

ProgrammingSession::ProgrammingSession(ModuleLink &session, QObject *parent)
    : QObject(parent), m_link(session), m_sequencer(std::make_unique<WriteSequencer>(session)),
      m_parameterRead(std::make_unique<ParameterReadBack>(session, *m_config)),
      m_operatorRead(std::make_unique<OperatorListRead>(session, m_config->operators()))
{
    m_parameterRead->setWriteSequencer(m_sequencer.get());
    m_sequencer->setSendGate(this);
    QObject *context = m_context.get();
    connect(m_parameterRead.get(), &ParameterReadBack::progressNoted, this,
            &ProgrammingSession::progressNoted);
    connect(m_sequencer.get(), &WriteSequencer::progressNoted, this,
            &ProgrammingSession::progressNoted);
    connect(m_operatorRead.get(), &OperatorListRead::progressNoted, this,
            &ProgrammingSession::progressNoted);
    connect(m_sequencer.get(), &WriteSequencer::passLeftUnconfirmed, this,
            &ProgrammingSession::passLeftUnconfirmed);
    connect(m_sequencer.get(), &WriteSequencer::itemEnded, context,
            [this](qsizetype index, ItemResult result) { noteItemEnd(index, result); });
    connect(m_sequencer.get(), &WriteSequencer::passEnded, context,
            [this](const WritePass &pass) { passEnded(pass); });
    // A line for the read-back, the list read or the item being written.
    connect(&session, &ModuleLink::requestReplied, this, &ProgrammingSession::replyTaken);

    // A session that has just opened reads the module's parameters.
    connect(&session, &ModuleLink::sessionOpened, context,
            [this](bool remote, const QString &place) {
                m_identity.transport =
                    remote ? ModuleIdentity::Transport::Tcp : ModuleIdentity::Transport::Serial;
                m_identity.place = place;
                m_parameterRead->start();
            });
    connect(&session, &ModuleLink::linked, context,
            [this](const QByteArray &title) { m_identity.version = QString::fromLatin1(title); });
    connect(&session, &ModuleLink::statusReport, &m_status, &ModuleStatus::takeReport);
    connect(&m_status, &ModuleStatus::imeiChanged, context, [this](const QString &imei) {
        if (!imei.isEmpty())
            emit identified(imei);
    });
    // The GPRS port, as a read-back gives it or a write confirms it.
    connect(m_parameterRead.get(), &ParameterReadBack::gprsPortRead, &m_status,
            &ModuleStatus::setGprsPort);
    // Another module may be linked next: nothing said by this one stays.
    connect(&session, &ModuleLink::resetRequested, context, [this] {
        m_identity = {};
        m_status.reset();
    });
    // A write or read under way ends with the transport it was running on.
    connect(&session, &ModuleLink::writeInterrupted, context,
            [this] { m_sequencer->transportLost(); });
    // The link taken for something else while a pass was still going (a list read
    // started meanwhile): its record ends there. A pass that ends by itself says so.
    connect(&session.activity(), &SessionActivity::kindChanged, context, [this] {
        if (m_link.activity().kind() != SessionActivity::Kind::Writing && m_sequencer->running())
            m_sequencer->abandon();
    });
}

ProgrammingSession::~ProgrammingSession()
{
    m_context.reset();
}

void ProgrammingSession::readBack()
{
    m_parameterRead->start();
}

void ProgrammingSession::readOperators()
{
    m_operatorRead->start();
}

void ProgrammingSession::refreshOperators()
{
    m_operatorRead->start(OperatorListRead::Marked::Keep);
}

void ProgrammingSession::writeParameters()
{
    startPass({&m_editStage, &m_comboStage, &m_radioStage}, true);
    emit progressNoted(ProgressNote::Writing, 0);
}

void ProgrammingSession::writeOperators()
{
    startPass({&m_gridStage}, false);
}

void ProgrammingSession::startPass(const QList<WriteStage *> &stages, bool busy)
{
    m_sequencer->abandon(); // one pass at a time: a new one ends the record of the last
    // The plan before the first step: the record of a pass begins before its bytes.
    m_sequencer->startPass(stages, busy, identity());
    if (m_record && m_sequencer->pass())
        m_record->passStarted(*m_sequencer->pass());
}

SendAnswer ProgrammingSession::mayWrite(qsizetype index, const QString &value)
{
    const std::optional<WritePass> &pass = m_sequencer->pass();
    if (!m_record || !pass || index >= pass->items.size())
        return SendAnswer::Write;
    PassItem item = pass->items.at(index);
    item.value = value;
    return m_record->itemSending(index, item);
}

void ProgrammingSession::noteItemEnd(qsizetype index, ItemResult result)
{
    const std::optional<WritePass> &pass = m_sequencer->pass();
    if (!pass || index >= pass->items.size())
        return;
    const PassItem &item = pass->items.at(index);
    if (m_record)
        m_record->itemEnded(index, item);
    emit itemEnded(item);
    // The GPRS port as a write confirms it.
    if (result == ItemResult::Confirmed && item.name == u"120")
        m_status.setGprsPort(item.value);
}

void ProgrammingSession::passEnded(const WritePass &pass)
{
    if (m_record)
        m_record->passFinished(pass);
    emit passFinished(pass);
}
