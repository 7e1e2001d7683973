#pragma once

#include "journal.h"
#include "journalwaits.h"
#include "sqlitestatements.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

inline void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
}

// What is recorded but not yet committed (items planned and ended, a module that
// said more of itself), the statements kept prepared, and the timer that commits
// the lot at the end of the event loop's turn.
struct Journal::Pending {
    struct Statement {
        QString sql;
        QVariantList binds;
    };
    // A pass's items waiting to go in: the list itself, shared with the pass that
    // holds it, until the commit builds their rows. A fleet plans a thousand passes in
    // one turn; their rows spelled out would be a thousand copies.
    struct Plan {
        PassId pass;
        int firstPosition;
        QList<PassItem> items;
        bool withResults;
    };
    // In the order recorded: a statement or a plan.
    using Step = std::variant<Statement, Plan>;
    QList<Step> statements;
    // Items sent and ended since the last commit, the last change of each, written
    // after the statements in one statement.
    struct Change {
        QString result;
        std::optional<QString> sent;
    };
    QMap<std::pair<PassId, int>, Change> changes;
    // Sends recorded in `changes` whose bytes wait for the commit, in the order asked.
    QList<std::function<void(bool, const QString &)>> waiting;
    QHash<QString, QSqlQuery> prepared;
    // The last statement that could not be prepared, with its error.
    QSqlQuery unprepared;
    // This machine's SQLite, through its own calls where it can be.
    std::unique_ptr<SqliteStatements> fast;
    std::unique_ptr<QTimer> timer;
    QString host;
    QString owner;
    // A transaction is open: what is recorded goes into it until the next commit.
    bool inTransaction = false;
    // Breaks a wait in the database from another thread.
    std::shared_ptr<JournalWaits> waits = std::make_shared<JournalWaits>();
};

// A transaction of its own (a migration, an import): rolled back when it goes out of
// scope uncommitted, whichever way the code leaves, with what it had recorded.
class Journal::Transaction {
public:
    Transaction(Journal &journal, QString *error) : m_journal(journal)
    {
        m_open = journal.begin(error);
    }
    ~Transaction()
    {
        if (m_open)
            m_journal.abandon();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return m_open; }
    bool commit(QString *error)
    {
        m_open = false;
        return m_journal.commit(error);
    }

private:
    Journal &m_journal;
    bool m_open = false;
};
