// "Instalar driver" from the program's side, with pkexec replaced by a fake one that
// writes down its arguments and then runs the real helper against a folder standing
// for "/", or answers as pkexec does when the consent prompt ends otherwise. Who owns
// the helper is told to the installer: a build run as root owns its own tree.

#include "driverinstaller.h"
#include "drivertest.h"
#include "principal.h"
#include "ruleinstall.h"

#include <QAction>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace driverinstall;

// Exercises the installer from the click to the files on disk, with a shell script playing pkexec.
// Each test makes a Bench, which prepares the fake root and the script and changes environment
// variables for the whole process, then points an installer at it with setUp() and clicks.
// Outcome, message, pkexec's arguments and the folders are compared afterwards. The Bench must
// exist before the click and until the run has ended, because its destructor restores the
// variables and its folders are then deleted. The metatype declarations let the enums be used as
// QTest columns.
Q_DECLARE_METATYPE(driverinstall::Outcome)
Q_DECLARE_METATYPE(driverinstall::Message::Icon)

namespace {

// Expected as pkexec's sole argument and inside the "sudo" phrases. Those phrases match as long as
// the build path holds nothing that shellQuoted() would put in quotes.
const QString Helper = QStringLiteral(ARDELO_UDEV_HELPER);

// Everything one installation touches: the fake "/", a folder that is the only thing
// on PATH, and an empty TMPDIR that must stay empty.
class Bench {
public:
    // The word chooses how pkexec behaves; with "missing" no script is written and pkexecPath()
    // names nothing. A failing QVERIFY returns from this constructor only, before the variables
    // are set, so the calling test goes on unless it checks for the failure itself.
    explicit Bench(const QString &pkexec)
    {
        QVERIFY(m_root.isValid() && m_bin.isValid() && m_tmp.isValid());
        QVERIFY(m_root.makeUdevFolder());
        QVERIFY(m_root.makeUdevadm());
        // Writes one argument a line, so an extra argument shows up as an extra entry in
        // pkexecArguments(). The single quotes keep the path one word for the shell.
        const QByteArray record = "printf '%s\\n' \"$@\" > '" + argsFile().toLocal8Bit() + "'\n";
        // With "runs", exec puts the helper in the script's place, so the helper's exit code
        // reaches the installer unchanged. The other two scripts end with pkexec's own codes: 126
        // when the prompt is dismissed, 127 when authorisation is not obtained.
        if (pkexec == QLatin1String("runs"))
            QVERIFY(writeScript(pkexecPath(), "#!/bin/sh\n" + record + "exec \"$@\"\n"));
        else if (pkexec == QLatin1String("dismissed"))
            QVERIFY(writeScript(pkexecPath(), "#!/bin/sh\n" + record + "exit 126\n"));
        else if (pkexec == QLatin1String("not authorised"))
            QVERIFY(writeScript(pkexecPath(),
                                "#!/bin/sh\n" + record
                                    + "echo 'Error executing command as another user: Not "
                                      "authorized' >&2\nexit 127\n"));
        // A lookup by name can now find nothing but the fake pkexec. The scripts still work, as
        // they name /bin/sh in full and use shell built-ins.
        qputenv("PATH", m_bin.path().toLocal8Bit());
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        // Tells the helper its root; the installer itself is given the same folder in setUp().
        qputenv(udevinstall::TestRootVariable, m_root.path().toLocal8Bit());
    }
    // TMPDIR has to be put back before the next Bench: QTemporaryDir creates its folders there,
    // and this one is deleted as soon as the body ends.
    ~Bench()
    {
        qunsetenv(udevinstall::TestRootVariable);
        qputenv("PATH", m_savedPath);
        qputenv("TMPDIR", m_savedTmp);
    }

    const FakeRoot &root() const { return m_root; }
    QString pkexecPath() const { return m_bin.filePath(QStringLiteral("pkexec")); }
    // Kept in a folder of its own, outside TMPDIR, so that the record does not show up in
    // tmpContents().
    QString argsFile() const { return m_tmpArgs.filePath(QStringLiteral("pkexec.args")); }
    // The scripts create the file on their first line, so its existence proves a call whatever the
    // ending was.
    bool pkexecCalled() const { return QFileInfo::exists(argsFile()); }

    // The machine as the installer sees it: this bench's "/" and pkexec, and a helper
    // installed by root (or, with `owner`, by a user).
    void setUp(DriverInstaller &installer, uint owner = 0) const
    {
        installer.setProgramDir(QStringLiteral(ARDELO_PROGRAM_DIR));
        installer.setSystemRoot(m_root.path());
        installer.setPkexec(pkexecPath());
        // Gives every path mode 0755 and root as owner, except one ending in the helper's name,
        // which gets `owner`. The real owner of the build tree plays no part: 0 makes the helper
        // acceptable, 1000 makes it a user's copy.
        installer.setStatFunction([owner](const QString &path) {
            return FileStatus{true, path.endsWith(QLatin1String(HelperName)) ? owner : 0u, 0755};
        });
    }
    QStringList pkexecArguments() const
    {
        return QString::fromLocal8Bit(readAll(argsFile()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList tmpContents() const
    {
        return QDir(m_tmp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    // Member initialisers run before the constructor's body, so these hold the values from before
    // the change.
    QByteArray m_savedPath = qgetenv("PATH");
    QByteArray m_savedTmp = qgetenv("TMPDIR");
    FakeRoot m_root;
    QTemporaryDir m_bin;
    QTemporaryDir m_tmp;
    QTemporaryDir m_tmpArgs;
};

// QSignalSpy::wait() sees only signals sent after it is called. A click that ends without starting
// a process, as when pkexec is missing, may already have sent finished(), so the idle state and
// the count are looked at first. False means nothing ended within 60 seconds.
bool waitUntilFinished(DriverInstaller &installer, QSignalSpy &finished)
{
    return !installer.isBusy() || finished.count() > 0 || finished.wait(60000);
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void install_data();
    void install();
    void notElevated_data();
    void notElevated();
    void secondClickWhileBusyIsIgnored();
    void menuEntryShowsTheOutcomeInAMessageBox();
};

void TestInstall::initTestCase()
{
    // The helper this build puts beside the program is the one the program finds.
    QCOMPARE(findHelper(QStringLiteral(ARDELO_PROGRAM_DIR)), Helper);
}

void TestInstall::install_data()
{
    // `pkexec` goes to Bench, `machine` names a fault added to the fake root (empty for none), and
    // `phrase` need only be part of the message.
    QTest::addColumn<QString>("pkexec");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("ruleInPlace");
    QTest::addColumn<Message::Icon>("icon");
    QTest::addColumn<QString>("phrase");

    using I = Message::Icon;
    QTest::newRow("installed") << "runs"
                               << "" << Outcome::Installed << true << I::Information
                               << "Acceso USB al módulo instalado";
    QTest::newRow("consent prompt dismissed")
        << "dismissed"
        << "" << Outcome::Cancelled << false << I::Warning << "Instalación cancelada";
    // This row and the next must offer the command to run by hand, as administrator rights were
    // not obtained through pkexec.
    QTest::newRow("not authorised")
        << "not authorised"
        << "" << Outcome::NotAuthorised << false << I::Warning << "sudo " + Helper;
    QTest::newRow("pkexec missing")
        << "missing"
        << "" << Outcome::PkexecMissing << false << I::Warning << "sudo " + Helper;
    // The helper's own exit code has to come through pkexec for this row and the next: the rule
    // stays in one and is absent in the other, though pkexec ran both times.
    QTest::newRow("udev not reloaded") << "runs"
                                       << "udevadm fails" << Outcome::InstalledNotReloaded << true
                                       << I::Warning << "udev no ha podido aplicarlo";
    QTest::newRow("rule not written") << "runs"
                                      << "rules folder is a file" << Outcome::RuleNotWritten
                                      << false << I::Critical << "No se ha podido escribir";
}

void TestInstall::install()
{
    QFETCH(QString, pkexec);
    QFETCH(QString, machine);
    QFETCH(Outcome, outcome);
    QFETCH(bool, ruleInPlace);
    QFETCH(Message::Icon, icon);
    QFETCH(QString, phrase);

    Bench bench(pkexec);
    // Stops here if Bench could not be prepared; its QVERIFY ended the constructor, not this
    // function.
    if (QTest::currentTestFailed())
        return;
    // The fault goes in after Bench has built a sound root and before the click, when the helper
    // has not yet looked at it.
    if (machine == QLatin1String("udevadm fails"))
        QVERIFY(writeScript(bench.root().file(QStringLiteral("udevadm.fail")), ""));
    if (machine == QLatin1String("rules folder is a file"))
        QVERIFY(writeScript(bench.root().rulesDir(), "not a folder\n"));

    DriverInstaller installer;
    bench.setUp(installer);
    QList<Message> shown;
    installer.setMessageSink([&](const Message &m) { shown.append(m); });
    // Connected before the click, so that a finished() sent during the click itself is counted.
    QSignalSpy finished(&installer, &DriverInstaller::finished);

    installer.MIIDriverClick();
    QVERIFY(waitUntilFinished(installer, finished));

    QCOMPARE(installer.lastOutcome(), outcome);
    // One click gives one message, whether or not a process was started.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, icon);
    QVERIFY2(shown.first().text.contains(phrase), qPrintable(shown.first().text));

    // pkexec got the helper and nothing else.
    if (pkexec == QLatin1String("missing"))
        QVERIFY(!bench.pkexecCalled());
    else
        QCOMPARE(bench.pkexecArguments(), QStringList{Helper});

    // With no rule expected, nothing at all may stand under its name, not even a partly written
    // file.
    if (ruleInPlace)
        QCOMPARE(readAll(bench.root().ruleFile()), QByteArray(udevrule::Text));
    else
        QVERIFY(!QFileInfo::exists(bench.root().ruleFile()));
    if (QFileInfo(bench.root().rulesDir()).isDir())
        QCOMPARE(bench.root().strayFiles(), QStringList());
    // TMPDIR was empty at the start, so anything listed was left by the installer or the helper.
    QCOMPARE(bench.tmpContents(), QStringList());
}

void TestInstall::secondClickWhileBusyIsIgnored()
{
    // This script exits at once, yet its end is noticed only in the event loop. The two clicks
    // follow each other without returning there, so the second one finds the installer busy.
    Bench bench(QStringLiteral("dismissed"));
    DriverInstaller installer;
    bench.setUp(installer);
    int shown = 0;
    installer.setMessageSink([&](const Message &) { ++shown; });
    QSignalSpy busy(&installer, &DriverInstaller::busyChanged);
    QSignalSpy finished(&installer, &DriverInstaller::finished);

    installer.MIIDriverClick();
    QVERIFY(installer.isBusy());
    installer.MIIDriverClick();
    QVERIFY(finished.wait(60000));
    QCOMPARE(shown, 1);
    QCOMPARE(finished.count(), 1);
    // One run reports busy, then idle. Had the second click started another run, there would be
    // more than two changes and a second message.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

// Through the window: the menu entry returns at once, is greyed while the consent
// prompt is up, and the outcome appears in a message box that does not hold up the
// event loop.
void TestInstall::menuEntryShowsTheOutcomeInAMessageBox()
{
    Bench bench(QStringLiteral("dismissed"));
    TFPrincipal window;
    auto *installer = window.findChild<DriverInstaller *>(QStringLiteral("driverInstaller"));
    QVERIFY(installer);
    // Applies to the window's own installer. No message sink is set here, so the outcome takes the
    // program's normal way into a message box.
    bench.setUp(*installer);
    QSignalSpy finished(installer, &DriverInstaller::finished);
    QAction *entry = window.ui().MIIDriver;

    // Goes through the action, unlike the other tests, so the connection from the menu to the
    // installer is tested too.
    entry->trigger();
    QVERIFY(installer->isBusy());
    QVERIFY(!entry->isEnabled());
    QVERIFY(finished.wait(60000));
    QVERIFY(entry->isEnabled());

    // Finds the box only if it belongs to the window. It must already be open once finished() has
    // been seen.
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QStringLiteral("Instalar driver"));
    QVERIFY(box->text().startsWith(QStringLiteral("Instalación cancelada")));
    box->close();
    QCOMPARE(bench.pkexecArguments(), QStringList{Helper});
}

// Where nothing is elevated: the rule is already in place (a package or an earlier
// run put it there), possibly with the port still refused, or the helper is a copy
// that a user could have changed.
void TestInstall::notElevated_data()
{
    QTest::addColumn<QString>("ruleFolder"); // where our rule already is; empty: nowhere
    QTest::addColumn<QString>("refusedPort");
    QTest::addColumn<uint>("helperOwner");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("says");

    QTest::newRow("installed by the package")
        << "usr/lib/udev/rules.d"
        << "" << 0u << Outcome::AlreadyInstalled
        << "El acceso USB al módulo ya está instalado (/usr/lib/udev/rules.d/60-ardelo.rules). "
           "No se ha cambiado nada.";
    QTest::newRow("installed earlier by the menu entry")
        << "etc/udev/rules.d"
        << "" << 0u << Outcome::AlreadyInstalled
        << "ya está instalado (/etc/udev/rules.d/60-ardelo.rules)";
    // The same installed rule gives NoSeat and not AlreadyInstalled because a port was refused:
    // installing again would not help, joining the group would.
    QTest::newRow("installed, port still refused")
        << "lib/udev/rules.d"
        << "ttyACM0" << 0u << Outcome::NoSeat
        << "solo se concede a quien ha iniciado la sesión en este equipo. Para abrir ttyACM0 "
           "añada su usuario al grupo dialout";
    // The rule is nowhere, so an installation is really wanted; the owner, user 1000, is what
    // stops it.
    QTest::newRow("helper owned by a user")
        << ""
        << "" << 1000u << Outcome::HelperUntrusted
        << "Esta copia del programa no está instalada en el sistema, así que no pide permiso de "
           "administrador para ejecutar "
               + Helper
               + ". Puede hacerlo a mano en un terminal "
                 "con:\n\nsudo "
               + Helper;
}

void TestInstall::notElevated()
{
    QFETCH(QString, ruleFolder);
    QFETCH(QString, refusedPort);
    QFETCH(uint, helperOwner);
    QFETCH(Outcome, outcome);
    QFETCH(QString, says);

    // This pkexec would carry out a full installation, so a wrong elevation leaves traces in both
    // the argument file and the udevadm log.
    Bench bench(QStringLiteral("runs"));
    if (!ruleFolder.isEmpty()) {
        QVERIFY(QDir().mkpath(bench.root().file(ruleFolder)));
        // The text must be exactly the program's rule, or the installer would not take it as
        // installed.
        QVERIFY(writeScript(bench.root().file(ruleFolder + QStringLiteral("/60-ardelo.rules")),
                            QByteArray(udevrule::Text)));
    }
    DriverInstaller installer;
    bench.setUp(installer, helperOwner);
    // An empty port means none was refused, so passing the group "dialout" in every row does not
    // by itself lead to NoSeat.
    installer.setRefusedPort(refusedPort, QStringLiteral("dialout"));
    QList<Message> shown;
    installer.setMessageSink([&](const Message &m) { shown.append(m); });

    installer.MIIDriverClick();
    // Checked with no wait in between: these cases are decided within the click, without a process
    // to wait for.
    QVERIFY(!installer.isBusy());
    QCOMPARE(installer.lastOutcome(), outcome);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(says), qPrintable(shown.first().text));
    QVERIFY(!bench.pkexecCalled());
    QCOMPARE(bench.root().udevadmCalls(), QStringList());
}

// The window and its message box need a full QApplication, which this macro creates.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
