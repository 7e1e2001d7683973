#include "programmingsession.h"

#include "modulesession.h"
#include "protocol.h"

ProgrammingSession::ProgrammingSession(ModuleSession &session, QObject *parent)
    : QObject(parent), m_session(session), m_sequencer(std::make_unique<WriteSequencer>(session)),
      m_parameterRead(std::make_unique<ParameterReadBack>(session, *m_config)),
      m_operatorRead(std::make_unique<OperatorListRead>(session, m_config->operators()))
{
    m_parameterRead->setWriteSequencer(m_sequencer.get());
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
            [this](const QString &name, PassItem::Result result) { noteItemEnd(name, result); });
    connect(m_sequencer.get(), &WriteSequencer::itemSent, context,
            [this](const QString &name) { m_sent.insert(name); });
    // A line for the read-back, the list read or the item being written.
    connect(&session, &ModuleSession::requestReplied, this, &ProgrammingSession::replyTaken);

    // A session that has just opened reads the module's parameters.
    connect(&session, &ModuleSession::sessionOpened, context, [this](bool remote) {
        m_identity.transport =
            remote ? ModuleIdentity::Transport::Tcp : ModuleIdentity::Transport::Serial;
        m_identity.place = m_session.modulePlace();
        m_parameterRead->start();
    });
    connect(&session, &ModuleSession::linked, context,
            [this](const QByteArray &title) { m_identity.version = QString::fromLatin1(title); });
    connect(&session, &ModuleSession::statusReport, &m_status, &ModuleStatus::takeReport);
    connect(&m_status, &ModuleStatus::imeiChanged, context, [this](const QString &imei) {
        if (!imei.isEmpty())
            emit identified(imei);
    });
    // The GPRS port, as a read-back gives it or a write confirms it.
    connect(m_parameterRead.get(), &ParameterReadBack::gprsPortRead, &m_status,
            &ModuleStatus::setGprsPort);
    // Another module may be linked next: nothing said by this one stays.
    connect(&session, &ModuleSession::resetRequested, context, [this] {
        m_identity = {};
        m_status.reset();
    });
    // A write or read under way ends with the transport it was running on.
    connect(&session, &ModuleSession::writeInterrupted, context,
            [this] { m_sequencer->transportLost(); });
    // Every pass ends by leaving the writing activity, however it ended.
    connect(&session.activity(), &SessionActivity::kindChanged, context, [this] {
        // The kind now, not the one signalled: a slot before this one may have
        // started the next pass already.
        if (m_session.activity().kind() != SessionActivity::Kind::Writing)
            finishPass();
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
    QList<PassItem> plan;
    for (ModuleConfig::Kind kind :
         {ModuleConfig::Kind::Text, ModuleConfig::Kind::List, ModuleConfig::Kind::Radio})
        for (int tag : ModuleConfig::tagsOf(kind)) {
            if (!m_config->isModified(tag))
                continue;
            PassItem item;
            item.name = QString::number(tag);
            item.value = m_config->wireValue(tag);
            if (m_config->isHeld(tag)) {
                if (kind == ModuleConfig::Kind::Text)
                    item.before = m_config->heldText(tag);
                else if (ModuleConfig::isSpeedList(tag))
                    item.before = ModuleConfig::speeds().value(m_config->heldIndex(tag));
                else
                    item.before = QString::number(m_config->heldIndex(tag));
            }
            plan << item;
        }
    startPass(plan);
    m_sequencer->startPass({&m_editStage, &m_comboStage, &m_radioStage}, true);
    emit progressNoted(ProgressNote::Writing, 0);
}

void ProgrammingSession::writeOperators()
{
    const OperatorTableModel &grid = m_config->operators();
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
    m_sequencer->startPass({&m_gridStage}, false);
}

void ProgrammingSession::startPass(QList<PassItem> plan)
{
    finishPass(); // one pass at a time: a new one ends the record of the last
    m_sent.clear();
    m_pass = WritePass{identity(), QDateTime::currentDateTime(), std::move(plan)};
}

void ProgrammingSession::noteItemEnd(const QString &name, PassItem::Result result)
{
    if (m_pass) {
        for (PassItem &item : m_pass->items) {
            if (item.name != name || item.result != PassItem::Result::NotSent)
                continue;
            item.result = result;
            emit itemEnded(item);
            break;
        }
    }
    // The GPRS port as a write confirms it.
    if (result == PassItem::Result::Confirmed && name == u"120")
        m_status.setGprsPort(m_config->wireValue(120));
}

void ProgrammingSession::finishPass()
{
    if (!m_pass)
        return;
    // An item still open here went out and was never answered (the module may hold
    // it), or never went out at all.
    for (PassItem &item : m_pass->items)
        if (item.result == PassItem::Result::NotSent && m_sent.contains(item.name)) {
            item.result = PassItem::Result::Unanswered;
            emit itemEnded(item);
        }
    const WritePass pass = std::move(*m_pass);
    m_pass.reset();
    emit passFinished(pass);
}
