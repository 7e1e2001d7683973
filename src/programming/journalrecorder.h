#pragma once

#include "journal.h"
#include "passrecord.h"

#include <QObject>
#include <QPointer>

#include <optional>

class ProgrammingSession;

// Keeps one programming session's write passes in the journal, ahead of the wire:
// the pass's row when it starts, each item committed as sent before its bytes leave,
// the ends as they come. The window keeps a journal pass per write pass; the command
// line one per module and run, its write passes together, ended by finishRun().
//
// A journal that cannot be written stops the writing before the next byte, unless
// the record is optional: then the writing goes on, unrecorded. Either way the
// failure is said once, through failed().
class JournalRecorder : public QObject, public PassRecord {
    Q_OBJECT
public:
    enum class Span { Pass, Run };

    JournalRecorder(Journal &journal, ProgrammingSession &programming, Span span,
                    const QString &program, QObject *parent = nullptr);
    ~JournalRecorder() override;

    // Go on writing when the journal cannot be written.
    void setOptional(bool optional) { m_optional = optional; }
    // The items sent in one turn of the event loop committed together, their bytes
    // written once the commit returns: a fleet whose modules answer together pays for
    // one commit, not one each. Each item still waits for its own record.
    void setGrouped(bool grouped) { m_grouped = grouped; }
    // The module's run ended (Span::Run): its end as a stable word and in words, and
    // its exit code, with the items of a run that never reached a write (none sent).
    bool finishRun(const ModuleIdentity &module, const QString &status, const QString &end,
                   int code, const QList<PassItem> &items, QString *error = nullptr);

    void passStarted(const WritePass &pass) override;
    SendAnswer itemSending(qsizetype index, const PassItem &item) override;
    void itemEnded(qsizetype index, const PassItem &item) override;
    void passFinished(const WritePass &pass) override;

signals:
    // The journal cannot be written: the reason, said once per recorder.
    void failed(const QString &why);

private:
    bool fail(const QString &why);
    void recorded(qsizetype index, bool committed, const QString &why);

    Journal &m_journal;
    // The window may destroy the programming session before its children, this one
    // among them.
    QPointer<ProgrammingSession> m_programming;
    Span m_span;
    QString m_program;
    bool m_optional = false;
    bool m_grouped = false;
    bool m_failureSaid = false;
    std::optional<Journal::PassId> m_pass;
    int m_offset = 0; // where this write pass's items start in the journal pass
    int m_planned = 0;
};
