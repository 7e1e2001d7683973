// Which page or panel the user sees in front, and the window's own commands.
#include "apptest.h"
#include "colours.h"

#include "traceview.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QTextEdit>
#include <QToolButton>

#include <memory>

class TestPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusScreenInFrontAtStart();
    void infoBringsHelpToFront_data();
    void infoBringsHelpToFront();
    void bringingStatusScreenBack();
    void floatingPanelsCoverBothAreas_data();
    void floatingPanelsCoverBothAreas();
    void consoleMembersLieAboveEventLog();
    void traceIgnoresEnter();
    void salirClosesTheWindow();
    void estadoBringsTheStatusScreenBack();
    void onlyThePageInFrontIsDrawn();

private:
    QWidget *pageInFront() const
    {
        const PrincipalUi &u = m_window->ui();
        return topChildAt(u.ClientArea, QPoint(65 + 294, 200 + 168));
    }

    QTemporaryDir m_config;
    std::unique_ptr<TFPrincipal> m_window;
};

void TestPages::initTestCase()
{
    useFreshSettingsStore(m_config);
}

void TestPages::init()
{
    m_window = std::make_unique<TFPrincipal>();
    m_window->show();
}

void TestPages::cleanup()
{
    m_window.reset();
}

void TestPages::statusScreenInFrontAtStart()
{
    const PrincipalUi &u = m_window->ui();
    QCOMPARE(pageInFront(), u.PEstat);
    for (QWidget *panel : {u.PLlistatOp, u.PAjudaAPP, u.PAjudaCra})
        QVERIFY(panel->isHidden());
}

void TestPages::infoBringsHelpToFront_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Info button") << false;
    QTest::newRow("Info menu entry") << true;
}

void TestPages::infoBringsHelpToFront()
{
    QFETCH(bool, fromMenu);
    const PrincipalUi &u = m_window->ui();
    if (fromMenu)
        u.MIInfo->trigger();
    else
        QTest::mouseClick(u.BBInfo, Qt::LeftButton);

    QCOMPARE(pageInFront(), u.REMemo);
    // The whole page area is covered, corners included.
    QCOMPARE(topChildAt(u.ClientArea, QPoint(66, 201)), u.REMemo);
    QCOMPARE(topChildAt(u.ClientArea, QPoint(652, 536)), u.REMemo);
    QVERIFY(u.PEstat->isVisible()); // covered, not hidden
}

void TestPages::bringingStatusScreenBack()
{
    const PrincipalUi &u = m_window->ui();
    m_window->BBInfoClick();
    TFPrincipal::bringToFront(u.PPortSerie);
    QCOMPARE(pageInFront(), u.PPortSerie);
    TFPrincipal::bringToFront(u.PEstat);
    QCOMPARE(pageInFront(), u.PEstat);
    // A reset leaves the page in front as it was.
    m_window->BBInfoClick();
    m_window->Esborra_Camps();
    QCOMPARE(pageInFront(), u.REMemo);
}

void TestPages::floatingPanelsCoverBothAreas_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QPoint>("overProgramming");
    QTest::addColumn<QPoint>("overPages");
    QTest::newRow("PLlistatOp") << "PLlistatOp" << QPoint(200, 180) << QPoint(300, 300);
    QTest::newRow("PAjudaAPP") << "PAjudaAPP" << QPoint(300, 60) << QPoint(200, 210);
    QTest::newRow("PAjudaCra") << "PAjudaCra" << QPoint(500, 60) << QPoint(500, 250);
}

void TestPages::floatingPanelsCoverBothAreas()
{
    QFETCH(QString, panel);
    QFETCH(QPoint, overProgramming);
    QFETCH(QPoint, overPages);
    QWidget *floating = m_window->findChild<QWidget *>(panel);
    QVERIFY(floating);
    QWidget *client = m_window->ui().ClientArea;
    QCOMPARE(topChildAt(client, overProgramming), m_window->ui().PProgramacio);

    TFPrincipal::showInFront(floating);
    QCOMPARE(topChildAt(client, overProgramming), floating);
    QCOMPARE(topChildAt(client, overPages), floating);
    // Still in front after another page comes forward.
    TFPrincipal::bringToFront(m_window->ui().REMemo);
    TFPrincipal::bringToFront(floating);
    QCOMPARE(topChildAt(client, overPages), floating);
}

void TestPages::consoleMembersLieAboveEventLog()
{
    const PrincipalUi &u = m_window->ui();
    QWidget *page = u.PPortSerie;
    QCOMPARE(topChildAt(page, centreIn(u.BTest, page)), static_cast<QWidget *>(u.BTest));
    QCOMPARE(topChildAt(page, centreIn(u.REPortserie, page)),
             static_cast<QWidget *>(u.REPortserie));
    QCOMPARE(topChildAt(page, QPoint(400, 200)), static_cast<QWidget *>(u.MInformacio));
    // Raised, the event log still leaves the console in view beside it.
    TFPrincipal::bringToFront(u.MInformacio);
    QCOMPARE(topChildAt(page, centreIn(u.BTest, page)), static_cast<QWidget *>(u.BTest));
    QCOMPARE(topChildAt(page, centreIn(u.EEnviarArdelo, page)),
             static_cast<QWidget *>(u.EEnviarArdelo));
    QCOMPARE(topChildAt(page, QPoint(400, 200)), static_cast<QWidget *>(u.MInformacio));
}

void TestPages::traceIgnoresEnter()
{
    TraceView *trace = m_window->ui().REPortserie;
    trace->appendLines({{QStringLiteral("12:00:00 -->+ver:Ardelo"), Qt::black}});
    trace->setFocus();
    QTest::keyClick(trace, Qt::Key_Return);
    QTest::keyClick(trace, Qt::Key_Enter);
    QCOMPARE(trace->toPlainText(), QStringLiteral("12:00:00 -->+ver:Ardelo"));
    QCOMPARE(trace->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(trace->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestPages::salirClosesTheWindow()
{
    QVERIFY(m_window->isVisible());
    m_window->ui().MIISortir->trigger();
    QVERIFY(!m_window->isVisible());
}

void TestPages::estadoBringsTheStatusScreenBack()
{
    // "Info" covers the status screen; "Estado" (button or menu) brings it back,
    // marks the Info toggle as on and takes the focus.
    const PrincipalUi &u = m_window->ui();
    m_window->BBInfoClick();
    QCOMPARE(pageInFront(), u.REMemo);
    QTest::mouseClick(u.BBLlegirEstat, Qt::LeftButton);
    QCOMPARE(pageInFront(), u.PEstat);
    QCOMPARE(captionColour(u.BInfo), fromToolkitColour(ToolkitColour::Red));
    m_window->BBInfoClick();
    u.MIEstado->trigger();
    QCOMPARE(pageInFront(), u.PEstat);
}

// A buried page is kept up to date but not drawn, so that values changing on it
// do not have the page in front drawn again; brought forward, it is drawn whole.
void TestPages::onlyThePageInFrontIsDrawn()
{
    const PrincipalUi &u = m_window->ui();
    const QList<QWidget *> pages{u.PEstat, u.PPortSerie, u.REMemo};
    for (QWidget *front : pages) {
        TFPrincipal::bringToFront(front);
        for (QWidget *page : pages)
            QCOMPARE(page->updatesEnabled(), page == front);
        QCOMPARE(pageInFront(), front);
    }
    TFPrincipal::bringToFront(u.PPortSerie);
    u.LAlim->setText(QStringLiteral("12,4 V")); // a report while the console is in front
    TFPrincipal::bringToFront(u.PEstat);
    QVERIFY(u.LAlim->updatesEnabled());
    QCOMPARE(u.LAlim->text(), QStringLiteral("12,4 V"));
    // A floating panel is no page: it is left as it is.
    QVERIFY(u.PLlistatOp->updatesEnabled());
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
