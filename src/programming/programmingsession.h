#pragma once

#include "moduleconfig.h"
#include "moduleidentity.h"
#include "modulestatus.h"
#include "operatorlist.h"
#include "parameterstage.h"
#include "passitem.h"
#include "passrecord.h"
#include "progressnote.h"
#include "readback.h"
#include "writesequencer.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class ModuleLink;

// The module's programming over one module session: the configuration, the
// read-back, the write sequencer with its stages (the three parameter tables, then
// the operator grid in its own pass), and the operator list read, wired to the
// session's replies, its write timer and its transport losses. A session that opens
// reads the parameters at once. The window and the command line each make one;
// nothing here needs a widget.
//
// Front ends ask by intent (readBack, writeParameters, ...) and learn what happened
// from the signals: which module this is, each reply that belongs to what is under
// way, and every write pass with each item's end.
class ProgrammingSession : public QObject, private SendGate {
    Q_OBJECT
public:
    explicit ProgrammingSession(ModuleLink &session, QObject *parent = nullptr);
    ~ProgrammingSession() override;

    // "Leer": every parameter from the module.
    void readBack();
    // The operator table from the module, every cell as the module holds it.
    void readOperators();
    // The same read when the list is opened: cells still marked to write keep their
    // texts, and stay marked where the module holds something else.
    void refreshOperators();
    // "Programar": every modified parameter, in one pass.
    void writeParameters();
    // The operator grid's changed cells, in their own pass.
    void writeOperators();
    // The item under way ends (answered, refused, or out of tries), then the pass.
    void stopAfterCurrentItem() { m_sequencer->stopAfterCurrentItem(); }

    // The configuration: the twelve parameters and the operator grid.
    ModuleConfig &config() { return *m_config; }
    const ModuleConfig &config() const { return *m_config; }

    // The module as far as it has said: its version reply, its IMEI once its
    // identity report came, and where it is reached.
    ModuleIdentity identity() const
    {
        ModuleIdentity identity = m_identity;
        identity.imei = m_status.imei();
        return identity;
    }
    // The pass under way, its items ended so far; none between passes.
    const std::optional<WritePass> &passUnderWay() const { return m_sequencer->pass(); }
    // The pass under way ends here, as far as its record goes (the front end is done
    // with the module): an item that went out and was never answered is unanswered,
    // the rest not sent. passFinished() follows.
    void endPassUnderWay() { m_sequencer->abandon(); }
    // Told of every pass as it goes, and asked before each item's bytes leave; none:
    // nothing is recorded.
    void setRecord(PassRecord *record) { m_record = record; }
    // The record's late answer for the item at `index` (it said Later): its bytes go
    // out now, or are kept in and the pass ends there.
    void itemRecorded(qsizetype index, bool write) { m_sequencer->sendAnswered(index, write); }

    // What the module says of itself (IP, GPRS port, identity), fed by its reports,
    // read-backs and confirmed writes; forgotten when the link goes.
    ModuleStatus &moduleStatus() { return m_status; }
    const ModuleStatus &moduleStatus() const { return m_status; }

signals:
    // The module's identity report gave this IMEI (said when it first comes or
    // changes).
    void identified(const QString &imei);
    // A reply that belongs to what is under way: a parameter line of a read-back, a
    // cell of the operator list, or the echo of an item being written (a
    // disagreeing one too). Status reports are not among them.
    void replyTaken();
    // One item of the pass under way has ended.
    void itemEnded(const PassItem &item);
    // A pass asked for through writeParameters() or writeOperators() has ended;
    // every item it meant to write is there with its end.
    void passFinished(const WritePass &pass);
    // What is under way changed (a front end shows it in its own words).
    void progressNoted(ProgressNote note, int count);
    // A pass ended with items unconfirmed, each with why.
    void passLeftUnconfirmed(const QList<UnconfirmedItem> &items);

private:
    void startPass(const QList<WriteStage *> &stages, bool busy);
    void noteItemEnd(qsizetype index, ItemResult result);
    void passEnded(const WritePass &pass);
    SendAnswer mayWrite(qsizetype index, const QString &value) override;

    ModuleLink &m_link;
    std::unique_ptr<ModuleConfig> m_config = std::make_unique<ModuleConfig>();
    // The connections' context: gone first, so no signal reaches a part being destroyed.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::unique_ptr<WriteSequencer> m_sequencer;
    std::unique_ptr<ParameterReadBack> m_parameterRead;
    std::unique_ptr<OperatorListRead> m_operatorRead;
    ParameterStage m_editStage{ParameterStage::Kind::Text, *m_config};
    ParameterStage m_comboStage{ParameterStage::Kind::List, *m_config};
    ParameterStage m_radioStage{ParameterStage::Kind::Radio, *m_config};
    OperatorGridStage m_gridStage{m_config->operators()};
    ModuleIdentity m_identity; // its IMEI is the status model's
    ModuleStatus m_status;
    PassRecord *m_record = nullptr;
};
