#include "colours.h"
#include "fakewindow.h"
#include "linkselector.h"
#include "operatorcelldelegate.h"
#include "operatorgrid.h"
#include "principal.h"
#include "programmingparts.h"
#include "protocol.h"
#include "replyrouter.h"
#include "serialtransport.h"
#include "statuspanels.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

// The operator list panel in the window: reading, the red cells, the reset.
class TestOperatorPanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readFillsGridAndSnapshot();
    void redOnlyAfterACompleteRead();
    void selectedRedCellLooksRed_data();
    void selectedRedCellLooksRed();
    void cellEditorKeepsOneLine();
    void outsideASessionNothingIsStored();
    void resetEmptiesEverything();
    void closeAndEscapeHideThePanel();
    void panelStaysOverThePages();

private:
    // Said, and taken as the next beat would take it.
    void route(const QString &line)
    {
        m_module->say(line);
        takeWaitingReads(*m_w);
    }
    bool red(int column, int row) const { return table().toWrite(column, row); }

    OperatorTableModel &table() const { return m_w->programming().config().operators(); }
    // Takes the column first like cell(), and turns the two round for index().
    QModelIndex at(int column, int row) const { return table().index(row, column); }

    // Members go in reverse order, so the window is destroyed before the module it was made from
    // and the clock it runs on.
    ManualClock m_clock;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<TFPrincipal> m_w;
    QStringList m_sent;
};

void TestOperatorPanel::init()
{
    m_module = std::make_unique<FakeModule>(m_clock);
    m_w = m_module->makeWindow(m_clock);
    m_sent.clear();
    connect(&m_w->linkSelector(), &LinkSelector::requestSent, this,
            [this](const QString &request, bool tcp) {
                if (!tcp)
                    m_sent << request;
            });
    // A module answers the handshake and the supervisor's tick opens the session;
    // its read-back ends at once.
    route(QStringLiteral("+ver:Ardelo Ver 2.14:x\r"));
    m_clock.advanceToNext();
    QVERIFY(m_w->linkSelector().moduleLink().state().sessionOpen());
    route(QStringLiteral("+1xx:ok\r"));
    m_sent.clear();
}

void TestOperatorPanel::cleanup()
{
    // The next init() replaces the module first, so the old window has to be gone by then.
    m_w.reset();
}

void TestOperatorPanel::readFillsGridAndSnapshot()
{
    const PrincipalUi &u = m_w->ui();
    u.MIIOperadores->setEnabled(true); // as a session opening leaves it
    u.MIIOperadores->trigger();
    QCOMPARE(m_sent, QStringList{"\rsp+Axx\r"});
    QVERIFY(u.PLlistatOp->isVisible() || !u.PLlistatOp->isHidden());
    QCOMPARE(u.SBEstat->panelText(1), QStringLiteral("Leyendo la lista de operadoras"));
    QVERIFY(m_w->linkSelector().moduleLink().activity().busy());

    route(QStringLiteral("+A10:movistar.es\r"));
    route(QStringLiteral("+A3F:clave\r"));
    route(QStringLiteral("+A50:fuera\r"));
    QCOMPARE(u.SGOperadores->cell(1, 1), QStringLiteral("movistar.es"));
    QCOMPARE(table().snapshot(1, 1), QStringLiteral("movistar.es"));
    QCOMPARE(u.SGOperadores->cell(3, 16), QStringLiteral("clave"));
    QVERIFY(u.SGOperadores->cell(0, 1).isEmpty());
    QVERIFY(u.SGOperadores->cell(0, 0).isEmpty());

    // Closing the panel does not stop the read.
    u.BBSortirOp->click();
    route(QStringLiteral("+A00:Movistar\r"));
    route(QStringLiteral("+Axx:ok\r"));
    QCOMPARE(u.SGOperadores->cell(0, 1), QStringLiteral("Movistar"));
    QCOMPARE(u.SGOperadores->cell(3, 0), QStringLiteral("Password"));
    QCOMPARE(table().snapshot(0, 0), QStringLiteral("Operador"));
    QVERIFY(!m_w->linkSelector().moduleLink().activity().busy());
    QVERIFY(u.SBEstat->panelText(1).isEmpty());
}

void TestOperatorPanel::redOnlyAfterACompleteRead()
{
    OperatorGrid *grid = m_w->ui().SGOperadores;
    m_w->BBLlegirOpClick();
    route(QStringLiteral("+A10:apn\r"));
    // Typed over while the list is still coming in: it differs from the snapshot, but is not red
    // yet.
    grid->setCell(1, 1, QStringLiteral("otro"));
    QVERIFY(!red(1, 1));
    route(QStringLiteral("+Axx:ok\r"));
    // The closing line left the typed text alone, and the difference shows from now on.
    QVERIFY(red(1, 1));
    // Red is a comparison with the snapshot and not a memory of edits, so typing the module's own
    // value back clears it.
    grid->setCell(1, 1, QStringLiteral("apn"));
    QVERIFY(!red(1, 1));
    // The module sent nothing for this cell. Its snapshot is empty, and text in it differs.
    grid->setCell(2, 7, QStringLiteral("x"));
    QVERIFY(red(2, 7));
    QVERIFY(!red(0, 0)); // never the header
}

void TestOperatorPanel::selectedRedCellLooksRed_data()
{
    // Both cases are needed because a view paints a selected cell with its highlight, which could
    // cover the red.
    QTest::addColumn<bool>("selected");
    QTest::newRow("not selected") << false;
    QTest::newRow("selected") << true;
}

// What the user sees: a changed cell's fill, away from its text, is red (255).
void TestOperatorPanel::selectedRedCellLooksRed()
{
    QFETCH(bool, selected);
    OperatorGrid *grid = m_w->ui().SGOperadores;
    m_w->MIIOperadoresClick();
    m_w->BBLlegirOpClick();
    route(QStringLiteral("+A10:apn\r"));
    route(QStringLiteral("+Axx:ok\r"));
    // One letter leaves the right end of the cell free of text, and that is where the colour is
    // taken.
    grid->setCell(1, 1, QStringLiteral("x"));
    QVERIFY(red(1, 1));
    grid->clearSelection();
    if (selected)
        grid->setCurrentIndex(at(1, 1));
    QCOMPARE(grid->selectionModel()->isSelected(at(1, 1)), selected);
    // The rectangle is in the viewport's coordinates, so the picture is taken from the viewport
    // and not from the grid with its frame.
    const QRect cell = grid->cellRect(1, 1);
    const QImage drawn = grid->viewport()->grab(cell).toImage();
    // Three pixels in from the right edge at half height, clear of the cell's border.
    const QColor fill = drawn.pixelColor(drawn.width() - 3, drawn.height() / 2);
    QCOMPARE(fill, QColor(255, 0, 0));
}

void TestOperatorPanel::cellEditorKeepsOneLine()
{
    OperatorGrid *grid = m_w->ui().SGOperadores;
    m_w->MIIOperadoresClick();
    grid->setCurrentIndex(at(1, 2));
    grid->edit(at(1, 2));
    // A view makes its editors children of its viewport.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->clear();
    // insert() puts the whole text in at the cursor, as a paste would. The second command has to
    // be gone in the editor already, not just in the cell.
    editor->insert(QStringLiteral("movistar.es\r\nsp+180=0000"));
    QCOMPARE(editor->text(), QStringLiteral("movistar.es"));
    // Committed, the cell holds it and is to be written once a list was read.
    emit grid->itemDelegate()->commitData(editor);
    QCOMPARE(grid->cell(1, 2), QStringLiteral("movistar.es"));
}

void TestOperatorPanel::outsideASessionNothingIsStored()
{
    // The cable is pulled: the session ends.
    emit m_w->linkSelector().findChild<Transport *>(QStringLiteral("ComPort"))->lost();
    QVERIFY(!m_w->linkSelector().moduleLink().state().sessionOpen());
    m_w->BBLlegirOpClick();
    route(QStringLiteral("+A10:apn\r"));
    QVERIFY(m_w->ui().SGOperadores->cell(1, 1).isEmpty());
    // The module is heard all the same: the next tick is not a silent one, which
    // would reopen the port and greet it.
    const QStringList sent = m_sent;
    QVERIFY(m_clock.advanceToNext());
    QCOMPARE(m_sent, sent);
}

void TestOperatorPanel::resetEmptiesEverything()
{
    m_w->MIIOperadoresClick();
    route(QStringLiteral("+A10:apn\r"));
    route(QStringLiteral("+Axx:ok\r"));
    m_w->Esborra_Camps();
    QVERIFY(m_w->ui().PLlistatOp->isHidden());
    // Four columns by 17 rows, the header row included: a heading left in the snapshot would make
    // the emptied table count as read.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 17; ++r) {
            QVERIFY(m_w->ui().SGOperadores->cell(c, r).isEmpty());
            QVERIFY(table().snapshot(c, r).isEmpty());
        }
    // After the reset the next complete read shows no red cell.
    route(QStringLiteral("+Axx:ok\r"));
    // The list is complete again, but cell and snapshot are both empty, so nothing differs.
    QVERIFY(!red(1, 1));
}

void TestOperatorPanel::closeAndEscapeHideThePanel()
{
    m_w->show();
    QApplication::setActiveWindow(m_w.get());
    // Focus and shortcuts work in an active window, so the test waits for that before it opens the
    // panel.
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    m_w->ui().SGOperadores->setEnabled(true); // as a session leaves it
    m_w->MIIOperadoresClick();
    QVERIFY(m_w->ui().PLlistatOp->isVisible());
    QTRY_VERIFY(m_w->ui().SGOperadores->hasFocus());
    // Escape is the close button's shortcut, which clicks it.
    QTest::keyClick(m_w->ui().SGOperadores, Qt::Key_Escape);
    // A button's shortcut animates the press and clicks a moment later, hence the wait.
    QTRY_VERIFY(m_w->ui().PLlistatOp->isHidden());
}

void TestOperatorPanel::panelStaysOverThePages()
{
    const PrincipalUi &u = m_w->ui();
    m_w->MIIOperadoresClick();
    // Both widgets must have the same parent: indexOf() gives -1 for one that is not in the list,
    // and the comparison would mean nothing.
    const auto above = [&](QWidget *a, QWidget *b) {
        const QObjectList order = a->parentWidget()->children(); // last is on top
        return order.indexOf(a) > order.indexOf(b);
    };
    // Each page is opened in turn and comes up over the one before, yet has to stay under the
    // panel. At the end the order from the top is PLlistatOp, PPortSerie, REMemo, PEstat.
    m_w->ui().BBLlegirEstat->click();
    QVERIFY(above(u.PLlistatOp, u.PEstat));
    m_w->BBInfoClick();
    QVERIFY(above(u.PLlistatOp, u.REMemo));
    QVERIFY(above(u.REMemo, u.PEstat));
    u.BBUSB->click();
    QVERIFY(above(u.PLlistatOp, u.PPortSerie));
    QVERIFY(above(u.PPortSerie, u.REMemo));
}

// Widgets are drawn and focused here, so a full QApplication is needed.
QTEST_MAIN(TestOperatorPanel)
#include "tst_operatorpanel.moc"
