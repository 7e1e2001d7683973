// "Instalar driver": the decisions of the program's side, without running anything.

#include "driverinstall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace driverinstall;

Q_DECLARE_METATYPE(driverinstall::Outcome)
Q_DECLARE_METATYPE(driverinstall::Message::Icon)

class TestOutcomes : public QObject {
    Q_OBJECT
private slots:
    void endingGivesOutcome_data();
    void endingGivesOutcome();
    void outcomeMessage_data();
    void outcomeMessage();
    void elevatedCommandIsPkexecAndHelperOnly();
    void shellQuoting_data();
    void shellQuoting();
    void helperIsFoundFromTheProgramsFolderOnly_data();
    void helperIsFoundFromTheProgramsFolderOnly();
};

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
    QTest::newRow("helper usage error") << true << false << 2 << Outcome::Failed;
    QTest::newRow("unknown code") << true << false << 1 << Outcome::Failed;
    QTest::newRow("crashed, code 0") << true << true << 0 << Outcome::Failed;
    QTest::newRow("did not start") << false << false << 0 << Outcome::Failed;
}

void TestOutcomes::endingGivesOutcome()
{
    QFETCH(bool, started);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    QFETCH(Outcome, outcome);
    QCOMPARE(outcomeOf({started, crashed, exitCode}), outcome);
}

// Each outcome's message: its icon, a phrase that says what happened, and whether it
// gives the command to run by hand (only where that is what the user can do next).
void TestOutcomes::outcomeMessage_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Message::Icon>("icon");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("byHand");

    using I = Message::Icon;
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
    QTest::newRow("helper missing")
        << Outcome::HelperMissing << I::Critical << "No se encuentra ardelo-udev-install" << false;
    QTest::newRow("rule not written")
        << Outcome::RuleNotWritten << I::Critical
        << "No se ha podido escribir /etc/udev/rules.d/60-ardelo.rules" << false;
    QTest::newRow("failed") << Outcome::Failed << I::Critical << "ha fallado" << true;
}

void TestOutcomes::outcomeMessage()
{
    QFETCH(Outcome, outcome);
    QFETCH(Message::Icon, icon);
    QFETCH(QString, phrase);
    QFETCH(bool, byHand);

    const QString helper = QStringLiteral("/opt/ardelo config/libexec/ardelo-udev-install");
    const Message m = messageFor(outcome, helper, QStringLiteral("  pkexec said this\n"));
    QCOMPARE(m.title, QStringLiteral("Instalar driver"));
    QCOMPARE(m.icon, icon);
    QVERIFY2(m.text.contains(phrase), qPrintable(m.text));
    QCOMPARE(
        m.text.contains(QStringLiteral("sudo '/opt/ardelo config/libexec/ardelo-udev-install'")),
        byHand);
    QCOMPARE(m.details, QStringLiteral("pkexec said this"));
}

void TestOutcomes::elevatedCommandIsPkexecAndHelperOnly()
{
    const Command c =
        elevatedCommand(QStringLiteral("/usr/bin/pkexec"),
                        QStringLiteral("/usr/libexec/ardelo-config/ardelo-udev-install"));
    QCOMPARE(c.program, QStringLiteral("/usr/bin/pkexec"));
    QCOMPARE(c.arguments,
             QStringList{QStringLiteral("/usr/libexec/ardelo-config/ardelo-udev-install")});
}

void TestOutcomes::shellQuoting_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain path") << "/usr/local/libexec/ardelo-config/ardelo-udev-install"
                                << "/usr/local/libexec/ardelo-config/ardelo-udev-install";
    QTest::newRow("blank") << "/home/ana/mis programas/x"
                           << "'/home/ana/mis programas/x'";
    QTest::newRow("quote") << "/home/o'brien/x"
                           << "'/home/o'\\''brien/x'";
    QTest::newRow("shell characters") << "/tmp/$(reboot);x"
                                      << "'/tmp/$(reboot);x'";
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

    const QString installed = QStringLiteral("libexec/ardelo-config/ardelo-udev-install");
    const QString beside = QStringLiteral("bin/ardelo-udev-install");
    QTest::newRow("installed") << QStringList{installed} << QStringList() << installed;
    QTest::newRow("build tree") << QStringList{beside} << QStringList() << beside;
    QTest::newRow("both: installed first")
        << QStringList{beside, installed} << QStringList() << installed;
    QTest::newRow("not executable") << QStringList() << QStringList{installed} << "";
    QTest::newRow("only on PATH") << QStringList{QStringLiteral("path/ardelo-udev-install")}
                                  << QStringList() << "";
}

void TestOutcomes::helperIsFoundFromTheProgramsFolderOnly()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, found);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir top(tmp.path());
    QVERIFY(top.mkpath(QStringLiteral("bin")));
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
    qputenv("PATH", top.filePath(QStringLiteral("path")).toLocal8Bit());

    const QString helper = findHelper(top.filePath(QStringLiteral("bin")));
    QCOMPARE(helper, found.isEmpty() ? QString() : top.filePath(found));
}

QTEST_GUILESS_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
