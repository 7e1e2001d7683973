// The command-line program: its arguments, checked before any port is opened, and
// the program itself against simulated modules on pseudo-terminals.
#include "../e2e/simprocess.h"
#include "cliargs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    Run run;
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badArgumentsAreRefusedBeforeAnyPort_data();
    void badArgumentsAreRefusedBeforeAnyPort();
    void oneDeviceByTwoNamesCountsOnce();
    void setOverridesTheFile();
    void readWriteAndCompareTwoModulesSideBySide();
    void refusedItemEndsWithOne();
    void silentModuleEndsWithTwo();
    void noWidgetsAndNoDisplay();

private:
    QTemporaryDir m_dir;
    QString m_profile; // a valid file
};

void TestCli::initTestCase()
{
    m_profile = m_dir.filePath(QStringLiteral("perfil.ardelo.json"));
    writeFile(m_profile, R"({"format": "ardelo-config", "version": 1,
        "parameters": {"120": {"value": "10007"}}})");
}

void TestCli::badArgumentsAreRefusedBeforeAnyPort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QString file = m_dir.filePath(QStringLiteral("perfil.ardelo.json"));
    const QString bad = m_dir.filePath(QStringLiteral("malo.ardelo.json"));
    writeFile(bad, R"({"format": "ardelo-config", "version": 1,
        "parameters": {"130": {"value": 5}}})");

    QTest::newRow("no action") << QStringList{"--port", "/dev/x"} << "Falta la acción";
    QTest::newRow("two actions") << QStringList{"--read", "a", "--diff", file, "--port", "p"}
                                 << "Solo se puede pedir una acción";
    QTest::newRow("no port") << QStringList{"--diff", file} << "Falta el puerto";
    QTest::newRow("unknown option")
        << QStringList{"--diff", file, "--port", "p", "--fast"} << "Opción desconocida: --fast";
    QTest::newRow("missing value") << QStringList{"--port"} << "A --port le falta su valor";
    QTest::newRow("read of two modules")
        << QStringList{"--read", "a", "--port", "p1", "--port", "p2"} << "un solo --port";
    QTest::newRow("passwords outside a read")
        << QStringList{"--diff", file, "--port", "p", "--with-passwords"}
        << "--with-passwords solo sirve con --read";
    QTest::newRow("set outside a write")
        << QStringList{"--diff", file, "--port", "p", "--set", "120=1"}
        << "--set solo sirve con --write";
    QTest::newRow("bad timeout") << QStringList{"--diff", file, "--port", "p", "--timeout", "0"}
                                 << "--timeout: «0»";
    QTest::newRow("no such file") << QStringList{"--diff", "/nonexistent.ardelo.json", "--port",
                                                 "p"}
                                  << "No se puede abrir /nonexistent.ardelo.json";
    QTest::newRow("bad file names the key")
        << QStringList{"--write", bad, "--port", "p"}
        << "malo.ardelo.json: parameters.130.value: no hay ninguna opción 5";
    QTest::newRow("set of an unknown tag")
        << QStringList{"--write", file, "--port", "p", "--set", "150=1"} << "--set 150=1";
    QTest::newRow("set without a value")
        << QStringList{"--write", file, "--port", "p", "--set", "120"} << "--set 120";
    QTest::newRow("set too long") << QStringList{"--write", file,    "--port",
                                                 "p",       "--set", "142=12345"}
                                  << "--set 142: tiene 5 caracteres; como máximo 4";
    QTest::newRow("set a list by its text")
        << QStringList{"--write", file, "--port", "p", "--set", "130=dos"}
        << "--set 130: se esperaba el número de una opción, de 0 a 2";
}

void TestCli::badArgumentsAreRefusedBeforeAnyPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const CliArgs args = parseCliArgs(arguments);
    QVERIFY2(args.error.contains(error), qPrintable(args.error));
    // The program says it and ends with 3 without opening the port.
    const Run run = runCli(arguments);
    QCOMPARE(run.code, CliArgs::BadArguments);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
}

void TestCli::oneDeviceByTwoNamesCountsOnce()
{
    const QString device = m_dir.filePath(QStringLiteral("ttyACM0"));
    writeFile(device, "");
    const QString link = m_dir.filePath(QStringLiteral("ardelo0"));
    QVERIFY(QFile::link(device, link));
    const CliArgs args = parseCliArgs({"--diff", m_profile, "--port", link, "--port", device});
    QVERIFY2(args.error.isEmpty(), qPrintable(args.error));
    QCOMPARE(args.ports, QStringList{link});
}

void TestCli::setOverridesTheFile()
{
    const CliArgs args =
        parseCliArgs({"--write", m_profile, "--port", "p", "--set", "120=10009", "--set", "144=1"});
    QVERIFY2(args.error.isEmpty(), qPrintable(args.error));
    QCOMPARE(args.profile.parameters.value(120), QVariant(QStringLiteral("10009")));
    QCOMPARE(args.profile.parameters.value(144), QVariant(1));
}

// Read one module to a file, change the file, program two modules from it at once,
// then compare both with it.
void TestCli::readWriteAndCompareTwoModulesSideBySide()
{
    SimProcess first, second;
    const QString one = first.start({QStringLiteral("--verbose")});
    const QString two = second.start({QStringLiteral("--verbose")});
    QVERIFY(!one.isEmpty() && !two.isEmpty());

    const QString read = m_dir.filePath(QStringLiteral("leido.ardelo.json"));
    Run run = runCli({"--port", one, "--read", read});
    QCOMPARE(run.code, 0);
    const configfile::Parsed parsed = configfile::load(read);
    QVERIFY2(parsed.profile, qPrintable(parsed.error));
    QVERIFY(parsed.profile->module);
    QVERIFY(!parsed.profile->module->version.isEmpty());
    QVERIFY(!parsed.profile->parameters.contains(180)); // no passwords unless asked
    QVERIFY(parsed.profile->operators);

    ConfigProfile target = *parsed.profile;
    target.parameters.insert(120, QStringLiteral("10007"));
    (*target.operators)[2][1] = QStringLiteral("orange.es");
    const QString targetPath = m_dir.filePath(QStringLiteral("destino.ardelo.json"));
    QString error;
    QVERIFY2(configfile::save(targetPath, target, &error), qPrintable(error));

    run = runCli({"--port", one, "--port", two, "--write", targetPath, "--json"});
    QCOMPARE(run.code, 0);
    const QJsonArray modules = QJsonDocument::fromJson(run.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("modules"))
                                   .toArray();
    QCOMPARE(modules.size(), 2);
    for (const QJsonValue &module : modules) {
        QCOMPARE(module[QStringLiteral("code")].toInt(), 0);
        QCOMPARE(module[QStringLiteral("written")].toInt(), 2);
        QCOMPARE(module[QStringLiteral("refused")].toInt(), 0);
    }
    QVERIFY(run.err.contains(QStringLiteral("programado"))); // the table stays on stderr
    for (SimProcess *sim : {&first, &second}) {
        QTRY_VERIFY(sim->log().contains(QStringLiteral("sp+120=10007")));
        QVERIFY(sim->log().contains(QStringLiteral("sp+A12=orange.es")));
        // Only what differed went out, and the reports were switched off at the end.
        QVERIFY(!sim->log().contains(QStringLiteral("sp+131=")));
        QVERIFY(sim->log().contains(QStringLiteral("sp+Ninf")));
    }

    run = runCli({"--port", one, "--port", two, "--diff", targetPath});
    QCOMPARE(run.code, 0);
    run = runCli({"--port", two, "--diff", read});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(
                 QStringLiteral("Puerto de comunicación GPRS: módulo «10007», archivo «10001»")),
             qPrintable(run.out));
}

void TestCli::refusedItemEndsWithOne()
{
    SimProcess sim;
    const QString pty = sim.start();
    QVERIFY(!pty.isEmpty());
    QVERIFY(sim.control("refuse 120"));
    const Run run = runCli({"--port", pty, "--write", m_profile, "--json"});
    QCOMPARE(run.code, 1);
    const QJsonObject module = QJsonDocument::fromJson(run.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("modules"))
                                   .toArray()
                                   .first()
                                   .toObject();
    QCOMPARE(module.value(QStringLiteral("refused")).toInt(), 1);
    QCOMPARE(module.value(QStringLiteral("written")).toInt(), 0);
}

void TestCli::silentModuleEndsWithTwo()
{
    SimProcess sim;
    const QString pty = sim.start();
    QVERIFY(!pty.isEmpty());
    QVERIFY(sim.control("silent on"));
    const Run run = runCli({"--port", pty, "--diff", m_profile, "--timeout", "0.5"});
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(QStringLiteral("sin respuesta del módulo en 0.5 s")),
             qPrintable(run.err));
    QCOMPARE(runCli({"--port", "/nonexistent/tty", "--diff", m_profile}).code, 2);
}

void TestCli::noWidgetsAndNoDisplay()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ARDELO_CLI_PATH)});
    QVERIFY(ldd.waitForFinished(10000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY(libraries.contains(QStringLiteral("libQt6Core")));
    QVERIFY(!libraries.contains(QStringLiteral("libQt6Widgets")));
    QVERIFY(!libraries.contains(QStringLiteral("libQt6Gui")));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
