#include "writesequencer.h"

#include "modulelink.h"

WriteSequencer::WriteSequencer(ModuleLink &session, QObject *parent)
    : QObject(parent), m_link(session), m_step(session.createTimer(this)),
      m_judge(session.createTimer(this))
{
    connect(m_step, &ClockTimer::timeout, this, &WriteSequencer::step);
    connect(m_judge, &ClockTimer::timeout, this, &WriteSequencer::judgeEcho);
}

void WriteSequencer::startPass(const QList<WriteStage *> &stages, bool busy,
                               const ModuleIdentity &module)
{
    m_link.beginWritePass(busy);
    m_pass = WritePass{module, QDateTime::currentDateTime(), {}};
    m_stages.clear();
    for (WriteStage *stage : stages)
        for (const PassItem &item : stage->plan()) {
            m_pass->items.append(item);
            m_stages.append(stage);
        }
    m_at = 0;
    m_atSent = false;
    m_atGate = false;
    m_item = nullptr;
    m_echo.clear();
    m_disagreementsLeft = Disagreements;
    m_unconfirmed.clear();
    m_stopping = false;
    m_running = true;
    m_judge->stop();
    m_step->start(FirstStep, true);
}

void WriteSequencer::step()
{
    if (!m_running)
        return;
    // What was heard before this step answers nothing in it.
    m_link.forgetHeard();
    m_echo.clear();
    if (m_stopping && m_at < planSize()) {
        noteItemsLeft();
        endPass(true);
        return;
    }
    sendNext();
}

void WriteSequencer::sendNext()
{
    for (; m_at < planSize(); ++m_at) {
        PassItem &current = m_pass->items[m_at];
        const std::optional<QString> value = m_stages[m_at]->valueToSend(current);
        if (!value) {
            // Made clean since the plan (typed back as the module holds it).
            current.result = ItemResult::NotSent;
            emit itemEnded(m_at, ItemResult::NotSent);
            continue;
        }
        current.value = *value;
        if (send(*value))
            return;
    }
    endPass(true);
}

bool WriteSequencer::send(const QString &value)
{
    switch (m_gate ? m_gate->mayWrite(m_at, value) : SendAnswer::Write) {
    case SendAnswer::Write:
        return write(value);
    case SendAnswer::Keep:
        // Not a byte of it left: this item and the rest are not sent.
        noteItemsLeft();
        endPass(true);
        return true;
    case SendAnswer::Later:
        m_atGate = true;
        return true;
    }
    return true;
}

void WriteSequencer::stopAfterCurrentItem()
{
    m_stopping = true;
    if (!m_atGate)
        return;
    // Not from inside the caller: it may be ending its own work around this call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_running || !m_atGate)
                return;
            m_atGate = false;
            noteItemsLeft();
            endPass(true);
        },
        Qt::QueuedConnection);
}

void WriteSequencer::sendAnswered(qsizetype index, bool write)
{
    if (!m_running || !m_atGate || index != m_at)
        return;
    m_atGate = false;
    if (!write) {
        noteItemsLeft();
        endPass(true);
        return;
    }
    if (this->write(m_pass->items[m_at].value))
        return;
    ++m_at; // not valid: the next one goes out at once, as in a step
    sendNext();
}

bool WriteSequencer::write(const QString &value)
{
    const qsizetype index = m_at;
    // Marked before it goes out: a send that takes the transport down ends the pass
    // with this item unanswered.
    m_atSent = true;
    Request *item = m_link.writeItem(m_pass->items[index].name, value);
    if (!item) {
        m_atSent = false;
        itemEnds(index, ItemResult::NotValid);
        return false;
    }
    m_disagreementsLeft = Disagreements;
    if (!m_running) {
        item->cancel(); // the pass ended with the transport this send found gone
        return true;
    }
    m_item = item;
    connect(item, &Request::replied, this, [this, item](const QString &line) {
        if (item != m_item)
            return;
        // Judged on the next turn, once whatever came in with it has been routed to this
        // item: those lines were said before the next item went out and must not
        // answer it.
        m_echo = line;
        m_judge->start(0, true);
    });
    connect(item, &Request::finished, this, [this, item](Request::End end) {
        if (item == m_item && end == Request::End::TimedOut)
            itemTimedOut();
    });
    return true;
}

void WriteSequencer::judgeEcho()
{
    if (!m_running || !m_item || m_item->isOver() || m_echo.isEmpty() || m_at >= planSize())
        return;
    const ItemResult result = m_stages[m_at]->judge(m_pass->items[m_at], m_echo);
    if (result == ItemResult::Differs) {
        echoDisagreed();
        return;
    }
    const bool confirmed = result == ItemResult::Confirmed;
    itemEnds(m_at, confirmed ? ItemResult::Confirmed : ItemResult::Refused);
    if (Request *item = std::exchange(m_item, nullptr))
        confirmed ? item->accept() : item->refuse();
    itemDone();
}

void WriteSequencer::itemEnds(qsizetype index, ItemResult result)
{
    PassItem &item = m_pass->items[index];
    item.result = result;
    if (result != ItemResult::Confirmed)
        m_unconfirmed.append({item.name, result});
    emit itemEnded(index, result);
}

void WriteSequencer::itemTimedOut()
{
    // Silence after its last send: the pass is abandoned, the fields not yet written
    // left red for the next one.
    m_item = nullptr;
    noteItemsLeft();
    endPass(true);
}

void WriteSequencer::itemDone()
{
    ++m_at;
    m_atSent = false;
    m_disagreementsLeft = Disagreements;
    m_echo.clear();
    step();
}

void WriteSequencer::echoDisagreed()
{
    m_echo.clear();
    if (--m_disagreementsLeft > 0) {
        m_item->sendAgain(); // may be its last send, which abandons the pass
        return;
    }
    itemEnds(m_at, ItemResult::Differs);
    if (Request *item = std::exchange(m_item, nullptr))
        item->refuse();
    itemDone();
}

void WriteSequencer::transportLost()
{
    if (!m_running)
        return;
    // Nothing goes out: the transport the pass ran on is gone.
    noteItemsLeft();
    endPass(false);
}

void WriteSequencer::endForReadBack()
{
    if (!m_running)
        return;
    m_unconfirmed.clear();
    endPass(true);
}

void WriteSequencer::noteItemsLeft()
{
    // Only the item under way went out, and the module may hold it; the rest never
    // left.
    for (qsizetype index = m_at; index < planSize(); ++index)
        itemEnds(index, index == m_at && m_atSent ? ItemResult::Unanswered : ItemResult::NotSent);
    m_at = planSize();
}

void WriteSequencer::endPass(bool sendHandshake)
{
    m_running = false;
    m_step->stop();
    m_judge->stop();
    if (Request *item = std::exchange(m_item, nullptr))
        item->cancel();
    m_link.endWritePass(sendHandshake);
    // The session has left the writing activity: whatever follows may start the
    // next pass.
    closePass();
    if (m_unconfirmed.isEmpty()) {
        emit progressNoted(ProgressNote::None, 0);
        return;
    }
    emit progressNoted(ProgressNote::WriteIncomplete, int(m_unconfirmed.size()));
    emit passLeftUnconfirmed(m_unconfirmed);
}

void WriteSequencer::closePass()
{
    if (!m_pass)
        return;
    // Sent and never ended: the module may hold it. Its place is still m_at.
    if (m_atSent && m_at < planSize() && m_pass->items[m_at].result == ItemResult::NotSent) {
        m_pass->items[m_at].result = ItemResult::Unanswered;
        emit itemEnded(m_at, ItemResult::Unanswered);
    }
    m_at = planSize();
    m_atSent = false;
    m_atGate = false;
    // Moved out first: a slot may start the next pass.
    const WritePass pass = std::move(*std::exchange(m_pass, std::nullopt));
    emit passEnded(pass);
}

void WriteSequencer::abandon()
{
    if (!m_pass)
        return;
    m_running = false;
    m_step->stop();
    m_judge->stop();
    m_item = nullptr;
    closePass();
}

QString WriteSequencer::echoValue(const QString &line)
{
    QString value = line.mid(line.indexOf(u':') + 1);
    const qsizetype cr = value.indexOf(u'\r');
    if (cr >= 0)
        value.truncate(cr);
    return value;
}
