#pragma once

#include "intervaltimer.h"
#include "passitem.h"
#include "linkstate.h"
#include "requestsender.h"
#include "sessionactivity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class WriteSequencer;

// One kind of item a write pass walks through (the parameter tables, the operator
// grid). The sequencer owns the timing, the retry counting and the hand-back to the
// supervisor; a stage knows where its items are and what confirms one.
class WriteStage {
public:
    virtual ~WriteStage() = default;
    // Sends the first item from the current position that needs writing and leaves
    // the position on it; false when none is left.
    virtual bool sendNext(WriteSequencer &seq) = 0;
    // Looks at the echo in ReplyLine. False when the stage turned out to be over,
    // which ends the tick early.
    virtual bool takeEcho(WriteSequencer &seq) = 0;
    // Moves past the current item after it disagreed too often.
    virtual void skipItem(WriteSequencer &seq) = 0;
    // The names of the items still to be written: from the current position on, or
    // from the stage's start.
    virtual QStringList itemsLeft(const WriteSequencer &seq, bool fromStart) const = 0;
};

// Why an item of a pass was not confirmed.
enum class ItemOutcome { NoAnswer, Rejected, Differs, NotValid };

struct UnconfirmedItem {
    QString name; // "120", "A13"
    ItemOutcome outcome;
    friend bool operator==(const UnconfirmedItem &a, const UnconfirmedItem &b)
    {
        return a.name == b.name && a.outcome == b.outcome;
    }
};

class WriteSequencer {
public:
    static constexpr int EchoWait = 2000;
    static constexpr int FirstTick = 100;
    static constexpr int AtOnce = 1;

    WriteSequencer(LinkState &state, RequestSender &sender, SessionActivity &activity,
                   IntervalTimer &timerGravar, IntervalTimer &timerCircuit)
        : state(state), sender(sender), m_activity(activity), m_gravar(timerGravar),
          m_circuit(timerCircuit)
    {
    }

    // Stages run in the order of their `next` names, ending at "final".
    void addStage(const QString &name, const QString &next, WriteStage *stage);

    // The start every pass shares: supervisor stopped, counters full, first tick
    // in 100 ms.
    void startPass(const QString &firstStage);
    // "Programar": every modified parameter, edit boxes, then lists, then the radio group.
    void startParameterPass();
    void TimerGravarTimer();
    // The transport under the module went away (TCP ended, serial port lost). A
    // write pass ends as an abandoned one would, instead of ticking on into the
    // other transport; a read-back or operator read ends too. The fields not yet
    // written stay red.
    void transportLost();
    // "Leer" during a pass: the pass ends as every pass does, without a report (the
    // read-back that follows is about to put every field back as the module has it).
    void endForReadBack();
    // Interrupted: the item under way ends (answered, refused, or out of tries), then
    // the pass ends as an abandoned one, the items not yet sent left to write.
    void stopAfterCurrentItem() { m_stopping = true; }

    // For the stages. False when the value cannot be sent (it holds a line break):
    // nothing goes out, the item is reported as not valid and the stage moves on.
    bool sendItem(const QString &name, const QString &value);
    // The module refused the current item ("errprg").
    void itemRejected(const QString &name);
    // The echo confirmed the current item.
    void itemConfirmed(const QString &name) { noteItemEnd(name, PassItem::Result::Confirmed); }
    // An echo confirmed or refused the current item: counters back to full.
    void itemDone();
    void echoDisagreed() { --ItemRetries; }
    void echoMissing();
    // The stage found its end in an echo step.
    void stageOver();
    static QString echoValue(const QString &line);

    std::function<void(ProgressNote, int count)> showProgress; // what is under way
    // At the end of a pass that left items unconfirmed; shown without stopping the
    // event loop.
    std::function<void(const QList<UnconfirmedItem> &)> reportUnconfirmed;
    const QList<UnconfirmedItem> &unconfirmed() const { return m_unconfirmed; }
    // Each item's end as it happens, for the record of the pass. Set by the one
    // programming session that owns this sequencer.
    std::function<void(const QString &name, PassItem::Result result)> itemEnded;

    LinkState &state;
    RequestSender &sender;
    int ProgIndex = 0;
    int GridRow = 1;
    int ItemRetries = 3;
    // Ticks the pending item may still go unanswered; its own count, not the
    // supervisor's RetryCount, which every line the module sends refills.
    int ItemMisses = LinkState::FullRetries;
    int TagLow = 0;
    int TagHigh = 999;

private:
    struct StageEntry {
        QString name;
        QString next;
        WriteStage *stage;
    };
    const StageEntry *stage(const QString &name) const;
    void sendStep();
    bool echoStep();
    bool answersPendingItem() const;
    // Every ending: the handshake (unless the transport is gone), the supervisor back
    // at 3000 ms, the normal cursor, and what was left unconfirmed said.
    void endPass(bool sendHandshake);
    void noteItemsLeft();
    void noteItemEnd(const QString &name, PassItem::Result result)
    {
        if (itemEnded)
            itemEnded(name, result);
    }

    SessionActivity &m_activity;
    IntervalTimer &m_gravar;
    IntervalTimer &m_circuit;
    QList<StageEntry> m_stages;
    QList<UnconfirmedItem> m_unconfirmed;
    bool m_stopping = false;
};
