// "Instalar driver": the decisions of the program's side, without running anything.

#include "driverinstall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace driverinstall;

// Checks the installer's decisions as plain functions: how a process ending becomes an outcome, an
// outcome a message, and a path a quoted word, and which helper or rule file is accepted. Most
// tests are a table and a short function that makes one call and compares the answer. The searches
// for files run on temporary folders, while the ownership check gets a made-up stat function, so
// no root-owned files are needed. The metatype declarations let the enums be used as QTest
// columns.
Q_DECLARE_METATYPE(driverinstall::Outcome)
Q_DECLARE_METATYPE(driverinstall::Message::Icon)
Q_DECLARE_METATYPE(driverinstall::Trust)

class TestOutcomes : public QObject {
    Q_OBJECT
private slots:
    void endingGivesOutcome_data();
    void endingGivesOutcome();
    void outcomeMessage_data();
    void outcomeMessage();
    void windowsSaysWhereTheModuleIs();
    void elevatedCommandIsPkexecAndHelperOnly();
    void shellQuoting_data();
    void shellQuoting();
    void helperIsFoundFromTheProgramsFolderOnly_data();
    void helperIsFoundFromTheProgramsFolderOnly();
    void helperTrust_data();
    void helperTrust();
    void installedRuleIsLookedForWhereUdevReads_data();
    void installedRuleIsLookedForWhereUdevReads();
    void refusedPortHint_data();
    void refusedPortHint();
};

// The rows pin the numbers themselves: 0, 2, 3 and 4 come from the helper, 126 and 127 from
// pkexec. Both arrive as the exit code of one process, so the two sets must not overlap.
void TestOutcomes::endingGivesOutcome_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("helper installed") << true << false << 0 << Outcome::Installed;
    QTest::newRow("helper: udev not reloaded")
        << true << false << 4 << Outcome::InstalledNotReloaded;
    QTest::newRow("helper: rule not written") << true << false << 3 << Outcome::RuleNotWritten;
    QTest::newRow("prompt dismissed") << true << false << 126 << Outcome::Cancelled;
    QTest::newRow("not authorised or pkexec error")
        << true << false << 127 << Outcome::NotAuthorised;
    // A usage error gets no outcome of its own; it ends as Failed, like the unknown code 1 in the
    // next row.
    QTest::newRow("helper usage error") << true << false << 2 << Outcome::Failed;
    QTest::newRow("unknown code") << true << false << 1 << Outcome::Failed;
    // Code 0 counts as success only after a normal end. Here and in the next row the flags must
    // win over it, or a crash or a failed start would be reported as an installation.
    QTest::newRow("crashed, code 0") << true << true << 0 << Outcome::Failed;
    QTest::newRow("did not start") << false << false << 0 << Outcome::Failed;
}

void TestOutcomes::endingGivesOutcome()
{
    QFETCH(bool, started);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    QFETCH(Outcome, outcome);
    // The braces fill the ending in the order started, crashed, exit code.
    QCOMPARE(outcomeOf({started, crashed, exitCode}), outcome);
}

// Each outcome's message: its icon, a phrase that says what happened, and whether it
// gives the command to run by hand (only where that is what the user can do next).
void TestOutcomes::outcomeMessage_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Message::Icon>("icon");
    QTest::addColumn<QString>("phrase");
    // True when the text must hold the sudo command for the helper; false means it must not.
    QTest::addColumn<bool>("byHand");

    using I = Message::Icon;
    // The path here is the one in /etc that the helper writes. The "already installed" row expects
    // the path found instead, which lies in /usr/lib.
    QTest::newRow("installed")
        << Outcome::Installed << I::Information
        << "Acceso USB al módulo instalado (/etc/udev/rules.d/60-ardelo.rules)" << false;
    QTest::newRow("not reloaded") << Outcome::InstalledNotReloaded << I::Warning
                                  << "Desconecte el módulo y vuelva a conectarlo" << false;
    QTest::newRow("cancelled") << Outcome::Cancelled << I::Warning << "Instalación cancelada"
                               << false;
    QTest::newRow("not authorised") << Outcome::NotAuthorised << I::Warning
                                    << "No se ha obtenido el permiso de administrador" << true;
    QTest::newRow("pkexec missing")
        << Outcome::PkexecMissing << I::Warning << "No se encuentra pkexec" << true;
    // No command by hand here: without a helper there is nothing to run.
    QTest::newRow("helper missing")
        << Outcome::HelperMissing << I::Critical << "No se encuentra ardelo-udev-install" << false;
    QTest::newRow("rule not written")
        << Outcome::RuleNotWritten << I::Critical
        << "No se ha podido escribir /etc/udev/rules.d/60-ardelo.rules" << false;
    QTest::newRow("failed") << Outcome::Failed << I::Critical << "ha fallado" << true;
    QTest::newRow("already installed")
        << Outcome::AlreadyInstalled << I::Information
        << "El acceso USB al módulo ya está instalado (/usr/lib/udev/rules.d/60-ardelo.rules). "
           "No se ha cambiado nada."
        << false;
    // This text does contain a sudo command, but for usermod. `byHand` concerns the helper's
    // command alone, so it is false.
    QTest::newRow("no seat") << Outcome::NoSeat << I::Warning
                             << "Para abrir ttyACM0 añada su usuario al grupo dialout y vuelva a "
                                "iniciar la sesión:\n\nsudo usermod -aG dialout ana"
                             << false;
    // Within the sentence the path stands as it is; only the command after the blank line has it
    // in quotes. The phrase stops just before that command, which `byHand` covers.
    QTest::newRow("helper untrusted")
        << Outcome::HelperUntrusted << I::Warning
        << "Esta copia del programa no está instalada en el sistema, así que no pide permiso de "
           "administrador para ejecutar /opt/ardelo config/libexec/ardelo-udev-install. Puede "
           "hacerlo a mano en un terminal con:\n\n"
        << true;
    // The test leaves modulePorts empty, which selects the advice to connect the module.
    // windowsSaysWhereTheModuleIs() covers the other case.
    QTest::newRow("system driver, no module seen")
        << Outcome::SystemDriver << I::Information
        << "no hace falta instalar nada ni permisos de administrador.\n\nAhora no se ve ningún "
           "módulo. Conéctelo por USB: aparecerá en la lista de puertos como un puerto COM."
        << false;
}

void TestOutcomes::outcomeMessage()
{
    QFETCH(Outcome, outcome);
    QFETCH(Message::Icon, icon);
    QFETCH(QString, phrase);
    QFETCH(bool, byHand);

    // The blank in "ardelo config" makes quoting necessary: unquoted, the shell would take
    // "/opt/ardelo" as the command and the rest as its argument.
    const QString helper = QStringLiteral("/opt/ardelo config/libexec/ardelo-udev-install");
    // The same details go with every outcome, so each message has to pick what concerns it. An
    // installed row still passes when a port and a group are filled in.
    Details details;
    details.helper = helper;
    details.output = QStringLiteral("  pkexec said this\n");
    details.ruleFound = QStringLiteral("/usr/lib/udev/rules.d/60-ardelo.rules");
    details.port = QStringLiteral("ttyACM0");
    details.group = QStringLiteral("dialout");
    details.user = QStringLiteral("ana");
    const Message m = messageFor(outcome, details);
    QCOMPARE(m.title, QStringLiteral("Instalar driver"));
    QCOMPARE(m.icon, icon);
    QVERIFY2(m.text.contains(phrase), qPrintable(m.text));
    // Compares two truth values, so the row fails both when the command is missing and when it
    // appears where it should not.
    QCOMPARE(
        m.text.contains(QStringLiteral("sudo '/opt/ardelo config/libexec/ardelo-udev-install'")),
        byHand);
    // The output is passed on for every outcome, without the blanks in front and the line end
    // behind.
    QCOMPARE(m.details, QStringLiteral("pkexec said this"));
}

void TestOutcomes::windowsSaysWhereTheModuleIs()
{
    Details details;
    // Two ports, to show that they are joined with a comma and a blank and that the sentence about
    // connecting the module gives way to them.
    details.modulePorts = QStringList{QStringLiteral("COM3"), QStringLiteral("COM7")};
    const Message m = messageFor(Outcome::SystemDriver, details);
    QCOMPARE(m.icon, Message::Icon::Information);
    QVERIFY2(m.text.startsWith(QStringLiteral("Windows 10 y 11 instalan solos el driver del módulo "
                                              "(usbser)")),
             qPrintable(m.text));
    QVERIFY2(m.text.endsWith(QStringLiteral("El módulo está en COM3, COM7.")), qPrintable(m.text));
}

void TestOutcomes::elevatedCommandIsPkexecAndHelperOnly()
{
    const Command c =
        elevatedCommand(QStringLiteral("/usr/bin/pkexec"),
                        QStringLiteral("/usr/libexec/ardelo-config/ardelo-udev-install"));
    QCOMPARE(c.program, QStringLiteral("/usr/bin/pkexec"));
    // Compares the whole list, so an added option or argument fails. The helper itself treats an
    // argument as a usage error.
    QCOMPARE(c.arguments,
             QStringList{QStringLiteral("/usr/libexec/ardelo-config/ardelo-udev-install")});
}

void TestOutcomes::shellQuoting_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    // A path of plain characters comes back unchanged, which keeps the usual command easy to read
    // and copy.
    QTest::newRow("plain path") << "/usr/local/libexec/ardelo-config/ardelo-udev-install"
                                << "/usr/local/libexec/ardelo-config/ardelo-udev-install";
    QTest::newRow("blank") << "/home/ana/mis programas/x"
                           << "'/home/ana/mis programas/x'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: '/home/o' then \' then 'brien/x', which the shell joins
    // into one word.
    QTest::newRow("quote") << "/home/o'brien/x"
                           << "'/home/o'\\''brien/x'";
    // Within single quotes the shell takes $, parentheses and semicolons literally, so nothing in
    // the path is run.
    QTest::newRow("shell characters") << "/tmp/$(reboot);x"
                                      << "'/tmp/$(reboot);x'";
    // Letters outside ASCII do not count as plain, so they are quoted too; that does not change
    // the word.
    QTest::newRow("non-ASCII") << "/home/josé/x"
                               << "'/home/josé/x'";
}

void TestOutcomes::shellQuoting()
{
    QFETCH(QString, word);
    QFETCH(QString, quoted);
    QCOMPARE(shellQuoted(word), quoted);
}

// Where a helper file is put, relative to a program folder at <tmp>/bin, and which
// path findHelper gives (relative to <tmp>; empty for none). A helper on PATH counts
// for nothing.
void TestOutcomes::helperIsFoundFromTheProgramsFolderOnly_data()
{
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("found");

    // Relative to the temporary folder. Seen from the program in bin, the installed helper is one
    // level up and then down into libexec.
    const QString installed = QStringLiteral("libexec/ardelo-config/ardelo-udev-install");
    const QString beside = QStringLiteral("bin/ardelo-udev-install");
    QTest::newRow("installed") << QStringList{installed} << QStringList() << installed;
    QTest::newRow("build tree") << QStringList{beside} << QStringList() << beside;
    // The copy beside the program is created first, so the result shows a fixed preference and not
    // the order of creation.
    QTest::newRow("both: installed first")
        << QStringList{beside, installed} << QStringList() << installed;
    // A file in the right place without the execute bit is treated as no helper at all.
    QTest::newRow("not executable") << QStringList() << QStringList{installed} << "";
    QTest::newRow("only on PATH") << QStringList{QStringLiteral("path/ardelo-udev-install")}
                                  << QStringList() << "";
}

void TestOutcomes::helperIsFoundFromTheProgramsFolderOnly()
{
#ifdef Q_OS_WIN
    QSKIP("The helper and its execute bit are Linux only.");
#endif
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, found);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir top(tmp.path());
    QVERIFY(top.mkpath(QStringLiteral("bin")));
    // The files are empty, since only their place and execute bit matter. QVERIFY inside the
    // lambda leaves just the lambda, but the test is still marked as failed.
    auto make = [&](const QString &relative, bool executable) {
        const QString path = top.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                            : QFileDevice::ReadOwner));
    };
    for (const QString &e : executables)
        make(e, true);
    for (const QString &p : plainFiles)
        make(p, false);
    // Makes the "only on PATH" row mean something: its helper could now be found by name, and
    // findHelper() must still return nothing.
    qputenv("PATH", top.filePath(QStringLiteral("path")).toLocal8Bit());

    const QString helper = findHelper(top.filePath(QStringLiteral("bin")));
    // An empty `found` needs its own branch, because filePath() of an empty name would give a
    // folder and not an empty string.
    QCOMPARE(helper, found.isEmpty() ? QString() : top.filePath(found));
}

// Whether a helper may be run as root: it and every folder up to "/" belong to root
// and nobody else may write to them. `changed` names the one path that differs from
// a sound installation (root-owned, 755), with its owner and mode.
void TestOutcomes::helperTrust_data()
{
    // An empty `changed` matches no path, so that row sees a sound installation throughout.
    // `failing` is the path the verdict must name, empty when trusted.
    QTest::addColumn<QString>("changed");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<QString>("failing");

    const QString helper = QStringLiteral("/usr/local/libexec/ardelo-config/ardelo-udev-install");
    QTest::newRow("installed by root") << QString() << 0u << 0755u << Trust::Trusted << QString();
    QTest::newRow("helper owned by a user")
        << helper << 1000u << 0755u << Trust::NotOwnedByRoot << helper;
    // The write bits of group and others are 022. Mode 0775 leaves 020 and the next row's 0757
    // leaves 002; either one is enough to refuse.
    QTest::newRow("helper writable by its group")
        << helper << 0u << 0775u << Trust::WritableByOthers << helper;
    QTest::newRow("helper writable by anyone")
        << helper << 0u << 0757u << Trust::WritableByOthers << helper;
    // Mode 0500 has none of the 022 bits. That root itself may not write to the helper is no
    // reason to refuse it.
    QTest::newRow("helper read-only for root, fine")
        << helper << 0u << 0500u << Trust::Trusted << QString();
    QTest::newRow("its folder owned by a user")
        << "/usr/local/libexec/ardelo-config" << 1000u << 0755u << Trust::NotOwnedByRoot
        << "/usr/local/libexec/ardelo-config";
    // The extra setgid bit in 02775 changes nothing; the group write bit decides. The folder's
    // owner is root, so this is not an ownership failure.
    QTest::newRow("a folder above writable by a group (staff)")
        << "/usr/local" << 0u << 02775u << Trust::WritableByOthers << "/usr/local";
    // The sticky bit stops users from removing each other's files but not from adding their own,
    // so 01777 is refused like 0777.
    QTest::newRow("a world-writable sticky folder above")
        << "/usr/local/libexec" << 0u << 01777u << Trust::WritableByOthers << "/usr/local/libexec";
    // Shows that the walk takes in "/" itself and does not stop at the last named folder.
    QTest::newRow("\"/\" writable by anyone")
        << "/" << 0u << 0777u << Trust::WritableByOthers << "/";
}

void TestOutcomes::helperTrust()
{
    QFETCH(QString, changed);
    QFETCH(uint, owner);
    QFETCH(uint, mode);
    QFETCH(Trust, trust);
    QFETCH(QString, failing);

    // Records each path the check asks about, in order, for the comparison at the end.
    QStringList asked;
    // Every path is root's with mode 0755 unless it is exactly `changed`, so one row alters one
    // level and leaves the others sound.
    const auto stat = [&](const QString &path) {
        asked << path;
        FileStatus status{true, 0, 0755};
        if (path == changed) {
            status.owner = owner;
            status.mode = mode;
        }
        return status;
    };
    // The namespace has to be written out: inside this class the plain name helperTrust means the
    // test function itself.
    const TrustVerdict verdict = driverinstall::helperTrust(
        QStringLiteral("/usr/local/libexec/ardelo-config/ardelo-udev-install"), stat);
    QCOMPARE(verdict.trust, trust);
    QCOMPARE(verdict.path, failing);
    // A trusted verdict must rest on all six levels, from the helper up to "/". Where a level
    // fails, the walk may end early, so the list is not compared. The parentheses around the
    // QStringList keep its commas from splitting the macro's arguments.
    if (trust == Trust::Trusted)
        QCOMPARE(asked, (QStringList{
                            QStringLiteral("/usr/local/libexec/ardelo-config/ardelo-udev-install"),
                            QStringLiteral("/usr/local/libexec/ardelo-config"),
                            QStringLiteral("/usr/local/libexec"), QStringLiteral("/usr/local"),
                            QStringLiteral("/usr"), QStringLiteral("/")}));
}

// The rule counts as installed only with our exact text, in a folder udev reads;
// the administrator's folder is named first.
void TestOutcomes::installedRuleIsLookedForWhereUdevReads_data()
{
    QTest::addColumn<QStringList>("ours");   // folders holding our rule's text
    QTest::addColumn<QStringList>("others"); // folders holding a rule of that name, changed
    QTest::addColumn<QString>("found");

    const QString etc = QStringLiteral("/etc/udev/rules.d");
    const QString usrLib = QStringLiteral("/usr/lib/udev/rules.d");
    const QString lib = QStringLiteral("/lib/udev/rules.d");
    const QString name = QStringLiteral("/60-ardelo.rules");
    QTest::newRow("nowhere") << QStringList() << QStringList() << QString();
    QTest::newRow("administrator's folder") << QStringList{etc} << QStringList() << etc + name;
    QTest::newRow("package, merged /usr") << QStringList{usrLib} << QStringList() << usrLib + name;
    QTest::newRow("package, /lib") << QStringList{lib} << QStringList() << lib + name;
    // The folders are listed with /usr/lib first, yet /etc must be named, so the order comes from
    // the search and not from the files' creation.
    QTest::newRow("both: /etc first") << QStringList{usrLib, etc} << QStringList() << etc + name;
    QTest::newRow("a changed copy is not ours") << QStringList() << QStringList{etc} << QString();
    // A changed copy in /etc is passed over and does not end the search.
    QTest::newRow("changed in /etc, ours in /usr/lib")
        << QStringList{usrLib} << QStringList{etc} << usrLib + name;
    // The exact text is not enough when it lies outside the three folders used above.
    QTest::newRow("another folder")
        << QStringList{QStringLiteral("/usr/local/lib/udev/rules.d")} << QStringList() << QString();
}

void TestOutcomes::installedRuleIsLookedForWhereUdevReads()
{
    QFETCH(QStringList, ours);
    QFETCH(QStringList, others);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A sample text of the test's own: installedRule() compares with the text it is given, so the
    // program's real rule is not needed here.
    const QByteArray text = "SUBSYSTEM==\"tty\", TAG+=\"uaccess\"\n";
    // The folders begin with "/", so they are simply appended to the root's path. The file is
    // closed when the lambda ends, which puts its content on disk before the search reads it.
    auto put = [&](const QString &folder, const QByteArray &content) {
        QVERIFY(QDir().mkpath(root.path() + folder));
        QFile file(root.path() + folder + QStringLiteral("/60-ardelo.rules"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    for (const QString &folder : ours)
        put(folder, text);
    // The copy differs only by a comment line at the end, so comparing just the beginning would
    // wrongly accept it.
    for (const QString &folder : others)
        put(folder, text + "# changed by hand\n");
    // The result is the path as the machine would show it, such as
    // /etc/udev/rules.d/60-ardelo.rules, without the temporary root in front.
    QCOMPARE(installedRule(root.path(), text), found);
}

// A refused port: without the rule, the way to the fix; with it, the device's group.
void TestOutcomes::refusedPortHint_data()
{
    QTest::addColumn<bool>("ruleInstalled");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("hint");

    // The group is known here too, but without the rule the menu entry comes first.
    QTest::newRow("no rule") << false << "dialout"
                             << "Sin permiso para abrir ttyACM0: use Sistema > Instalar driver";
    QTest::newRow("rule, no seat: dialout")
        << true << "dialout"
        << "Sin permiso para abrir ttyACM0: añada su usuario al grupo dialout y vuelva a iniciar "
           "la sesión";
    // A second group name shows that the hint uses the group it is given and does not always say
    // dialout.
    QTest::newRow("rule, no seat: uucp")
        << true << "uucp"
        << "Sin permiso para abrir ttyACM0: añada su usuario al grupo uucp y vuelva a iniciar la "
           "sesión";
    // With no group to name, the advice to join one would be useless, so the hint falls back to
    // the menu entry.
    QTest::newRow("rule, group unknown")
        << true << ""
        << "Sin permiso para abrir ttyACM0: use Sistema > Instalar driver";
}

void TestOutcomes::refusedPortHint()
{
    QFETCH(bool, ruleInstalled);
    QFETCH(QString, group);
    QFETCH(QString, hint);
    QCOMPARE(permissionHint(QStringLiteral("ttyACM0"), ruleInstalled, group), hint);
}

// No window is opened here, so the macro without a GUI is enough and the tests can run without a
// display.
QTEST_GUILESS_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
