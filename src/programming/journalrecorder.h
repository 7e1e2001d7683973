#pragma once

#include "journalqueue.h"
#include "passrecord.h"

#include <QObject>
#include <QPointer>

#include <optional>

class ProgrammingSession;

// Keeps one programming session's write passes in the journal, ahead of the wire:
// the pass's row when it starts, each item recorded as sent before its bytes leave,
// the ends as they come. The window keeps a journal pass per write pass; the command
// line one per module and run, its write passes together, ended by finishRun().
//
// The journal's queue commits what one turn of the event loop records together, on
// its own thread: each item's bytes wait for their commit's report (a fleet whose
// modules answer together pays for one commit, not one each), and the event loop
// never waits on the database.
//
// A journal that cannot be written stops the writing before the next byte, unless
// the record is optional: then the writing goes on, unrecorded. Either way the
// failure is said once, through failed().
class JournalRecorder : public QObject, public PassRecord {
    Q_OBJECT
public:
    enum class Span { Pass, Run };

    JournalRecorder(JournalQueue &journal, ProgrammingSession &programming, Span span,
                    const QString &program, QObject *parent = nullptr);
    ~JournalRecorder() override;

    // Go on writing when the journal cannot be written.
    void setOptional(bool optional) { m_optional = optional; }
    // The module's run ended (Span::Run): its end as a stable word and in words, and
    // its exit code, with the items of a run that never reached a write (none sent).
    // False when the journal can no longer be written.
    bool finishRun(const ModuleIdentity &module, const QString &status, const QString &end,
                   int code, const QList<PassItem> &items);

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

    JournalQueue &m_journal;
    // The window may destroy the programming session before its children, this one
    // among them.
    QPointer<ProgrammingSession> m_programming;
    Span m_span;
    QString m_program;
    bool m_optional = false;
    bool m_failureSaid = false;
    std::optional<JournalQueue::PassId> m_pass;
    int m_offset = 0; // where this write pass's items start in the journal pass
    int m_planned = 0;
};
