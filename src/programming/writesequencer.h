#pragma once

#include "passitem.h"
#include "passrecord.h"
#include "progressnote.h"
#include "request.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class ClockTimer;
class ModuleLink;
class WriteSequencer;

// One kind of item a write pass writes (the parameter tables, the operator grid). A
// stage plans its items and judges their echoes; the sequencer walks the plan, keeps
// the results and hands the link back to the supervisor. Each item is a request that
// keeps its own time and tries.
class WriteStage {
public:
    virtual ~WriteStage() = default;
    // The items to write now, in the order they go, each with what the module held
    // as far as is known.
    virtual QList<PassItem> plan() const = 0;
    // The item's value as it goes out now (the user may have typed since the plan
    // was made); none when it no longer needs writing.
    virtual std::optional<QString> valueToSend(const PassItem &item) = 0;
    // The module's echo line for `item`, whose `value` is what went out: Confirmed,
    // Refused, or Differs (the echo says something else). A confirmed or refused
    // item is recorded as such in what the stage writes from.
    virtual ItemResult judge(const PassItem &item, const QString &echo) = 0;
};

// Asked before an item's bytes are written, with the value they carry: Keep keeps
// them in, and the pass ends there with nothing more sent (the record of what goes
// out could not be kept); Later holds them until WriteSequencer::sendAnswered().
class SendGate {
public:
    virtual ~SendGate() = default;
    virtual SendAnswer mayWrite(qsizetype index, const QString &value) = 0;
};

// An item a pass left unconfirmed, and how it ended.
struct UnconfirmedItem {
    QString name; // "120", "A13"
    ItemResult result;
    friend bool operator==(const UnconfirmedItem &a, const UnconfirmedItem &b)
    {
        return a.name == b.name && a.result == b.result;
    }
};

class WriteSequencer : public QObject {
    Q_OBJECT
public:
    // The first item goes out this long after the pass starts.
    static constexpr int FirstStep = 100;
    // An item that keeps disagreeing is left after this many echoes.
    static constexpr int Disagreements = 3;

    explicit WriteSequencer(ModuleLink &session, QObject *parent = nullptr);

    // A pass to `module` through the plans of `stages`, in order: the supervisor
    // waits, the first item goes out after 100 ms, each next one as soon as the one
    // before has ended. `busy`: the session shows itself busy until the pass ends.
    // The pass and its plan are the sequencer's (pass()); itemEnded names its items by
    // their place in the plan, and passEnded says when it is over.
    void startPass(const QList<WriteStage *> &stages, bool busy, const ModuleIdentity &module);
    // The pass under way, its items as sent and ended so far; none between passes.
    const std::optional<WritePass> &pass() const { return m_pass; }
    // The pass is still going its way (it has not begun to end).
    bool running() const { return m_running; }
    // The transport under the module went away (TCP ended, serial port lost). A
    // write pass ends as an abandoned one would, instead of going on over the other
    // transport. The fields not yet written stay red.
    void transportLost();
    // "Leer" during a pass: the pass ends as every pass does, without a report (the
    // read-back that follows is about to put every field back as the module has it).
    void endForReadBack();
    // Interrupted: the item under way ends (answered, refused, or out of tries), then
    // the pass ends as an abandoned one, the items not yet sent left to write. An item
    // still waiting for its record has not gone out: the pass ends at the next turn
    // of the event loop, without waiting for the record.
    void stopAfterCurrentItem();
    // The pass ends here as far as its record goes, nothing more sent or awaited (its
    // front end is done with the module, or the link is taken for something else): an
    // item that went out unanswered is unanswered, the rest not sent. passEnded follows.
    void abandon();
    // Asked before every item goes out; none: every item may.
    void setSendGate(SendGate *gate) { m_gate = gate; }
    // The gate's late answer for the item at `index`: its bytes go out now, or are
    // kept in and the pass ends there. An answer for an item no longer waiting (the
    // pass ended meanwhile) changes nothing.
    void sendAnswered(qsizetype index, bool write);

    static QString echoValue(const QString &line);

    const QList<UnconfirmedItem> &unconfirmed() const { return m_unconfirmed; }

signals:
    // What is under way.
    void progressNoted(ProgressNote note, int count);
    // At the end of a pass that left items unconfirmed.
    void passLeftUnconfirmed(const QList<UnconfirmedItem> &items);
    // Each item's end as it happens, for the record of the pass: `index` is its place
    // in the plan.
    void itemEnded(qsizetype index, ItemResult result);
    // The pass is over, every item of its plan with its end; said once the session
    // has left the writing activity.
    void passEnded(const WritePass &pass);

private:
    void step();
    // From the item at m_at on: the next that needs writing goes out.
    void sendNext();
    // False when the value cannot be sent (it holds a line break): nothing goes out,
    // the item is reported as not valid.
    bool send(const QString &value);
    bool write(const QString &value);
    void judgeEcho();
    void itemTimedOut();
    // The item under way has ended either way: the next one goes out at once.
    void itemDone();
    void echoDisagreed();
    // The item at `index` ended so; any end but a confirmation leaves it unconfirmed.
    void itemEnds(qsizetype index, ItemResult result);
    // Every ending: the handshake (unless the transport is gone), the supervisor back
    // at 3000 ms, the pass said, and what was left unconfirmed.
    void endPass(bool sendHandshake);
    // The item under way went out and never ended: unanswered. Then the pass is said.
    void closePass();
    void noteItemsLeft();
    qsizetype planSize() const { return m_pass ? m_pass->items.size() : 0; }

    ModuleLink &m_link;
    ClockTimer *m_step;
    ClockTimer *m_judge;
    std::optional<WritePass> m_pass;
    QList<WriteStage *> m_stages; // each planned item's stage
    qsizetype m_at = 0;           // the item under way, or the next to go
    bool m_atSent = false;        // the item under way went out (or is going)
    bool m_atGate = false;        // the item under way waits for the gate's answer
    QPointer<Request> m_item;
    QString m_echo;
    int m_disagreementsLeft = Disagreements;
    QList<UnconfirmedItem> m_unconfirmed;
    bool m_running = false;
    bool m_stopping = false;
    SendGate *m_gate = nullptr;
};
