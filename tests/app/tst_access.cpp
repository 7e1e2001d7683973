// The window as a screen reader reads it (Qt's accessibility interfaces, in
// process) and as a person drives it from the keyboard alone.
#include "apptest.h"
#include "draftbar.h"
#include "draftkeeper.h"
#include "gauge.h"
#include "journaltools.h"
#include "principalui.h"
#include "statuspanels.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Roles that are things to read, not places to go: they need a name all the same.
bool namedEvenIfNotFocusable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::ProgressBar:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Document:
        return true;
    default:
        return false;
    }
}

// Every control under `iface` a person can reach (shown, and taking the keyboard or
// being a control or a reading) that has no name, by object name and role.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int depth = 0)
{
    if (!iface || depth > 40)
        return;
    const QAccessible::State state = iface->state();
    if (state.invisible)
        return;
    auto *widget = qobject_cast<QWidget *>(iface->object());
    const bool reachable = widget && (widget->focusPolicy() & Qt::TabFocus);
    if ((reachable || namedEvenIfNotFocusable(iface->role()))
        && iface->text(QAccessible::Name).trimmed().isEmpty()) {
        const QString who = iface->object() ? iface->object()->objectName() : QString();
        unnamed << QStringLiteral("%1 (%2, role %3)")
                       .arg(who.isEmpty() ? QStringLiteral("?") : who,
                            iface->object() ? iface->object()->metaObject()->className() : "item")
                       .arg(int(iface->role()));
    }
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), unnamed, depth + 1);
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyReachableControlHasAName_data();
    void everyReachableControlHasAName();
    void fieldsAreNamedByTheirCaptions();
    void gaugeSaysItsValue();
    void draftBarByKeys();
    void spaceAndEnterPressButtons_data();
    void spaceAndEnterPressButtons();
    void tabGoesOnlyWhereItIsSeen_data();
    void tabGoesOnlyWhereItIsSeen();

private:
    QTemporaryDir m_config;
    std::unique_ptr<TFPrincipal> m_window;
};

void TestAccess::initTestCase()
{
    useFreshSettingsStore(m_config);
    qputenv("XDG_STATE_HOME", QDir(m_config.path()).absolutePath().toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(m_config.path()).absolutePath().toLocal8Bit());
}

void TestAccess::init()
{
    m_window = std::make_unique<TFPrincipal>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAccess::cleanup()
{
    m_window.reset();
}

void TestAccess::everyReachableControlHasAName_data()
{
    // What brings the page in front, and the window that holds it.
    QTest::addColumn<std::function<QWidget *(TFPrincipal &)>>("open");
    QTest::newRow("main page") << std::function<QWidget *(TFPrincipal &)>(
        [](TFPrincipal &w) -> QWidget * { return &w; });
    QTest::newRow("console") << std::function<QWidget *(TFPrincipal &)>(
        [](TFPrincipal &w) -> QWidget * {
            TFPrincipal::bringToFront(w.ui().PPortSerie);
            return &w;
        });
    QTest::newRow("APP server wizard")
        << std::function<QWidget *(TFPrincipal &)>([](TFPrincipal &w) -> QWidget * {
               w.ui().BAjudaAPP->setEnabled(true);
               w.ui().BAjudaAPP->click();
               return &w;
           });
    QTest::newRow("CRA wizard") << std::function<QWidget *(TFPrincipal &)>(
        [](TFPrincipal &w) -> QWidget * {
            w.ui().BAjudaCra->setEnabled(true);
            w.ui().BAjudaCra->click();
            return &w;
        });
    QTest::newRow("history") << std::function<QWidget *(TFPrincipal &)>(
        [](TFPrincipal &w) -> QWidget * {
            w.journalTools().historyAction()->setEnabled(true);
            w.journalTools().historyAction()->trigger();
            return w.findChild<JournalDialog *>();
        });
    QTest::newRow("draft bar offer")
        << std::function<QWidget *(TFPrincipal &)>([](TFPrincipal &w) -> QWidget * {
               emit w.drafts().offered(2);
               return &w;
           });
    QTest::newRow("draft bar report")
        << std::function<QWidget *(TFPrincipal &)>([](TFPrincipal &w) -> QWidget * {
               emit w.drafts().recovered(1, 0, {QStringLiteral("180")});
               return &w;
           });
}

void TestAccess::everyReachableControlHasAName()
{
    QFETCH(std::function<QWidget *(TFPrincipal &)>, open);
    QWidget *window = open(*m_window);
    QVERIFY(window);
    window->show();
    QCoreApplication::processEvents();
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
}

void TestAccess::fieldsAreNamedByTheirCaptions()
{
    const PrincipalUi &u = m_window->ui();
    const auto name = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    // The caption beside it, as the screen shows it.
    QCOMPARE(name(u.EPort), QStringLiteral("Puerto de comunicación GPRS"));
    QCOMPARE(name(u.EAbonat), QStringLiteral("Abonado"));
    QCOMPARE(u.LAbonat->buddy(), u.EAbonat);
    // The hover hint stays the description.
    QCOMPARE(QAccessible::queryAccessibleInterface(u.EPort)->text(QAccessible::Description),
             u.EPort->toolTip());
}

void TestAccess::gaugeSaysItsValue()
{
    Gauge *gauge = m_window->ui().GCobertura;
    gauge->setRange(0, 9);
    gauge->setValue(9);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(gauge);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QVERIFY(!iface->text(QAccessible::Name).isEmpty());
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("9 de 9"));
    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 9);
    QCOMPARE(value->maximumValue().toInt(), 9);
}

// The bar offers, is announced, leaves the keyboard in the field being typed in,
// and is answered with Alt+D; its report closes with Escape from within it.
void TestAccess::draftBarByKeys()
{
    const PrincipalUi &u = m_window->ui();
    DraftBar &bar = m_window->draftBar();
    QSignalSpy announced(&bar, &DraftBar::announced);
    m_window->activateWindow();
    u.EPort->setEnabled(true);
    u.EPort->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), u.EPort);

    emit m_window->drafts().offered(1);
    QVERIFY(bar.isVisible());
    QCOMPARE(QApplication::focusWidget(), u.EPort); // not stolen
    // What the alert carries: the object whose name is the bar's text.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first().first().toString(), DraftBar::offerText(1));
    QCOMPARE(QAccessible::queryAccessibleInterface(bar.text())->text(QAccessible::Name),
             DraftBar::offerText(1));

    // Tab reaches the bar's buttons; Alt+D presses "Descartar" while the bar shows.
    QVERIFY(bar.recoverButton()->focusPolicy() & Qt::TabFocus);
    QVERIFY(bar.discardButton()->focusPolicy() & Qt::TabFocus);
    QCOMPARE(bar.recoverButton()->text(), QStringLiteral("Recuperar")); // no mnemonic
    QTest::keyClick(m_window.get(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(!bar.isVisible()); // a key press shows the button pressed a moment
    // Hidden, its keys do nothing.
    QSignalSpy recovered(bar.recoverButton(), &QPushButton::clicked);
    QTest::keyClick(m_window.get(), Qt::Key_R, Qt::AltModifier);
    QTest::qWait(150);
    QCOMPARE(recovered.size(), 0);

    // A report: Escape closes it from within the bar.
    emit m_window->drafts().recovered(1, 0, {});
    QVERIFY(bar.isVisible());
    QCOMPARE(announced.size(), 2);
    bar.closeButton()->setFocus();
    QTest::keyClick(bar.closeButton(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());

    // An unreadable draft is said on the bar, and stays there through the status
    // bar's own notes until it is closed.
    const QString bad = QDir(m_config.path()).filePath(QStringLiteral("356938035643809.json.bad"));
    emit m_window->drafts().setAside(bad);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.text()->text(), DraftBar::setAsideText(bad));
    QVERIFY(bar.text()->text().startsWith(
        QStringLiteral("Los cambios guardados de este módulo no se pueden leer")));
    QCOMPARE(announced.size(), 3);
    u.SBEstat->setPanelText(1, QStringLiteral("Programación leída"));
    QCoreApplication::processEvents();
    QVERIFY(bar.isVisible());
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    QVERIFY(!bar.isVisible());
}

void TestAccess::spaceAndEnterPressButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char *name : {"BBInfo", "BRecuperarBorrador"}) {
        QTest::addRow("%s, Space", name) << QString::fromLatin1(name) << int(Qt::Key_Space);
        QTest::addRow("%s, Enter", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
    }
}

void TestAccess::spaceAndEnterPressButtons()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    emit m_window->drafts().offered(1); // the bar's buttons show
    auto *target = m_window->findChild<QAbstractButton *>(button);
    QVERIFY(target);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    QTest::keyClick(target, Qt::Key(key));
    QTRY_COMPARE(clicked.size(), 1);
}

void TestAccess::tabGoesOnlyWhereItIsSeen_data()
{
    QTest::addColumn<QString>("front"); // the page or panel in front
    QTest::newRow("status page") << QStringLiteral("PEstat");
    QTest::newRow("console") << QStringLiteral("PPortSerie");
    QTest::newRow("help") << QStringLiteral("REMemo");
    QTest::newRow("operator list") << QStringLiteral("PLlistatOp");
}

// From the first field, Tab visits every control a person sees and can use, each
// once, and nothing a page in front covers; Shift+Tab walks back the same way.
void TestAccess::tabGoesOnlyWhereItIsSeen()
{
    QFETCH(QString, front);
    auto *page = m_window->findChild<QWidget *>(front);
    QVERIFY(page);
    page->show();
    TFPrincipal::bringToFront(page);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QSet<QWidget *> reachable;
    for (QWidget *w : m_window->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible()
            && w->isEnabled() && !w->visibleRegion().isEmpty() && w->window() == m_window.get())
            reachable.insert(w);
    QVERIFY(!reachable.isEmpty());
    QWidget *first = *reachable.begin();
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);

    QList<QWidget *> forth{first};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        forth << QApplication::focusWidget();
    }
    QStringList covered;
    for (QWidget *w : std::as_const(forth))
        if (!reachable.contains(w))
            covered << w->objectName();
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u' ')));
    QStringList missed;
    for (QWidget *w : std::as_const(reachable))
        if (!forth.contains(w))
            missed << w->objectName() + u'(' + w->metaObject()->className() + u')';
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u' ')));
    QCOMPARE(QSet<QWidget *>(forth.begin(), forth.end()).size(), forth.size());

    QList<QWidget *> back;
    for (int i = 0; i < forth.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget());
    }
    QCOMPARE(back.first(), first);
    QCOMPARE(back, forth);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
