/*
 * Checks how drafts of parameter changes are kept on disk as one JSON file per module, named by
 * its IMEI. Most tests open a store on a temporary folder, save the draft that sample() builds or
 * a variant of it, and then compare both what the store reports and what is left in the folder.
 * Files that cannot be used are made by editing the JSON of a good draft, so those cases depend on
 * the exact values in sample(). The folder test works on the process environment instead and needs
 * no files.
 */
#include "draftstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestDraftStore : public QObject {
    Q_OBJECT
private slots:
    void folderFromTheEnvironment_data();
    void folderFromTheEnvironment();
    void savedAndLoadedOwnerOnly();
    void emptyDraftRemovesTheFile();
    void unusableFilesAreSetAside_data();
    void unusableFilesAreSetAside();
    void namesThatAreNoImeiTouchNothing();
    void listedNewestFirstAndExpired();

private:
    // Fills each kind of content: two texts, two list items, one cell and two names of passwords
    // not kept. The rows of unusableFilesAreSetAside_data() search its JSON for these literals, so
    // a value changed here must be changed there too.
    static Draft sample(const QString &imei = QStringLiteral("356938035643809"))
    {
        Draft d;
        d.imei = imei;
        d.version = QStringLiteral("Ardelo v2.1");
        // A fixed offset of 3600 seconds, not local time, makes the JSON read
        // 2026-12-01T10:30:00+01:00 on any machine, which is the text the "no date" row looks for.
        d.saved = QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::OffsetFromUTC, 3600);
        d.texts = {{120, QStringLiteral("10002")}, {131, QStringLiteral("192.0.2.1/5001")}};
        d.indexes = {{130, 1}, {144, 0}};
        d.cells = {{QStringLiteral("A13"), QStringLiteral("apn.example")}};
        d.passwordsNotKept = {QStringLiteral("180"), QStringLiteral("A33")};
        return d;
    }
};

void TestDraftStore::folderFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath() + QStringLiteral("/.local/state/ardelo-config/drafts");
    QTest::newRow("set") << QByteArray("/var/tmp/st") << "/var/tmp/st/ardelo-config/drafts";
    // A null value stands for a variable that is not set at all; the test tells it apart with
    // isNull().
    QTest::newRow("unset") << QByteArray() << home;
    QTest::newRow("relative, ignored") << QByteArray("state") << home;
}

void TestDraftStore::folderFromTheEnvironment()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps drafts in the local AppData, with no variable to move it.");
#endif
    QFETCH(QByteArray, value);
    QFETCH(QString, folder);
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    if (value.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", value);
    // Read into a local and compared last: a failing QCOMPARE returns at once, and the row's value
    // would then stay in the environment for the tests that follow.
    const QString found = DraftStore::defaultFolder();
    qputenv("XDG_STATE_HOME", before);
    QCOMPARE(found, folder);
}

void TestDraftStore::savedAndLoadedOwnerOnly()
{
    QTemporaryDir dir;
    // Neither "a" nor "a/drafts" exists yet, so the save has to make the whole path.
    const DraftStore store(dir.filePath(QStringLiteral("a/drafts")));
    const Draft draft = sample();
    QString error;
    QVERIFY2(store.save(draft, &error), qPrintable(error));

#ifndef Q_OS_WIN // rights are ACLs there, and the profile folder is the owner's
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(store.folder()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: 0700
    // for the folder, 0600 for the file.
    QCOMPARE(info.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(store.pathFor(draft.imei)).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
#endif

    Draft loaded;
    QCOMPARE(store.load(draft.imei, loaded), DraftStore::Found::Draft);
    QCOMPARE(loaded, draft);
    QCOMPARE(loaded.size(), 5); // the passwords not kept are not changes to put back
    // A module that gave no version has no version key, rather than an empty one.
    Draft noVersion = sample();
    noVersion.version.clear();
    const QByteArray json = DraftStore::toJson(noVersion);
    QVERIFY2(!json.contains("\"version\": \"\""), json.constData());
    QVERIFY(DraftStore::fromJson(json, loaded));
    QCOMPARE(loaded, noVersion);
    Draft none;
    // A module with no file gives None, which callers can tell from SetAside, where a file was
    // there but could not be used.
    QCOMPARE(store.load(QStringLiteral("111"), none), DraftStore::Found::None);
}

void TestDraftStore::emptyDraftRemovesTheFile()
{
    QTemporaryDir dir;
    const DraftStore store(dir.path());
    Draft draft = sample();
    QVERIFY(store.save(draft));
    draft.texts.clear();
    draft.indexes.clear();
    draft.cells.clear();
    draft.passwordsNotKept.clear();
    // The IMEI, version and date are still filled in, yet the draft counts as empty. Saving it
    // succeeds and removes the file written before.
    QVERIFY(store.save(draft));
    QVERIFY(!QFile::exists(store.pathFor(draft.imei)));
}

void TestDraftStore::unusableFilesAreSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    const Draft good = sample();
    const QByteArray json = DraftStore::toJson(good);
    // The rows below each break one rule. A replace() that no longer finds its text would leave a
    // valid draft, and load() would then answer Draft instead of SetAside.
    QTest::newRow("not JSON") << QByteArray("{\"format\": \"ardelo-dr");
    QTest::newRow("another format") << QByteArray(json).replace("ardelo-draft", "ardelo-config");
    // The file keeps the name of the first IMEI while its content names another, so the two are
    // compared on loading.
    QTest::newRow("another module's draft")
        << QByteArray(json).replace("356938035643809", "356938035643810");
    QTest::newRow("no such parameter") << QByteArray(json).replace("\"120\"", "\"150\"");
    QTest::newRow("item out of range") << QByteArray(json).replace("\"130\": 1", "\"130\": 9");
    // Moves a plain text to 180, one of the passwords. A draft that holds a password's value is
    // refused whole, even though the rest is valid.
    QTest::newRow("a password's value") << QByteArray(json).replace("\"131\"", "\"180\"");
    QTest::newRow("no such cell") << QByteArray(json).replace("\"A13\"", "\"A93\"");
    // The JSON holds the escape \r, which becomes a real carriage return once parsed. The cell
    // would then carry "sp+180=1" as a command of its own after "apn".
    QTest::newRow("a line break") << QByteArray(json).replace("apn.example", "apn\\rsp+180=1");
    QTest::newRow("no date") << QByteArray(json).replace("2026-12-01T10:30:00+01:00", "ayer");
}

// A file that is not a whole, valid draft for its module is never half-applied: it is
// renamed ".bad", and the next look finds nothing.
void TestDraftStore::unusableFilesAreSetAside()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const DraftStore store(dir.path());
    const QString imei = sample().imei;
    QFile file(store.pathFor(imei));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Draft draft;
    QCOMPARE(store.load(imei, draft), DraftStore::Found::SetAside);
    // The caller's draft stays empty, so nothing read before the fault was found leaks out.
    QVERIFY(draft.isEmpty());
    QVERIFY(!QFile::exists(store.pathFor(imei)));
    QVERIFY(QFile::exists(store.pathFor(imei) + QStringLiteral(".bad")));
    QCOMPARE(store.load(imei, draft), DraftStore::Found::None);
}

// The IMEI names the file: one that is not all digits never makes a path.
void TestDraftStore::namesThatAreNoImeiTouchNothing()
{
    QTemporaryDir dir;
    const DraftStore store(dir.filePath(QStringLiteral("drafts")));
    QFile outside(dir.filePath(QStringLiteral("keep.json")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A path that climbs out of the folder, an empty name, a letter in the last place and 21
    // digits. The first would lead from "drafts" to the keep.json made above.
    for (const QString &imei : {QStringLiteral("../keep"), QString(),
                                QStringLiteral("35693803564380x"), QString(21, u'1')}) {
        QVERIFY(!DraftStore::isImei(imei));
        QVERIFY(!store.save(sample(imei)));
        store.remove(imei);
        Draft draft;
        QCOMPARE(store.load(imei, draft), DraftStore::Found::None);
    }
    QVERIFY(outside.exists());
    // The refused saves did not even create the folder.
    QVERIFY(!QFileInfo::exists(store.folder()));
}

void TestDraftStore::listedNewestFirstAndExpired()
{
    QTemporaryDir dir;
    const DraftStore store(dir.path());
    Draft old = sample(QStringLiteral("111111111111111"));
    old.saved = QDateTime(QDate(2026, 11, 1), QTime(9, 0), Qt::UTC);
    Draft recent = sample(QStringLiteral("222222222222222"));
    recent.saved = QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    QVERIFY(store.save(old));
    QVERIFY(store.save(recent));
    // Has a draft's name but no JSON inside; list() is to pass over it and still return the other
    // two.
    QFile junk(store.pathFor(QStringLiteral("333")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("nada");
    junk.close();

    const QList<Draft> listed = store.list();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).imei, recent.imei);
    QCOMPARE(listed.at(1).imei, old.imei);

    // Thirty days are kept; the thirty-first goes.
    QCOMPARE(store.expire(QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)), 0);
    // Counted from 1 November 09:00, 1 December 09:00 is exactly 30 days and removes nothing,
    // while 2 December is 31 and removes one. The draft of 10 December is later than both dates
    // and stays.
    QCOMPARE(store.expire(QDateTime(QDate(2026, 12, 2), QTime(9, 0), Qt::UTC)), 1);
    QCOMPARE(store.list().size(), 1);
    QCOMPARE(store.list().at(0).imei, recent.imei);
}

QTEST_GUILESS_MAIN(TestDraftStore)
#include "tst_draftstore.moc"
