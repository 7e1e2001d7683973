#include "writesequencer.h"

#include "protocol.h"

const QString WriteSequencer::WritingText = QStringLiteral("Programando los datos modificados");

void WriteSequencer::addStage(const QString &name, const QString &next, WriteStage *stage)
{
    m_stages.append({name, next, stage});
}

const WriteSequencer::StageEntry *WriteSequencer::stage(const QString &name) const
{
    for (const StageEntry &entry : m_stages)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void WriteSequencer::startPass(const QString &firstStage)
{
    m_circuit.stop();
    state.PendingCommand.clear();
    state.RetryCount = LinkState::FullRetries;
    ItemMisses = LinkState::FullRetries;
    ItemRetries = 3;
    state.ReplyLine.clear();
    ProgIndex = 0;
    state.ProgStage = firstStage;
    m_activity.setKind(SessionActivity::Kind::Writing);
    TagLow = 0;
    TagHigh = 999;
    m_gravar.setInterval(FirstTick);
    m_gravar.start();
}

void WriteSequencer::BBGravarClick()
{
    startPass(QStringLiteral("edit"));
    m_activity.setBusy(true);
    if (showActivity)
        showActivity(WritingText);
}

void WriteSequencer::TimerGravarTimer()
{
    m_gravar.setInterval(EchoWait);
    // Only a line answering the pending item counts for the write. Anything else (a
    // status report, a stray reply) makes this a silent tick, so a module that keeps
    // talking cannot keep an unanswered item going for ever.
    if (!answersPendingItem()) {
        state.ReplyLine.clear();
        sendStep();
    } else if (!echoStep()) {
        return;
    }

    if (ItemMisses == 0) {
        // Abandoned: the fields not yet written stay red for the next pass.
        ItemMisses = LinkState::FullRetries;
        state.RetryCount = LinkState::FullRetries;
        m_gravar.stop();
        m_activity.setKind(SessionActivity::Kind::Idle);
        m_circuit.setInterval(3000);
        m_circuit.start();
    }
    if (ItemRetries == 0) {
        ItemRetries = 3;
        ItemMisses = LinkState::FullRetries;
        state.PendingCommand.clear();
        if (const StageEntry *current = stage(state.ProgStage))
            current->stage->skipItem(*this);
    }
}

void WriteSequencer::transportLost()
{
    const bool writing = m_gravar.isActive();
    if (writing) {
        m_gravar.stop();
        state.RetryCount = LinkState::FullRetries;
        m_circuit.setInterval(3000);
        m_circuit.start();
        if (showActivity)
            showActivity(QString());
    }
    if (writing || !state.ProgStage.isEmpty()) {
        state.ProgStage.clear();
        m_activity.setBusy(false);
    }
    m_activity.setKind(SessionActivity::Kind::Idle);
}

bool WriteSequencer::answersPendingItem() const
{
    return !state.PendingCommand.isEmpty() && state.ReplyLine.contains(state.PendingCommand + u':');
}

void WriteSequencer::sendStep()
{
    if (!state.PendingCommand.isEmpty() && ItemMisses > 0)
        --ItemMisses;
    for (;;) {
        if (state.ProgStage == u"final") {
            finish();
            return;
        }
        const StageEntry *current = stage(state.ProgStage);
        if (!current)
            return; // a read-back took over: nothing to send, nothing to count
        if (current->stage->sendNext(*this))
            return;
        ProgIndex = 0;
        state.ProgStage = current->next;
    }
}

bool WriteSequencer::echoStep()
{
    if (const StageEntry *current = stage(state.ProgStage)) {
        if (!current->stage->takeEcho(*this))
            return false;
    }
    state.ReplyLine.clear();
    m_gravar.setInterval(AtOnce);
    return true;
}

void WriteSequencer::finish()
{
    m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
    if (showActivity)
        showActivity(QString());
    m_gravar.stop();
    state.RetryCount = LinkState::FullRetries;
    sender.sendHandshake();
    m_circuit.setInterval(3000);
    m_circuit.start();
}

void WriteSequencer::sendItem(const QString &name, const QString &value)
{
    sender.sendAwaiting(u'+' + name, protocol::itemWrite(name, value));
}

void WriteSequencer::itemDone()
{
    // Nothing is pending until the next item goes out: its first send is not a miss.
    state.PendingCommand.clear();
    ItemMisses = LinkState::FullRetries;
    ItemRetries = 3;
}

void WriteSequencer::echoMissing()
{
    if (ItemMisses > 0)
        --ItemMisses;
}

void WriteSequencer::stageOver()
{
    const StageEntry *current = stage(state.ProgStage);
    ProgIndex = 0;
    state.ProgStage = current ? current->next : QStringLiteral("final");
    state.ReplyLine.clear();
    ItemMisses = LinkState::FullRetries;
    ItemRetries = 3;
    m_gravar.setInterval(AtOnce);
}

QString WriteSequencer::echoValue(const QString &line)
{
    QString value = line.mid(line.indexOf(u':') + 1);
    const qsizetype cr = value.indexOf(u'\r');
    if (cr >= 0)
        value.truncate(cr);
    return value;
}
