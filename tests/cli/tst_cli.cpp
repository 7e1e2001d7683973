// The command-line program: its arguments, checked before any port is opened, and
// the program itself against simulated modules on pseudo-terminals.
#include "../e2e/simprocess.h"
#include "cliargs.h"
#include "cliout.h"
#include "jobqueue.h"
#include "modulejob.h"
#include "portchoice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the built command-line program as a child process against simulated modules and checks its
// exit code, its two output streams, the journal it leaves and the commands the simulator logged.
// runCli is the common path and returns when the run is over; tests that act during a run start
// the process themselves and wait for a line in a simulator's log, or an event on standard output,
// before they send a signal or a fault. Argument loading, the job queue, a single module job and
// the summary are also called directly in this process. The journal is found through
// XDG_DATA_HOME, which child processes inherit, so tests that count its lines first point it at a
// folder of their own.
struct Run {
    // Stands for a run that gave no exit code of its own: killed here for taking too long, or
    // ended by a signal. The codes the program returns are zero or above, so the two cannot be
    // confused.
    int code = -1;
    QString out;
    QString err;
};

// Declared ahead because journalLines, just below, calls it before its definition.
Run runCli(const QStringList &arguments);

// The journal as a script reads it: one line per pass, oldest first.
QList<QByteArray> journalLines()
{
    // The final newline is trimmed first, since it would add an empty last element. An empty
    // journal still gives a list of one empty element, because that is what splitting an empty
    // array returns, so a size of 1 does not by itself prove that a pass was recorded.
    return runCli({"--journal", "--json-lines"}).out.toUtf8().trimmed().split('\n');
}

// Blocks until the program ends and does not turn this process's event loop. The simulators are
// processes of their own and go on answering meanwhile, but a server object living in the test
// would not get to handle its connections; such a test has to start the program itself.
Run runCli(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    Run run;
    // One minute is the bound for a run. Past it the program is killed and waited for, so that no
    // live child is left when the QProcess is destroyed, and the untouched Run goes back with code
    // -1 and empty texts, which fails a comparison with an expected code.
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code for a normal exit alone, so an end by signal is turned
    // into -1 here.
    run.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

// The arguments as the program takes them: parsed, then the files read.
CliArgs parseAndLoad(const QStringList &arguments)
{
    // Parsing looks at the words alone and loading then opens the files they name. Loading is
    // called even after a failed parse, so loadCliInputs has to leave an error that is already
    // there as it is: the rows of the bad-argument table look for the parser's message after both
    // steps.
    CliArgs args = parseCliArgs(arguments);
    loadCliInputs(args);
    return args;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// One module of a run in the table below, and how it must end.
struct ModuleCase {
    bool tcp = false;
    QStringList simArgs;
    QString row;                    // its account number in the values file; empty: no line
    QString imei;                   // by IMEI: the module's (and its line's key)
    int code = 0;                   // its own exit code
    // Looked for inside the status text, so a part of the sentence is enough.
    QString result;                 // what the summary says of it
    // Compared with the event's name in the program's JSON lines. Empty leaves the module
    // answering for the whole run, and the test checks at the end that no fault was sent to it.
    QString silenceAfter;           // goes silent after this event of its own ("read", "item")
    QByteArray fault = "silent on"; // how it goes silent
};

} // namespace

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH carry the
// table's values.
Q_DECLARE_METATYPE(ModuleCase)
Q_DECLARE_METATYPE(QList<ModuleCase>)

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots, and they depend on it: it places the journal in the test's
    // folder and writes the profile that the runs use. Qt Test then calls the slots in the order
    // declared here, each one fed by the slot of the same name ending in _data where there is one.
    void initTestCase();
    void badArgumentsAreRefusedBeforeAnyPort_data();
    void badArgumentsAreRefusedBeforeAnyPort();
    void oneDeviceByTwoNamesCountsOnce();
    void portListSaysWhatItFound();
    void endsAgreeWithTheirCount_data();
    void endsAgreeWithTheirCount();
    void theSummaryFitsTheTerminal_data();
    void theSummaryFitsTheTerminal();
    void aSpanishSpreadsheetFileIsRead();
    void setOverridesTheFile();
    void readWriteAndCompareTwoModulesSideBySide();
    void valuesGiveEachModuleItsOwn();
    void eachModuleEndsOnItsOwn_data();
    void eachModuleEndsOnItsOwn();
    void aModuleOverTcp();
    void anItemOnTheWireIsNeverNotSent_data();
    void anItemOnTheWireIsNeverNotSent();
    void refusedItemEndsWithOne();
    void silentModuleEndsWithTwo();
    void interruptedWriteEndsItsItemThenStops_data();
    void interruptedWriteEndsItsItemThenStops();
    void aSecondSignalEndsAtOnce();
    void diffAsJsonIsOneDocument();
    void everyJsonOutputMatchesItsSchema_data();
    void everyJsonOutputMatchesItsSchema();
    void aSilentModuleIsNotAnUnreachableOne();
    void theJournalRecordsEachModule();
    void theQueueKeepsItsLimitAndOrder_data();
    void theQueueKeepsItsLimitAndOrder();
    void aStopRecordsTheModulesStillWaiting();
    void aHeldHistoryStopsEveryModuleAtOnce_data();
    void aHeldHistoryStopsEveryModuleAtOnce();
    void noDescriptorLeftIsSaidAsSuch_data();
    void noDescriptorLeftIsSaidAsSuch();
    void theRunLineIsDrawnOnlyOnATerminal();
    void helpListsEveryExitCode();
    void noWidgetsAndNoDisplay();

private:
    // A values file in the test's folder, by name.
    QString values(const QString &name, const QByteArray &content)
    {
        // The path comes back even when the file could not be opened, so that the call can sit
        // inside a data row; the fault then shows as a missing file in the program's own message.
        // QVERIFY cannot be used here, because it returns without a value. Writing a name a second
        // time replaces the earlier content.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    // The profile, the values files and the journals are created below this folder, which is
    // removed with its content when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_profile; // a valid file
};

void TestCli::initTestCase()
{
    // The journal goes to the test's folder, not the user's.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    // The profile holds a single parameter, 120 with the value 10007. A simulator starts with
    // 10001 there, so writing this file to a fresh one sends exactly one item, a count that
    // several tests rely on.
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
    // Well-formed JSON in the right format, so that the fault lies in the value alone: 130 takes
    // an option from 0 to 2 and the file gives 5. The message has to name the key,
    // parameters.130.value.
    writeFile(bad, R"({"format": "ardelo-config", "version": 1,
        "parameters": {"130": {"value": 5}}})");

    // The ports named in these rows, such as p or /dev/x, need not exist: each row has to be
    // refused for the reason it gives before a port is opened.
    QTest::newRow("no action") << QStringList{"--port", "/dev/x"} << "Falta la acción";
    QTest::newRow("two actions") << QStringList{"--read", "a", "--diff", file, "--port", "p"}
                                 << "Solo se puede pedir una acción";
    QTest::newRow("no module") << QStringList{"--diff", file} << "Falta el módulo";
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
    // Zero is out of range and refused; it is not taken to mean that there is no limit.
    QTest::newRow("bad timeout") << QStringList{"--diff", file, "--port", "p", "--timeout", "0"}
                                 << "--timeout: «0»";
    QTest::newRow("no such file") << QStringList{"--diff", "/nonexistent.ardelo.json", "--port",
                                                 "p"}
                                  << "No se puede abrir /nonexistent.ardelo.json: no existe.";
    QTest::newRow("a folder for a file")
        << QStringList{"--write", file, "--port", "p", "--values", m_dir.path()}
        << QStringLiteral("No se puede abrir %1: es una carpeta, no un archivo.").arg(m_dir.path());
    // The colon after the first name is missing. The message expected is the program's own, in
    // Spanish and with the line number, since the test also rejects some English words that the
    // system's texts would bring in.
    const QString broken = m_dir.filePath(QStringLiteral("roto.ardelo.json"));
    writeFile(broken, R"({"format" "ardelo-config"})");
    QTest::newRow("a file that is not JSON")
        << QStringList{"--diff", broken, "--port", "p"}
        << "roto.ardelo.json: El archivo no es JSON válido en la línea 1: falta «:» tras el nombre de un campo";
    // The option --all has to look for modules that are plugged in. The files are checked before
    // that, so this row gives the same error whether or not a module is connected to the machine.
    QTest::newRow("--all checks the files first")
        << QStringList{"--all", "--write", file, "--values", "/nonexistent.csv"}
        << "No se puede abrir /nonexistent.csv: no existe.";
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
    QTest::newRow("tcp without a port")
        << QStringList{"--diff", file, "--tcp", "host"} << "--tcp: «host» no es SERVIDOR:PUERTO";
    // The letter is refused because of the way the module is reached: over TCP it would arrive as
    // a question mark. The transport is known from --tcp here, and from the row's own key in the
    // fleet file further down.
    QTest::newRow("tcp and a letter it cannot carry")
        << QStringList{"--write", file, "--tcp", "127.0.0.1:1", "--set", "131=Peña"}
        << "--set 131: contiene «ñ», que el módulo recibiría por TCP como «?»";
    QTest::newRow("values outside a write")
        << QStringList{"--diff", file, "--port", "p", "--values", values("x.csv", "port,132\n")}
        << "--values solo sirve con --write";
    // A values file with a port column is itself the list of modules, so naming ports as well
    // would give two lists. A file with an imei column is not such a list: it needs --port or
    // --tcp beside it, as the row with solo.csv shows.
    QTest::newRow("values by port and --port")
        << QStringList{"--write",  file,
                       "--port",   "/dev/a",
                       "--values", values("otro.csv", "port,132\n/dev/a,111111\n/dev/b,222222\n")}
        << "otro.csv ya nombra los módulos por su puerto: quite --port y --tcp";
    QTest::newRow("values by port and --tcp")
        << QStringList{"--write",  file,
                       "--tcp",    "127.0.0.1:9",
                       "--values", values("tcp.csv", "port,132\n127.0.0.1:10,111111\n")}
        << "tcp.csv ya nombra los módulos por su puerto";
    QTest::newRow("fleet: neither a path nor HOST:PORT")
        << QStringList{"--write", file, "--values",
                       values("flota.csv", "port,132\n/dev/a,111111\nCOM3,222222\n")}
        << "flota.csv, línea 3, columna 1: «COM3» no es la ruta de un puerto ni SERVIDOR:PUERTO";
    // The port is 70000 and TCP ports end at 65535, so the key is refused although it has the form
    // of a host and a port.
    QTest::newRow("fleet: a port out of range")
        << QStringList{"--write", file, "--values",
                       values("rango.csv", "port,132\nhost:70000,111111\n")}
        << "rango.csv, línea 2, columna 1: «host:70000» no es la ruta";
    QTest::newRow("fleet: a row repeated")
        << QStringList{"--write", file, "--values",
                       values("doble.csv",
                              "port,132\n/dev/a,111111\n\n10.0.0.1:9,222222\n/dev/a,333333\n")}
        << "doble.csv, línea 5, columna 1: /dev/a ya tiene su línea (la 2)";
    QTest::newRow("fleet: a TCP row with a letter it cannot carry")
        << QStringList{"--write", file, "--values",
                       values("eñe.csv", "port,131\n10.0.0.1:9,Peña\n")}
        << "eñe.csv, línea 2, columna 131: contiene «ñ»";
    QTest::newRow("values by IMEI: not an IMEI")
        << QStringList{"--write",  file,
                       "--port",   "/dev/a",
                       "--values", values("imeis.csv", "imei,132\n35600000000001x,111111\n")}
        << "imeis.csv, línea 2, columna 1: «35600000000001x» no es un IMEI";
    QTest::newRow("values by IMEI and no module")
        << QStringList{"--write", file, "--values",
                       values("solo.csv", "imei,132\n356000000000017,111111\n")}
        << "Falta el módulo";
    QTest::newRow("values: a bad heading")
        << QStringList{"--write", file,       "--port",
                       "p",       "--values", values("cabecera.csv", "puerto,132\np,1\n")}
        << "cabecera.csv, línea 1: la primera columna debe ser «port» o «imei»";
    QTest::newRow("values: an unknown tag")
        << QStringList{"--write", file,       "--port",
                       "p",       "--values", values("tag.csv", "port,999\np,1\n")}
        << "tag.csv, línea 1, columna 2: «999» no es una etiqueta";
    // A bad value is placed by its tag, here column 130, while a fault in the heading or in the
    // key is placed by position, as column 2 or column 1 in the rows around it.
    QTest::newRow("values: a bad value")
        << QStringList{"--write",  file,
                       "--port",   "p",
                       "--values", values("valor.csv", "port,132,130\n/dev/p,123456,7\n")}
        << "valor.csv, línea 2, columna 130: no hay ninguna opción 7";
    QTest::newRow("values: a short row")
        << QStringList{"--write", file,       "--port",
                       "p",       "--values", values("corta.csv", "port,132,142\np,123456\n")}
        << "corta.csv, línea 2: se esperaban 3 columnas";
    QTest::newRow("a positional argument")
        << QStringList{"--diff", file, "--port", "p", "extra"} << "Sobra el argumento «extra»";
    // After a bare -- the remaining words are positional, so --all is refused here as a spare
    // argument and is not taken as the option.
    QTest::newRow("an argument after --")
        << QStringList{"--diff", file, "--port", "p", "--", "--all"}
        << "Sobra el argumento «--all»";
    QTest::newRow("a flag given a value")
        << QStringList{"--diff", file, "--port", "p", "--json=yes"} << "--json no lleva valor";
    QTest::newRow("a single-dash option")
        << QStringList{"--diff", file, "-x"} << "Opción desconocida: -x";
    QTest::newRow("json and json-lines")
        << QStringList{"--diff", file, "--port", "p", "--json", "--json-lines"}
        << "--json y --json-lines no van juntos";
    // Month 13 fits the pattern of the date but no calendar, so the check has to go beyond the
    // shape of the text.
    QTest::newRow("journal: a malformed date")
        << QStringList{"--journal", "--since", "2026-13-01"}
        << "--since: «2026-13-01» no es una fecha AAAA-MM-DD";
    QTest::newRow("journal: not an IMEI")
        << QStringList{"--journal", "--imei", "abc"} << "--imei: «abc» no es un IMEI (15 cifras)";
    QTest::newRow("read: two modules over TCP")
        << QStringList{"--read", file, "--tcp", "127.0.0.1:1", "--tcp", "127.0.0.1:2"}
        << "--read guarda un solo módulo: indique un solo --port o un solo --tcp";
    QTest::newRow("journal: too short for an IMEI")
        << QStringList{"--journal", "--imei", "123"} << "--imei: «123» no es un IMEI (15 cifras)";
    QTest::newRow("journal with a module")
        << QStringList{"--journal", "--port", "p"} << "--journal no habla con ningún módulo";
    QTest::newRow("since outside the journal")
        << QStringList{"--diff", file, "--port", "p", "--since", "2026-01-01"}
        << "--imei, --since y --detail solo sirven con --journal";
    QTest::newRow("jobs: none at once")
        << QStringList{"--diff", file, "--port", "p", "--jobs", "0"}
        << "--jobs: «0» no es un número de módulos a la vez entre 1 y 100000";
    QTest::newRow("jobs: negative")
        << QStringList{"--diff", file, "--port", "p", "--jobs", "-4"} << "--jobs: «-4»";
    QTest::newRow("jobs: not a number")
        << QStringList{"--diff", file, "--port", "p", "--jobs", "muchos"} << "--jobs: «muchos»";
    QTest::newRow("jobs with the journal")
        << QStringList{"--journal", "--jobs", "4"} << "--journal no habla con ningún módulo";
    QTest::newRow("set: the window's rule for the account")
        << QStringList{"--write", file, "--port", "p", "--set", "132=12ab"}
        << "--set 132: El número de cuenta tiene que ser de 6 dígitos.";
    QTest::newRow("values: the window's rule for the subscriber")
        << QStringList{"--write", file,       "--port",
                       "p",       "--values", values("abonado.csv", "port,142\n/dev/p,123\n")}
        << "abonado.csv, línea 2, columna 142: El número de abonado tiene que ser de 4 dígitos.";
    QTest::newRow("values by IMEI: fourteen digits")
        << QStringList{"--write",  file,
                       "--port",   "/dev/a",
                       "--values", values("imei14.csv", "imei,132\n35600000000001,123456\n")}
        << "imei14.csv, línea 2, columna 1: «35600000000001» no es un IMEI (15 cifras)";
    // The positions count from 1 and include the key column: with port first, the two columns
    // headed 132 are the second and the fourth.
    QTest::newRow("values: a column repeated")
        << QStringList{"--write",  file,
                       "--port",   "p",
                       "--values", values("doble-col.csv", "port,132,142,132\np,1,2,3\n")}
        << "doble-col.csv, línea 1: la columna 132 está repetida (columnas 2 y 4)";
    // A heading of 9 bytes and then 1048576 times the same character: 9 bytes more than 1 MiB. The
    // size has to be reported, not the single meaningless row that the content would amount to.
    QTest::newRow("values: more modules than the program holds")
        << QStringList{"--write", file, "--values",
                       values("enorme.csv", "port,132\n" + QByteArray(1024 * 1024, '#'))}
        << "enorme.csv es demasiado grande: un archivo de valores tiene como máximo 1 MB";
    QTest::newRow("set a list by its text")
        << QStringList{"--write", file, "--port", "p", "--set", "130=dos"}
        << "--set 130: se esperaba el número de una opción, de 0 a 2";
}

void TestCli::badArgumentsAreRefusedBeforeAnyPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // The row is checked at two levels: the functions in this process have to give the message,
    // and the program has to print the same one on standard error.
    const CliArgs args = parseAndLoad(arguments);
    QVERIFY2(args.error.contains(error), qPrintable(args.error));
    // The program says it and ends with 3 without opening the port; the help is offered
    // for the arguments' faults, not for a file's.
    const Run run = runCli(arguments);
    QCOMPARE(run.code, CliArgs::BadArguments);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // Parsing alone tells the two kinds of fault apart, because it reads no files: an error that
    // is present here lies in the arguments, and one that appears only after loadCliInputs lies in
    // a file.
    const bool argumentFault = !parseCliArgs(arguments).error.isEmpty();
    QCOMPARE(run.err.contains(QStringLiteral("Pruebe «ardelo-cli --help»")), argumentFault);
    // Nothing in English from Qt or the system.
    for (const char *english : {"No such file", "Permission denied", "directory", "unterminated"})
        QVERIFY2(!run.err.contains(QLatin1StringView(english)), qPrintable(run.err));
}

// A values file saved by a spreadsheet set to Spanish (';' between columns, CR LF,
// quoted fields) reads as the same file with commas; --all with nothing plugged in is
// no fault of the arguments.
void TestCli::aSpanishSpreadsheetFileIsRead()
{
    // The field with 0101 is quoted and has to keep its leading zero, so the columns are taken as
    // text and not as numbers. The second row leaves 132 empty, which is checked on its own below.
    const QString file = values(QStringLiteral("hoja.csv"),
                                "port;132;142\r\n/dev/a;123456;\"0101\"\r\n10.0.0.1:9;;0202\r\n");
    const CliArgs args = parseAndLoad({"--write", m_profile, "--values", file});
    QVERIFY2(args.error.isEmpty(), qPrintable(args.error));
    // The first column is headed port, so the file names the modules and the run needs no --port
    // or --tcp beside it.
    QVERIFY(args.fleet);
    QCOMPARE(args.rows.size(), 2);
    QCOMPARE(args.rows.at(0).values.value(132).toString(), QStringLiteral("123456"));
    QCOMPARE(args.rows.at(0).values.value(142).toString(), QStringLiteral("0101"));
    // An empty field means that the row says nothing about the parameter. The key is absent, not
    // present with an empty text, and that is what lets the value from --set or from the profile
    // stay in force for this module.
    QVERIFY(!args.rows.at(1).values.contains(132));
    QCOMPARE(args.rows.at(1).key, QStringLiteral("10.0.0.1:9"));

    // With a real module plugged in, --all would go and talk to it. The test stops here in that
    // case, and the rest runs on a machine that has none.
    if (!PortChoice::modulePorts().isEmpty())
        QSKIP("a module is plugged in");
    const Run run = runCli({"--all", "--diff", m_profile});
    // The code is 2, that of a module not reached, and not the 3 of bad arguments; the help is not
    // offered either.
    QCOMPARE(run.code, 2);
    QVERIFY(run.err.contains(QStringLiteral("--all: no hay ningún módulo conectado.")));
    QVERIFY(!run.err.contains(QStringLiteral("Pruebe")));
}

void TestCli::oneDeviceByTwoNamesCountsOnce()
{
    // An ordinary file is enough, since the arguments are loaded and no port is opened. What
    // matters is that the link and the file lead to the same place.
    const QString device = m_dir.filePath(QStringLiteral("ttyACM0"));
    writeFile(device, "");
    const QString link = m_dir.filePath(QStringLiteral("ardelo0"));
    QVERIFY(QFile::link(device, link));
    const CliArgs args = parseAndLoad({"--diff", m_profile, "--port", link, "--port", device});
    QVERIFY2(args.error.isEmpty(), qPrintable(args.error));
    // Of two names for one device the first one given is kept, here the link, so the order of the
    // options decides under which name the module is reported.
    QCOMPARE(args.ports, QStringList{link});
}

void TestCli::setOverridesTheFile()
{
    // --opt=value and --opt value alike, an option repeated.
    const CliArgs args = parseAndLoad(
        {"--write=" + m_profile, "--port=p", "--set", "120=10009", "--set=144=1", "--port", "q"});
    QVERIFY2(args.error.isEmpty(), qPrintable(args.error));
    QCOMPARE(args.ports, (QStringList{"p", "q"}));
    // The value from --set replaces the 10007 of the profile. The other parameter is not in the
    // profile and is added to it. Their types differ, text for 120 and a number for 144, so --set
    // converts its text according to the parameter.
    QCOMPARE(args.profile.parameters.value(120), QVariant(QStringLiteral("10009")));
    QCOMPARE(args.profile.parameters.value(144), QVariant(1));
    // Parsing alone reads no file: a file that is not there is found by the loading.
    CliArgs later = parseCliArgs({"--write", "/nonexistent.ardelo.json", "--port", "p"});
    QVERIFY2(later.error.isEmpty(), qPrintable(later.error));
    loadCliInputs(later);
    QVERIFY(later.error.contains(QStringLiteral("/nonexistent.ardelo.json")));
}

// Read one module to a file, change the file, program two modules from it at once,
// then compare both with it.
void TestCli::readWriteAndCompareTwoModulesSideBySide()
{
    // Each simulator is a process of its own, started with --verbose in the tests that read its
    // log. Two of them let the run show that modules are programmed side by side and that each
    // gets the whole change.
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
    // Two changes to what was read: parameter 120, and one operator cell that goes out as A12. The
    // file was read from the first module alone, but both simulators start with the same values,
    // so each one has to confirm exactly 2 items below.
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
        QCOMPARE(module[QStringLiteral("exit_code")].toInt(), 0);
        QCOMPARE(module[QStringLiteral("item_counts")][QStringLiteral("confirmed")].toInt(), 2);
        QCOMPARE(module[QStringLiteral("refused")].toInt(), 0);
    }
    QVERIFY(run.err.contains(QStringLiteral("programado"))); // the table stays on stderr
    for (SimProcess *sim : {&first, &second}) {
        // Retried because the simulator is another process: its log can reach this one a little
        // after the program has ended.
        QTRY_VERIFY(sim->log().contains(QStringLiteral("sp+120=10007")));
        QVERIFY(sim->log().contains(QStringLiteral("sp+A12=orange.es")));
        // Only what differed went out, and the reports were switched off at the end.
        QVERIFY(!sim->log().contains(QStringLiteral("sp+131=")));
        QVERIFY(sim->log().contains(QStringLiteral("sp+Ninf")));
    }

    run = runCli({"--port", one, "--port", two, "--diff", targetPath});
    QCOMPARE(run.code, 0);
    // The second module now holds 10007 and the file read at the start says 10001, so the
    // comparison ends with 1, the code for differences, and the text names the parameter with both
    // values.
    run = runCli({"--port", two, "--diff", read});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(
                 QStringLiteral("Puerto de comunicación GPRS: módulo «10007», archivo «10001»")),
             qPrintable(run.out));
}

// Each module gets its line of the values file, over the file and --set; by IMEI a
// line that no module matches stops the run before anything is written.
void TestCli::valuesGiveEachModuleItsOwn()
{
    SimProcess first, second;
    const QString one = first.start({QStringLiteral("--verbose")});
    const QString two = second.start({QStringLiteral("--verbose")});
    QVERIFY(!one.isEmpty() && !two.isEmpty());
    // The order of precedence with its numbers: for 142 the first module takes 1111 from its own
    // row, the second has an empty field there and takes 4444 from --set, and for 120 both take
    // 10007 from the profile. The second name is quoted to show that a quoted key matches just as
    // well.
    const QString byPort =
        values(QStringLiteral("modulos.csv"),
               QStringLiteral("port,132,142\r\n%1,111111,1111\r\n\"%2\",222222,\r\n")
                   .arg(one, two)
                   .toUtf8());
    // The file is the list of modules.
    Run run = runCli({"--write", m_profile, "--values", byPort, "--set", "142=4444"});
    QCOMPARE(run.code, 0);
    QTRY_VERIFY(first.log().contains(QStringLiteral("sp+132=111111")));
    QVERIFY(first.log().contains(QStringLiteral("sp+142=1111")));
    QVERIFY(first.log().contains(QStringLiteral("sp+120=10007")));
    QTRY_VERIFY(second.log().contains(QStringLiteral("sp+132=222222")));
    QVERIFY(second.log().contains(QStringLiteral("sp+142=4444"))); // empty field: --set's

    // Run again: what already matches is left alone.
    const qsizetype before = first.log().size();
    run = runCli({"--write", m_profile, "--values", byPort, "--set", "142=4444", "--json"});
    QCOMPARE(run.code, 0);
    const QJsonArray modules =
        QJsonDocument::fromJson(run.out.toUtf8())[QStringLiteral("modules")].toArray();
    QCOMPARE(modules.size(), 2);
    for (const QJsonValue &module : modules)
        QCOMPARE(module[QStringLiteral("status_text")].toString(), QStringLiteral("ya coincidía"));
    // The log's length from before the run marks where its own lines begin. A value goes out as a
    // tag, an equals sign and the value, while the requests to read carry no equals sign, so one
    // such character after the mark would mean that something was written.
    QVERIFY(!first.log().mid(before).contains(u'='));

    // By IMEI, a module with no line ends on its own, unwritten.
    const QString byImei = values(QStringLiteral("imei.csv"), "imei,132\n999999999999999,333333\n");
    const qsizetype again = first.log().size();
    run = runCli({"--port", one, "--write", m_profile, "--values", byImei});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("sin línea en imei.csv")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("línea 2: 999999999999999")), qPrintable(run.err));
    QVERIFY(!first.log().mid(again).contains(u'='));
}

void TestCli::eachModuleEndsOnItsOwn_data()
{
    QTest::addColumn<QList<ModuleCase>>("modules");
    QTest::addColumn<QString>("values"); // "none", "port" or "imei"
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("exitCode");

    const QString programmed = QStringLiteral("programado");
    // The values follow the order of the fields in ModuleCase: TCP or not, simulator arguments,
    // account number, IMEI, exit code, expected text and the event that brings on the fault. Where
    // the last field is left out, the fault keeps its default.
    const ModuleCase healthy{false, {}, "111111", {}, 0, programmed, {}};
    // Silent from its start. The expected text contains the timeout, 3 s, so this case fits only
    // rows whose timeout column says 3.
    const ModuleCase dead{false, {"--silent"}, "222222", {}, 2, "sin respuesta del módulo en 3 s",
                          {}};

    // In each row of this table the run's code is the highest among its modules: 0, 2 and 0 give 2
    // here, and 0 with 1 gives 1 further down. One failure is enough to show in the code, and a
    // lost module outweighs a refused item.
    QTest::newRow("no values: healthy and dead")
        << QList<ModuleCase>{healthy, dead, healthy} << "none"
        << "3" << 2;
    QTest::newRow("by port: dead before the others are read")
        << QList<ModuleCase>{dead, healthy, {true, {}, "333333", {}, 0, programmed, {}}} << "port"
        << "3" << 2;
    // Answers that come 300 ms late leave time to act: the test silences the module when the
    // program reports it as read, while the write is still to be done.
    QTest::newRow("by port: dead after the others are read")
        << QList<ModuleCase>{healthy,
                             {false,
                              {"--delay", "300"},
                              "444444",
                              {},
                              2,
                              "el módulo ha dejado de responder",
                              "read"}}
        << "port"
        << "2" << 2;
    // Two items go to this module, 120 from the profile and 132 from its row. It is silenced after
    // the first item is reported, so at least one is confirmed, and that one has to be counted
    // although the module ends with a failure.
    QTest::newRow("by port: dead in the middle of the write")
        << QList<ModuleCase>{{false,
                              {"--delay", "300"},
                              "444444",
                              {},
                              2,
                              "el módulo ha dejado de responder",
                              "item"},
                             healthy}
        << "port"
        << "2" << 2;
    // With a period of 1000 ms the IMEI arrives inside the timeout of 3 s, so the slow module is
    // still matched with its line. The next row sets the period to 60000 ms against a timeout of 2
    // s, and the wait has to end without the IMEI.
    QTest::newRow("by IMEI: one slow to give it")
        << QList<ModuleCase>{{false, {}, "111111", "356000000000101", 0, programmed, {}},
                             {false,
                              {"--identity-late", "--period", "1000"},
                              "222222",
                              "356000000000102",
                              0,
                              programmed,
                              {}}}
        << "imei"
        << "3" << 0;
    QTest::newRow("by IMEI: one never gives it")
        << QList<ModuleCase>{{false, {}, "111111", "356000000000101", 0, programmed, {}},
                             {false,
                              {"--identity-late", "--period", "60000"},
                              "222222",
                              "356000000000102",
                              2,
                              "el módulo no ha dado su IMEI en 2 s",
                              {}}}
        << "imei"
        << "2" << 2;
    // The second module has an empty account number, so no line is written for its IMEI. It ends
    // with 1 and gets no value, while the module beside it is programmed as usual.
    QTest::newRow("by IMEI: one without a line")
        << QList<ModuleCase>{{false, {}, "111111", "356000000000101", 0, programmed, {}},
                             {true, {}, {}, "356000000000102", 1, "sin línea en valores.csv", {}}}
        << "imei"
        << "3" << 1;
    QTest::newRow("over TCP, answering 500 ms late")
        << QList<ModuleCase>{{true, {"--delay", "500"}, "555555", {}, 0, programmed, {}}} << "port"
        << "10" << 0;
    // Linked when its reply comes, not at the tick 3.5 s after the connection.
    QTest::newRow("over TCP, answering 600 ms late, --timeout 2")
        << QList<ModuleCase>{{true, {"--delay", "600"}, "555555", {}, 0, programmed, {}}} << "port"
        << "2" << 0;
    // Its replies lost, its reports still coming: the read-back ends at its deadline.
    QTest::newRow("mute from the read-back on, still reporting")
        << QList<ModuleCase>{{false,
                              {"--delay", "300", "--period", "1000"},
                              "666666",
                              {},
                              2,
                              "el módulo ha dejado de responder",
                              "linked",
                              "mute on"},
                             healthy}
        << "port"
        << "10" << 2;
    // The refused parameter is the only one in the profile, so this module still differs in one
    // item once the write is over; that is the single difference the text counts.
    QTest::newRow("no values: a refused item beside a healthy module")
        << QList<ModuleCase>{{false,
                              {"--refuse", "120"},
                              {},
                              {},
                              1,
                              "Puerto de comunicación GPRS rechazado; 1 diferencia tras programar",
                              {}},
                             healthy}
        << "none"
        << "3" << 1;
}

// Whatever happens to one module, the others are programmed and checked, each ends
// with its own result, and the run ends.
void TestCli::eachModuleEndsOnItsOwn()
{
    QFETCH(QList<ModuleCase>, modules);
    QFETCH(QString, values);
    QFETCH(QString, timeout);
    QFETCH(int, exitCode);

    std::vector<std::unique_ptr<SimProcess>> sims;
    // The names, the simulators and the cases share one index. An event from the program carries a
    // module's name; its place in this list leads to the simulator to act on and to the case to
    // compare with.
    QStringList names;
    QStringList arguments{"--write", m_profile, "--timeout", timeout, "--json-lines"};
    QString csv = values == u"imei" ? QStringLiteral("imei,132\n") : QStringLiteral("port,132\n");
    for (const ModuleCase &module : modules) {
        auto sim = std::make_unique<SimProcess>();
        QStringList simArgs = module.simArgs;
        simArgs << QStringLiteral("--verbose");
        if (!module.imei.isEmpty())
            simArgs << QStringLiteral("--imei") << module.imei;
        QString name;
        if (module.tcp) {
            const quint16 port = sim->startTcp(simArgs);
            QVERIFY(port);
            name = QStringLiteral("127.0.0.1:%1").arg(port);
        } else {
            name = sim->start(simArgs);
            QVERIFY(!name.isEmpty());
        }
        names << name;
        // With a port column the values file lists the modules by itself and the program refuses
        // --port or --tcp beside it, so the names go on the command line for the other two kinds
        // of row alone.
        if (values != u"port")
            arguments << (module.tcp ? QStringLiteral("--tcp") : QStringLiteral("--port")) << name;
        // A case without an account number adds no line, which is how a module missing from the
        // file is made.
        if (!module.row.isEmpty())
            csv += (values == u"imei" ? module.imei : name) + u',' + module.row + u'\n';
        sims.push_back(std::move(sim));
    }
    if (values != u"none")
        arguments << QStringLiteral("--values")
                  << this->values(QStringLiteral("valores.csv"), csv.toUtf8());

    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted());
    QJsonObject summary;
    QList<int> silenced;
    QList<int> confirmed(modules.size(), 0);
    // Output arrives in pieces that need not end at a line's end. The bytes gather here, and the
    // inner loop takes off one complete line at a time, leaving an unfinished tail for the next
    // read.
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    // Goes on while the program runs or output is still unread. Stopping at the end of the process
    // alone could lose the last lines, among them the summary that the checks below are built on.
    while (cli.state() != QProcess::NotRunning || cli.bytesAvailable() > 0) {
        QVERIFY2(clock.elapsed() < 60000, "the run did not end");
        cli.waitForReadyRead(50);
        pending += cli.readAllStandardOutput();
        for (qsizetype eol; (eol = pending.indexOf('\n')) >= 0; pending.remove(0, eol + 1)) {
            const QJsonObject event = QJsonDocument::fromJson(pending.left(eol)).object();
            QVERIFY2(!event.isEmpty(), pending.left(eol).constData()); // every line is JSON
            const QString kind = event.value(QStringLiteral("event")).toString();
            const int index = int(names.indexOf(event.value(QStringLiteral("module")).toString()));
            // The fault is sent on an event from the program itself and not after a fixed delay,
            // so it falls in the same phase on a slow machine too. It is sent once per module,
            // because an event such as an item can come several times.
            if (index >= 0 && kind == modules.at(index).silenceAfter && !silenced.contains(index)) {
                QVERIFY(sims.at(index)->control(modules.at(index).fault));
                silenced << index;
            }
            if (kind == u"item" && event.value(QStringLiteral("status")).toString() == u"confirmed")
                ++confirmed[index];
            if (kind == u"summary")
                summary = event;
        }
    }
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(err));
    const QJsonArray results = summary.value(QStringLiteral("modules")).toArray();
    QCOMPARE(results.size(), modules.size());
    for (int i = 0; i < modules.size(); ++i) {
        const ModuleCase &module = modules.at(i);
        const QJsonObject result = results.at(i).toObject();
        // The results are compared index by index with the names as given, so the summary has to
        // keep the order of the command line or of the file, whichever module ended first.
        QCOMPARE(result.value(QStringLiteral("module")).toString(), names.at(i));
        QVERIFY2(result.value(QStringLiteral("status_text")).toString().contains(module.result),
                 qPrintable(names.at(i) + u' '
                            + result.value(QStringLiteral("status_text")).toString()));
        QCOMPARE(result.value(QStringLiteral("exit_code")).toInt(), module.code);
        // Every confirmed item is counted, those before a failure too.
        QCOMPARE(result[QStringLiteral("item_counts")][QStringLiteral("confirmed")].toInt(),
                 confirmed.at(i));
        if (module.silenceAfter == u"item")
            QVERIFY(confirmed.at(i) >= 1);
        SimProcess &sim = *sims.at(i);
        if (module.code == 0) {
            QTRY_VERIFY(sim.log().contains(QStringLiteral("sp+120=10007")));
            if (values != u"none")
                QVERIFY(sim.log().contains(QStringLiteral("sp+132=") + module.row));
        }
        if (module.row.isEmpty() && values != u"none") { // no line: not touched
            // An absence cannot be retried until it comes true, so log lines still on their way
            // get 100 ms to arrive before the log is searched for a written value.
            QTest::qWait(100);
            QVERIFY2(!sim.log().contains(u'='), qPrintable(sim.log()));
        }
    }
    // Shows that the planned faults were really sent, and to no other module. Without it, a row
    // whose event did not come could end as expected for another reason.
    for (int i = 0; i < modules.size(); ++i)
        QCOMPARE(silenced.contains(i), !modules.at(i).silenceAfter.isEmpty());
}

void TestCli::aModuleOverTcp()
{
    SimProcess sim;
    const quint16 port = sim.startTcp({QStringLiteral("--verbose")});
    QVERIFY(port);
    const QString module = QStringLiteral("127.0.0.1:%1").arg(port);
    const Run run = runCli({"--tcp", module, "--write", m_profile});
    QCOMPARE(run.code, 0);
    QTRY_VERIFY(sim.log().contains(QStringLiteral("sp+120=10007")));
    // A comparison with the file just written ends with 0, which shows that the module kept the
    // value and that the same transport serves for reading.
    QCOMPARE(runCli({"--tcp", module, "--diff", m_profile}).code, 0);
    // Nobody listening: the link cannot be made.
    QCOMPARE(runCli({"--tcp", "127.0.0.1:1", "--diff", m_profile, "--timeout", "2"}).code, 2);
}

void TestCli::anItemOnTheWireIsNeverNotSent_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("firstOver"); // "pty" or "tcp"; the re-run is over TCP
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("the pty closed after the module stored it")
        << QStringList{"--hang-up-on-write", "1"} << "pty"
        << "10"
        << "se ha perdido la conexión con el módulo";
    QTest::newRow("the TCP connection closed before its echo")
        << QStringList{"--hang-up-on-write", "1"} << "tcp"
        << "10"
        << "el módulo ha cerrado la conexión";
    // The link stays up in this row and the answers alone are missing, so the program can find out
    // by its timeout only; 1 s keeps that wait short.
    QTest::newRow("no echo for longer than --timeout")
        << QStringList{"--drop-echoes", "1000"} << "pty"
        << "1"
        << "el módulo ha dejado de responder";
}

// A module that took an item and was lost before confirming it: the journal says the
// item was sent and unanswered (the module may hold it), never that it was not sent,
// and the summary counts it so. The re-run finds the value on the module.
void TestCli::anItemOnTheWireIsNeverNotSent()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QString, firstOver);
    QFETCH(QString, timeout);
    QFETCH(QString, outcome);
    // A journal folder for each row, named after it, so that the two lines counted below are this
    // row's two runs and nothing else.
    const QString data = m_dir.filePath(QStringLiteral("wire-") + QTest::currentDataTag());
    qputenv("XDG_DATA_HOME", data.toUtf8());

    // One module behind both a pty and a TCP port: what is stored over one is read
    // over the other.
    SimProcess sim;
    const QString pty = sim.start(QStringList{"--verbose", "--tcp", "0"} + simArgs);
    QVERIFY(!pty.isEmpty());
    // The simulator gives the pseudo-terminal's name first and then a second line, "TCP " followed
    // by the address. Those four characters are cut off to get the name used with --tcp.
    const QString tcpLine = sim.nextLine();
    QVERIFY2(tcpLine.startsWith(QStringLiteral("TCP ")), qPrintable(tcpLine));
    const QString tcp = tcpLine.mid(4);

    const QString first = firstOver == u"pty" ? QStringLiteral("--port") : QStringLiteral("--tcp");
    const QString place = firstOver == u"pty" ? pty : tcp;
    Run run = runCli({first, place, "--write", m_profile, "--timeout", timeout, "--json"});
    QCOMPARE(run.code, 2);
    QTRY_VERIFY(sim.log().contains(QStringLiteral("sp+120=10007")));
    const QJsonObject summary =
        QJsonDocument::fromJson(run.out.toUtf8())[QStringLiteral("modules")][0].toObject();
    QVERIFY2(summary[QStringLiteral("status_text")].toString().contains(outcome),
             qPrintable(run.out));
    QCOMPARE(summary[QStringLiteral("item_counts")][QStringLiteral("unanswered")].toInt(), 1);
    QCOMPARE(summary[QStringLiteral("item_counts")][QStringLiteral("not_sent")].toInt(), 0);

    // The re-run, over TCP to the same module: it holds the value already.
    run = runCli({"--tcp", tcp, "--write", m_profile, "--json"});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("ya coincidía")), qPrintable(run.out));

    const QList<QByteArray> lines = journalLines();
    // The journal lists the oldest pass first: the run that lost its module, then the re-run. The
    // re-run leaves a line as well, although it had nothing to send.
    QCOMPARE(lines.size(), 2);
    const QJsonArray items =
        QJsonDocument::fromJson(lines.at(0))[QStringLiteral("items")].toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0)[QStringLiteral("item")].toString(), QStringLiteral("120"));
    QCOMPARE(items.at(0)[QStringLiteral("sent")].toString(), QStringLiteral("10007"));
    QCOMPARE(items.at(0)[QStringLiteral("status")].toString(), QStringLiteral("unanswered"));
    QCOMPARE(QJsonDocument::fromJson(lines.at(1))[QStringLiteral("status_text")].toString(),
             QStringLiteral("ya coincidía"));
    // The variable belongs to the whole process, so it is put back for the tests that come after
    // this one.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

void TestCli::refusedItemEndsWithOne()
{
    SimProcess sim;
    const QString pty = sim.start();
    QVERIFY(!pty.isEmpty());
    QVERIFY(sim.control("refuse 120"));
    const Run run = runCli({"--port", pty, "--write", m_profile, "--json"});
    // A refusal ends with 1 and not with 2: the module answered and the pass was carried through
    // to its check, while 2 is for a module that could not be reached or stopped answering.
    QCOMPARE(run.code, 1);
    const QJsonObject module = QJsonDocument::fromJson(run.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("modules"))
                                   .toArray()
                                   .first()
                                   .toObject();
    QCOMPARE(module[QStringLiteral("item_counts")][QStringLiteral("refused")].toInt(), 1);
    QCOMPARE(module[QStringLiteral("item_counts")][QStringLiteral("confirmed")].toInt(), 0);
    // A stable word for scripts, and for people the item that failed, by name.
    QCOMPARE(module.value(QStringLiteral("status")).toString(), QStringLiteral("refused"));
    QCOMPARE(module.value(QStringLiteral("module")).toString(), pty);
    QVERIFY2(module.value(QStringLiteral("status_text"))
                 .toString()
                 .startsWith(QStringLiteral(
                     "Puerto de comunicación GPRS rechazado; 1 diferencia tras programar")),
             qPrintable(module.value(QStringLiteral("status_text")).toString()));
    QVERIFY(run.err.contains(QStringLiteral("Puerto de comunicación GPRS rechazado")));
}

void TestCli::silentModuleEndsWithTwo()
{
    SimProcess sim;
    const QString pty = sim.start();
    QVERIFY(!pty.isEmpty());
    QVERIFY(sim.control("silent on"));
    const Run run = runCli({"--port", pty, "--diff", m_profile, "--timeout", "0.5"});
    QCOMPARE(run.code, 2);
    // Fractions of a second are accepted, and the message repeats the number with its decimal
    // point, 0.5.
    QVERIFY2(run.err.contains(QStringLiteral("sin respuesta del módulo en 0.5 s")),
             qPrintable(run.err));
    // A port that does not exist ends with the same code as a silent module; for a script both
    // mean that the module was not reached.
    QCOMPARE(runCli({"--port", "/nonexistent/tty", "--diff", m_profile}).code, 2);
}

void TestCli::interruptedWriteEndsItsItemThenStops_data()
{
    QTest::addColumn<int>("signalNumber"); // 0: standard output closed
    QTest::addColumn<int>("exitCode");
    // The codes are 128 plus the number of the signal, as shells report it: 2 for SIGINT gives
    // 130, 15 for SIGTERM gives 143 and 1 for SIGHUP gives 129. A reader that goes away is
    // reported with the code of SIGTERM.
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
    QTest::newRow("standard output closed") << 0 << 143;
}

// A signal, or a reader that went away, stops the run in order: the item under way
// ends, nothing after it goes out, and the module's reports are switched off.
void TestCli::interruptedWriteEndsItsItemThenStops()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    SimProcess sim;
    const QString pty = sim.start({QStringLiteral("--verbose")});
    QVERIFY(!pty.isEmpty());
    QVERIFY(sim.control("delay 300")); // every answer late: the write takes a while
    QProcess cli;
    // Four items are to be written, 120 from the profile and three from --set. The stop comes
    // early in that list, so the ones looked for afterwards as not sent are the later ones, 142
    // and 143.
    QStringList arguments{"--port", pty,        "--write", m_profile, "--set",     "132=111111",
                          "--set",  "142=2222", "--set",   "143=45",  "--timeout", "5"};
    if (signalNumber == 0) {
        // A reader that takes one line and goes: the next event finds no reader.
        arguments.prepend(QStringLiteral(ARDELO_CLI_PATH));
        arguments << QStringLiteral("--json-lines");
        // head takes one line and leaves, which closes the pipe. PIPESTATUS[0] is the exit status
        // of the program and not that of head, and bash ends with it, so the checks below work for
        // both branches. The word bash after the script fills $0; the arguments that follow it
        // become "$@".
        cli.start(QStringLiteral("bash"),
                  QStringList{"-c", "\"$@\" | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}", "bash"}
                      + arguments);
    } else {
        cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    }
    QVERIFY(cli.waitForStarted());
    if (signalNumber) {
        // Waits until the first item has reached the module, whose answer is 300 ms away, so the
        // signal falls between a value that was sent and its confirmation, the moment at which
        // stopping at once would leave the item in doubt.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral("sp+120=10007")), 10000);
        ::kill(pid_t(cli.processId()), signalNumber);
    }
    QVERIFY(cli.waitForFinished(20000));
    // The program ends by itself with a code and is not killed by the signal, which shows that it
    // handled the signal and had its chance to finish in order.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    QTRY_VERIFY(sim.log().contains(QStringLiteral("sp+Ninf")));
    // The item under way was answered; nothing after it went out.
    const QString log = sim.log();
    if (signalNumber)
        QVERIFY(log.contains(QStringLiteral("sp+120=10007")));
    QVERIFY(!log.contains(QStringLiteral("sp+142=")));
    QVERIFY(!log.contains(QStringLiteral("sp+143=")));
}

void TestCli::aSecondSignalEndsAtOnce()
{
    SimProcess sim;
    const QString pty = sim.start({QStringLiteral("--verbose")});
    QVERIFY(!pty.isEmpty());
    QProcess cli;
    // The timeout of 20 s is far longer than the delay of 3 s set below, so the program is still
    // waiting for the item when the signals come and has not given the module up.
    cli.start(QStringLiteral(ARDELO_CLI_PATH),
              {"--port", pty, "--write", m_profile, "--set", "132=111111", "--timeout", "20"});
    QVERIFY(cli.waitForStarted());
    const pid_t pid = pid_t(cli.processId());
    QVERIFY(pid > 0);
    // Read at once, then every answer late: the first item keeps the run waiting.
    QTRY_VERIFY(sim.log().contains(QStringLiteral("sp+Axx")));
    QVERIFY(sim.control("delay 3000"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral("sp+120=10007")), 10000);
    QCOMPARE(cli.state(), QProcess::Running);
    ::kill(pid, SIGTERM);
    // Well inside the 3 s before the answer is due, so a program that is still running here is
    // waiting for its item and has not simply been too quick to catch.
    QTest::qWait(200);
    QCOMPARE(cli.state(), QProcess::Running); // the first waits for the item
    ::kill(pid, SIGTERM);
    // About 1.2 s after the item went out at the latest, and so before its answer comes after 3 s:
    // an end within this second shows that the second signal does not wait for the item as the
    // first one did.
    QVERIFY(cli.waitForFinished(1000));
    QCOMPARE(cli.exitStatus(), QProcess::CrashExit); // ended by the signal itself
}

void TestCli::everyJsonOutputMatchesItsSchema_data()
{
    // Each output as a script reads it, against its schema in docs/schemas. In the
    // arguments: GOOD is a module that refuses 142, DEAD one that never answers,
    // TCP a module over TCP, PROFILE the profile, VALUES a values file with a line
    // no module uses, SAVED a file to read into. The rows run in order: the journal's
    // rows read what the runs above them wrote.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("schema");
    // The schema file describes several forms; this names the one that the output has to match.
    // The next column says whether each line is a JSON value of its own or the whole output is
    // one.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<int>("exitCode");

    const QString run = QStringLiteral("run.schema.json");
    const QString journal = QStringLiteral("journal.schema.json");
    // The refused 142 alone would give 1; the silent module beside it raises the run's code to 2.
    QTest::newRow("write two, one refusing, one silent: lines")
        << QStringList{"--port", "GOOD",     "--port",    "DEAD", "--write",     "PROFILE",
                       "--set",  "142=4444", "--timeout", "1",    "--json-lines"}
        << run << "event" << true << 2;
    // The values file has one line for the IMEI of this module and one for an IMEI that no
    // simulator here has. The expected code is 0, so the line left over does not count as a
    // failure.
    QTest::newRow("write with values, over TCP: document")
        << QStringList{"--tcp", "TCP", "--write", "PROFILE", "--values", "VALUES", "--json"} << run
        << "run" << false << 0;
    QTest::newRow("read: document")
        << QStringList{"--port", "GOOD", "--read", "SAVED", "--json"} << run << "run" << false << 0;
    QTest::newRow("diff: lines") << QStringList{"--port", "GOOD", "--diff", "PROFILE",
                                                "--json-lines"}
                                 << run << "event" << true << 1;
    QTest::newRow("diff, no module answers: document")
        << QStringList{"--port", "DEAD", "--diff", "PROFILE", "--timeout", "0.3", "--json"} << run
        << "run" << false << 2;
    QTest::newRow("journal: document")
        << QStringList{"--journal", "--json"} << journal << "journal" << false << 0;
    QTest::newRow("journal: lines")
        << QStringList{"--journal", "--json-lines"} << journal << "passLine" << true << 0;
    QTest::newRow("journal, one IMEI: document")
        << QStringList{"--journal", "--imei", "356000000000911", "--json"} << journal << "journal"
        << false << 0;
}

void TestCli::everyJsonOutputMatchesItsSchema()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, schema);
    QFETCH(QString, shape);
    QFETCH(bool, lines);
    QFETCH(int, exitCode);

    // A journal of its own, so that what it holds is what these rows wrote.
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("schema-data")).toUtf8());
    // Puts the old folder back on leaving the function, also when a failed check returns early.
    // The saved value is captured by reference, which works because it is declared before the
    // guard and so outlives it.
    const auto restore = qScopeGuard([&data] { qputenv("XDG_DATA_HOME", data); });

    // Started afresh for each row with the same IMEIs, so what one row writes to a module is gone
    // in the next, while the journal folder stays. That is why the comparison row finds a
    // difference although an earlier row wrote the same profile.
    SimProcess good, dead, tcp;
    const QString goodPort = good.start({"--imei", "356000000000911", "--refuse", "142"});
    const QString deadPort = dead.start({"--silent"});
    const quint16 tcpPort = tcp.startTcp({"--imei", "356000000000912"});
    QVERIFY(!goodPort.isEmpty() && !deadPort.isEmpty() && tcpPort);
    const QString valuesPath =
        values(QStringLiteral("schema.csv"),
               QByteArray("imei,132\r\n356000000000912,111111\r\n356000000000999,222222\r\n"));
    // The ports are known once the simulators run, which is after the rows were made, so the words
    // are replaced here. QFETCH gives a copy of the row's list, and the table itself stays as it
    // was.
    for (QString &argument : arguments) {
        if (argument == u"GOOD")
            argument = goodPort;
        else if (argument == u"DEAD")
            argument = deadPort;
        else if (argument == u"PROFILE")
            argument = m_profile;
        else if (argument == u"TCP")
            argument = QStringLiteral("127.0.0.1:%1").arg(tcpPort);
        else if (argument == u"VALUES")
            argument = valuesPath;
        else if (argument == u"SAVED")
            argument = m_dir.filePath(QStringLiteral("schema-read.ardelo.json"));
    }
    const Run ran = runCli(arguments);
    QVERIFY2(ran.code == exitCode, qPrintable(ran.err));
    // Checked before the validator is asked, so that a run that printed nothing cannot pass as one
    // whose output is valid.
    QVERIFY2(!ran.out.trimmed().isEmpty(), qPrintable(ran.err));

    QProcess validator;
    validator.start(QStringLiteral("python3"),
                    {QStringLiteral(ARDELO_SOURCE_DIR "/tests/cli/validate_json.py"),
                     QStringLiteral(ARDELO_SOURCE_DIR "/docs/schemas/") + schema, shape,
                     lines ? QStringLiteral("--lines") : QStringLiteral("--document")});
    QVERIFY(validator.waitForStarted());
    validator.write(ran.out.toUtf8());
    // Tells the script that its input has ended; without it, a reader that waits for the end of
    // the output would not return.
    validator.closeWriteChannel();
    QVERIFY(validator.waitForFinished(30000));
    QVERIFY2(validator.exitCode() == 0,
             qPrintable(QString::fromUtf8(validator.readAllStandardError()) + u'\n' + ran.out));
}

void TestCli::aSilentModuleIsNotAnUnreachableOne()
{
    // A module that takes the connection and says nothing is silent; nobody listening
    // is unreachable. Each has its own word for scripts.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString listening = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    struct Case {
        QString module;
        QString status;
        QString text;
    };
    // The first address is a server in this test that sends nothing; the second is a port where no
    // listener is expected. The text is compared for the first case alone, as an empty text skips
    // that check.
    const QList<Case> cases{
        {listening, QStringLiteral("silent"),
         QStringLiteral("el módulo acepta la conexión pero no responde en 0.5 s")},
        {QStringLiteral("127.0.0.1:1"), QStringLiteral("unreachable"), {}},
    };
    for (const Case &c : cases) {
        QProcess cli;
        cli.start(QStringLiteral(ARDELO_CLI_PATH),
                  {"--tcp", c.module, "--diff", m_profile, "--timeout", "0.5", "--json"});
        // The test's own loop turns, so that the server takes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 20000);
        QCOMPARE(cli.exitCode(), 2);
        const QJsonObject module =
            QJsonDocument::fromJson(cli.readAllStandardOutput())[QStringLiteral("modules")][0]
                .toObject();
        QCOMPARE(module[QStringLiteral("status")].toString(), c.status);
        if (!c.text.isEmpty())
            QCOMPARE(module[QStringLiteral("status_text")].toString(), c.text);
    }
}

void TestCli::diffAsJsonIsOneDocument()
{
    SimProcess sim;
    const QString pty = sim.start();
    QVERIFY(!pty.isEmpty());
    // Differs from a fresh simulator in both of its parameters: 120 is 10001 there against 10009
    // here, and 132 is not 999999. Parameters that the file does not mention are not compared, so
    // exactly 2 differences are expected.
    const QString other = m_dir.filePath(QStringLiteral("otro.ardelo.json"));
    writeFile(other, R"({"format": "ardelo-config", "version": 1,
        "parameters": {"120": {"value": "10009"}, "132": {"value": "999999"}}})");
    const Run run = runCli({"--port", pty, "--diff", other, "--json"});
    QCOMPARE(run.code, 1);
    QJsonParseError error{};
    // The whole of standard output is parsed at once, so a line of the table for people mixed into
    // it would be a parse error here.
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    const QJsonArray differences =
        document[QStringLiteral("modules")][0][QStringLiteral("differences")].toArray();
    QCOMPARE(differences.size(), 2);
    QCOMPARE(differences.at(0)[QStringLiteral("item")].toString(), QStringLiteral("120"));
    QCOMPARE(differences.at(0)[QStringLiteral("file_value")].toString(), QStringLiteral("10009"));
    QCOMPARE(document[QStringLiteral("modules")][0][QStringLiteral("status")].toString(),
             QStringLiteral("differs"));
    QCOMPARE(document[QStringLiteral("exit_code")].toInt(), 1);
    QVERIFY(run.err.contains(QStringLiteral("2 diferencias"))); // the table, for people
}

// Each module of a write run leaves one line in the journal, whatever its end; the
// journal is listed by IMEI and date.
void TestCli::theJournalRecordsEachModule()
{
    const QString data = m_dir.filePath(QStringLiteral("journal-data"));
    qputenv("XDG_DATA_HOME", data.toUtf8());
    SimProcess good, dead;
    const QString one = good.start(
        {QStringLiteral("--imei"), QStringLiteral("356000000000201"), QStringLiteral("--verbose")});
    const QString two = dead.start({QStringLiteral("--silent")});
    QVERIFY(!one.isEmpty() && !two.isEmpty());
    // The value of 180 is the SMS code, chosen so that it can be searched for afterwards: it must
    // not turn up in the journal's lines nor in its listing for people.
    Run run = runCli({"--port", one, "--port", two, "--write", m_profile, "--set", "180=4321",
                      "--timeout", "1"});
    QCOMPARE(run.code, 2);
    run = runCli({"--port", one, "--write", m_profile, "--set", "180=4321"}); // matches now

    const QList<QByteArray> lines = journalLines();
    // Two lines come from the first run, one per module, and one from the second run, which found
    // nothing to change.
    QCOMPARE(lines.size(), 3);
    QVERIFY(!lines.join().contains("4321")); // the SMS code never
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1)).object();
    const QJsonObject third = QJsonDocument::fromJson(lines.at(2)).object();
    // The two modules of the first run work side by side, so their lines can stand in either
    // order; the module's name tells which is which.
    const QJsonObject written = first[QStringLiteral("module")] == QJsonValue(one) ? first : second;
    const QJsonObject failed = first[QStringLiteral("module")] == QJsonValue(one) ? second : first;
    QCOMPARE(written[QStringLiteral("imei")].toString(), QStringLiteral("356000000000201"));
    QCOMPARE(written[QStringLiteral("program")].toString(), QStringLiteral("ardelo-cli"));
    QCOMPARE(written[QStringLiteral("transport")].toString(), QStringLiteral("serial"));
    QCOMPARE(written[QStringLiteral("items")].toArray().size(), 2);
    const QJsonObject item = written[QStringLiteral("items")][0].toObject();
    QCOMPARE(item[QStringLiteral("item")].toString(), QStringLiteral("120"));
    QCOMPARE(item[QStringLiteral("before")].toString(), QStringLiteral("10001"));
    QCOMPARE(item[QStringLiteral("sent")].toString(), QStringLiteral("10007"));
    QCOMPARE(item[QStringLiteral("status")].toString(), QStringLiteral("confirmed"));
    // The second item is the SMS code from --set. That it was sent is recorded, but the value is
    // replaced by four asterisks.
    QCOMPARE(written[QStringLiteral("items")][1][QStringLiteral("sent")].toString(),
             QStringLiteral("****"));
    // The silent module gave no IMEI, which is recorded as null and not as an empty text, and its
    // list of items is empty because nothing was sent to it.
    QVERIFY(failed[QStringLiteral("imei")].isNull());
    QCOMPARE(failed[QStringLiteral("exit_code")].toInt(), 2);
    QVERIFY(failed[QStringLiteral("items")].toArray().isEmpty());
    QCOMPARE(third[QStringLiteral("status_text")].toString(), QStringLiteral("ya coincidía"));
    QVERIFY(third[QStringLiteral("items")].toArray().isEmpty());

    // Listed and filtered.
    run = runCli({"--journal", "--imei", "356000000000201", "--json"});
    // Two passes carry this IMEI, the write and the re-run. The pass of the silent module has
    // none, so the filter leaves it out.
    QCOMPARE(run.code, 0);
    QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8())[QStringLiteral("passes")].toArray().size(),
             2);
    // For people: one line per module and run with its items counted, in Spanish; every
    // item with --imei or --detail, secrets masked.
    run = runCli({"--journal"});
    QVERIFY2(run.out.contains(QRegularExpression(
                 QStringLiteral("356000000000201  \\S+ +2 confirmados +programado\n"))),
             qPrintable(run.out));
    // The English word belongs to the JSON outputs. The Spanish "confirmados" of this listing does
    // not contain it, so finding it here would mean that a raw status had leaked into the text for
    // people.
    QVERIFY(!run.out.contains(QStringLiteral("confirmed")));
    run = runCli({"--journal", "--imei", "356000000000201"});
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral(
                 "Puerto de comunicación GPRS \\(120\\) +10001 +→ +10007 +confirmado"))),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QRegularExpression(
        QStringLiteral("Password SMS \\(180\\) +\\*\\*\\*\\* +→ +\\*\\*\\*\\* +confirmado"))));
    QVERIFY(!run.out.contains(QStringLiteral("4321")));
    QCOMPARE(runCli({"--journal", "--detail"}).out.count(QStringLiteral("(ardelo-cli ")), 3);
    // A filter that matches nothing is named, and the journal's other passes said.
    for (const auto &[filter, words] :
         {std::pair{QStringList{"--imei", "356000000000999"},
                    "No hay nada del IMEI 356000000000999"},
          std::pair{QStringList{"--since", "2999-01-01"}, "No hay nada desde el 2999-01-01"}}) {
        // A filter that finds nothing is no failure: the code stays 0 and the explanation goes to
        // standard error, which keeps standard output clean for a script.
        run = runCli(QStringList{"--journal"} + filter);
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.contains(QString::fromUtf8(words))
                     && run.err.contains(QStringLiteral("que tiene otras pasadas")),
                 qPrintable(run.err));
    }
    // An older journal's file beside the database is taken in once, its corrupt
    // line named with its place. Its lines were written under two time zones, out of
    // order: listed by the instant, in local time with the offset.
    const QString path = data + QStringLiteral("/ardelo-config/journal.jsonl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line is not JSON. The two valid ones follow with the later instant first: 06:00 at
    // +00:00 is 06:00 UTC, and 10:00 at +05:00 is 05:00 UTC. Sorted by their text they would stay
    // in this order; sorted by instant, the IMEI ending in 301 has to come first.
    file.write("roto\n");
    file.write(
        R"({"code":0,"end":"b","imei":"356000000000302","items":[],"port":"x","module_version":"",)"
        R"("program":"ardelo-cli","program_version":"0.1.0","time":"2020-01-01T06:00:00+00:00",)"
        R"("transport":"tcp"})"
        "\n"
        R"({"code":0,"end":"a","imei":"356000000000301","items":[],"port":"x","module_version":"",)"
        R"("program":"ardelo-cli","program_version":"0.1.0","time":"2020-01-01T10:00:00+05:00",)"
        R"("transport":"tcp"})"
        "\n");
    file.close();
    run = runCli({"--journal", "--imei", "356000000000302"});
    QVERIFY2(run.err.contains(path + QStringLiteral(", línea 1")), qPrintable(run.err));
    QVERIFY(run.out.contains(QStringLiteral("356000000000302")));
    // The old file is gone once its lines are in the database, and so its corrupt line is not
    // reported again by the next run.
    QVERIFY(!QFile::exists(path));
    QVERIFY(!runCli({"--journal"}).err.contains(QStringLiteral("línea 1"))); // once
    QProcess utc;
    // The listing shows local time, so the zone is fixed to UTC to get the same text on each
    // machine. The program is started directly because runCli has no way to pass an environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    utc.setProcessEnvironment(environment);
    utc.start(QStringLiteral(ARDELO_CLI_PATH), {"--journal", "--since", "2020-01-01"});
    QVERIFY(utc.waitForFinished());
    const QString listed = QString::fromUtf8(utc.readAllStandardOutput());
    QVERIFY2(listed.contains(QRegularExpression(
                 QStringLiteral("2020-01-01 05:00:00 \\+00:00  356000000000301.*\n"
                                "2020-01-01 06:00:00 \\+00:00  356000000000302"))),
             qPrintable(listed));
    // A date still to come matches no pass. With --json-lines the output is then empty, with no
    // empty document in its place.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    run = runCli({"--journal", "--since", tomorrow, "--json-lines"});
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.isEmpty());
    // A journal that cannot be read is said, with its file (a file that is not a
    // database), and a write then sends nothing.
    const QString database = data + QStringLiteral("/ardelo-config/journal.sqlite");
    QVERIFY(QFile::rename(database, database + QStringLiteral(".aparte")));
    // SQLite keeps these two files beside a database; if they exist, they belong to the one just
    // moved aside and must not lie next to the file that takes its name.
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written under the old journal's path, because the file object is still bound to it, and then
    // renamed to the database's name. A file of 4096 equal letters lacks the header by which
    // SQLite knows its own files.
    file.write(QByteArray(4096, 'x'));
    file.close();
    QVERIFY(QFile::rename(path, database));
    run = runCli({"--journal"});
    QCOMPARE(run.code, CliArgs::BadArguments);
    QVERIFY2(run.err.contains(database) && run.err.contains(QStringLiteral("no es un historial")),
             qPrintable(run.err));
    // Marks the log so that the search covers this run alone. The prefix looked for belongs to
    // requests as well as to values, so its absence shows that the module was not even read.
    const qsizetype mark = good.log().size();
    run = runCli({"--port", one, "--write", m_profile, "--set", "143=45"});
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(QStringLiteral("--journal-optional")), qPrintable(run.err));
    QVERIFY(!good.log().mid(mark).contains(QStringLiteral("sp+")));
    // Unless the user said to go on without it: then the summary says so.
    run = runCli({"--port", one, "--write", m_profile, "--set", "143=45", "--journal-optional"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.contains(QStringLiteral("Sin historial")), qPrintable(run.err));
    QTRY_VERIFY(good.log().mid(mark).contains(QStringLiteral("sp+143=45")));
    QVERIFY(QFile::remove(database));
    QVERIFY(QFile::rename(database + QStringLiteral(".aparte"), database));
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

void TestCli::theQueueKeepsItsLimitAndOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("failAtStart"); // end inside their own start
    QTest::newRow("fewer than the limit") << 3 << 10 << QList<int>{};
    QTest::newRow("one at a time") << 5 << 1 << QList<int>{};
    QTest::newRow("a full fleet in waves") << 2000 << 100 << QList<int>{};
    QTest::newRow("failed opens free their place") << 8 << 2 << QList<int>{0, 1, 2, 5};
    // Thousands of ports that cannot be opened end one after another, not nested.
    QList<int> all;
    for (int i = 0; i < 100000; ++i)
        all << i;
    // Each of these jobs ends inside the call that started it. A queue that started the next job
    // from within that ending would go one call deeper each time, and 100000 levels would exhaust
    // the stack.
    QTest::newRow("every open fails") << 100000 << 1000 << all;
}

void TestCli::theQueueKeepsItsLimitAndOrder()
{
    QFETCH(int, count);
    QFETCH(int, limit);
    QFETCH(QList<int>, failAtStart);
    // Looked up once for each start; searching the list itself would cost up to 100000 steps each
    // time in the last row.
    const QSet<int> failing(failAtStart.begin(), failAtStart.end());
    QList<int> started;
    QList<int> running; // started and not ended, oldest first
    int most = 0;
    std::unique_ptr<JobQueue> queue;
    // The pointer is declared first so that the function can refer to the queue. It is still null
    // while the constructor runs, so the first jobs have to be started by fill() and not by the
    // constructor.
    queue = std::make_unique<JobQueue>(count, limit, [&](int index) {
        started << index;
        running << index;
        most = qMax(most, int(running.size()));
        // The job being started is already counted as under way when its start function runs,
        // which is why its index goes into the list before this comparison.
        QCOMPARE(queue->underWay(), int(running.size()));
        if (failing.contains(index)) {
            running.removeOne(index);
            queue->ended(index);
        }
    });
    queue->fill();
    // The others end oldest first, each making room for the next.
    while (!running.isEmpty()) {
        // Taken out of the list before the queue is told, because ended() can start the next job
        // at once and the start function appends to the same list. The other order would count one
        // job too many and could break the limit in the check below.
        const int index = running.takeFirst();
        queue->ended(index);
    }
    QVERIFY(queue->allEnded());
    QCOMPARE(started.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(started.at(i), i);
    QVERIFY(most <= limit);
    // The limit must also be used in full: 3 jobs with a limit of 10 reach 3, and 2000 with a
    // limit of 100 reach 100. Where starts fail this is not asked, since those jobs end before
    // they can add up.
    if (failing.isEmpty())
        QCOMPARE(most, qMin(limit, count));

    // The defaults follow the open-file limit, within bounds.
    QCOMPARE(defaultJobs(1024), 480);
    // However low the limit on open files, one module can run; at the other end, a limit of
    // 1048576 files is cut to MaxDefaultJobs.
    QCOMPARE(defaultJobs(10), 1);
    QCOMPARE(defaultJobs(1 << 20), MaxDefaultJobs);
}

void TestCli::aHeldHistoryStopsEveryModuleAtOnce_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("code");
    // The history is held for longer than the 1 s that --journal-wait allows. Without a record
    // nothing more may be sent, which ends with 2; the interrupt gives its signal's code, and
    // going on without a record programs the modules and gives 0.
    QTest::newRow("the bound passes") << "wait" << 2;
    QTest::newRow("Ctrl+C during the wait") << "interrupt" << 130;
    QTest::newRow("going on without a record") << "optional" << 0;
}

// Another program holds the history's file mid-fleet for longer than the bound:
// said once, and every module under way stops before its next byte at once, not one
// bound after another; Ctrl+C during the wait ends the run then and there; with
// --journal-optional the run goes on and the summary says from when.
void TestCli::aHeldHistoryStopsEveryModuleAtOnce()
{
    QFETCH(QString, then);
    QFETCH(int, code);
    const QString data = m_dir.filePath(QStringLiteral("held-data-%1").arg(then));
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const QString profile = m_dir.filePath(QStringLiteral("tres.ardelo.json"));
    writeFile(profile, R"({"format": "ardelo-config", "version": 1, "parameters": {
        "120": {"value": "10007"}, "143": {"value": "45"}, "131": {"value": "9000"}}})");
    std::vector<std::unique_ptr<SimProcess>> sims;
    // The order matters to the last check: four words come first and then pairs of --tcp and an
    // address, so the address of module i stands at index 5 + 2 * i. Further options have to be
    // appended after the addresses, as --journal-optional is.
    QStringList arguments{"--write", profile, "--journal-wait", "1"};
    for (int i = 0; i < 6; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        const quint16 port = sims.back()->startTcp({QStringLiteral("--verbose")});
        QVERIFY(port);
        // Each answer comes 400 ms late, so that the modules are still in the middle of their
        // three items when the history is locked.
        QVERIFY(sims.back()->control("delay 400"));
        arguments << "--tcp" << QStringLiteral("127.0.0.1:%1").arg(port);
    }
    if (then == u"optional")
        arguments << "--journal-optional";
    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted());
    // The first item has gone out, so the run is past its start and the lock below falls in the
    // middle of the writes.
    QTRY_VERIFY_WITH_TIMEOUT(sims.front()->log().contains(QStringLiteral("sp+120=10007")), 15000);
    const QString name = QStringLiteral("held-%1").arg(then);
    {
        // The connection and the query live in a block of their own, because Qt wants a connection
        // removed only when no object uses it any more; removeDatabase comes right after the
        // block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(data + QStringLiteral("/ardelo-config/journal.sqlite"));
        QVERIFY(db.open());
        QSqlQuery hold(db);
        // Takes SQLite's write lock at once, without changing anything. Until the rollback the
        // program can add no record to this file.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer held;
        held.start();
        if (then == u"interrupt") {
            QTest::qWait(300); // into the wait
            ::kill(pid_t(cli.processId()), SIGINT);
        }
        // The lock is kept until the program has ended, so the run with --journal-optional too has
        // to reach its end without the history.
        QVERIFY(cli.waitForFinished(30000));
        // Six modules one bound after another would take six seconds.
        if (then != u"optional")
            QVERIFY2(held.elapsed() < 4000, qPrintable(QString::number(held.elapsed())));
        hold.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(name);
    QCOMPARE(cli.exitCode(), code);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    if (then == u"wait") {
        QCOMPARE(err.count(QStringLiteral("No se puede anotar en el historial")), 1);
        QVERIFY2(err.contains(QStringLiteral("ocupado desde hace demasiado")), qPrintable(err));
        // The simulators were started without an IMEI of their own and report the same default
        // one, so a count of 6 stands for the six modules, each with its own line in the summary.
        QCOMPARE(err.count(QRegularExpression(QStringLiteral("356000000000017 .* interrumpido\n"))),
                 6);
    } else if (then == u"optional") {
        QVERIFY2(err.contains(QStringLiteral("no consta en el historial")), qPrintable(err));
        QVERIFY2(err.contains(QRegularExpression(QStringLiteral("desde las [0-9]{2}:[0-9]{2}"))),
                 qPrintable(err));
        QCOMPARE(err.count(QRegularExpression(QStringLiteral("356000000000017 .* programado\n"))),
                 6);
    }
    // Whatever a module received is in the history as sent.
    QHash<QString, QString> sent; // module → items
    // Gathers for each module the items that the journal does not call not sent. The statuses are
    // not told apart here: an item without an answer counts as sent, as a confirmed one does.
    for (const QByteArray &line : journalLines()) {
        const QJsonObject pass = QJsonDocument::fromJson(line).object();
        for (const QJsonValue &item : pass[QStringLiteral("items")].toArray())
            if (item[QStringLiteral("status")].toString() != u"not_sent")
                sent[pass[QStringLiteral("module")].toString()] +=
                    item[QStringLiteral("item")].toString() + u' ';
    }
    // Checked in one direction: an item that appears in a simulator's log must be among the
    // recorded ones. With --journal-optional the run goes on while nothing can be recorded, so the
    // rule does not hold there and the check is left out.
    if (then != u"optional")
        for (size_t i = 0; i < sims.size(); ++i)
            for (const char *tag : {"120", "143", "131"})
                if (sims.at(i)->log().contains(QStringLiteral("sp+%1=").arg(QLatin1String(tag))))
                    QVERIFY2(sent.value(arguments.at(int(5 + 2 * i))).contains(QLatin1String(tag)),
                             tag);
}

// A run stopped with modules still waiting their turn: the module under way ends its
// item, and every module of the fleet has its journal line, the waiting ones "no
// iniciado" with nothing sent to them.
void TestCli::aStopRecordsTheModulesStillWaiting()
{
    const QString data = m_dir.filePath(QStringLiteral("stop-data"));
    qputenv("XDG_DATA_HOME", data.toUtf8());
    std::vector<std::unique_ptr<SimProcess>> sims;
    QByteArray fleet = "port,132\n";
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        const quint16 port = sims.back()->startTcp({QStringLiteral("--verbose")});
        QVERIFY(port);
        fleet += QStringLiteral("127.0.0.1:%1,%2\n").arg(port).arg(111111 + i).toUtf8();
    }
    // Only the first module is slowed. With --jobs 1 it is the one under way when the signal
    // comes, and the other two have not had their turn yet.
    QVERIFY(sims.front()->control("delay 300"));
    QProcess cli;
    cli.start(QStringLiteral(ARDELO_CLI_PATH),
              {"--write", m_profile, "--values", values(QStringLiteral("parada.csv"), fleet),
               "--jobs", "1", "--timeout", "5"});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sims.front()->log().contains(QStringLiteral("sp+120=10007")), 10000);
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 130);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(err.count(QStringLiteral("no iniciado")), 2);
    // Starts at 1, because the first module did receive commands. For the two that were waiting,
    // not even a request to read may appear.
    for (int i = 1; i < 3; ++i)
        QVERIFY(!sims.at(size_t(i))->log().contains(QStringLiteral("sp+")));

    const QList<QByteArray> lines = journalLines();
    QCOMPARE(lines.size(), 3);
    QStringList ends;
    for (const QByteArray &line : lines) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // The code of the interrupt, 130, is recorded for the module that was stopped and for the
        // two that were not started; the status text is what tells them apart.
        QCOMPARE(entry[QStringLiteral("exit_code")].toInt(), 130);
        ends << entry[QStringLiteral("status_text")].toString();
        if (ends.last() == QStringLiteral("no iniciado")) {
            // There was no contact with such a module, so its IMEI is not known and nothing can
            // have been sent.
            QVERIFY(entry[QStringLiteral("imei")].isNull());
            QVERIFY(entry[QStringLiteral("items")].toArray().isEmpty());
        }
    }
    QCOMPARE(ends.count(QStringLiteral("no iniciado")), 2);
    QCOMPARE(ends.count(QStringLiteral("interrumpido")), 1);
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

// A module that cannot be reached for want of a descriptor on this computer is said
// to be so, at once, never as a silent module nor as a port that cannot be opened:
// nothing was sent to it. A serial port needs two: the program's hold and the port.
void TestCli::noDescriptorLeftIsSaidAsSuch_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("spare"); // descriptors left free below the limit
    QTest::addColumn<QString>("outcome");
    const QString connection =
        QStringLiteral("este equipo no puede abrir otra conexión (sin descriptores");
    const QString port = QStringLiteral("este equipo no puede abrir otro puerto (sin descriptores");
    QTest::newRow("tcp") << false << 0 << connection;
    QTest::newRow("serial, none left") << true << 0 << port;
    // The single free descriptor goes to the hold and the port itself finds none. The message has
    // to be the same as with no descriptor at all.
    QTest::newRow("serial, one left for the hold") << true << 1 << port;
}

void TestCli::noDescriptorLeftIsSaidAsSuch()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens descriptors of its own to check memory, and with
    // none left it reports faults that are not there.
    QSKIP("no descriptor left is no ground for a sanitizer build");
#endif
    QFETCH(bool, serial);
    QFETCH(int, spare);
    QFETCH(QString, outcome);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // A pseudo-terminal opened by the test itself, because its master side is read at the end to
    // see whether a byte arrived. Being non-blocking, that read returns -1 at once when there is
    // nothing, where a blocking one would hang.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    QVERIFY(master >= 0);
    // Both calls are needed before the slave side can be opened by its name.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    ModuleJob::Options options;
    if (serial) {
        options.port = slave;
    } else {
        options.tcpHost = QStringLiteral("127.0.0.1");
        options.tcpPort = server.serverPort();
    }
    options.profile.parameters.insert(120, QStringLiteral("10007"));
    // The job runs in this process and not through the program: the limit applies to a whole
    // process and has to take hold exactly at the job's start, not while a new program is being
    // loaded.
    ModuleJob job(options);
    QSignalSpy finished(&job, &ModuleJob::finished);

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The limit is on a descriptor's number: the lowest free ones are out of reach.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree > 0);
    ::close(lowestFree);
    rlimit full = saved;
    // The limit is one more than the highest number that may be used. If 9 is the lowest free
    // number, a limit of 9 leaves nothing to open, and with one spare a limit of 10 leaves the
    // number 9 alone. dup gave that number, and closing it made it free again.
    full.rlim_cur = rlim_t(lowestFree + spare);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &full), 0);
    job.start();
    // Lifted as soon as start() returns and before a result is looked at, because the event loop
    // and the test library may need descriptors of their own.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(job.result().code, ModuleJob::LinkFailed);
    QVERIFY2(job.result().outcome.startsWith(outcome), qPrintable(job.result().outcome));
    // A wait of 0 just asks whether a connection has arrived; none may have.
    QVERIFY(!server.waitForNewConnection(0));
    char byte;
    QCOMPARE(::read(master, &byte, 1), -1); // nothing reached the module
    ::close(master);
}

// A fleet larger than the screen: on a terminal one line for the whole run, redrawn in
// place, and a summary of the failed modules and a count of the others; on a pipe
// each module's steps as plain lines and nothing redrawn.
void TestCli::theRunLineIsDrawnOnlyOnATerminal()
{
    const int count = 30;
    QProcess sim;
    // One simulator process serves the whole fleet and prints one line per module, "TCP " and the
    // address. It chooses the ports, so the values file is made from what it prints.
    sim.start(QStringLiteral(ARDELO_SIM_PATH),
              {"--tcp-fleet", QString::number(count), "--quiet", "--period", "3600000"});
    QVERIFY(sim.waitForStarted());
    QByteArray fleet = "port,132\n";
    for (int i = 0; i < count; ++i) {
        QVERIFY(sim.canReadLine() || sim.waitForReadyRead(10000));
        const QByteArray where = sim.readLine().trimmed().mid(4);
        QVERIFY2(where.startsWith("127.0.0.1:"), where.constData());
        fleet += where + ',' + QByteArray::number(200000 + i) + '\n';
    }
    const QString file = values(QStringLiteral("pantalla.csv"), fleet);
    const QStringList arguments{"--write", m_profile, "--values", file, "--jobs", "4"};

    int master = -1, slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    // The program opens the slave by this name as its standard error, while its standard output
    // stays a pipe, so the drawing has to depend on standard error. The test's own slave
    // descriptor stays open until the last read, so that the master does not report a hang-up when
    // the program ends.
    const QString slaveName = QString::fromLocal8Bit(::ttyname(slave));
    QProcess cli;
    cli.setStandardErrorFile(slaveName);
    cli.start(QStringLiteral(ARDELO_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted());
    QByteArray terminal;
    // Takes what is there and returns: the poll waits 0 ms, so an idle terminal does not block. It
    // has to be called during the run, because a terminal whose buffer is full would hold up the
    // program's writes.
    const auto drain = [&] {
        char buffer[4096];
        pollfd ready{master, POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            terminal.append(buffer, n);
        }
    };
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 50 ms and empties the terminal between them; the extra call after the
    // loop fetches what was written in the last slice.
    while (!cli.waitForFinished(50) && clock.elapsed() < 60000)
        drain();
    drain();
    ::close(slave);
    ::close(master);
    QCOMPARE(cli.exitCode(), 0);
    // In the expected texts \r goes back to the start of the line and \033[K clears it, so one
    // state replaces the other in place. The last state ends in \r\n, because a terminal by
    // default puts a carriage return before the newline that the program writes.
    const QString drawn = QString::fromUtf8(terminal);
    // Drawn at the first start, then at most a few times a second.
    QVERIFY2(drawn.startsWith(QStringLiteral("\r\033[KMódulos: 0 de 30 terminados, 1 en curso, "
                                             "29 esperando\r\033[K")),
             qPrintable(drawn.left(400)));
    QVERIFY(drawn.contains(QStringLiteral("\r\033[KMódulos: 30 de 30 terminados, 0 en curso, "
                                          "0 esperando\r\n")));
    QVERIFY(!drawn.contains(QStringLiteral("127.0.0.1:"))); // no module's own line
    QVERIFY(drawn.contains(QStringLiteral("30 módulos sin fallos: 30 programados.")));

    // Again on a pipe: every module has its value now.
    const Run run = runCli(arguments);
    QCOMPARE(run.code, 0);
    QVERIFY(!run.err.contains(u'\033'));
    QVERIFY(!run.err.contains(QStringLiteral("Módulos:")));
    // One plain line per module, 30 in all, although the modules run four at a time; on the
    // terminal above no address was shown.
    QCOMPARE(run.err.count(QStringLiteral(": ya coincidía\n")), count);
    QVERIFY(run.err.contains(QStringLiteral("30 módulos sin fallos: 30 ya coincidían.")));
    sim.write("quit\n");
    QVERIFY(sim.waitForFinished(10000));
}

void TestCli::helpListsEveryExitCode()
{
    const Run run = runCli({"--help"});
    QCOMPARE(run.code, 0);
    // Each code has to open a line of its own, indented by two spaces and followed by a
    // description. Three of them are ends by signal: 129, 130 and 143.
    for (const char *code : {"0", "1", "2", "3", "129", "130", "143"})
        QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("\\n  %1 +\\S").arg(code))),
                 code);
    QVERIFY(run.err.isEmpty());
}

void TestCli::noWidgetsAndNoDisplay()
{
    QProcess ldd;
    // ldd also lists the libraries that other libraries bring in, so a dependency on the graphical
    // parts of Qt would show even if the program did not ask for it directly.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ARDELO_CLI_PATH)});
    QVERIFY(ldd.waitForFinished(10000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Shows first that ldd gave a real listing; without it, an empty output would satisfy the two
    // checks that follow.
    QVERIFY(libraries.contains(QStringLiteral("libQt6Core")));
    QVERIFY(!libraries.contains(QStringLiteral("libQt6Widgets")));
    QVERIFY(!libraries.contains(QStringLiteral("libQt6Gui")));
}

// The port list has a header, and says when none of its ports is a module's.
void TestCli::portListSaysWhatItFound()
{
    const Run run = runCli({"--list-ports"});
    QCOMPARE(run.code, 0);
    // What the list holds depends on the machine that runs the test, so the checks follow what was
    // found. Finding no port at all still ends with 0, with the explanation on standard error.
    if (run.err.contains(QStringLiteral("No hay ningún puerto serie")))
        return; // a machine with no serial port at all
    QVERIFY2(run.out.startsWith(QStringLiteral("puerto")), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("USB")));
    if (!run.out.contains(QStringLiteral("módulo ArdeloTex")))
        QVERIFY2(run.err.contains(QStringLiteral("Ninguno de estos puertos es de un módulo")),
                 qPrintable(run.err));
}

// The summary counts the modules that ended well by their end: "3 programados".
void TestCli::endsAgreeWithTheirCount_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("said");
    QTest::newRow("one") << "programado" << 1 << "programado";
    QTest::newRow("programmed") << "programado" << 12 << "programados";
    QTest::newRow("already matched") << "ya coincidía" << 2 << "ya coincidían";
    QTest::newRow("the same") << "igual" << 3 << "iguales";
    // The plural falls on the first word and the file's name stays as it is, while in "ya
    // coincidía" it falls on the last; adding a letter at the end of the text would not do.
    QTest::newRow("saved, with its file") << "guardado en a.json" << 2 << "guardados en a.json";
}

void TestCli::endsAgreeWithTheirCount()
{
    QFETCH(QString, outcome);
    QFETCH(int, count);
    QFETCH(QString, said);
    QCOMPARE(outcomeCounted(outcome, count), said);
}

void TestCli::theSummaryFitsTheTerminal_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("headings"); // the table's, in order; none: a list
    QTest::newRow("write, 200 columns")
        << true << false << 200
        << QStringList{"módulo", "IMEI", "versión", "confirmados", "resultado"};
    // The columns for refused and not sent items appear because one module has such counts. The
    // row above has none and does without them, which leaves more room for the result.
    QTest::newRow("write with failures, 200 columns")
        << true << true << 200
        << QStringList{"módulo",     "IMEI",        "versión",  "confirmados",
                       "rechazados", "no enviados", "resultado"};
    QTest::newRow("write, 80 columns: the version goes")
        << true << false << 80 << QStringList{"módulo", "IMEI", "confirmados", "resultado"};
    QTest::newRow("write with failures, 100 columns: the result wraps")
        << true << true << 100
        << QStringList{"módulo", "IMEI", "confirmados", "rechazados", "no enviados", "resultado"};
    QTest::newRow("write with failures, 80 columns: a list") << true << true << 80 << QStringList{};
    QTest::newRow("read, 80 columns: no write counters")
        << false << false << 80 << QStringList{"módulo", "IMEI", "versión", "resultado"};
    // A width of 0 stands for no terminal, and so for no limit: the length of the lines is not
    // checked in this row.
    QTest::newRow("not a terminal: every column")
        << false << false << 0 << QStringList{"módulo", "IMEI", "versión", "resultado"};
}

void TestCli::theSummaryFitsTheTerminal()
{
    QFETCH(bool, writing);
    QFETCH(bool, failing);
    QFETCH(int, width);
    QFETCH(QStringList, headings);
    QList<ModuleJob::Result> results;
    for (int i = 0; i < 3; ++i) {
        ModuleJob::Result r;
        r.port = QStringLiteral("203.0.113.%1:10001").arg(10 + i);
        r.module = {QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"),
                    QStringLiteral("35600000000001%1").arg(i), ModuleIdentity::Transport::Tcp,
                    r.port};
        // The count is 0 for a read, and the two rows that read expect no column of confirmed
        // items.
        r.counts[ItemResult::Confirmed] = writing ? 12 : 0;
        r.outcome = writing ? QStringLiteral("programado") : QStringLiteral("igual");
        results << r;
    }
    // The middle one of three modules fails, so its long result has a row above and a row below
    // it. Its counts bring in the two extra columns, and its text is what has to wrap at 100
    // columns.
    if (failing) {
        results[1].counts[ItemResult::Refused] = 1;
        results[1].counts[ItemResult::NotSent] = 3;
        results[1].code = 1;
        results[1].outcome =
            QStringLiteral("Puerto de comunicación GPRS rechazado; 1 diferencia tras programar");
    }
    // The width is an argument, so the layouts are checked without a terminal.
    const QString text = summaryText(results, {}, {}, writing, width, 50);
    const QStringList lines = text.trimmed().split(u'\n');
    for (const QString &line : lines)
        QVERIFY2(width == 0 || line.size() <= width, qPrintable(text));
    if (headings.isEmpty()) {
        // A block per module: its name, then each value under its heading.
        QCOMPARE(lines.first(), results.first().port);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\n  rechazados +1\n"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("  resultado")), qPrintable(text));
        return;
    }
    // Headings are parted by two spaces or more; "no enviados" holds a single space and has to
    // come out as one heading.
    QCOMPARE(lines.first().split(QRegularExpression(QStringLiteral("  +"))), headings);
    // A wrapped result goes on under its own column.
    const bool wraps = width == 100;
    // Four lines are the headings and one line for each of the three modules. The single row of
    // 100 columns has to give more, since the failed module's result goes on below.
    QVERIFY2(wraps ? lines.size() > 4 : lines.size() == 4, qPrintable(text));
    if (wraps)
        QCOMPARE(lines.at(3).indexOf(QRegularExpression(QStringLiteral("\\S"))),
                 lines.first().indexOf(QStringLiteral("resultado")));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
