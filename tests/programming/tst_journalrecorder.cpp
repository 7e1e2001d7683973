// The write passes in the journal ahead of the wire: no byte of an item reaches the
// module before another program can read the item as sent, with the value the bytes
// carry; a journal that cannot be written stops the pass before the next byte. The
// items of one turn of the event loop are committed together on the journal's
// thread: the bytes wait for the report of that commit.
#include "journalrecorder.h"
#include "programmingrig.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

struct Rig : ProgrammingRig {
    QTemporaryDir dir;
    JournalQueue journal{dir.path(), {}};
    JournalRecorder recorder{journal, programming, JournalRecorder::Span::Pass,
                             QStringLiteral("ardelo-config")};

    // The last pass as another program reads it now.
    JournalEntry lastPass() const
    {
        const Journal::Read read = Journal(dir.path()).read();
        return read.entries.isEmpty() ? JournalEntry{} : read.entries.last();
    }
    // Until the journal's commit of what this turn recorded has let the bytes out.
    void turn()
    {
        QCoreApplication::processEvents();
        QDeadlineTimer deadline(5000);
        while (!journal.idle() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }
    static const PassItem *itemNamed(const JournalEntry &entry, const QString &name)
    {
        for (const PassItem &item : entry.items)
            if (item.name == name)
                return &item;
        return nullptr;
    }
};

} // namespace

class TestJournalRecorder : public QObject {
    Q_OBJECT
private slots:
    void everyItemIsReadableAsSentBeforeItsBytes();
    void aJournalThatFailsStopsTheNextByte();
};

void TestJournalRecorder::everyItemIsReadableAsSentBeforeItsBytes()
{
    Rig r;
    int checked = 0;
    QObject::connect(r.serial, &FakeTransport::writing, [&](const QString &request) {
        if (!request.startsWith(u"\rsp+") || !request.contains(u'='))
            return; // the handshake is not an item
        const JournalEntry seen = r.lastPass();
        const PassItem *item = Rig::itemNamed(seen, ProgrammingRig::nameOf(request));
        QVERIFY2(item, qPrintable(request));
        QCOMPARE(item->value, ProgrammingRig::valueOf(request));
        QCOMPARE(item->result, ItemResult::Unanswered); // sent, its end to come
        QVERIFY(!seen.interrupted);
        ++checked;
    });
    r.type(120, QStringLiteral("10005"));
    r.type(143, QStringLiteral("45"));
    r.programming.writeParameters();
    r.clock.advance(WriteSequencer::FirstStep);
    QVERIFY(!r.last().startsWith(u"\rsp+120=")); // not before its commit
    r.turn();
    QVERIFY(r.last().startsWith(u"\rsp+120="));
    r.answer(); // 120 confirmed; 143 goes out once its commit is reported
    r.turn();
    QVERIFY(r.last().startsWith(u"\rsp+143="));
    r.answer();
    r.turn();
    QCOMPARE(checked, 2);
    QVERIFY(!r.programming.passUnderWay());
    const JournalEntry done = r.lastPass();
    QCOMPARE(done.items.size(), 2);
    QCOMPARE(done.items.at(0).result, ItemResult::Confirmed);
    QCOMPARE(done.items.at(1).result, ItemResult::Confirmed);
    QCOMPARE(done.program, QStringLiteral("ardelo-config"));
    QCOMPARE(done.module.place, QString::fromLatin1(ProgrammingRig::Port));
    // A pass that gives the module nothing is no pass.
    r.programming.writeParameters();
    r.clock.advance(WriteSequencer::FirstStep);
    QCOMPARE(Journal(r.dir.path()).read().entries.size(), 1);
}

void TestJournalRecorder::aJournalThatFailsStopsTheNextByte()
{
#ifdef Q_OS_WIN
    QSKIP("A file size limit is a POSIX resource limit.");
#else
    Rig r;
    QSignalSpy failed(&r.recorder, &JournalRecorder::failed);
    r.type(120, QStringLiteral("10005"));
    r.type(143, QStringLiteral("45"));
    r.type(131, QStringLiteral("9000"));
    r.programming.writeParameters();
    r.clock.advance(WriteSequencer::FirstStep);
    r.turn();
    QVERIFY(r.last().startsWith(u"\rsp+120="));
    // The disk is full from now on: not a byte more than the journal holds.
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = QFileInfo(r.journal.path() + QStringLiteral("-wal")).size();
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
    const qsizetype before = r.sent().size();
    r.answer(); // 120 confirmed; 143 is refused its record
    r.turn();
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(r.sent().size(), before + 1); // the handshake that ends the pass, nothing else
    QVERIFY(!r.sent().last().contains(u'='));
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(r.journal.path()));
    QVERIFY(!r.programming.passUnderWay());
    const JournalEntry seen = r.lastPass();
    QCOMPARE(seen.items.size(), 3);
    QCOMPARE(seen.items.at(0).value, QStringLiteral("10005"));
    QCOMPARE(seen.items.at(1).result, ItemResult::NotSent);
#endif
}

QTEST_GUILESS_MAIN(TestJournalRecorder)
#include "tst_journalrecorder.moc"
