#pragma once

#include "passitem.h"
#include "request.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ClockTimer;
class ModuleSession;
class WriteSequencer;

// One kind of item a write pass walks through (the parameter tables, the operator
// grid). The sequencer owns the order, the verdicts' bookkeeping and the hand-back
// to the supervisor; each item is a request that keeps its own time and tries. A
// stage knows where its items are and what confirms one.
class WriteStage {
public:
    virtual ~WriteStage() = default;
    // Sends the first item from the current position that needs writing and leaves
    // the position on it; false when none is left.
    virtual bool sendNext(WriteSequencer &seq) = 0;
    // Judges the echo of the item under way (seq.echo()): confirmed, refused, or
    // disagreeing.
    virtual void takeEcho(WriteSequencer &seq) = 0;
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

class WriteSequencer : public QObject {
    Q_OBJECT
public:
    // The first item goes out this long after the pass starts.
    static constexpr int FirstStep = 100;
    // An item that keeps disagreeing is left after this many echoes.
    static constexpr int Disagreements = 3;

    explicit WriteSequencer(ModuleSession &session, QObject *parent = nullptr);

    // A pass through `stages`, in order: the supervisor waits, the first item goes
    // out after 100 ms, each next one as soon as the one before has ended. `busy`:
    // the session shows itself busy until the pass ends.
    void startPass(const QList<WriteStage *> &stages, bool busy, int firstGridRow = 1);
    // The transport under the module went away (TCP ended, serial port lost). A
    // write pass ends as an abandoned one would, instead of going on over the other
    // transport. The fields not yet written stay red.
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
    // The echo of the item under way, as the module sent it.
    const QString &echo() const { return m_echo; }
    // The module refused the current item ("errprg").
    void itemRejected(const QString &name);
    // The echo confirmed the current item.
    void itemConfirmed(const QString &name) { noteItemEnd(name, PassItem::Result::Confirmed); }
    // The item under way has ended either way: the next one goes out at once.
    void itemDone();
    // The echo disagreed: the item goes again at once, or is left after the third.
    void echoDisagreed();
    static QString echoValue(const QString &line);

    const QList<UnconfirmedItem> &unconfirmed() const { return m_unconfirmed; }

    int ProgIndex = 0;
    int GridRow = 1;

signals:
    // What is under way.
    void progressNoted(ProgressNote note, int count);
    // At the end of a pass that left items unconfirmed.
    void passLeftUnconfirmed(const QList<UnconfirmedItem> &items);
    // Each item's end as it happens, for the record of the pass.
    void itemEnded(const QString &name, PassItem::Result result);
    // An item's bytes were handed to the transport: from now on the module may hold
    // it, whatever becomes of the pass.
    void itemSent(const QString &name);

private:
    WriteStage *stage() const
    {
        return m_stageIndex < m_plan.size() ? m_plan[m_stageIndex] : nullptr;
    }
    void step();
    void judgeEcho();
    void itemTimedOut();
    // Every ending: the handshake (unless the transport is gone), the supervisor back
    // at 3000 ms, the normal cursor, and what was left unconfirmed said.
    void endPass(bool sendHandshake);
    void noteItemsLeft();
    void noteItemEnd(const QString &name, PassItem::Result result) { emit itemEnded(name, result); }

    ModuleSession &m_session;
    ClockTimer *m_step;
    ClockTimer *m_judge;
    QList<WriteStage *> m_plan;
    qsizetype m_stageIndex = 0;
    QPointer<Request> m_item;
    QString m_pendingName; // the item that went out and has not ended
    QString m_echo;
    int m_disagreementsLeft = Disagreements;
    QList<UnconfirmedItem> m_unconfirmed;
    bool m_running = false;
    bool m_stopping = false;
};
