// The history's write-ahead queue on its own thread: the event loop turns while the
// database waits; a lock held too long ends every send waiting at once, said once,
// in words; a wait is broken at once on request; and what a commit reported as done
// is on the server even when the server stops abruptly. Run on SQLite, and on
// PostgreSQL when ARDELO_TEST_PG is set (inside pg_virtualenv).
#include "journalqueue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

QString postgresAddress()
{
    if (!qEnvironmentVariableIsSet("ARDELO_TEST_PG"))
        return {};
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
             qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
}

JournalEntry head(const QString &imei)
{
    JournalEntry e;
    e.time = QDateTime::currentDateTime();
    e.program = QStringLiteral("ardelo-cli");
    e.programVersion = QStringLiteral("0.1.0");
    e.module = {QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"), imei, ModuleIdentity::Transport::Tcp,
                QStringLiteral("203.0.113.7:10001")};
    return e;
}

// Another program's connection to the history in `folder` or at `database`.
QSqlDatabase rawDatabase(const QString &folder, const QString &database, const QString &name)
{
    QSqlDatabase db;
    if (!database.isEmpty()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QUrl url(database);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Journal(folder).path());
    }
    return db;
}

// One statement on the run's PostgreSQL, behind the history's back.
bool runOnServer(const QString &sql)
{
    const QString name = QStringLiteral("server");
    bool done = false;
    {
        QSqlDatabase db = rawDatabase({}, postgresAddress(), name);
        done = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// Another program's connection to the same database, holding its write lock (SQLite)
// or a SHARE lock on the items (a server's maintenance) until it lets go.
class Holder {
public:
    Holder(const QString &folder, const QString &database)
    {
        QSqlDatabase db = rawDatabase(folder, database, m_name);
        m_held = db.open();
        QSqlQuery q(db);
        m_held =
            m_held
            && q.exec(database.isEmpty() ? QStringLiteral("BEGIN IMMEDIATE")
                                         : QStringLiteral("BEGIN"))
            && (database.isEmpty() || q.exec(QStringLiteral("LOCK TABLE items IN SHARE MODE")));
    }
    ~Holder()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool held() const { return m_held; }

private:
    QString m_name = QStringLiteral("holder");
    bool m_held = false;
};

} // namespace

class TestJournalQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aHeldLockEndsEverySendAtOnce();
    void aWaitIsBrokenOnRequest();
    void aStoppedServerLosesNothingThatWentOut();

private:
    // Until `done`, the event loop turning; false if it takes more than `ms`.
    template <typename Done> static bool turnUntil(Done done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // A history with one pass in it, ready.
    std::unique_ptr<JournalQueue> openQueue(int waitMs)
    {
        auto queue = std::make_unique<JournalQueue>(m_dir->path(), postgresAddress(), waitMs);
        QSignalSpy opened(queue.get(), &JournalQueue::opened);
        queue->open();
        if (!opened.wait(10000) || !opened.first().first().toBool())
            return nullptr;
        queue->append(head(QStringLiteral("356000000000000")));
        if (!turnUntil([&] { return queue->idle(); }, 10000))
            return nullptr;
        return queue;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJournalQueue::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!postgresAddress().isEmpty()) {
        Journal journal(m_dir->path(), postgresAddress());
        QVERIFY(journal.open());
        QVERIFY(runOnServer(QStringLiteral(
            "DROP TABLE IF EXISTS items, passes, imported_files, imported_passes, journal_schema")));
    }
}

void TestJournalQueue::aHeldLockEndsEverySendAtOnce()
{
    auto queue = openQueue(800);
    QVERIFY(queue);
    Holder holder(m_dir->path(), postgresAddress());
    QVERIFY(holder.held());
    QSignalSpy failed(queue.get(), &JournalQueue::failed);
    // Six modules under way, each with an item about to go out.
    QList<std::optional<bool>> answers(6);
    for (int module = 0; module < 6; ++module) {
        const std::optional<JournalQueue::PassId> pass =
            queue->beginPass(head(QStringLiteral("35600000000000%1").arg(module)));
        QVERIFY(pass);
        queue->planItems(*pass, 0,
                         {{QStringLiteral("120"), std::nullopt, QStringLiteral("10007")}});
        queue->itemSending(
            *pass, 0, QStringLiteral("120"), QStringLiteral("10007"),
            [&answers, module](bool recorded, const QString &) { answers[module] = recorded; });
    }
    // The loop turns all through the wait: a timer of the loop keeps firing.
    int turns = 0;
    QTimer beat;
    beat.setInterval(20);
    connect(&beat, &QTimer::timeout, this, [&turns] { ++turns; });
    beat.start();
    QVERIFY(turnUntil([&] { return !failed.isEmpty(); }, 10000));
    QVERIFY2(turns >= 10, qPrintable(QString::number(turns)));
    // Said once, in words, naming the history; every send refused in the same turn.
    QCOMPARE(failed.size(), 1);
    const QString why = failed.first().first().toString();
    QVERIFY2(why.contains(QStringLiteral("ocupado desde hace demasiado")), qPrintable(why));
    QVERIFY2(why.contains(queue->path()), qPrintable(why));
    for (const std::optional<bool> &answer : std::as_const(answers))
        QCOMPARE(answer, std::optional<bool>(false));
    // What comes later is refused too, without a second wait, and not from inside the call.
    std::optional<bool> later;
    queue->itemSending(1, 1, QStringLiteral("143"), QStringLiteral("45"),
                       [&later](bool recorded, const QString &) { later = recorded; });
    QVERIFY(!later);
    QVERIFY(turnUntil([&] { return later.has_value(); }, 1000));
    QCOMPARE(*later, false);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!queue->close(std::chrono::milliseconds(2000)));
}

void TestJournalQueue::aWaitIsBrokenOnRequest()
{
#ifdef Q_OS_WIN
    // Qt's SQLite driver there has its own SQLite inside: only the bound ends a wait.
    if (postgresAddress().isEmpty())
        QSKIP("A wait on the file is bounded, not broken, on Windows.");
#endif
    // A long bound, and a Ctrl+C a moment into the wait.
    auto queue = openQueue(60000);
    QVERIFY(queue);
    Holder holder(m_dir->path(), postgresAddress());
    QVERIFY(holder.held());
    QSignalSpy failed(queue.get(), &JournalQueue::failed);
    const std::optional<JournalQueue::PassId> pass = queue->beginPass(head(QStringLiteral("1")));
    QVERIFY(pass);
    std::optional<bool> answer;
    queue->itemSending(*pass, 0, QStringLiteral("120"), QStringLiteral("10007"),
                       [&answer](bool recorded, const QString &) { answer = recorded; });
    QTest::qWait(200);
    QVERIFY(!answer);
    queue->breakWaits();
    QVERIFY(turnUntil([&] { return answer.has_value(); }, 5000));
    QCOMPARE(*answer, false);
    QCOMPARE(failed.size(), 1);
    // Closing takes no bound's worth either.
    QElapsedTimer clock;
    clock.start();
    queue->close(std::chrono::milliseconds(300));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestJournalQueue::aStoppedServerLosesNothingThatWentOut()
{
    if (postgresAddress().isEmpty())
        QSKIP("A server's stop.");
    // pg_virtualenv's throw-away cluster: "regress", of the version it names.
    const QStringList version{qEnvironmentVariable("PGVERSION"), QStringLiteral("regress")};
    if (version.at(0).isEmpty())
        QSKIP("pg_virtualenv names no cluster to stop.");
    // Even where the centre's server is set to lose its last commits on a crash.
    QVERIFY(runOnServer(QStringLiteral("ALTER DATABASE %1 SET synchronous_commit = off")
                            .arg(QUrl(postgresAddress()).path().mid(1))));
    auto queue = openQueue(2000);
    QVERIFY(queue);
    // Items sent one after another, each once its commit is reported, as a module's
    // write goes; the server is stopped abruptly while they go.
    QList<int> wentOut;
    const std::optional<JournalQueue::PassId> pass = queue->beginPass(head(QStringLiteral("9")));
    QVERIFY(pass);
    QList<PassItem> plan;
    for (int i = 0; i < 400; ++i)
        plan << PassItem{QString::number(i), std::nullopt, QStringLiteral("v%1").arg(i)};
    queue->planItems(*pass, 0, plan);
    std::function<void(int)> send = [&](int i) {
        if (i == plan.size())
            return;
        queue->itemSending(*pass, i, plan.at(i).name, plan.at(i).value,
                           [&, i](bool recorded, const QString &) {
                               if (!recorded)
                                   return;
                               wentOut << i; // the module has it now
                               queue->itemEnded(*pass, i, ItemResult::Confirmed);
                               send(i + 1);
                           });
    };
    send(0);
    QVERIFY(turnUntil([&] { return wentOut.size() >= 30; }, 10000));
    QProcess::execute(QStringLiteral("pg_ctlcluster"),
                      {version.at(0), version.at(1), QStringLiteral("stop"), QStringLiteral("-m"),
                       QStringLiteral("immediate")});
    QVERIFY(turnUntil([&] { return !queue->failure().isEmpty(); }, 10000));
    queue->close(std::chrono::milliseconds(1000));
    QCOMPARE(QProcess::execute(QStringLiteral("pg_ctlcluster"),
                               {version.at(0), version.at(1), QStringLiteral("start")}),
             0);
    // Every item that went out reads as sent, with the value it carried.
    const Journal::Read read = Journal(m_dir->path(), postgresAddress()).read();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    const JournalEntry *written = nullptr;
    for (const JournalEntry &entry : read.entries)
        if (entry.module.imei == u"9")
            written = &entry;
    QVERIFY(written);
    for (const int i : std::as_const(wentOut)) {
        QVERIFY2(i < written->items.size(), qPrintable(QString::number(i)));
        QCOMPARE(written->items.at(i).value, plan.at(i).value);
        QVERIFY2(written->items.at(i).result != ItemResult::NotSent,
                 qPrintable(QString::number(i)));
    }
}

QTEST_GUILESS_MAIN(TestJournalQueue)
#include "tst_journalqueue.moc"
