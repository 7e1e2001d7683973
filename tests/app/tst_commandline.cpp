// The program's options, as a user in a terminal without a display meets them.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Starts the built program as a child process with no display to draw on, and checks how it
// answers its options. Each data row gives the arguments, the exit code to expect and pieces of
// text the answer must contain. The exit code also picks the stream searched: standard output for
// 0, standard error for anything else.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

void TestCommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("says");

    // The closing line break makes the match end where the version ends, so an answer with more
    // text after the version fails.
    const QString version = QStringLiteral("ardelo-config " ARDELO_VERSION "\n");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringList{version};
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << QStringList{version};
    QTest::newRow("--help lists every option")
        << QStringList{QStringLiteral("--help")} << 0
        << QStringList{QStringLiteral("Uso: ardelo-config"),  QStringLiteral("Opciones:"),
                       QStringLiteral("--port <RUTA>"),       QStringLiteral("-h, --help"),
                       QStringLiteral("Muestra esta ayuda."), QStringLiteral("-v, --version")};
    QTest::newRow("--help after --port")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/ttyACM0"),
                       QStringLiteral("-h")}
        << 0 << QStringList{QStringLiteral("--port <RUTA>")};
    // A wrong option wins over a valid one: the run must fail although --version alone would
    // succeed.
    QTest::newRow("an unknown option beside --version")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--bogus")} << 1
        << QStringList{QStringLiteral("opción desconocida: --bogus")};
    QTest::newRow("--port with no path")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--port")} << 1
        << QStringList{QStringLiteral("falta la ruta del puerto tras --port")};
}

void TestCommandLine::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, because a test run may set it to a platform such as offscreen,
    // which would let a window program start without a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ARDELO_PROGRAM), arguments);
    // Also false when the program could not be started at all. The limit is 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitCode() == exitCode, qPrintable(out + err));
    // Windows' standard streams end lines with CR LF.
    const QString said =
        QString(exitCode == 0 ? out : err).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &text : says)
        QVERIFY2(said.contains(text), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
