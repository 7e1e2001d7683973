// ardelo-udev-install, run as a program against a folder standing for "/".

#include "drivertest.h"
#include "ruleinstall.h"
#include "ruletext.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// Runs the real helper program as a child process against a temporary folder tree, then checks its
// exit code, the rule file it leaves and the udevadm calls it makes. Rows of words describe the
// tree; installs() builds it, starts the helper once through runHelper() and compares the result.
// Two more tests cover a symbolic link at the rule's path and a root that is not absolute. The
// tree has to be complete before runHelper(), which passes its path in an environment variable and
// blocks until the helper ends.
struct HelperRun {
    // Stays -1 when the helper could not start, crashed or ran out of time. A normal exit on Linux
    // gives 0 to 255, so the tests' exit code checks then fail.
    int exitCode = -1;
    QString output;
};

HelperRun runHelper(const QString &root, const QStringList &args = {})
{
    QProcess helper;
    // setProcessEnvironment() replaces the whole set, so the variable is added to a copy of this
    // process's own environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(udevinstall::TestRootVariable), root);
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral(ARDELO_UDEV_HELPER), args);
    // The exit code means something only after a normal exit. After a timeout the early return
    // destroys the QProcess, which kills a helper still running.
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit)
        return {};
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAll())};
}

} // namespace

class TestHelper : public QObject {
    Q_OBJECT
private slots:
    void installs_data();
    void installs();
    void replacesALinkWithoutWritingThroughIt();
    void relativeTestRootIsRefused();
};

// What stands in the folder before the run, and how it ends.
void TestHelper::installs_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ruleInPlace");
    QTest::addColumn<QStringList>("udevadmCalls");

    const QStringList all = reloadAndTriggerCalls();
    // A failing udevadm is still logged, because the script writes its line before it exits with
    // 1. One logged call therefore means the helper stopped after the failed reload.
    const QStringList reloadOnly{all.first()};
    QTest::newRow("fresh machine")
        << "udev" << QStringList() << int(udevinstall::Installed) << true << all;
    QTest::newRow("older rule replaced")
        << "udev,old-rule" << QStringList() << int(udevinstall::Installed) << true << all;
    QTest::newRow("rules folder already there")
        << "udev,rules-dir" << QStringList() << int(udevinstall::Installed) << true << all;
    // The tree is the same as for "fresh machine", so the argument alone causes the refusal,
    // before anything is written or reloaded.
    QTest::newRow("a path given is refused")
        << "udev" << QStringList{QStringLiteral("/tmp/other.rules")} << int(udevinstall::Usage)
        << false << QStringList();
    // Without etc/udev the helper must give up, not create the folder itself.
    QTest::newRow("no udev on the machine")
        << "" << QStringList() << int(udevinstall::RuleNotWritten) << false << QStringList();
    QTest::newRow("rules folder is a file")
        << "udev,rules-dir-is-file" << QStringList() << int(udevinstall::RuleNotWritten) << false
        << QStringList();
    // The temporary file exists by then: the rename is what fails.
    QTest::newRow("rule name taken by a folder")
        << "udev,rule-is-dir" << QStringList() << int(udevinstall::RuleNotWritten) << false
        << QStringList();
    // The rule stays in place although the exit code reports a problem: a failed reload does not
    // undo the installation.
    QTest::newRow("udevadm missing") << "no-udevadm" << QStringList()
                                     << int(udevinstall::UdevNotReloaded) << true << QStringList();
    QTest::newRow("udevadm fails") << "udev,udevadm-fails" << QStringList()
                                   << int(udevinstall::UdevNotReloaded) << true << reloadOnly;
}

void TestHelper::installs()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, ruleInPlace);
    QFETCH(QStringList, udevadmCalls);

    FakeRoot root;
    QVERIFY(root.isValid());
    // An empty setup gives an empty list. contains() compares whole words, so "rules-dir-is-file"
    // does not also count as "rules-dir".
    const QStringList steps = setup.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (steps.contains(QLatin1String("udev")) || steps.contains(QLatin1String("no-udevadm")))
        QVERIFY(root.makeUdevFolder());
    if (steps.contains(QLatin1String("udev")))
        QVERIFY(root.makeUdevadm());
    if (steps.contains(QLatin1String("rules-dir")) || steps.contains(QLatin1String("old-rule")))
        QVERIFY(QDir().mkpath(root.rulesDir()));
    // writeScript() leaves mode 0750, with no read for others. The permission check below
    // therefore fails if the helper keeps the old file's mode.
    if (steps.contains(QLatin1String("old-rule")))
        QVERIFY(writeScript(root.ruleFile(), "# an older rule\n"));
    if (steps.contains(QLatin1String("rules-dir-is-file")))
        QVERIFY(writeScript(root.rulesDir(), "not a folder\n"));
    if (steps.contains(QLatin1String("rule-is-dir")))
        QVERIFY(QDir().mkpath(root.ruleFile()));
    if (steps.contains(QLatin1String("udevadm-fails")))
        QVERIFY(writeScript(root.file(QStringLiteral("udevadm.fail")), ""));

    const HelperRun run = runHelper(root.path(), args);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));

    const QFileInfo rule(root.ruleFile());
    if (ruleInPlace) {
        QVERIFY(rule.isFile());
        QCOMPARE(readAll(root.ruleFile()), QByteArray(udevrule::Text));
        // Readable by udev and everyone, writable by its owner only.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther
                            | QFileDevice::ExeOther;
        // The mask drops the owner's bits. Mode 0644 leaves group read and other read and passes;
        // 0664 or 0640 fails.
        QCOMPARE(rule.permissions() & others, QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QVERIFY(rule.permissions() & QFileDevice::WriteOwner);
    } else {
        // A folder under the rule's name passes here, since isFile() is false for it.
        QVERIFY(!rule.isFile() || readAll(root.ruleFile()) != QByteArray(udevrule::Text));
    }
    // strayFiles() leaves out the rule's own name, even when that is a folder, so what it lists is
    // a leftover such as the temporary file of a failed rename.
    if (QFileInfo(root.rulesDir()).isDir())
        QCOMPARE(root.strayFiles(), QStringList());
    QCOMPARE(root.udevadmCalls(), udevadmCalls);
}

// A link planted where the rule goes must be replaced, never followed: following it
// would let whoever planted it choose what root writes.
void TestHelper::replacesALinkWithoutWritingThroughIt()
{
    FakeRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.makeUdevFolder());
    QVERIFY(root.makeUdevadm());
    QVERIFY(QDir().mkpath(root.rulesDir()));
    const QString target = root.file(QStringLiteral("elsewhere"));
    QVERIFY(writeScript(target, "keep\n"));
    QVERIFY(QFile::link(target, root.ruleFile()));

    const HelperRun run = runHelper(root.path());
    QVERIFY2(run.exitCode == udevinstall::Installed, qPrintable(run.output));
    // Reading the rule file follows links, so its text alone would also look right after a write
    // through the link. The untouched target and the isSymLink() check tell the two cases apart.
    QCOMPARE(readAll(target), QByteArray("keep\n"));
    QVERIFY(!QFileInfo(root.ruleFile()).isSymLink());
    QCOMPARE(readAll(root.ruleFile()), QByteArray(udevrule::Text));
}

// A relative root would depend on the folder the helper is started from; it must end as a usage
// error.
void TestHelper::relativeTestRootIsRefused()
{
    const HelperRun run = runHelper(QStringLiteral("relative/root"));
    QCOMPARE(run.exitCode, int(udevinstall::Usage));
}

QTEST_GUILESS_MAIN(TestHelper)
#include "tst_helper.moc"
