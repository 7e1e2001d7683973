/*
 * Stands between a programming session and the journal's queue, holding back each item until its
 * record is committed. passStarted() opens or reuses a journal pass, itemSending() answers Later,
 * and the queue's report goes back to the session through recorded(). Journal positions are the
 * session's index plus m_offset. The journal pass is closed by passFinished() or finishRun(),
 * according to the span.
 */
#include "journalrecorder.h"

#include "programmingsession.h"

JournalRecorder::JournalRecorder(JournalQueue &journal, ProgrammingSession &programming, Span span,
                                 const QString &program, QObject *parent)
    : QObject(parent), m_journal(journal), m_programming(&programming), m_span(span),
      m_program(program)
{
    programming.setRecord(this);
    // The identity may arrive after the pass was opened, so the open pass is updated then.
    connect(&programming, &ProgrammingSession::identified, this, [this] {
        if (m_pass && m_programming)
            m_journal.identify(*m_pass, m_programming->identity());
    });
}

JournalRecorder::~JournalRecorder()
{
    if (m_programming)
        m_programming->setRecord(nullptr);
}

// Returns whether writing may go on without a record; the signal goes out only for the first
// failure.
bool JournalRecorder::fail(const QString &why)
{
    if (!std::exchange(m_failureSaid, true))
        emit failed(why);
    return m_optional;
}

void JournalRecorder::passStarted(const WritePass &pass)
{
    if (pass.items.isEmpty())
        return; // "Programar" with nothing marked gives the module nothing
    if (m_span == Span::Pass) {
        // Each pass the journal stops is said, and each tries the journal again.
        m_failureSaid = false;
        m_journal.retry();
    }
    // With Span::Run the pass stays open between write passes, and later ones add their items to
    // it.
    if (!m_pass) {
        JournalEntry head;
        head.time = pass.started;
        head.program = m_program;
        head.programVersion = QStringLiteral(ARDELO_VERSION);
        head.module = pass.module;
        m_pass = m_journal.beginPass(head);
        if (!m_pass) {
            fail(m_journal.failure());
            return;
        }
        m_planned = 0;
    }
    // If a first write pass has 3 items, the second starts at offset 3, and its item 1 is journal
    // item 4.
    m_offset = m_planned;
    m_journal.planItems(*m_pass, m_offset, pass.items);
    m_planned += int(pass.items.size());
}

SendAnswer JournalRecorder::itemSending(qsizetype index, const PassItem &item)
{
    // The pass could not be opened, so the answer is immediate and depends on whether the record
    // is optional.
    if (!m_pass) {
        const bool write =
            m_failureSaid
                ? m_optional
                : fail(
                    QStringLiteral("El historial %1 no se puede escribir.").arg(m_journal.path()));
        return write ? SendAnswer::Write : SendAnswer::Keep;
    }
    // The report comes later, when this recorder may already be destroyed.
    const QPointer<JournalRecorder> self(this);
    m_journal.itemSending(*m_pass, m_offset + int(index), item.name, item.value,
                          [self, index](bool committed, const QString &why) {
                              if (self)
                                  self->recorded(index, committed, why);
                          });
    return SendAnswer::Later;
}

void JournalRecorder::recorded(qsizetype index, bool committed, const QString &why)
{
    const bool write = committed || fail(why);
    if (m_programming)
        m_programming->itemRecorded(index, write);
}

void JournalRecorder::itemEnded(qsizetype index, const PassItem &item)
{
    if (m_pass)
        m_journal.itemEnded(*m_pass, m_offset + int(index), item.result);
}

void JournalRecorder::passFinished(const WritePass &pass)
{
    if (m_span != Span::Pass || !m_pass)
        return;
    // Emptied so that the next write pass opens a journal pass of its own.
    const JournalQueue::PassId id = *std::exchange(m_pass, std::nullopt);
    // The session's identity is preferred once it has an IMEI; otherwise the one known at the
    // start stands.
    const bool identified = m_programming && !m_programming->identity().imei.isEmpty();
    m_journal.endPass(id, identified ? m_programming->identity() : pass.module,
                      PassItem::passStatus(pass.items), {}, std::nullopt);
}

bool JournalRecorder::finishRun(const ModuleIdentity &module, const QString &status,
                                const QString &end, int code, const QList<PassItem> &items)
{
    if (m_pass) {
        const JournalQueue::PassId id = *std::exchange(m_pass, std::nullopt);
        m_journal.endPass(id, module, status, end, code);
        return m_journal.failure().isEmpty();
    }
    // No pass was opened, so the run gets one complete entry, unless the journal has already
    // failed.
    if (!m_journal.failure().isEmpty())
        return false;
    JournalEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.program = m_program;
    entry.programVersion = QStringLiteral(ARDELO_VERSION);
    entry.module = module;
    entry.items = items;
    entry.status = status;
    entry.end = end;
    entry.code = code;
    m_journal.append(entry);
    return true;
}
