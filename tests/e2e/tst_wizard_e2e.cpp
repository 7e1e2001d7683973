#include "colours.h"
#include "configbinder.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "moduleconfig.h"
#include "principal.h"
#include "programmingparts.h"
#include "radiogroup.h"
#include "simprocess.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The CRA wizard as the help page recommends it, against the simulated module: the
// wizard writes nothing itself; the main "Programar" then writes exactly the CRA
// group, and reading the module back shows what was written.
class TestWizardEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void craWizardThenProgramar();
};

void TestWizardEndToEnd::craWizardThenProgramar()
{
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    SimProcess sim;
    const QString pty = sim.start({QStringLiteral("--period"), QStringLiteral("60000")});
    QVERIFY(!pty.isEmpty());

    StartOptions options;
    options.port = pty;
    ManualClock clock; // the ticks are the test's to give
    QStringList wire;  // outlives the window, which says goodbye on its way out
    const std::unique_ptr<TFPrincipal> window = windowOnClock(clock, options);
    TFPrincipal &w = *window;
    LinkSelector &lc = w.linkSelector();
    QSignalSpy linked(&lc.moduleLink(), &ModuleLink::linked);
    QObject::connect(&lc, &LinkSelector::requestSent, [&wire](const QString &r, bool tcp) {
        if (!tcp)
            wire << r;
    });
    QTRY_VERIFY_WITH_TIMEOUT(linked.count() > 0, 5000);
    QVERIFY(clock.advanceToNext());
    QVERIFY(w.linkSelector().moduleLink().state().sessionOpen());
    QTRY_VERIFY_WITH_TIMEOUT(
        w.linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QVERIFY(!w.linkSelector().moduleLink().activity().busy());
    // Shown once linked: the first activation asks for the status screen.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);

    const auto click = [&w](const char *name) {
        auto *button = w.findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto type = [&w](const char *name, const QString &text) {
        auto *edit = w.findChild<QLineEdit *>(QLatin1String(name));
        QVERIFY2(edit && edit->isVisible(), name);
        QTest::keyClicks(edit, text);
    };
    const QStringList before = wire;
    click("BAjudaCra");
    click("BNOTexecomCra");
    click("BSIArdeloCra");
    QTest::mouseClick(w.findChild<RadioGroup *>("RGAjudaProtocol")->button(0), Qt::LeftButton, {},
                      QPoint(6, 8));
    type("EAjudaIPCra", QStringLiteral("198.51.100.7/6000"));
    type("EAjudaAbonat", QStringLiteral("0042"));
    type("EAjudaTempsXec", QStringLiteral("30"));
    click("BProgCra");
    click("BAjudaTancarCra");
    QVERIFY(w.ui().PAjudaCra->isHidden());
    QCOMPARE(wire, before); // the wizard itself sends nothing
    wire.clear();

    QTest::mouseClick(w.ui().BBGravar, Qt::LeftButton);
    QVERIFY(runUntil(clock, [&w] {
        return w.linkSelector().moduleLink().activity().kind() != SessionActivity::Kind::Writing;
    }));
    QStringList writes;
    for (const QString &r : wire)
        if (r.contains(u'='))
            writes << r;
    QCOMPARE(writes, (QStringList{"\rsp+141=198.51.100.7/6000\r", "\rsp+142=0042\r",
                                  "\rsp+143=30\r", "\rsp+140=2\r", "\rsp+144=0\r"}));
    const PrincipalUi &u = w.ui();
    for (QWidget *f : {static_cast<QWidget *>(u.CBIPCRA), static_cast<QWidget *>(u.RGProtocol),
                       static_cast<QWidget *>(u.EIPCra), static_cast<QWidget *>(u.EAbonat),
                       static_cast<QWidget *>(u.ETempsXec)})
        QVERIFY(!FieldState::isModified(f));

    // What the module now holds, read back over fields emptied first.
    u.EIPCra->clear();
    u.EAbonat->clear();
    u.ETempsXec->clear();
    u.RGProtocol->setItemIndex(1);
    u.CBIPCRA->setCurrentIndex(0);
    w.programming().config().setClean(ModuleConfig::CraTypeTag);
    w.programming().readBack();
    QTRY_VERIFY_WITH_TIMEOUT(
        w.linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Idle, 5000);
    QCOMPARE(u.CBIPCRA->currentIndex(), 2);
    QCOMPARE(u.RGProtocol->itemIndex(), 0);
    QCOMPARE(u.EIPCra->text(), QStringLiteral("198.51.100.7/6000"));
    QCOMPARE(u.EAbonat->text(), QStringLiteral("0042"));
    QCOMPARE(u.ETempsXec->text(), QStringLiteral("30"));
    QVERIFY(!FieldState::isModified(u.RGProtocol));
}

QTEST_MAIN(TestWizardEndToEnd)
#include "tst_wizard_e2e.moc"
