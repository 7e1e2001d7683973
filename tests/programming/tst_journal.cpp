// The provisioning journal: what a line holds and hides, the file it goes to, and
// how it is read back.
#include "journal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Builds an entry that covers the cases a line must keep apart: each of the four items has another
// result, and the value before is known, unknown (nullopt) or known to be empty. Tests vary the
// IMEI to recognise their entries when they are read back.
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
         PassItem::Result::Confirmed},
        {QStringLiteral("120"), std::nullopt, QStringLiteral("10007"), PassItem::Result::Refused},
        {QStringLiteral("A12"), QString(), QStringLiteral("orange.es"),
         PassItem::Result::Unanswered},
        {QStringLiteral("143"), QStringLiteral("30"), QStringLiteral("45"),
         PassItem::Result::NotSent},
    };
    e.end = QStringLiteral("incompleto");
    e.code = 1;
    return e;
}

} // namespace

// toLine() and fromLine() are tested on their own, without a file. The tests that append or read
// work in a temporary folder of their own, which is removed when the test ends.
class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void aLineComesBackAsItWent();
    void passwordsAreNeverWritten_data();
    void passwordsAreNeverWritten();
    void corruptLinesAreSkippedWithTheirPlace();
    void theFileIsTheOwnersOnly();
    void readingFilters();
    void aFullJournalIsRenamedAndStillRead();
    void linesFromManyWritersNeverInterleave();
    void aFailureIsReportedOnce();
    void bothProgramsShareOneFolder();
};

void TestJournal::aLineComesBackAsItWent()
{
    const JournalEntry e = entry(QStringLiteral("356000000000017"));
    const QByteArray line = Journal::toLine(e);
    // One entry is one line of the file, so a line feed inside it would split it into two
    // unreadable halves.
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains(R"("before":null)")); // unknown, not empty
    const auto back = Journal::fromLine(line);
    QVERIFY(back);
    // Compared before the whole entry so that a failure names the time. The current time has
    // milliseconds, so the text must keep them for the two to be equal.
    QCOMPARE(back->time, e.time);
    QCOMPARE(*back, e);
    // The time carries its UTC offset.
    const QRegularExpression stamp(
        QStringLiteral("\"time\":\"[0-9T:.-]+([+-][0-9][0-9]:[0-9][0-9]|Z)\""));
    QVERIFY(stamp.match(QString::fromUtf8(line)).hasMatch());
    // A module that gave no IMEI is null, not "".
    QVERIFY(Journal::toLine(entry(QString())).contains(R"("imei":null)"));
}

void TestJournal::passwordsAreNeverWritten_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("SMS code") << "180";
    QTest::newRow("operator password, first row") << "A30";
    QTest::newRow("operator password, last row") << "A3F";
}

// The name of the item decides, not its value: the same two values are hidden under a password
// item and written in full under A13.
void TestJournal::passwordsAreNeverWritten()
{
    QFETCH(QString, item);
    JournalEntry e = entry(QStringLiteral("1"));
    e.items = {{item, QStringLiteral("secreto1"), QStringLiteral("secreto2"),
                PassItem::Result::Confirmed}};
    const QByteArray line = Journal::toLine(e);
    // Both values share this beginning, so one search covers the value before and the new one.
    QVERIFY(!line.contains("secreto"));
    // The stars are in the line itself, so reading it back gives them too and the value cannot be
    // recovered from the journal.
    QCOMPARE(Journal::fromLine(line)->items.first().value, QStringLiteral("****"));
    QCOMPARE(*Journal::fromLine(line)->items.first().before, QStringLiteral("****"));
    // An APN or a user name is not a password.
    e.items.first().name = QStringLiteral("A13");
    QVERIFY(Journal::toLine(e).contains("secreto2"));
}

void TestJournal::corruptLinesAreSkippedWithTheirPlace()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    QVERIFY(journal.append(entry(QStringLiteral("111"))));
    {
        QFile file(journal.path());
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"time\": \"ayer\"}\n");
        file.write("no es json\n");
        file.write(Journal::toLine(entry(QStringLiteral("222"))).left(40) + '\n');
    }
    QVERIFY(journal.append(entry(QStringLiteral("333"))));
    const QByteArray before = [&] {
        QFile f(journal.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const Journal::Read read = journal.read();
    QCOMPARE(read.entries.size(), 2);
    QCOMPARE(read.entries.at(0).module.imei, QStringLiteral("111"));
    QCOMPARE(read.entries.at(1).module.imei, QStringLiteral("333"));
    QCOMPARE(read.skipped.size(), 3);
    QVERIFY2(read.skipped.at(0).contains(journal.path() + QStringLiteral(", línea 2")),
             qPrintable(read.skipped.at(0)));
    QVERIFY(read.skipped.at(2).contains(QStringLiteral("línea 4")));
    // Never rewritten.
    QFile after(journal.path());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestJournal::theFileIsTheOwnersOnly()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps rights in ACLs; the profile folder is the owner's.");
#endif
    QTemporaryDir dir;
    // Neither sub nor the folder below it exists yet; the append has to create both.
    Journal journal(dir.filePath(QStringLiteral("sub/ardelo-config")));
    QVERIFY(journal.append(entry(QStringLiteral("1"))));
    // Qt reports the owner's rights and those of the current user separately. As the same person
    // owns the file, read and write appear in both sets, and no group or other flag may be
    // present.
    QCOMPARE(QFileInfo(journal.path()).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser);
}

void TestJournal::readingFilters()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(journal.append(entry(QStringLiteral("111"), now.addDays(-10))));
    QVERIFY(journal.append(entry(QStringLiteral("222"), now.addDays(-1))));
    QVERIFY(journal.append(entry(QStringLiteral("111"), now)));
    QCOMPARE(journal.read().entries.size(), 3);
    QCOMPARE(journal.read({QStringLiteral("111"), {}}).entries.size(), 2);
    // The day given is included: yesterday's entry and today's count, the one from ten days ago
    // does not. An empty first member means any IMEI.
    QCOMPARE(journal.read({{}, now.date().addDays(-1)}).entries.size(), 2);
    // Both conditions must hold. Of the two entries of 111 only today's is recent enough.
    QCOMPARE(journal.read({QStringLiteral("111"), now.date().addDays(-1)}).entries.size(), 1);
    QCOMPARE(journal.read({QStringLiteral("999"), {}}).entries.size(), 0);
    // No journal yet is no error.
    const Journal::Read none = Journal(dir.filePath(QStringLiteral("nada"))).read();
    QVERIFY(none.entries.isEmpty() && none.error.isEmpty());
}

void TestJournal::aFullJournalIsRenamedAndStillRead()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    QVERIFY(journal.append(entry(QStringLiteral("111"))));
    // Grow the file to the limit without writing 20 MB of lines: blanks are skipped.
    {
        QFile file(journal.path());
        // ReadWrite keeps the entry already in the file; WriteOnly alone would truncate it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(Journal::RotateSize));
        // The line feed replaces the last byte, so the size stays exactly at the limit and the
        // filling ends as a line.
        QVERIFY(file.seek(Journal::RotateSize - 1));
        file.write("\n");
    }
    QVERIFY(journal.append(entry(QStringLiteral("222"))));
    QVERIFY(journal.append(entry(QStringLiteral("333"))));
    const QString rotated = dir.filePath(
        QStringLiteral("journal-%1.jsonl").arg(QDate::currentDate().toString("yyyyMMdd")));
    QVERIFY(QFile::exists(rotated));
    // The size is unchanged, which shows that the file was renamed before 222 was written and not
    // after.
    QCOMPARE(QFileInfo(rotated).size(), Journal::RotateSize);
    QVERIFY(QFileInfo(journal.path()).size() < 4096);
    const Journal::Read read = journal.read();
    QCOMPARE(read.entries.size(), 3);
    // The renamed file is read before the current one, so the entries stay in the order they were
    // written.
    QCOMPARE(read.entries.first().module.imei, QStringLiteral("111"));
    QCOMPARE(read.entries.last().module.imei, QStringLiteral("333"));
}

void TestJournal::linesFromManyWritersNeverInterleave()
{
    QTemporaryDir dir;
    constexpr int Writers = 4;
    constexpr int Lines = 150;
    std::vector<std::thread> writers;
    // The number is captured by value because the loop goes on changing it. The folder can be
    // captured by reference, since the threads are joined before it is removed.
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&dir, w] {
            Journal journal(dir.path()); // its own descriptor, as another program's
            JournalEntry e = entry(QString::number(w));
            // A long line: more than one pipe buffer's worth if it were split.
            for (int i = 0; i < 200; ++i)
                e.items << PassItem{QStringLiteral("131"), QString(64, u'x'), QString(64, u'y'),
                                    PassItem::Result::Confirmed};
            for (int i = 0; i < Lines; ++i)
                journal.append(e);
        });
    for (std::thread &t : writers)
        t.join();
    const Journal::Read read = Journal(dir.path()).read();
    // Lines mixed into each other would not parse and would be listed as skipped. value(0) gives
    // an empty text when nothing was skipped, where at(0) would be out of range.
    QVERIFY2(read.skipped.isEmpty(), qPrintable(read.skipped.value(0)));
    // The threads do not check their appends; a lost line shows here, where 4 writers with 150
    // lines each must give 600 entries.
    QCOMPARE(read.entries.size(), Writers * Lines);
}

// Every append still returns false, but failureToReport() answers true for the first failure only,
// so a caller that asks after each append tells the user once.
void TestJournal::aFailureIsReportedOnce()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("fichero"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Journal journal(blocker + QStringLiteral("/ardelo-config")); // under a file: cannot be
    QVERIFY(!journal.failureToReport());
    QString error;
    QVERIFY(!journal.append(entry(QStringLiteral("1")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(journal.failureToReport());
    QVERIFY(!journal.append(entry(QStringLiteral("1"))));
    QVERIFY(!journal.failureToReport());
}

void TestJournal::bothProgramsShareOneFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no XDG_DATA_HOME to move the folder with.");
#endif
    QTemporaryDir dir;
    // Stays set for the rest of the process, which matters little as long as this is the last
    // test.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-cli"));
    const QString cli = Journal::defaultFolder();
    QCoreApplication::setApplicationName(QStringLiteral("ardelo-config"));
    // Qt's own data folder depends on the application name. The journal's must not, or each
    // program would keep a journal the other does not read.
    QCOMPARE(Journal::defaultFolder(), cli);
    QCOMPARE(cli, dir.filePath(QStringLiteral("ardelo-config")));
}

// The journal needs no widgets, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
