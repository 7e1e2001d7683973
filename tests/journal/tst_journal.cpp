// The provisioning journal as a database: what a pass holds and hides, written ahead
// of the wire, a pass whose program died read as interrupted, the older files
// imported once, several writers at once, and the faults a person meets. Run on
// SQLite, and on PostgreSQL when ARDELO_TEST_PG is set (inside pg_virtualenv).
#include "journal.h"
#include "journallineview.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

JournalEntry entry(const QString &imei, const QDateTime &time = QDateTime::currentDateTime())
{
    JournalEntry e;
    e.time = time;
    e.program = QStringLiteral("ardelo-cli");
    e.programVersion = QStringLiteral("0.1.0");
    e.module = {QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"), imei, ModuleIdentity::Transport::Tcp,
                QStringLiteral("203.0.113.7:10001")};
    e.items = {
        {QStringLiteral("132"), QStringLiteral("123456"), QStringLiteral("654321"),
         ItemResult::Confirmed},
        {QStringLiteral("120"), std::nullopt, QStringLiteral("10007"), ItemResult::Refused},
        {QStringLiteral("A12"), QString(), QStringLiteral("orange.es"), ItemResult::Unanswered},
        {QStringLiteral("143"), QStringLiteral("30"), QStringLiteral("45"), ItemResult::NotSent},
    };
    e.status = QStringLiteral("incomplete");
    e.end = QStringLiteral("incompleto");
    e.code = 1;
    return e;
}

// The PostgreSQL address the run was given, from the environment pg_virtualenv sets.
QString postgresAddress()
{
    if (!qEnvironmentVariableIsSet("ARDELO_TEST_PG"))
        return {};
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
             qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
}

// Another program's connection to the journal's database, named `name`.
QSqlDatabase rawDatabase(const Journal &journal, const QString &name)
{
    QSqlDatabase db;
    if (journal.isPostgres()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QUrl url(journal.path());
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(journal.path());
    }
    return db;
}

// Writes into the database behind the journal's back, as another program or a broken
// disk would.
void execRaw(const Journal &journal, const QString &sql)
{
    const QString name = QStringLiteral("raw");
    {
        QSqlDatabase db = rawDatabase(journal, name);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(name);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

#ifndef Q_OS_WIN
// Runs `body` in a child process that cannot write where its owner can: as nobody
// when the tests run as root (who writes through any mode). Its exit code.
int asAnotherUser(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}
#endif

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aPassComesBackAsItWent();
    void passwordsAreNeverWritten_data();
    void passwordsAreNeverWritten();
    void eachItemIsCommittedBeforeItsBytes();
    void aPassWhoseProgramDiedReadsInterrupted();
    void readingFilters();
    void pagesRunNewestFirst();
    void theOlderJournalIsImportedOnce();
    void theOlderLinesComeInAsTheyRead();
    void bothProgramsImportOnce();
    void severalWritersLoseNothing();
    void theFileIsTheOwnersOnly();
    void faultsAreSaidAndNothingIsWrittenHalf_data();
    void faultsAreSaidAndNothingIsWrittenHalf();
    void aFullDiskIsSaid();
    void theExportLineHoldsWhatIsNew();
    void bothProgramsShareOneFolder();
    void addressesWithPasswordsAreRefused();
    void aJournalOfTheFirstSchemaIsTakenUp();
    void aRefusedFileKeepsEveryByte_data();
    void aRefusedFileKeepsEveryByte();
    void readingNeedsNoWriteAccess_data();
    void readingNeedsNoWriteAccess();
    void aHeldLockEndsWithinTheBound();
    void aStationsHistoryIsImportedOnce_data();
    void aStationsHistoryIsImportedOnce();

private:
    // A journal in `folder`: its file there, or the run's PostgreSQL.
    QString backend() const { return postgresAddress(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJournal::init()
{
    // Every test starts from an empty folder and database.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!backend().isEmpty()) {
        Journal journal(m_dir->path(), backend());
        QVERIFY(journal.open());
        execRaw(journal, QStringLiteral("DROP TABLE IF EXISTS items, passes, imported_files, "
                                        "imported_passes, journal_schema"));
    }
}

void TestJournal::aPassComesBackAsItWent()
{
    Journal journal(m_dir->path(), backend());
    const JournalEntry e = entry(QStringLiteral("356000000000017"));
    QString error;
    QVERIFY2(journal.append(e, &error), qPrintable(error));
    const Journal::Read read = Journal(m_dir->path(), backend()).read();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.entries.size(), 1);
    QCOMPARE(read.entries.first(), e);
    // The writer's UTC offset is kept.
    QCOMPARE(read.entries.first().time.offsetFromUtc(), e.time.offsetFromUtc());
    // A module that gave no IMEI nor version comes back unknown, not "".
    JournalEntry unknown = entry(QString());
    unknown.module.version.clear();
    QVERIFY(journal.append(unknown));
    QCOMPARE(journal.read().entries.last().module, unknown.module);
}

void TestJournal::passwordsAreNeverWritten_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("SMS code") << "180";
    QTest::newRow("operator password, first row") << "A30";
    QTest::newRow("operator password, last row") << "A3F";
}

void TestJournal::passwordsAreNeverWritten()
{
    QFETCH(QString, item);
    Journal journal(m_dir->path(), backend());
    // Whole, and ahead of the wire.
    JournalEntry e = entry(QStringLiteral("1"));
    e.items = {
        {item, QStringLiteral("secreto1"), QStringLiteral("secreto2"), ItemResult::Confirmed}};
    QVERIFY(journal.append(e));
    const std::optional<Journal::PassId> pass = journal.beginPass(entry(QStringLiteral("2")));
    QVERIFY(pass);
    journal.planItems(*pass, 0, e.items);
    QVERIFY(journal.itemSending(*pass, 0, item, QStringLiteral("secreto3")));
    QVERIFY(journal.endPass(*pass, e.module, {}, {}, std::nullopt));
    for (const JournalEntry &read : journal.read().entries) {
        QCOMPARE(read.items.first().value, QStringLiteral("****"));
        QCOMPARE(*read.items.first().before, QStringLiteral("****"));
    }
    if (!journal.isPostgres()) {
        execRaw(journal, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile file(journal.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("secreto"));
    }
    // An APN or a user name is not a password.
    e.items.first().name = QStringLiteral("A13");
    e.time = e.time.addSecs(60);
    QVERIFY(journal.append(e));
    QCOMPARE(journal.read().entries.last().items.first().value, QStringLiteral("secreto2"));
}

// What another program reads while this one writes: the pass as soon as it begins,
// each item as sent as soon as itemSending() returns, with the value on the wire.
void TestJournal::eachItemIsCommittedBeforeItsBytes()
{
    Journal writer(m_dir->path(), backend());
    Journal reader(m_dir->path(), backend());
    JournalEntry head = entry(QString());
    const QList<PassItem> plan = head.items;
    const std::optional<Journal::PassId> pass = writer.beginPass(head);
    QVERIFY(pass);
    // Committed with whatever else the turn records, once the event loop turns.
    QTRY_COMPARE(reader.read().entries.size(), 1);
    QVERIFY(reader.read().entries.first().items.isEmpty()); // planned items come with a commit
    writer.planItems(*pass, 0, plan);
    QVERIFY(writer.itemSending(*pass, 0, QStringLiteral("132"), QStringLiteral("111111")));
    JournalEntry seen = reader.read().entries.first();
    QCOMPARE(seen.items.size(), plan.size());
    // Sent and not ended: to anyone reading now, the module may hold it.
    QCOMPARE(seen.items.at(0).value, QStringLiteral("111111"));
    QCOMPARE(seen.items.at(0).result, ItemResult::Unanswered);
    QCOMPARE(seen.items.at(1).result, ItemResult::NotSent);
    QVERIFY(!seen.interrupted); // its program is this one, and runs
    writer.itemEnded(*pass, 0, ItemResult::Confirmed);
    writer.identify(*pass, {QStringLiteral("v"), QStringLiteral("356000000000017"),
                            ModuleIdentity::Transport::Tcp, head.module.place});
    QVERIFY(writer.itemSending(*pass, 1, QStringLiteral("120"), QStringLiteral("10007")));
    seen = reader.read().entries.first();
    QCOMPARE(seen.items.at(0).result, ItemResult::Confirmed);
    QCOMPARE(seen.module.imei, QStringLiteral("356000000000017"));
    writer.itemEnded(*pass, 1, ItemResult::Refused);
    QVERIFY(writer.endPass(*pass, seen.module, QStringLiteral("refused"),
                           QStringLiteral("rechazado"), 1));
    seen = reader.read().entries.first();
    QCOMPARE(seen.status, QStringLiteral("refused"));
    QCOMPARE(seen.end, QStringLiteral("rechazado"));
    QCOMPARE(seen.code, 1);
    QCOMPARE(seen.items.at(1).result, ItemResult::Refused);
}

void TestJournal::aPassWhoseProgramDiedReadsInterrupted()
{
    Journal journal(m_dir->path(), backend());
    JournalEntry head = entry(QStringLiteral("356000000000017"));
    const std::optional<Journal::PassId> pass = journal.beginPass(head);
    QVERIFY(pass);
    journal.planItems(*pass, 0, head.items);
    QVERIFY(journal.itemSending(*pass, 0, QStringLiteral("132"), QStringLiteral("654321")));
    journal.itemEnded(*pass, 0, ItemResult::Confirmed);
    QVERIFY(journal.itemSending(*pass, 1, QStringLiteral("120"), QStringLiteral("10007")));
    QVERIFY(!journal.read().entries.first().interrupted);
    // Its program gone: a process that ran and ended, or a server session closed.
    execRaw(journal, QStringLiteral("UPDATE passes SET owner = '%1'")
                         .arg(journal.isPostgres() ? QStringLiteral("pg:1:2000-01-01 00:00:00+00")
                                                   : QStringLiteral("gone:999999999:1")));
    const JournalEntry read = Journal(m_dir->path(), backend()).read().entries.first();
    QVERIFY(read.interrupted);
    QCOMPARE(read.end, QStringLiteral("interrumpido"));
    QCOMPARE(read.items.at(0).result, ItemResult::Confirmed);
    QCOMPARE(read.items.at(1).result, ItemResult::Unanswered); // sent, echo unknown
    QCOMPARE(read.items.at(2).result, ItemResult::NotSent);
    QCOMPARE(read.items.at(3).result, ItemResult::NotSent);
    QVERIFY(Journal::toLine(read).contains(R"("interrupted":true)"));
}

void TestJournal::readingFilters()
{
    Journal journal(m_dir->path(), backend());
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(journal.append(entry(QStringLiteral("111"), now.addDays(-10))));
    QVERIFY(journal.append(entry(QStringLiteral("222"), now.addDays(-1))));
    QVERIFY(journal.append(entry(QStringLiteral("111"), now)));
    QCOMPARE(journal.read().entries.size(), 3);
    QCOMPARE(journal.read({QStringLiteral("111"), {}}).entries.size(), 2);
    QCOMPARE(journal.read({{}, now.date().addDays(-1)}).entries.size(), 2);
    QCOMPARE(journal.read({QStringLiteral("111"), now.date().addDays(-1)}).entries.size(), 1);
    QCOMPARE(journal.read({QStringLiteral("999"), {}}).entries.size(), 0);
    // Oldest first, whatever order they were written in.
    QVERIFY(journal.append(entry(QStringLiteral("333"), now.addDays(-20))));
    QCOMPARE(journal.read().entries.first().module.imei, QStringLiteral("333"));
    // More passes than one slice of the stream, every one handed over once.
    for (int i = 0; i < 1200; ++i)
        QVERIFY(journal.append(entry(QString::number(i), now.addSecs(i))));
    int seen = 0;
    QDateTime last;
    QVERIFY(journal.forEach({}, [&](const JournalEntry &e) {
        if (last.isValid() && e.time < last)
            return false;
        last = e.time;
        ++seen;
        return true;
    }));
    QCOMPARE(seen, 1204);
    // No journal yet is no error, and reading makes no file.
    const QString none = m_dir->filePath(QStringLiteral("nada"));
    if (backend().isEmpty()) {
        const Journal::Read empty = Journal(none).read();
        QVERIFY(empty.entries.isEmpty() && empty.error.isEmpty());
        QVERIFY(!QFile::exists(none));
    }
}

void TestJournal::pagesRunNewestFirst()
{
    Journal journal(m_dir->path(), backend());
    const QDateTime now = QDateTime::currentDateTime();
    // Two passes at one instant: the page boundary between them loses neither.
    for (int i = 0; i < 5; ++i)
        QVERIFY(journal.append(
            entry(QStringLiteral("35600000000001%1").arg(i % 2), now.addSecs(i == 4 ? 3 : i))));
    QStringList imeis;
    std::optional<std::pair<qint64, Journal::PassId>> at;
    do {
        const Journal::Page page = journal.page({}, at, 2);
        QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
        for (const JournalEntry &e : page.entries)
            imeis << e.module.imei + e.time.toString(QStringLiteral("ss"));
        at = page.next;
    } while (at);
    QCOMPARE(imeis.size(), 5);
    QVERIFY(imeis.first().startsWith(QStringLiteral("356000000000010"))); // the newest
    // The filter runs in the database: a part of the IMEI, never a pattern.
    QCOMPARE(journal.page(QStringLiteral("0011"), {}, 10).entries.size(), 2);
    QCOMPARE(journal.page(QStringLiteral("%"), {}, 10).entries.size(), 0);
    QCOMPARE(journal.page(QStringLiteral("_"), {}, 10).entries.size(), 0);
}

void TestJournal::theOlderJournalIsImportedOnce()
{
    const QString lines = m_dir->filePath(QString::fromLatin1(Journal::LinesName));
    const QString rotated = m_dir->filePath(QStringLiteral("journal-20260101.jsonl"));
    {
        QFile old(rotated);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(Journal::toLine(entry(QStringLiteral("111"))) + '\n');
        QFile live(lines);
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.write(Journal::toLine(entry(QStringLiteral("222"))) + '\n');
        live.write("{\"time\": \"ayer\"}\n");
        live.write("no es json\n\n");
        live.write(Journal::toLine(entry(QStringLiteral("333"))).left(40) + '\n');
        live.write(Journal::toLine(entry(QStringLiteral("444"))) + '\n');
    }
    const QByteArray before = [&] {
        QFile f(lines);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Journal journal(m_dir->path(), backend());
    QString error;
    QVERIFY2(journal.open(&error), qPrintable(error));
    const QStringList skipped = journal.importSkipped();
    QCOMPARE(skipped.size(), 3);
    QVERIFY2(skipped.at(0).contains(lines + QStringLiteral(", línea 2")),
             qPrintable(skipped.at(0)));
    QVERIFY(skipped.at(2).contains(QStringLiteral("línea 5")));
    QStringList imeis;
    for (const JournalEntry &e : journal.read().entries)
        imeis << e.module.imei;
    imeis.sort();
    QCOMPARE(imeis, (QStringList{"111", "222", "444"}));
    // Kept, never rewritten, under a name no reader takes again.
    QVERIFY(!QFile::exists(lines) && !QFile::exists(rotated));
    QFile kept(lines + QLatin1StringView(Journal::ImportedSuffix));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    // Opened again, or the same file put back (its renaming cut short): nothing twice.
    QVERIFY(QFile::copy(kept.fileName(), lines));
    Journal again(m_dir->path(), backend());
    QVERIFY(again.open());
    QCOMPARE(again.read().entries.size(), 3);
    QVERIFY(again.importSkipped().isEmpty());
}

// The import reads most lines in place and binds their bytes as they are; whatever
// way a line goes, its pass is the one the JSON reader makes of it, passwords masked.
void TestJournal::theOlderLinesComeInAsTheyRead()
{
    const QDateTime t0 = QDateTime(QDate(2026, 12, 16), QTime(22, 0), QTimeZone(3600));
    JournalEntry newer = entry(QStringLiteral("111"), t0);
    newer.end = QStringLiteral("interrumpido: se perdió la conexión");
    newer.items << PassItem{QStringLiteral("180"), QStringLiteral("1234"), QStringLiteral("5678"),
                            ItemResult::Confirmed};
    // A pass longer than the reader's chunk of the file, and than one INSERT's rows.
    JournalEntry longest = entry(QStringLiteral("999"), t0.addSecs(9));
    for (int i = 0; i < 20000; ++i)
        longest.items << PassItem{QStringLiteral("A%1").arg(i % 64, 2, 16, QLatin1Char('0')),
                                  std::nullopt, QStringLiteral("apn%1.example").arg(i),
                                  ItemResult::Confirmed};
    const QList<QByteArray> lines{
        Journal::toLine(newer),
        // The older journal's keys, a password it wrote in the clear, an item without
        // what the module held before and one with nothing sent.
        R"({"code":0,"end":"programado","imei":"222","items":[{"before":"5678","item":"180",)"
        R"("result":"confirmed","sent":"1111"},{"before":null,"item":"A31","result":"not-sent",)"
        R"("sent":"secreto"},{"before":"0","item":"100","result":"confirmed","sent":""}],)"
        R"("module_version":null,"port":"/dev/ttyACM0","program":"ardelo-config",)"
        R"("program_version":"0.0.9","time":"2026-12-16T22:00:01.000+01:00","transport":"serial"})",
        // Escapes, a fraction, a key twice, spaces and a line end from Windows: the JSON
        // reader's to read.
        R"({"code":1.0,"end":"a\"b\u00e9","imei":"333","items":[{"before":"x\/y","item":"120",)"
        R"("result":"refused","sent":"10007"}],"module_version":"v","port":"COM3",)"
        R"("program":"ardelo-cli","program_version":"0.1.0","time":"2026-12-16T22:00:02+01:00",)"
        R"("transport":"serial"})",
        R"({"code":0,"code":3,"end":"e","imei":"444","items":[],"module_version":"v","port":"p",)"
        R"("program":"ardelo-cli","program_version":"0.1.0","time":"2026-12-16T21:00:03Z",)"
        R"("transport":"tcp"})",
        R"(  { "code" : 2 , "end" : "fin" , "imei" : "555" , "items" : [ ] , "module_version" :)"
        R"( "v" , "port" : "p" , "program" : "ardelo-cli" , "program_version" : "0.1.0" ,)"
        R"( "time" : "2026-12-16T21:00:04.5Z" , "transport" : "tcp" }  )"
        "\r",
        Journal::toLine(longest),
    };
    // Which lines are read in place, and which left to the JSON reader.
    const QList<bool> inPlace{true, true, false, false, true, true};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        journallineview::Pass pass;
        QCOMPARE(journallineview::read(lines.at(i), pass), inPlace.at(i));
    }
    QByteArray file;
    QList<JournalEntry> expected;
    for (const QByteArray &line : lines) {
        file += line + '\n';
        std::optional<JournalEntry> read = Journal::fromLine(line);
        QVERIFY2(read, line.left(80).constData());
        for (PassItem &item : read->items) {
            if (!PassItem::isSecret(item.name))
                continue;
            item.value = QString::fromLatin1(Journal::Masked);
            if (item.before)
                item.before = QString::fromLatin1(Journal::Masked);
        }
        expected << *read;
    }
    writeBytes(m_dir->filePath(QString::fromLatin1(Journal::LinesName)), file);
    Journal journal(m_dir->path(), backend());
    QString error;
    QVERIFY2(journal.open(&error), qPrintable(error));
    QVERIFY(journal.importSkipped().isEmpty());
    const Journal::Read read = journal.read();
    QCOMPARE(read.entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const JournalEntry &got = read.entries.at(i);
        QCOMPARE(got.module.imei, expected.at(i).module.imei);
        QCOMPARE(got.module.place, expected.at(i).module.place);
        QCOMPARE(got.module.version, expected.at(i).module.version);
        QCOMPARE(got.module, expected.at(i).module);
        QCOMPARE(got.items.size(), expected.at(i).items.size());
        QVERIFY2(got.items == expected.at(i).items, qPrintable(got.module.imei));
        QCOMPARE(got.time, expected.at(i).time);
        QCOMPARE(got.time.offsetFromUtc(), expected.at(i).time.offsetFromUtc());
        QCOMPARE(got.end, expected.at(i).end);
        QCOMPARE(got.code, expected.at(i).code);
        QCOMPARE(got.program, expected.at(i).program);
        QCOMPARE(got.programVersion, expected.at(i).programVersion);
    }
}

void TestJournal::bothProgramsImportOnce()
{
#ifdef Q_OS_WIN
    // Three connections taking the write lock at once from threads of one process: the
    // same crash under Wine as below. The programs are separate processes, and
    // scripts/windows-check runs two of them on one journal.
    QSKIP("Threads writing at once crash under Wine; proven on Linux.");
#endif
    {
        QFile live(m_dir->filePath(QString::fromLatin1(Journal::LinesName)));
        QVERIFY(live.open(QIODevice::WriteOnly));
        for (int i = 0; i < 300; ++i)
            live.write(Journal::toLine(entry(QString::number(i))) + '\n');
    }
    std::vector<std::thread> programs;
    std::atomic<int> opened{0};
    for (int p = 0; p < 3; ++p)
        programs.emplace_back([this, &opened] {
            Journal journal(m_dir->path(), backend());
            QString error;
            opened += journal.open(&error);
            if (!error.isEmpty())
                qWarning("%s", qPrintable(error));
        });
    for (std::thread &t : programs)
        t.join();
    QCOMPARE(opened.load(), 3);
    QCOMPARE(Journal(m_dir->path(), backend()).read().entries.size(), 300);
}

void TestJournal::severalWritersLoseNothing()
{
#ifdef Q_OS_WIN
    // Under Wine, four connections writing at once from threads of one process crash
    // inside SQLite's Windows file locking; programs on Windows are separate processes,
    // and this is proven on Linux (and with processes, by bench/journal).
    QSKIP("Threads writing at once crash under Wine; proven on Linux.");
#endif
    constexpr int Writers = 4;
    constexpr int Passes = 40;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([this, w, &failures] {
            Journal journal(m_dir->path(), backend()); // its own connection, as another program's
            for (int i = 0; i < Passes; ++i) {
                JournalEntry head = entry(QString::number(w));
                QString error;
                const std::optional<Journal::PassId> pass = journal.beginPass(head, &error);
                if (!pass) {
                    qWarning("%s", qPrintable(error));
                    ++failures;
                    continue;
                }
                journal.planItems(*pass, 0, head.items);
                for (int item = 0; item < 3; ++item) {
                    failures += !journal.itemSending(*pass, item, head.items.at(item).name,
                                                     head.items.at(item).value);
                    journal.itemEnded(*pass, item, ItemResult::Confirmed);
                }
                failures += !journal.endPass(*pass, head.module, QStringLiteral("programmed"),
                                             QStringLiteral("programado"), 0);
            }
        });
    for (std::thread &t : writers)
        t.join();
    QCOMPARE(failures.load(), 0);
    const Journal::Read read = Journal(m_dir->path(), backend()).read();
    QCOMPARE(read.entries.size(), Writers * Passes);
    for (const JournalEntry &e : read.entries) {
        QCOMPARE(e.end, QStringLiteral("programado"));
        QCOMPARE(e.items.at(2).result, ItemResult::Confirmed);
    }
}

void TestJournal::theFileIsTheOwnersOnly()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps rights in ACLs; the profile folder is the owner's.");
#endif
    if (!backend().isEmpty())
        QSKIP("A server's rights are the server's.");
    Journal journal(m_dir->filePath(QStringLiteral("sub/ardelo-config")));
    QVERIFY(journal.append(entry(QStringLiteral("1"))));
    const auto owners = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser;
    QCOMPARE(QFileInfo(journal.path()).permissions(), owners);
    QCOMPARE(QFileInfo(journal.path() + QStringLiteral("-wal")).permissions(), owners);
}

void TestJournal::faultsAreSaidAndNothingIsWrittenHalf_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("a file that is not a database") << "garbage"
                                                   << "no es un historial de este programa";
    QTest::newRow("a newer schema") << "newer"
                                    << "versión más nueva del programa";
    QTest::newRow("a folder that cannot be made") << "blocked"
                                                  << "No se puede crear la carpeta";
    QTest::newRow("an unreachable server") << "unreachable"
                                           << "No se puede conectar";
    QTest::newRow("a password in the address") << "password"
                                               << "contraseña";
}

void TestJournal::faultsAreSaidAndNothingIsWrittenHalf()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QString folder = m_dir->path();
    QString database = backend();
    if (fault == u"garbage") {
        if (!database.isEmpty())
            QSKIP("A file's fault.");
        QFile file(Journal(folder).path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else if (fault == u"newer") {
        Journal journal(folder, database);
        QVERIFY(journal.open());
        execRaw(journal, database.isEmpty()
                             ? QStringLiteral("PRAGMA user_version = 99")
                             : QStringLiteral("UPDATE journal_schema SET version = 99"));
    } else if (fault == u"blocked") {
        if (!database.isEmpty())
            QSKIP("A file's fault.");
        QFile file(m_dir->filePath(QStringLiteral("fichero")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        folder = file.fileName() + QStringLiteral("/ardelo-config");
    } else if (fault == u"unreachable") {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            QSKIP("This build has no PostgreSQL driver (the Windows one).");
        database = QStringLiteral("postgresql://nadie@127.0.0.1:1/registro");
    } else if (fault == u"password") {
        database = QStringLiteral("postgresql://nadie:secreto@127.0.0.1/registro");
    }
    const QByteArray before = [&] {
        QFile f(Journal(folder).path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Journal journal(folder, database);
    QString error;
    QVERIFY(!journal.open(&error));
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY2(error.contains(database.isEmpty() ? folder : QUrl(database).host()),
             qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("secreto")));
    QVERIFY(!journal.beginPass(entry(QStringLiteral("1")), &error));
    QVERIFY(!journal.append(entry(QStringLiteral("1"))));
    QVERIFY(journal.failureToReport());
    QVERIFY(!journal.failureToReport()); // said once
    if (fault != u"blocked")
        QVERIFY(!journal.read().error.isEmpty());
    if (fault == u"garbage" || fault == u"newer") {
        if (fault == u"newer")
            execRaw(journal,
                    (database.isEmpty() ? QStringLiteral("PRAGMA user_version = %1")
                                        : QStringLiteral("UPDATE journal_schema SET version = %1"))
                        .arg(Journal::SchemaVersion));
        else {
            QFile f(journal.path());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before); // never rewritten
        }
    }
}

// The disk fills mid-run: the write that does not fit fails, and what was committed
// before it stays whole.
void TestJournal::aFullDiskIsSaid()
{
#ifdef Q_OS_WIN
    QSKIP("A file size limit is a POSIX resource limit.");
#else
    if (!backend().isEmpty())
        QSKIP("A file's fault.");
    Journal journal(m_dir->path());
    QVERIFY(journal.append(entry(QStringLiteral("1"))));
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = QFileInfo(journal.path() + QStringLiteral("-wal")).size() + 1;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
    JournalEntry big = entry(QStringLiteral("2"));
    for (int i = 0; i < 2000; ++i)
        big.items << PassItem{QStringLiteral("131"), QString(64, u'x'), QString(64, u'y'),
                              ItemResult::Confirmed};
    QString error;
    const bool written = journal.append(big, &error);
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!written);
    QVERIFY2(error.contains(journal.path()), qPrintable(error));
    const Journal::Read read = Journal(m_dir->path()).read();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.entries.size(), 1);
    QCOMPARE(read.entries.first().module.imei, QStringLiteral("1"));
#endif
}

void TestJournal::theExportLineHoldsWhatIsNew()
{
    const JournalEntry e = entry(QStringLiteral("356000000000017"));
    const QByteArray line = Journal::toLine(e);
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains(R"("before":null)")); // unknown, not empty
    QVERIFY(line.contains(R"("interrupted":false)"));
    const QRegularExpression stamp(
        QStringLiteral("\"time\":\"[0-9T:.-]+([+-][0-9][0-9]:[0-9][0-9]|Z)\""));
    QVERIFY(stamp.match(QString::fromUtf8(line)).hasMatch());
    QCOMPARE(*Journal::fromLine(line), e);
    QVERIFY(Journal::toLine(entry(QString())).contains(R"("imei":null)"));
}

void TestJournal::bothProgramsShareOneFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no XDG_DATA_HOME to move the folder with.");
#endif
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-cli"));
    const QString cli = Journal::defaultFolder();
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-config"));
    QCOMPARE(Journal::defaultFolder(), cli);
    QCOMPARE(cli, dir.filePath(QStringLiteral("ardelo-config")));
}

void TestJournal::addressesWithPasswordsAreRefused()
{
    QString why;
    QVERIFY(Journal::checkDatabaseAddress(QStringLiteral("postgresql://centro@db.example/registro"),
                                          &why));
    QVERIFY(!Journal::checkDatabaseAddress(
        QStringLiteral("postgresql://centro:clave@db.example/registro"), &why));
    QVERIFY(why.contains(QStringLiteral("PGPASSWORD")));
    QVERIFY(!why.contains(QStringLiteral("clave")));
    QVERIFY(!Journal::checkDatabaseAddress(QStringLiteral("mysql://db.example/registro"), &why));
    QVERIFY(!Journal::checkDatabaseAddress(QStringLiteral("postgresql://db.example"), &why));
}

void TestJournal::aJournalOfTheFirstSchemaIsTakenUp()
{
    // A journal written before passes had a status word: opened by this program, it
    // gains the column, keeps every pass (status unknown), and takes new ones whole.
    {
        Journal journal(m_dir->path(), backend());
        QVERIFY(journal.append(entry(QStringLiteral("356000000000017"))));
        execRaw(journal, QStringLiteral("ALTER TABLE passes DROP COLUMN status"));
        execRaw(journal, QStringLiteral("DROP TABLE imported_passes"));
        execRaw(journal, backend().isEmpty()
                             ? QStringLiteral("PRAGMA user_version = 1")
                             : QStringLiteral("UPDATE journal_schema SET version = 1"));
    }
    Journal journal(m_dir->path(), backend());
    QVERIFY(journal.append(entry(QStringLiteral("356000000000025"))));
    const QList<JournalEntry> read = journal.read().entries;
    QCOMPARE(read.size(), 2);
    QVERIFY(read.at(0).status.isEmpty());
    QCOMPARE(read.at(0).end, QStringLiteral("incompleto"));
    QCOMPARE(read.at(0).items.size(), 4);
    QCOMPARE(read.at(1).status, QStringLiteral("incomplete"));
    QVERIFY(Journal::toLine(read.at(0)).contains("\"status\":null"));
}

void TestJournal::aRefusedFileKeepsEveryByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("said");
    for (const bool reading : {false, true}) {
        const char *how = reading ? "read" : "written";
        QTest::addRow("a newer history in rollback mode, %s", how)
            << "newer" << reading << "versión más nueva del programa";
        QTest::addRow("another program's database, %s", how)
            << "foreign" << reading << "no es un historial de este programa";
        QTest::addRow("a file that is not a database, %s", how)
            << "garbage" << reading << "no es un historial de este programa";
    }
}

void TestJournal::aRefusedFileKeepsEveryByte()
{
    if (!backend().isEmpty())
        QSKIP("A file's bytes.");
    QFETCH(QString, kind);
    QFETCH(bool, reading);
    QFETCH(QString, said);
    const QString path = Journal(m_dir->path()).path();
    if (kind == u"garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("SQLite? no: ") + QByteArray(8192, 'x'));
    } else if (kind == u"newer") {
        {
            Journal journal(m_dir->path());
            QVERIFY(journal.append(entry(QStringLiteral("1"))));
        }
        // As VACUUM INTO leaves it: rollback journal mode, in one file.
        execRaw(Journal(m_dir->path()), QStringLiteral("PRAGMA journal_mode=DELETE"));
        execRaw(Journal(m_dir->path()), QStringLiteral("PRAGMA user_version = 99"));
    } else {
        const QString name = QStringLiteral("foreign");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE clientes (nombre TEXT)")));
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    Journal journal(m_dir->path(), {}, reading ? Journal::Access::Read : Journal::Access::Write);
    QString error;
    QVERIFY(!journal.open(&error));
    QVERIFY2(error.contains(said) && error.contains(path), qPrintable(error));
    QVERIFY(!journal.append(entry(QStringLiteral("2"))));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestJournal::readingNeedsNoWriteAccess_data()
{
    QTest::addColumn<bool>("writerOpen");
    QTest::newRow("a history no program has open") << false;
    QTest::newRow("while another program writes it") << true;
}

void TestJournal::readingNeedsNoWriteAccess()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX modes.");
#else
    if (!backend().isEmpty())
        QSKIP("A file's rights.");
    QFETCH(bool, writerOpen);
    const QString folder = m_dir->filePath(QStringLiteral("ardelo-config"));
    auto writer = std::make_unique<Journal>(folder);
    QVERIFY(writer->append(entry(QStringLiteral("356000000000017"))));
    if (!writerOpen)
        writer.reset();
    const QString path = Journal(folder).path();
    // Readable by all, writable by none but its owner: as a history on a read-only
    // disk, or another user's.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadOther | QFile::ExeOther);
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFile::exists(file))
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther);
    const QByteArray before = bytesOf(path);
    const int read = asAnotherUser([&] {
        const Journal::Read read = Journal(folder, {}, Journal::Access::Read).read();
        if (!read.error.isEmpty()) {
            qWarning("%s", qPrintable(read.error));
            return 1;
        }
        return read.entries.size() == 1 && read.entries.first().module.imei == u"356000000000017"
                   ? 0
                   : 2;
    });
    QCOMPARE(read, 0);
    // Writing there is refused in words that fit: the file exists, nothing to create.
    const int refused = asAnotherUser([&] {
        Journal journal(folder);
        QString error;
        if (journal.append(entry(QStringLiteral("2")), &error))
            return 1;
        qDebug("%s", qPrintable(error));
        return error.contains(path) && !error.contains(QStringLiteral("crear")) ? 0 : 2;
    });
    QCOMPARE(refused, 0);
    QCOMPARE(bytesOf(path), before);
#endif
}

void TestJournal::aHeldLockEndsWithinTheBound()
{
    // Another program holds the items' table (a server's maintenance, a SQLite
    // writer that does not let go): the write gives up at the bound, in words.
    Journal journal(m_dir->path(), backend());
    journal.setWaitBound(300);
    QVERIFY(journal.append(entry(QStringLiteral("1"))));
    const QString name = QStringLiteral("holder");
    {
        QSqlDatabase db = rawDatabase(journal, name);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(journal.isPostgres() ? QStringLiteral("BEGIN")
                                            : QStringLiteral("BEGIN IMMEDIATE")));
        if (journal.isPostgres())
            QVERIFY(q.exec(QStringLiteral("LOCK TABLE items IN SHARE MODE")));
        QElapsedTimer clock;
        clock.start();
        QString error;
        QVERIFY(!journal.append(entry(QStringLiteral("2")), &error));
        QVERIFY2(error.contains(QStringLiteral("ocupado desde hace demasiado")), qPrintable(error));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(name);
    // Once the other lets go, nothing half-written is left.
    QCOMPARE(Journal(m_dir->path(), backend()).read().entries.size(), 1);
}

void TestJournal::aStationsHistoryIsImportedOnce_data()
{
    QTest::addColumn<bool>("lines");
    QTest::newRow("a station's history file") << false;
    QTest::newRow("an older journal's lines") << true;
}

void TestJournal::aStationsHistoryIsImportedOnce()
{
    QFETCH(bool, lines);
    // The station's own record: three passes, one of them killed half-way.
    QTemporaryDir station;
    QString file;
    if (lines) {
        file = station.filePath(QStringLiteral("journal.jsonl"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const char *imei : {"356000000000101", "356000000000102", "356000000000103"})
            out.write(Journal::toLine(entry(QLatin1String(imei))) + '\n');
        out.write("no es una pasada\n");
    } else {
        Journal own(station.path());
        QVERIFY(own.append(entry(QStringLiteral("356000000000101"))));
        QVERIFY(own.append(entry(QStringLiteral("356000000000102"))));
        JournalEntry head = entry(QStringLiteral("356000000000103"));
        const auto pass = own.beginPass(head);
        QVERIFY(pass);
        own.planItems(*pass, 0, head.items);
        QVERIFY(own.itemSending(*pass, 0, head.items.at(0).name, head.items.at(0).value));
        file = own.path();
        execRaw(own, QStringLiteral("UPDATE passes SET owner = 'gone' WHERE ended = 0"));
    }
    const QByteArray before = bytesOf(file);
    // The centre's history already holds a pass of its own.
    Journal centre(m_dir->path(), backend());
    QVERIFY(centre.append(entry(QStringLiteral("356000000000999"))));
    for (int round = 0; round < 2; ++round) {
        QString error;
        const std::optional<Journal::Imported> imported = centre.importHistory(file, {}, &error);
        QVERIFY2(imported, qPrintable(error));
        QCOMPARE(imported->passes, round == 0 ? 3 : 0);
        QCOMPARE(imported->already, round == 0 ? 0 : 3);
        QCOMPARE(imported->skipped.size(), lines ? 1 : 0);
    }
    const Journal::Read read = Journal(m_dir->path(), backend()).read();
    QCOMPARE(read.entries.size(), 4);
    QStringList imeis;
    for (const JournalEntry &e : read.entries)
        imeis << e.module.imei;
    imeis.sort();
    QCOMPARE(imeis, (QStringList{"356000000000101", "356000000000102", "356000000000103",
                                 "356000000000999"}));
    if (!lines) {
        // The pass its program never ended stays what it was: interrupted.
        for (const JournalEntry &e : read.entries)
            if (e.module.imei == u"356000000000103")
                QCOMPARE(e.status, QStringLiteral("interrupted"));
    }
    QCOMPARE(bytesOf(file), before); // the station's record is left as it was
    // A file that is not a history brings nothing in.
    QString error;
    const QString other = station.filePath(QStringLiteral("otra.sqlite"));
    writeBytes(other, QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(200, 'x'));
    QVERIFY(!centre.importHistory(other, {}, &error));
    QCOMPARE(Journal(m_dir->path(), backend()).read().entries.size(), 4);
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
