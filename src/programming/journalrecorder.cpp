/*
 * Turns a programming session's calls into journal records, so that an item is on record before
 * its bytes leave. passStarted() opens a journal pass, or goes on with the open one, and plans the
 * items; itemSending() answers whether the session may write, and itemEnded() stores the result.
 * passFinished() or finishRun() closes the pass, depending on the span. They share m_pass, the
 * open pass, and m_offset, which turns an item's index into its position there.
 */
#include "journalrecorder.h"

#include "programmingsession.h"

JournalRecorder::JournalRecorder(Journal &journal, ProgrammingSession &programming, Span span,
                                 const QString &program, QObject *parent)
    : QObject(parent), m_journal(journal), m_programming(&programming), m_span(span),
      m_program(program)
{
    programming.setRecord(this);
    // The module may be identified after its pass was opened; the open pass then gets the
    // identity.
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

// Returns whether the writing may go on without a record.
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
    if (m_span == Span::Pass)
        m_failureSaid = false; // each pass the journal stops is said
    if (!m_pass) {
        JournalEntry head;
        head.time = pass.started;
        head.program = m_program;
        head.programVersion = QStringLiteral(ARDELO_VERSION);
        head.module = pass.module;
        QString why;
        m_pass = m_journal.beginPass(head, &why);
        if (!m_pass) {
            fail(why);
            return;
        }
        m_planned = 0;
    }
    // Several write passes may share one journal pass: after one of 4 items, the next starts at
    // position 4.
    m_offset = m_planned;
    m_journal.planItems(*m_pass, m_offset, pass.items);
    m_planned += int(pass.items.size());
}

SendAnswer JournalRecorder::itemSending(qsizetype index, const PassItem &item)
{
    const auto answer = [](bool write) { return write ? SendAnswer::Write : SendAnswer::Keep; };
    // With no pass open nothing can be recorded. A failure already said is not said again.
    if (!m_pass)
        return answer(
            m_failureSaid
                ? m_optional
                : fail(
                    QStringLiteral("El historial %1 no se puede escribir.").arg(m_journal.path())));
    const int position = m_offset + int(index);
    if (m_grouped) {
        // The commit may return after this recorder is gone, hence the guarded pointer. If the
        // journal does not take the item for later, it is recorded at once below.
        const QPointer<JournalRecorder> self(this);
        if (m_journal.itemSendingLater(*m_pass, position, item.name, item.value,
                                       [self, index](bool committed, const QString &why) {
                                           if (self)
                                               self->recorded(index, committed, why);
                                       }))
            return SendAnswer::Later;
    }
    QString why;
    if (m_journal.itemSending(*m_pass, position, item.name, item.value, &why))
        return SendAnswer::Write;
    return answer(fail(why));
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
    QString why;
    // Cleared before the write, so a failed ending is not tried again on the same pass.
    const Journal::PassId id = *std::exchange(m_pass, std::nullopt);
    const bool identified = m_programming && !m_programming->identity().imei.isEmpty();
    if (!m_journal.endPass(id, identified ? m_programming->identity() : pass.module,
                           PassItem::passStatus(pass.items), {}, std::nullopt, &why))
        fail(why);
}

bool JournalRecorder::finishRun(const ModuleIdentity &module, const QString &status,
                                const QString &end, int code, const QList<PassItem> &items,
                                QString *error)
{
    if (m_pass) {
        const Journal::PassId id = *std::exchange(m_pass, std::nullopt);
        return m_journal.endPass(id, module, status, end, code, error);
    }
    // No pass is open: a run stopped by the journal's failure is not recorded; any other is
    // appended whole.
    if (m_failureSaid && !m_optional)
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
    return m_journal.append(entry, error);
}
