#include "writesequencer.h"

#include "modulesession.h"

WriteSequencer::WriteSequencer(ModuleSession &session, QObject *parent)
    : QObject(parent), m_session(session), m_step(session.createTimer(this)),
      m_judge(session.createTimer(this))
{
    connect(m_step, &ClockTimer::timeout, this, &WriteSequencer::step);
    connect(m_judge, &ClockTimer::timeout, this, &WriteSequencer::judgeEcho);
}

void WriteSequencer::startPass(const QList<WriteStage *> &stages, bool busy, int firstGridRow)
{
    m_session.beginWritePass(busy);
    m_plan = stages;
    m_stageIndex = 0;
    ProgIndex = 0;
    GridRow = firstGridRow;
    m_item = nullptr;
    m_pendingName.clear();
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
    m_session.forgetHeard();
    m_echo.clear();
    if (m_stopping && stage()) {
        noteItemsLeft();
        endPass(true);
        return;
    }
    for (;;) {
        WriteStage *current = stage();
        if (!current) {
            endPass(true);
            return;
        }
        if (current->sendNext(*this))
            return;
        ProgIndex = 0;
        ++m_stageIndex;
    }
}

bool WriteSequencer::sendItem(const QString &name, const QString &value)
{
    // Named before it goes out: a send that takes the transport down ends the pass
    // with this item unanswered.
    m_pendingName = name;
    Request *item = m_session.writeItem(name, value);
    if (!item) {
        m_pendingName.clear();
        m_unconfirmed.append({name, ItemOutcome::NotValid});
        noteItemEnd(name, PassItem::Result::NotValid);
        return false;
    }
    emit itemSent(name);
    m_disagreementsLeft = Disagreements;
    if (!m_running) {
        item->cancel(); // the pass ended with the transport this send found gone
        return true;
    }
    m_item = item;
    connect(item, &Request::replied, this, [this, item](const QString &line) {
        if (item != m_item)
            return;
        // Judged at once, after whatever else arrived with it has been routed.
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
    if (!m_running || !m_item || m_item->isOver() || m_echo.isEmpty())
        return;
    if (WriteStage *current = stage())
        current->takeEcho(*this);
}

void WriteSequencer::itemTimedOut()
{
    // Silence after its last send: the pass is abandoned, the fields not yet written
    // left red for the next one.
    m_item = nullptr;
    noteItemsLeft();
    endPass(true);
}

void WriteSequencer::itemRejected(const QString &name)
{
    m_unconfirmed.append({name, ItemOutcome::Rejected});
    noteItemEnd(name, PassItem::Result::Refused);
    if (Request *item = std::exchange(m_item, nullptr))
        item->refuse();
}

void WriteSequencer::itemDone()
{
    if (Request *item = std::exchange(m_item, nullptr))
        item->accept();
    m_pendingName.clear();
    m_disagreementsLeft = Disagreements;
    m_echo.clear();
    // The next item goes out now: judging runs on its own turn of the event loop, not
    // inside the routing of the echo.
    step();
}

void WriteSequencer::echoDisagreed()
{
    m_echo.clear();
    if (--m_disagreementsLeft > 0) {
        m_item->sendAgain(); // may be its last send, which abandons the pass
        return;
    }
    m_unconfirmed.append({m_pendingName, ItemOutcome::Differs});
    noteItemEnd(m_pendingName, PassItem::Result::Differs);
    if (Request *item = std::exchange(m_item, nullptr))
        item->refuse();
    m_pendingName.clear();
    m_disagreementsLeft = Disagreements;
    if (WriteStage *current = stage())
        current->skipItem(*this);
    step();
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
    // Only the item awaiting its echo went out; the rest were never sent.
    for (qsizetype index = m_stageIndex; index < m_plan.size(); ++index) {
        const QStringList left = m_plan[index]->itemsLeft(*this, index != m_stageIndex);
        for (const QString &name : left) {
            m_unconfirmed.append({name, ItemOutcome::NoAnswer});
            noteItemEnd(name, !m_pendingName.isEmpty() && name == m_pendingName
                                  ? PassItem::Result::Unanswered
                                  : PassItem::Result::NotSent);
        }
    }
}

void WriteSequencer::endPass(bool sendHandshake)
{
    m_running = false;
    m_step->stop();
    m_judge->stop();
    if (Request *item = std::exchange(m_item, nullptr))
        item->cancel();
    m_pendingName.clear();
    m_stageIndex = m_plan.size();
    m_session.endWritePass(sendHandshake);
    if (m_unconfirmed.isEmpty()) {
        emit progressNoted(ProgressNote::None, 0);
        return;
    }
    emit progressNoted(ProgressNote::WriteIncomplete, int(m_unconfirmed.size()));
    emit passLeftUnconfirmed(m_unconfirmed);
}

QString WriteSequencer::echoValue(const QString &line)
{
    QString value = line.mid(line.indexOf(u':') + 1);
    const qsizetype cr = value.indexOf(u'\r');
    if (cr >= 0)
        value.truncate(cr);
    return value;
}
