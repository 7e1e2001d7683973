#include "writesequencer.h"

#include "protocol.h"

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
    state.EchoLine.clear();
    ProgIndex = 0;
    state.ProgStage = firstStage;
    m_unconfirmed.clear();
    m_stopping = false;
    m_activity.setKind(SessionActivity::Kind::Writing);
    TagLow = 0;
    TagHigh = 999;
    m_gravar.setInterval(FirstTick);
    m_gravar.start();
}

void WriteSequencer::startParameterPass()
{
    startPass(QStringLiteral("edit"));
    m_activity.setBusy(true);
    if (showProgress)
        showProgress(ProgressNote::Writing, 0);
}

void WriteSequencer::TimerGravarTimer()
{
    m_gravar.setInterval(EchoWait);
    // Only a line answering the pending item counts for the write. Anything else (a
    // status report, a stray reply) makes this a silent tick, so a module that keeps
    // talking cannot keep an unanswered item going for ever.
    if (!answersPendingItem()) {
        state.ReplyLine.clear();
        state.EchoLine.clear();
        sendStep();
    } else if (!echoStep()) {
        return;
    }

    if (ItemMisses == 0) {
        // Abandoned: the fields not yet written stay red for the next pass.
        noteItemsLeft();
        state.ProgStage = QStringLiteral("final");
        endPass(true);
        return;
    }
    if (ItemRetries == 0) {
        ItemRetries = 3;
        ItemMisses = LinkState::FullRetries;
        m_unconfirmed.append({state.PendingCommand.mid(1), ItemOutcome::Differs});
        noteItemEnd(state.PendingCommand.mid(1), PassItem::Result::Differs);
        state.PendingCommand.clear();
        if (const StageEntry *current = stage(state.ProgStage))
            current->stage->skipItem(*this);
    }
}

void WriteSequencer::transportLost()
{
    if (m_gravar.isActive()) {
        // Nothing goes out: the transport the pass ran on is gone.
        noteItemsLeft();
        endPass(false);
    }
    if (!state.ProgStage.isEmpty()) {
        state.ProgStage.clear();
        m_activity.setBusy(false);
    }
    m_activity.setKind(SessionActivity::Kind::Idle);
}

void WriteSequencer::endForReadBack()
{
    if (!m_gravar.isActive())
        return;
    m_unconfirmed.clear();
    state.ProgStage = QStringLiteral("final");
    endPass(true);
}

void WriteSequencer::noteItemsLeft()
{
    bool fromStart = false;
    // Only the item awaiting its echo went out; the rest were never sent.
    const QString pending = state.PendingCommand.mid(1);
    for (const StageEntry *current = stage(state.ProgStage); current;
         current = stage(current->next), fromStart = true) {
        const QStringList left = current->stage->itemsLeft(*this, fromStart);
        for (const QString &name : left) {
            m_unconfirmed.append({name, ItemOutcome::NoAnswer});
            noteItemEnd(name, !pending.isEmpty() && name == pending
                                  ? PassItem::Result::Unanswered
                                  : PassItem::Result::NotSent);
        }
    }
}

void WriteSequencer::endPass(bool sendHandshake)
{
    m_gravar.stop();
    ItemMisses = LinkState::FullRetries;
    state.RetryCount = LinkState::FullRetries;
    if (sendHandshake)
        sender.sendHandshake();
    m_circuit.setInterval(3000);
    m_circuit.start();
    m_activity.setBusy(false);
    m_activity.setKind(SessionActivity::Kind::Idle);
    if (m_unconfirmed.isEmpty()) {
        if (showProgress)
            showProgress(ProgressNote::None, 0);
        return;
    }
    if (showProgress)
        showProgress(ProgressNote::WriteIncomplete, int(m_unconfirmed.size()));
    if (reportUnconfirmed)
        reportUnconfirmed(m_unconfirmed);
}

bool WriteSequencer::answersPendingItem() const
{
    return !state.PendingCommand.isEmpty() && state.EchoLine.contains(state.PendingCommand + u':');
}

void WriteSequencer::sendStep()
{
    if (!state.PendingCommand.isEmpty() && ItemMisses > 0)
        --ItemMisses;
    if (m_stopping && state.PendingCommand.isEmpty() && state.ProgStage != u"final") {
        noteItemsLeft();
        state.ProgStage = QStringLiteral("final");
        endPass(true);
        return;
    }
    for (;;) {
        if (state.ProgStage == u"final") {
            endPass(true);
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
    state.EchoLine.clear();
    m_gravar.setInterval(AtOnce);
    return true;
}

bool WriteSequencer::sendItem(const QString &name, const QString &value)
{
    const QString request = protocol::itemWrite(name, value);
    if (request.isEmpty()) {
        m_unconfirmed.append({name, ItemOutcome::NotValid});
        noteItemEnd(name, PassItem::Result::NotValid);
        return false;
    }
    sender.sendAwaiting(u'+' + name, request);
    return true;
}

void WriteSequencer::itemRejected(const QString &name)
{
    m_unconfirmed.append({name, ItemOutcome::Rejected});
    noteItemEnd(name, PassItem::Result::Refused);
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
    state.EchoLine.clear();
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
