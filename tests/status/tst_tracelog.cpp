// The traffic log file: its lines (stamp, direction, escapes, passwords masked),
// the file's mode, rotation, and a failure to write said once.

#include "filelines.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace {

// 2026-12-16 09:15:02.345 in Madrid (UTC+1 in winter), 2026-07-01 in summer (UTC+2).
constexpr qint64 Winter = 1797408902345LL;
// Ends in 7 ms, so the stamp has to pad it to three digits: ".007".
constexpr qint64 Summer = 1782900000007LL;

} // namespace

class TestTraceLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void stamps();
    void fileHoldsTheLinesForItsOwnerOnly();
    void rotation();
    void unwritablePathIsRefused();
    void fullDiskStopsTheLogOnce();
};

void TestTraceLog::initTestCase()
{
    // The stamps are in local time, so the zone is fixed before any is made; tzset() has the C
    // library read the new value.
    qputenv("TZ", "Europe/Madrid");
    tzset();
#ifdef Q_OS_WIN
    // Windows takes the zone from its own settings, never from TZ.
    if (QDateTime(QDate(2026, 12, 16), QTime(9, 0)).offsetFromUtc() != 3600)
        QSKIP("The lines are checked in Madrid's time: set Windows' zone to Madrid to run them.");
#endif
}

void TestTraceLog::lines_data()
{
    using D = TraceRecord::Direction;
    // Held as an int in the table and cast back to the enum in lines().
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // after the stamp and a blank
    // '<' marks what came in and '>' what went out; TCP traffic has "tcp " before the mark.
    QTest::newRow("received") << int(D::SerialIn) << "-->+ver:Ardelo Ver 2.14"
                              << "< -->+ver:Ardelo Ver 2.14";
    QTest::newRow("sent") << int(D::SerialOut) << "\rsp+ver\r"
                          << "> \\rsp+ver\\r";
    QTest::newRow("TCP in") << int(D::TcpIn) << "+inft:Polling\r"
                            << "tcp < +inft:Polling\\r";
    QTest::newRow("TCP out") << int(D::TcpOut) << "\rsp+1xx\r"
                             << "tcp > \\rsp+1xx\\r";
    // The NUL is added as a QChar, since inside the literal it would end the string. The backslash
    // is doubled, so that a real LF, written as \n, differs from a backslash and an n in the text.
    QTest::newRow("LF, NUL and backslash") << int(D::SerialIn) << QString("a\nb") + QChar(0) + "\\c"
                                           << "< a\\nb\\0\\\\c";
    QTest::newRow("UTF-8 text") << int(D::SerialIn) << QStringLiteral("-->cláveñ")
                                << QStringLiteral("< -->cláveñ");
    // The value is masked both after '=' when set and after ':' when reported. The four stars do
    // not give away its length: "secreto", with seven letters, gets four as well.
    QTest::newRow("SMS code set") << int(D::SerialOut) << "\rsp+180=1234\r"
                                  << "> \\rsp+180=****\\r";
    QTest::newRow("SMS code reported") << int(D::SerialIn) << "-->+180:1234"
                                       << "< -->+180:****";
    QTest::newRow("SMS code over TCP") << int(D::TcpIn) << "+180:1234\r"
                                       << "tcp < +180:****\\r";
    QTest::newRow("operator password set") << int(D::TcpOut) << "\rsp+A3F=secreto\r"
                                           << "tcp > \\rsp+A3F=****\\r";
    QTest::newRow("operator password reported") << int(D::SerialIn) << "-->+A30:secreto"
                                                << "< -->+A30:****";
    QTest::newRow("operator user is no secret") << int(D::SerialIn) << "-->+A20:usuario"
                                                << "< -->+A20:usuario";
    // 180 means a secret only as the command after '+', not as the value of another one.
    QTest::newRow("port 180 elsewhere is no secret") << int(D::SerialIn) << "-->+120:180"
                                                     << "< -->+120:180";
}

void TestTraceLog::lines()
{
    QFETCH(int, direction);
    QFETCH(QString, text);
    QFETCH(QString, written);
    const TraceRecord record{Winter, TraceRecord::Direction(direction), text};
    QCOMPARE(logLine(record), QStringLiteral("2026-12-16T09:15:02.345+01:00 ") + written);
}

void TestTraceLog::stamps()
{
    QCOMPARE(isoStamp(Winter), QStringLiteral("2026-12-16T09:15:02.345+01:00"));
    QCOMPARE(isoStamp(Summer), QStringLiteral("2026-07-01T12:00:00.007+02:00"));
}

void TestTraceLog::fileHoldsTheLinesForItsOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traza.log"));
    TraceLog log;
    QVERIFY(log.start(path));
    QVERIFY(log.isRunning());
    log.add({Winter, TraceRecord::Direction::SerialOut, QStringLiteral("\rsp+ver\r")});
    // Five milliseconds later, so .345 becomes .350 in the second line.
    log.add({Winter + 5, TraceRecord::Direction::SerialIn, QStringLiteral("-->+ver:Ardelo")});
    // The log is still running, so its lines must be brought to the file before it is read.
    log.sync();
    QCOMPARE(fileLines(path), (QStringList{"2026-12-16T09:15:02.345+01:00 > \\rsp+ver\\r",
                                           "2026-12-16T09:15:02.350+01:00 < -->+ver:Ardelo"}));
#ifndef Q_OS_WIN // rights are ACLs there, and the profile folder is the owner's
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask removes the file type bits and leaves the rights: read and write for the owner,
    // nothing for others.
    QCOMPARE(st.st_mode & 0777, 0600u);
#endif

    // Started again, the log goes on at the end of the same file.
    log.stop();
    QVERIFY(!log.isRunning());
    // Added while stopped, so it must not reach the file, not even after the next start: the count
    // below is 3, two lines from the first run and one from the second.
    log.add({Winter, TraceRecord::Direction::SerialIn, QStringLiteral("dropped")});
    QVERIFY(log.start(path));
    log.add({Winter, TraceRecord::Direction::TcpIn, QStringLiteral("+inft:x\r")});
    log.stop();
    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last(), QStringLiteral("2026-12-16T09:15:02.345+01:00 tcp < +inft:x\\r"));
}

void TestTraceLog::rotation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traza.log"));
    TraceLog log;
    constexpr qint64 MaxBytes = 1024;
    QVERIFY(log.start(path, MaxBytes, 3));
    const QString text = QStringLiteral("-->+inft:%1").arg(QString(40, u'x'));
    // One more for the line end. The line is plain ASCII, so characters equal bytes: 29 of stamp,
    // a blank, "< " and 49 of text make 81, and 82 with the end. A file of 1024 bytes thus holds
    // 12 lines.
    const int lineBytes = int(logLine({Winter, TraceRecord::Direction::SerialIn, text}).size()) + 1;
    const int total = 200;
    // 200 lines fill 16 files of 12 and leave 8 in the current one. With three rotated files kept,
    // 44 lines remain.
    for (int i = 0; i < total; ++i)
        log.add({Winter, TraceRecord::Direction::SerialIn, text});
    log.stop();
    int kept = 0;
    for (const QString &name : {path, path + ".1", path + ".2", path + ".3"}) {
        QVERIFY2(QFileInfo::exists(name), qPrintable(name));
        QVERIFY(QFileInfo(name).size() <= MaxBytes);
        // Rotated files must stay closed to group and others, like the current one.
        QCOMPARE(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        kept += int(fileLines(name).size());
    }
    QVERIFY(!QFileInfo::exists(path + ".4"));
    // The rotated files are full: each holds as many lines as fit.
    QCOMPARE(fileLines(path + ".3").size(), qsizetype(MaxBytes / lineBytes));
    QVERIFY(kept < total);

    // Started again on a file already holding lines, the log counts them: the file
    // is rotated when the next line does not fit, not MaxBytes later.
    const qsizetype before = fileLines(path).size();
    const qsizetype room = MaxBytes / lineBytes - before;
    QVERIFY(log.start(path, MaxBytes, 3));
    // One pass more than there is room for, hence "<=": with 8 lines present, 4 fill the file to
    // 12 and the fifth forces the rotation, so it is alone in the new file.
    for (qsizetype i = 0; i <= room; ++i)
        log.add({Winter, TraceRecord::Direction::SerialIn, text});
    log.stop();
    QCOMPARE(fileLines(path + ".1").size(), qsizetype(MaxBytes / lineBytes));
    QCOMPARE(fileLines(path).size(), qsizetype(1));
}

void TestTraceLog::unwritablePathIsRefused()
{
    QTemporaryDir dir;
    // An ordinary file takes the place of a folder in the path, so opening fails for any user,
    // even one whom file rights do not stop.
    QFile plain(dir.filePath(QStringLiteral("a-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    TraceLog log;
    QSignalSpy failed(&log, &TraceLog::failed);
    QString error;
    QVERIFY(!log.start(plain.fileName() + QStringLiteral("/traza.log"), TraceLog::DefaultMaxBytes,
                       TraceLog::DefaultKeep, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!log.isRunning());
    log.add({Winter, TraceRecord::Direction::SerialIn, QStringLiteral("x")});
    log.sync();
    // A refused start is told by the return value and the error text; the signal is kept for a log
    // that was running.
    QCOMPARE(failed.count(), 0);
}

void TestTraceLog::fullDiskStopsTheLogOnce()
{
    // This Linux device can be opened, but each write to it fails as on a full disk. So start()
    // succeeds and the failure comes only with the lines.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const mode_t before = [] {
        struct stat st {};
        ::stat("/dev/full", &st);
        return st.st_mode;
    }();
    TraceLog log;
    QSignalSpy failed(&log, &TraceLog::failed);
    QVERIFY(log.start(QStringLiteral("/dev/full")));
    for (int i = 0; i < 100; ++i)
        log.add({Winter, TraceRecord::Direction::SerialIn, QStringLiteral("-->linea")});
    // A hundred lines were added, yet by the end of sync() the failure has been signalled just
    // once, with the path first and the reason second, and the log has stopped by itself.
    log.sync();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("/dev/full"));
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    QVERIFY(!log.isRunning());
    // Nothing more is tried, nothing more is said.
    log.add({Winter, TraceRecord::Direction::SerialIn, QStringLiteral("-->otra")});
    log.sync();
    log.stop();
    QCOMPARE(failed.count(), 1);
    // An existing file keeps its own mode: the log never changes a device's.
    struct stat after {};
    ::stat("/dev/full", &after);
    // Compares the whole mode, file type included, with the one read before the log opened the
    // device.
    QCOMPARE(after.st_mode, before);
}

QTEST_GUILESS_MAIN(TestTraceLog)
#include "tst_tracelog.moc"
