// The console's tools for long diagnosis, in the real window: the trace's menu and
// the log button, the log file fed by both transports, its failures, saving the
// trace, the send boxes' history, and the find bar's shortcut.
#include "filelines.h"
#include "windowtest.h"

#include "consoletools.h"
#include "tracetest.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include "settingsstore.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <memory>

namespace {

// The part of a log line after its stamp.
QStringList withoutStamps(const QStringList &lines)
{
    // Cuts at the first space, which ends the stamp, so later spaces stay: "STAMP < -->+inft:uno"
    // gives "< -->+inft:uno". A line with no space comes back whole, since indexOf() gives -1 and
    // mid() then starts at 0.
    QStringList rest;
    for (const QString &line : lines)
        rest << line.mid(line.indexOf(u' ') + 1);
    return rest;
}

#ifndef Q_OS_WIN
unsigned modeOf(const QString &path)
{
    // The braces zero the buffer, so a path that stat() cannot find reads as mode 0 and fails a
    // comparison with 0600.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits: a plain file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}
#endif

} // namespace

// Each test drives a fresh window from init(), with the dialogs replaced by hooks that record or
// answer. The temporary folder is shared by all tests.
class TestConsoleTools : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuAndButton();
    void logRecordsBothTransports();
    void logFileIsPickedOnce();
    void logFailures_data();
    void logFailures();
    void saveTrace();
    void history();
    void findShortcutActsOnTheConsolePage();

private:
    // Looked up on every call because some tests replace m_window. The reference dies with its
    // window, so take it again after a replacement.
    ConsoleTools &tools() const
    {
        auto *t = m_window->findChild<ConsoleTools *>();
        Q_ASSERT(t);
        return *t;
    }

    // Lives as long as the test object. cleanup() removes trafico.log only; other files a test
    // leaves here stay until the end.
    QTemporaryDir m_dir;
    std::unique_ptr<TFPrincipal> m_window;
    // Requests sent by the window that init() attached it to; a window made later inside a test is
    // not recorded.
    SentRequests m_sent;
    QStringList m_warnings;
    // How often the log file was asked for, counted by the hook that init() installs.
    int m_picks = 0;
};

// The stored keys go before the window is built, because a new window takes its line limit and
// send histories from them. Otherwise one test's log file or history would leak into the next.
void TestConsoleTools::init()
{
    const auto store = openSettingsStore();
    QSettings &settings = *store;
    for (const char *key : {ConsoleTools::LogFileKey, ConsoleTools::ModuleHistoryKey,
                            ConsoleTools::GsmHistoryKey, ConsoleTools::LineLimitKey})
        settings.remove(QLatin1String(key));
    settings.sync();
    m_window = makeTestWindow();
    m_window->show();
    m_sent = {};
    m_sent.attachTo(*m_window);
    m_window->Inicialitza_PEstat();
    // The console page must be in front: the tests click its buttons, check that they are visible,
    // and use a find action that does nothing while another page covers it.
    TFPrincipal::bringToFront(m_window->ui().PPortSerie);
    m_warnings.clear();
    m_picks = 0;
    // Both hooks belong to this window's tools, so a test that makes a new window has to set again
    // those it needs. They capture the test object, which outlives the window.
    tools().showWarning = [this](const QString &text) { m_warnings << text; };
    tools().pickLogFile = [this] {
        ++m_picks;
        return m_dir.filePath(QStringLiteral("trafico.log"));
    };
}

void TestConsoleTools::cleanup()
{
    // The window goes first and takes its child ConsoleTools with it, so the log is no longer in
    // use when its file is removed.
    m_window.reset();
    QFile::remove(m_dir.filePath(QStringLiteral("trafico.log")));
}

void TestConsoleTools::menuAndButton()
{
    const PrincipalUi &u = m_window->ui();
    ConsoleTools &t = tools();
    QCOMPARE(t.findAction()->text(), QStringLiteral("Buscar…"));
    QCOMPARE(t.findAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(t.saveAction()->text(), QStringLiteral("Guardar traza…"));
    QCOMPARE(t.saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(t.logAction()->text(), QStringLiteral("Registrar en archivo"));
    QVERIFY(t.logAction()->isCheckable());
    QCOMPARE(t.clearAction()->text(), QStringLiteral("Borrar"));
    QCOMPARE(u.REPortserie->contextMenuPolicy(), Qt::CustomContextMenu);

    // The right click shows the six entries.
    QStringList entries;
    // Queued before the menu is asked for, since the menu holds up the emit below until it is
    // closed. The timer fires while the popup is up, reads its entries and closes it; without the
    // close the test would hang.
    QTimer::singleShot(0, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text();
            menu->close();
        }
    });
    // Stands in for the right click. Should no menu appear, entries stays empty and the comparison
    // fails.
    emit u.REPortserie->customContextMenuRequested(QPoint(10, 10));
    QCOMPARE(entries, (QStringList{"Copiar", "Seleccionar todo", "Buscar…", "Guardar traza…",
                                   "Registrar en archivo", "Borrar"}));

    // The button lies in the gap between "Test" and "Borrar", 25 by 25.
    QCOMPARE(u.BRegistre->geometry(), QRect(192, 63, 25, 25));
    // QRect::right() is the last column inside, so the button spans 192 to 216 and the strict
    // comparisons rule out even one shared column.
    QVERIFY(u.BRegistre->geometry().left() > u.BTest->geometry().right());
    QVERIFY(u.BRegistre->geometry().right() < u.BEsborrarREportSerie->geometry().left());
    QCOMPARE(u.BRegistre->toolTip(), QStringLiteral("Registrar en archivo"));
    QVERIFY(u.BRegistre->isVisible());
    // isVisible() is also true for a widget that a sibling covers, so the topmost child at the
    // button's centre is checked too.
    QCOMPARE(topChildAt(u.PPortSerie, u.BRegistre->geometry().center()),
             static_cast<QWidget *>(u.BRegistre));

    // "Borrar" in the menu is the button.
    receiveSerial(*m_window, QStringLiteral("g>hola\r"));
    // The trace has just been given a line, so finding it empty shows that the action did the
    // clearing.
    t.clearAction()->trigger();
    QVERIFY(u.REPortserie->toPlainText().isEmpty());
}

void TestConsoleTools::logRecordsBothTransports()
{
    const PrincipalUi &u = m_window->ui();
    // The button and the menu's tick have to follow each other, whichever of them started the log.
    QTest::mouseClick(u.BRegistre, Qt::LeftButton);
    QVERIFY(tools().log().isRunning());
    QVERIFY(u.BRegistre->isChecked());
    QVERIFY(tools().logAction()->isChecked());

    receiveSerial(*m_window, QStringLiteral("+inft:Polling\r"));
    u.EEnviarArdelo->setText(QStringLiteral("180=1234"));
    QTest::mouseClick(u.BEnviarArdelo, Qt::LeftButton);
    receiveSerial(*m_window, QStringLiteral("+180:1234\r"));
    // The signal is emitted directly, so the TCP side is covered without a connection.
    emit m_window->linkSelector().tcpLineReceived(QStringLiteral("+A30:clave\r"));
    // The file is read back through a separate QFile, so lines the log still holds must reach it
    // first.
    tools().log().sync();
    const QString path = m_dir.filePath(QStringLiteral("trafico.log"));
    // "<" marks received and ">" sent, with "tcp" in front for the other transport. A CR that is
    // kept is written as the two characters \r, so each entry stays on one line. Values are masked
    // by four stars for both "1234" and the longer "clave", so the mask does not tell the length.
    QCOMPARE(withoutStamps(fileLines(path)),
             (QStringList{"< -->+inft:Polling", "> \\rsp+180=****\\r", "< -->+180:****",
                          "tcp < +A30:****\\r"}));
#ifndef Q_OS_WIN // rights are ACLs there, and the profile folder is the owner's
    QCOMPARE(modeOf(path), 0600u);
#endif
    // Each stamp is an ISO local time with milliseconds and the offset.
    const QString stamp = fileLines(path).first().section(u' ', 0, 0);
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
            .match(stamp)
            .hasMatch(),
        qPrintable(stamp));

    // Off: nothing more is written.
    QTest::mouseClick(u.BRegistre, Qt::LeftButton);
    QVERIFY(!tools().log().isRunning());
    QVERIFY(!tools().logAction()->isChecked());
    receiveSerial(*m_window, QStringLiteral("+inft:Otra\r"));
    // Still the four lines from above: the report that came after the button went up is not among
    // them.
    QCOMPARE(fileLines(path).size(), 4);
}

void TestConsoleTools::logFileIsPickedOnce()
{
    ConsoleTools &t = tools();
    // Three triggers switch the log on, off and on again. It starts twice but asks for the file
    // once, because the second start finds the path in the settings.
    t.logAction()->trigger();
    t.logAction()->trigger();
    t.logAction()->trigger();
    QVERIFY(t.log().isRunning());
    QCOMPARE(m_picks, 1);
    QCOMPARE(openSettingsStore()->value(QLatin1String(ConsoleTools::LogFileKey)).toString(),
             m_dir.filePath(QStringLiteral("trafico.log")));
    t.logAction()->trigger();

    // Cancelling the choice leaves the log off.
    openSettingsStore()->remove(QLatin1String(ConsoleTools::LogFileKey));
    // Destroyed before its successor is built; a plain assignment would construct the new window
    // while the old one still lived. The stored path is already gone, so the new window has to ask
    // again.
    m_window.reset();
    m_window = makeTestWindow();
    // An empty path is how the hook reports a cancelled choice.
    tools().pickLogFile = [] { return QString(); };
    tools().logAction()->trigger();
    QVERIFY(!tools().log().isRunning());
    QVERIFY(!tools().logAction()->isChecked());
    QVERIFY(!m_window->ui().BRegistre->isChecked());
}

void TestConsoleTools::logFailures_data()
{
    // "opens" tells whether the log still runs right after the click: false when opening fails,
    // true when only the writing does.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    // FILE is a placeholder that logFailures() replaces with the path of a plain file. A file
    // cannot hold another, so the open fails at once.
    QTest::newRow("a folder that is a file") << "FILE/trafico.log" << false;
#ifndef Q_OS_WIN // Linux's device that is always full
    // The device opens normally and refuses each write, so the failure comes only once lines are
    // written out.
    QTest::newRow("a full disk") << "/dev/full" << true;
#endif
}

// A log that cannot be written stops, unticks, and says so once; the console goes on.
void TestConsoleTools::logFailures()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);
    // The file is created here and closed at the end of the block; it stays on disk to stand where
    // a folder is expected.
    if (path.startsWith(u"FILE")) {
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        path.replace(QStringLiteral("FILE"), plain.fileName());
    }
    tools().pickLogFile = [path] { return path; };
    const PrincipalUi &u = m_window->ui();
    QTest::mouseClick(u.BRegistre, Qt::LeftButton);
    QCOMPARE(tools().log().isRunning(), opens);
    // Twenty lines give a failing log many chances to complain, yet a single warning is expected
    // below.
    for (int i = 0; i < 20; ++i)
        receiveSerial(*m_window, QStringLiteral("+inft:linea %1\r").arg(i));
    // Pushes out buffered lines, so a full device reports its error now and not at some later
    // write.
    tools().log().sync();
    QTRY_COMPARE(m_warnings.size(), 1);
    QVERIFY2(
        m_warnings.first().startsWith(QStringLiteral("No se puede escribir el registro en %1: ")
                                          .arg(QDir::toNativeSeparators(path))),
        qPrintable(m_warnings.first()));
    QVERIFY(m_warnings.first().endsWith(QStringLiteral(". El registro se ha detenido.")));
    QVERIFY(!tools().log().isRunning());
    QVERIFY(!u.BRegistre->isChecked());
    QVERIFY(!tools().logAction()->isChecked());

    receiveSerial(*m_window, QStringLiteral("+inft:sigue\r"));
    QTest::mouseClick(u.BTest, Qt::LeftButton);
    QCOMPARE(m_sent.serial.last(), QStringLiteral("\rsp+tst\r"));
    QVERIFY(shownTexts(u.REPortserie).last().endsWith(QStringLiteral("-->+inft:sigue")));
    QCOMPARE(m_warnings.size(), 1);
}

void TestConsoleTools::saveTrace()
{
    const PrincipalUi &u = m_window->ui();
    receiveSerial(*m_window, QStringLiteral("+inft:uno\r"));
    // A line with a secret value, to see that the saved trace masks it as the log does.
    receiveSerial(*m_window, QStringLiteral("+A31:clave\r"));
    const QString path = m_dir.filePath(QStringLiteral("traza.log"));
    tools().pickTraceFile = [path] { return path; };
    tools().saveAction()->trigger();
    QCOMPARE(withoutStamps(fileLines(path)), (QStringList{"< -->+inft:uno", "< -->+A31:****"}));
#ifndef Q_OS_WIN // rights are ACLs there, and the profile folder is the owner's
    QCOMPARE(modeOf(path), 0600u);
#endif
    QVERIFY(m_warnings.isEmpty());

    // Somewhere it cannot go: said, nothing else changes.
    tools().pickTraceFile = [this] {
        // The parent folder does not exist, so the file cannot be created there.
        return m_dir.filePath(QStringLiteral("no/such/folder/t.log"));
    };
    tools().saveAction()->trigger();
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(m_warnings.first().startsWith(QStringLiteral("No se puede guardar la traza en ")));
    QCOMPARE(shownTexts(u.REPortserie).size(), 2);
}

void TestConsoleTools::history()
{
    const PrincipalUi &u = m_window->ui();
    // Three of the six sends are kept: the repeated "1xx" counts once, and the two that carry a
    // value after "=" are left out, so neither code nor key reaches the settings.
    for (const char *text : {"ver", "1xx", "1xx", "180=9999", "A31=clave", "Sgsm"}) {
        u.EEnviarArdelo->setText(QString::fromLatin1(text));
        QTest::mouseClick(u.BEnviarArdelo, Qt::LeftButton);
    }
    // Typed but not sent. Three steps up reach "ver", and three steps down pass "1xx" and "Sgsm"
    // and must bring this draft back.
    u.EEnviarArdelo->setText(QStringLiteral("esc"));
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Up);
    QCOMPARE(u.EEnviarArdelo->text(), QStringLiteral("Sgsm"));
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Up);
    QCOMPARE(u.EEnviarArdelo->text(), QStringLiteral("1xx"));
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Up);
    QCOMPARE(u.EEnviarArdelo->text(), QStringLiteral("ver"));
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Down);
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Down);
    QTest::keyClick(u.EEnviarArdelo, Qt::Key_Down);
    QCOMPARE(u.EEnviarArdelo->text(), QStringLiteral("esc"));

    // The GSM box keeps its own; both are in the settings.
    u.EEnviarModul->setText(QStringLiteral("AT+CSQ"));
    QTest::mouseClick(u.BEnviarModul, Qt::LeftButton);
    const auto store = openSettingsStore();
    QSettings &settings = *store;
    // The keys are written out rather than taken from the ConsoleTools constants, so a renamed
    // key, which would lose the users' stored histories, fails here.
    QCOMPARE(settings.value(QStringLiteral("Historial ArdeloTex")).toStringList(),
             (QStringList{"ver", "1xx", "Sgsm"}));
    QCOMPARE(settings.value(QStringLiteral("Historial GSM")).toStringList(), QStringList{"AT+CSQ"});

    // A new window recalls them.
    m_window = makeTestWindow();
    // The new window was built before the old one was destroyed, so the history must have been
    // stored when it was sent, not at closing.
    QTest::keyClick(m_window->ui().EEnviarModul, Qt::Key_Up);
    QCOMPARE(m_window->ui().EEnviarModul->text(), QStringLiteral("AT+CSQ"));
}

void TestConsoleTools::findShortcutActsOnTheConsolePage()
{
    const PrincipalUi &u = m_window->ui();
    TFPrincipal::bringToFront(u.PEstat);
    // With the status page in front the action must do nothing; the same trigger opens the find
    // bar once the console is raised.
    tools().findAction()->trigger();
    QVERIFY(!u.REPortserie->isFindOpen());
    TFPrincipal::bringToFront(u.PPortSerie);
    tools().findAction()->trigger();
    QVERIFY(u.REPortserie->isFindOpen());

    // The line limit is a setting.
    openSettingsStore()->setValue(QLatin1String(ConsoleTools::LineLimitKey), 500);
    m_window = makeTestWindow();
    // One setting limits both the trace and the event log. It is read when a window is built,
    // hence the new window above.
    QCOMPARE(m_window->ui().REPortserie->lineLimit(), 500);
    QCOMPARE(m_window->ui().MInformacio->lineLimit(), 500);
    QCOMPARE(TraceView::DefaultLineLimit, 20000);
}

QTEST_MAIN(TestConsoleTools)
#include "tst_consoletools.moc"
