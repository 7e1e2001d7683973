// The return to the disconnected state (Esborra_Camps) and its two page resets,
// checked through what the window shows.
#include "../loopbackremote.h"
#include "apptest.h"
#include "colours.h"
#include "gauge.h"
#include "intervaltimer.h"
#include "operatorgrid.h"
#include "portcombobox.h"
#include "programmingparts.h"
#include "radiogroup.h"
#include "statuspanels.h"

#include "traceview.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace {

// Puts a real TFPrincipal into the look of a linked session and checks what Esborra_Camps,
// Inicialitza_PEstat and Inicialitza_PPortserie clear, disable or leave. A fresh window is built
// before each test function and each data row and destroyed after it, so nothing carries over. The
// helper dirty writes straight to the widgets and to the programming object behind them, so no
// module is needed; only the TCP row of consoleResetOnlyOverUsb opens a connection. The tests read
// the widgets back and, in a few places, grabbed pixels, because a colour that is stored need not
// be the one painted.
const QString Dashes = QStringLiteral("----------");

// Leaves the window the way a linked session leaves it: fields enabled and
// filled, status screen and console showing data, operator list open.
void dirty(TFPrincipal &w)
{
    const PrincipalUi &u = w.ui();
    w.setWindowTitle(QStringLiteral("Ardelo v2.14"));
    u.LTitol->setText(QStringLiteral("Ardelo v2.14"));
    u.SBEstat->setPanelText(0, QStringLiteral("CONECTADO"));
    u.SBEstat->setPanelText(1, QStringLiteral("Leyendo la programación"));
    setPanelColour(u.PUSB, QColor(0, 255, 0));
    setPanelColour(u.PIP, fromToolkitColour(ToolkitColour::Orange));
    for (QWidget *c : std::initializer_list<QWidget *>{u.BBLlegir, u.BBGravar, u.PServidorAPP,
                                                       u.PIPReceptora, u.SGOperadores})
        c->setEnabled(true);
    // A read-back enables the parameters it reports.
    for (int tag : {100, 120, 180})
        w.programming().config().setEnabled(tag, true);
    for (QAction *a : {u.MIILlegir, u.MIIGravar, u.MIIOperadores})
        a->setEnabled(true);
    // Indexes 4 and 2 are simply choices other than none: the reset has to bring these lists back
    // to index -1 with an empty text, which disconnectedState reads.
    u.CBBaudrate->setCurrentIndex(4);
    u.CBIPServidor->setCurrentIndex(2);
    u.CBIPCRA->setCurrentIndex(2);
    for (QLineEdit *e : {u.EPort, u.EPasSMS, u.EIPServidor, u.ECompte, u.ETempsPolling, u.EIPCra,
                         u.EAbonat, u.ETempsXec})
        e->setText(QStringLiteral("42"));
    // Each cell gets a text of its own and a snapshot beside it. The grid is what the user sees,
    // while operators() holds its own copy under the same column and row; a reset that cleared one
    // and forgot the other would fail one of the two checks in disconnectedState.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 17; ++row) {
            u.SGOperadores->setCell(column, row, QStringLiteral("c%1r%2").arg(column).arg(row));
            w.programming().config().operators().setSnapshot(column, row, QStringLiteral("s"));
        }
    }
    TFPrincipal::showInFront(u.PLlistatOp);
    // Hidden here, as is the gauge below, because both are visible when disconnected: the reset
    // has to show them again and cannot pass by finding them already in place.
    u.BBUSB->hide();
    for (QLabel *l : {u.LEst1, u.LEst2, u.LEst3, u.LEst4, u.LEst5, u.LEst6, u.LLocActual, u.LGPRS,
                      u.LIP, u.LAlim, u.LEstat})
        l->setText(QStringLiteral("dato"));
    u.GCobertura->setValue(7);
    u.GCobertura->hide();
    u.LCob->setText(QStringLiteral("7 de 9"));
    u.LCob->show();
    u.IConnectat->show();
    u.MInformacio->appendLines({{QStringLiteral("12:00:00 evento"), QColor()}});
    // The address and the port are held in moduleStatus() as well as being shown by a label, so
    // clearing the labels alone would leave them behind.
    w.programming().moduleStatus().setIp(QStringLiteral("10.1.2.3"));
    w.programming().moduleStatus().setGprsPort(QStringLiteral("10001"));
}

} // namespace

class TestReset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void disconnectedState_data();
    void disconnectedState();
    void groupsKeepTheirMembersOwnState();
    void markedFieldStaysMarked_data();
    void markedFieldStaysMarked();
    void craTypeKeepsItsSelection();
    void consoleResetOnlyOverUsb_data();
    void consoleResetOnlyOverUsb();
    void resetLeavesAlone();
    void statusScreenResetAlone();
    void reopenedOperatorListIsEmpty();

private:
    // Declared before the window, so it is destroyed after it: the settings folder outlasts each
    // window that was created over it.
    QTemporaryDir m_config;
    std::unique_ptr<TFPrincipal> m_window;
};

void TestReset::initTestCase()
{
    useFreshSettingsStore(m_config);
}

void TestReset::init()
{
    m_window = std::make_unique<TFPrincipal>();
    m_window->show();
}

void TestReset::cleanup()
{
    m_window.reset();
}

void TestReset::disconnectedState_data()
{
    // The same checks run on a window just built and on one reset after dirty. The first row shows
    // that construction already ends in the disconnected state, the second that Esborra_Camps
    // finds its way back to it.
    QTest::addColumn<bool>("afterSession");
    QTest::newRow("as created") << false;
    QTest::newRow("second reset after a session") << true;
}

void TestReset::disconnectedState()
{
    QFETCH(bool, afterSession);
    TFPrincipal &w = *m_window;
    const PrincipalUi &u = w.ui();
    if (afterSession) {
        dirty(w);
        w.Esborra_Camps();
    }

    QCOMPARE(w.windowTitle(), QStringLiteral("Módulo de comunicación GPRS para TEXECOM PREMIER"));
    QCOMPARE(u.LTitol->text(), QString());
    QCOMPARE(u.SBEstat->panelText(0), QStringLiteral("SIN CONEXION"));
    QCOMPARE(u.SBEstat->panelText(1), QString());

    QCOMPARE(panelColour(u.PUSB), QColor(255, 0, 0));
    QCOMPARE(panelColour(u.PIP), QColor(255, 0, 0));
    // The user sees it too: a corner of each panel no child covers.
    QCOMPARE(u.PUSB->grab().toImage().pixelColor(u.PUSB->width() - 3, u.PUSB->height() - 3),
             QColor(255, 0, 0));
    QCOMPARE(u.PIP->grab().toImage().pixelColor(u.PIP->width() - 3, 4), QColor(255, 0, 0));

    QVERIFY(!u.BBLlegir->isEnabled());
    QVERIFY(!u.BBGravar->isEnabled());
    QVERIFY(!u.MIILlegir->isEnabled());
    QVERIFY(!u.MIIGravar->isEnabled());
    QVERIFY(!u.MIIOperadores->isEnabled());

    for (QComboBox *list : {u.CBBaudrate, u.CBIPServidor, u.CBIPCRA}) {
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(list->currentText(), QString());
        QVERIFY(!list->isEnabled());
    }
    for (QLineEdit *edit : {u.EPort, u.EPasSMS, u.EIPServidor, u.ECompte, u.ETempsPolling, u.EIPCra,
                            u.EAbonat, u.ETempsXec}) {
        QCOMPARE(edit->text(), QString());
        QVERIFY(!edit->isEnabled());
    }
    QVERIFY(!u.PServidorAPP->isEnabled());
    QVERIFY(!u.PIPReceptora->isEnabled());
    QVERIFY(!u.BAjudaAPP->isEnabled());
    QVERIFY(!u.BAjudaCra->isEnabled());

    QVERIFY(!u.SGOperadores->isEnabled());
    for (int column = 0; column < 4; ++column) {
        // Rows 0 to 16 of columns 0 to 3, the same span that dirty fills, so a loop in the reset
        // that stopped one short would leave a cell behind and fail here.
        for (int row = 0; row < 17; ++row) {
            QCOMPARE(u.SGOperadores->cell(column, row), QString());
            QVERIFY(w.programming().config().operators().snapshot(column, row).isEmpty());
        }
    }
    QVERIFY(u.PLlistatOp->isHidden());
    QVERIFY(u.BBUSB->isVisible());

    for (QLabel *value :
         {u.LEst1, u.LEst2, u.LEst3, u.LEst4, u.LEst5, u.LEst6, u.LLocActual, u.LGPRS, u.LIP})
        QCOMPARE(value->text(), Dashes);
    QCOMPARE(u.LAlim->text(), QStringLiteral("--"));
    QVERIFY(u.GCobertura->isVisible());
    QCOMPARE(u.GCobertura->value(), 0);
    // Sampled at mid-width, 7 pixels from the top. The value alone would not show that the gauge
    // was painted again for 0.
    QCOMPARE(u.GCobertura->grab().toImage().pixelColor(u.GCobertura->width() / 2, 7),
             QColor(255, 36, 36));
    QVERIFY(u.LCob->isHidden());
    QCOMPARE(u.LCob->text(), QStringLiteral("--"));
    QCOMPARE(u.LEstat->text(), QString());
    for (QLabel *picture : {u.IConfigurant, u.IEscoltant, u.IConnectat, u.IApp})
        QVERIFY(picture->isHidden());
    QVERIFY(w.programming().moduleStatus().ip().isEmpty());
    QVERIFY(w.programming().moduleStatus().gprsPort().isEmpty());

    // Over USB the console ends disabled and its event log empty.
    for (QWidget *c : std::initializer_list<QWidget *>{
             u.EEnviarArdelo, u.EEnviarModul, u.BEnviarArdelo, u.BEnviarModul, u.BGsm, u.BUart,
             u.BTest, u.BEsborrarREportSerie, u.BInfo})
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(u.MInformacio->toPlainText(), QString());

    // What stays usable while disconnected.
    for (QWidget *c :
         std::initializer_list<QWidget *>{u.BBLlegirEstat, u.BBInfo, u.BBUSB, u.CCBPort,
                                          u.BBConectarRemot, u.EIPRemot, u.EPortRemot})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    for (QAction *a : {u.MIIDriver, u.MIISortir, u.MIEstado, u.MIInfo})
        QVERIFY(a->isEnabled());
}

void TestReset::groupsKeepTheirMembersOwnState()
{
    // Qt sets WA_ForceDisabled on a widget disabled by its own setEnabled(false), not on one that
    // is disabled because its parent is. A member that carried it would stay disabled when its
    // group is enabled, so the attribute has to be clear on these six.
    const PrincipalUi &u = m_window->ui();
    // Disabled through their group only: enabling the group gives them back.
    for (QWidget *member : std::initializer_list<QWidget *>{
             u.CBIPServidor, u.EIPServidor, u.BAjudaAPP, u.CBIPCRA, u.RGProtocol, u.BAjudaCra})
        QVERIFY2(!member->testAttribute(Qt::WA_ForceDisabled), qPrintable(member->objectName()));
    u.PServidorAPP->setEnabled(true);
    QVERIFY(u.EIPServidor->isEnabled());
    QVERIFY(u.BAjudaAPP->isEnabled());
}

void TestReset::markedFieldStaysMarked_data()
{
    // The names are looked up as object names by findChild, so renaming one of these widgets in
    // the window makes its row fail there, before the reset is reached.
    QTest::addColumn<QString>("name");
    for (const char *name : {"EPort", "EPasSMS", "EIPServidor", "ECompte", "EAbonat", "ETempsXec",
                             "CBBaudrate", "CBIPServidor", "CBIPCRA", "RGProtocol"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestReset::markedFieldStaysMarked()
{
    QFETCH(QString, name);
    QWidget *field = m_window->findChild<QWidget *>(name);
    QVERIFY(field);
    const QColor red(255, 0, 0);
    setPanelColour(field, red);
    // The field is filled according to its kind. The radio group matches neither cast, so for it
    // the colour is the one thing checked.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(QStringLiteral("123"));
    if (auto *list = qobject_cast<QComboBox *>(field))
        list->setCurrentIndex(1);

    m_window->Esborra_Camps();

    QCOMPARE(panelColour(field), red);
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        QCOMPARE(edit->text(), QString());
        // Four pixels from the right edge at mid-height, where an emptied field shows its
        // background: the mark has to survive in the painting and not just in what panelColour
        // reports.
        QCOMPARE(edit->grab().toImage().pixelColor(edit->width() - 4, edit->height() / 2), red);
    }
    if (auto *list = qobject_cast<QComboBox *>(field))
        QCOMPARE(list->currentIndex(), -1);
}

void TestReset::craTypeKeepsItsSelection()
{
    RadioGroup *type = m_window->ui().RGProtocol;
    type->setItemIndex(1);
    m_window->Esborra_Camps();
    // Unlike the lists, which go back to no selection, this choice survives the reset. The group's
    // index and the button's own state are both read, so that the two cannot drift apart
    // unnoticed.
    QCOMPARE(type->itemIndex(), 1);
    QVERIFY(type->button(1)->isChecked());
}

void TestReset::consoleResetOnlyOverUsb_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("USB: console reset") << false;
    QTest::newRow("TCP: console kept") << true;
}

void TestReset::consoleResetOnlyOverUsb()
{
    QFETCH(bool, remote);
    TFPrincipal &w = *m_window;
    const PrincipalUi &u = w.ui();
    // Declared outside the condition so that it stays in scope, with the connection up, until the
    // last check.
    QTcpServer module;
    if (remote)
        QVERIFY(connectOverLoopback(w, module));
    // Filled after connecting, so that whatever the connection itself changes in the window does
    // not undo the session data under test.
    dirty(w);
    w.Esborra_Camps();

    // Confirms what the row assumes: the reset neither drops the TCP link nor makes one, so the
    // console's state below can be put down to the kind of link.
    QCOMPARE(w.linkSelector().moduleLink().state().remote(), remote);
    for (QWidget *c : std::initializer_list<QWidget *>{
             u.EEnviarArdelo, u.EEnviarModul, u.BEnviarArdelo, u.BEnviarModul, u.BGsm, u.BUart,
             u.BTest, u.BEsborrarREportSerie, u.BInfo})
        QVERIFY2(c->isEnabled() == remote, qPrintable(c->objectName()));
    QCOMPARE(u.MInformacio->toPlainText(), remote ? QStringLiteral("12:00:00 evento") : QString());
    // The status screen is reset either way.
    QCOMPARE(u.LEst1->text(), Dashes);
}

void TestReset::resetLeavesAlone()
{
    TFPrincipal &w = *m_window;
    const PrincipalUi &u = w.ui();
    dirty(w);
    // The fields and texts set from here on are ones that dirty does not touch; they get values of
    // their own so that a reset reaching too far would show.
    u.EIPRemot->setText(QStringLiteral("192.0.2.7"));
    u.EPortRemot->setText(QStringLiteral("12000"));
    u.REPortserie->appendLines({{QStringLiteral("12:00:00 -->+ver:Ardelo"), Qt::black}});
    u.EEnviarArdelo->setText(QStringLiteral("ver"));
    setCaptionColour(u.BInfo, QColor(255, 0, 0));
    TFPrincipal::bringToFront(u.REMemo);
    TFPrincipal::showInFront(u.PAjudaCra);
    // Started last, so that the activity is Writing at the moment of the reset; its kind is read
    // again at the end of the test.
    w.programming().writeParameters(); // a write under way

    w.Esborra_Camps();

    QCOMPARE(u.EIPRemot->text(), QStringLiteral("192.0.2.7"));
    QCOMPARE(u.EPortRemot->text(), QStringLiteral("12000"));
    QCOMPARE(u.REPortserie->toPlainText(), QStringLiteral("12:00:00 -->+ver:Ardelo"));
    QCOMPARE(u.EEnviarArdelo->text(), QStringLiteral("ver"));
    QCOMPARE(captionColour(u.BInfo), QColor(255, 0, 0));
    QCOMPARE(topChildAt(u.ClientArea, centreIn(u.REMemo, u.ClientArea)), u.REMemo);
    QVERIFY(u.PAjudaCra->isVisible());
    // The write goes on.
    QVERIFY(w.linkSelector().moduleLink().activity().kind() == SessionActivity::Kind::Writing);
}

void TestReset::statusScreenResetAlone()
{
    TFPrincipal &w = *m_window;
    const PrincipalUi &u = w.ui();
    dirty(w);
    w.Inicialitza_PEstat();

    QCOMPARE(u.LEst5->text(), Dashes);
    QCOMPARE(u.LAlim->text(), QStringLiteral("--"));
    QVERIFY(u.LCob->isHidden());
    QVERIFY(u.IConnectat->isHidden());
    QVERIFY(w.programming().moduleStatus().ip().isEmpty());
    QVERIFY(w.programming().moduleStatus().gprsPort().isEmpty());
    // It leaves the title and the event log, and enables the console.
    QCOMPARE(u.LTitol->text(), QStringLiteral("Ardelo v2.14"));
    QCOMPARE(u.MInformacio->toPlainText(), QStringLiteral("12:00:00 evento"));
    QVERIFY(u.BTest->isEnabled());
    QVERIFY(u.EEnviarModul->isEnabled());

    // The status reset above left the console enabled and this one disables it. A caller that
    // wants both pages reset and the console disabled therefore has to run this one second.
    w.Inicialitza_PPortserie();
    QVERIFY(!u.BTest->isEnabled());
    QVERIFY(!u.EEnviarModul->isEnabled());
    QCOMPARE(u.MInformacio->toPlainText(), QString());
}

void TestReset::reopenedOperatorListIsEmpty()
{
    TFPrincipal &w = *m_window;
    const PrincipalUi &u = w.ui();
    dirty(w);
    w.Esborra_Camps();
    // The reset hid the panel, so it is shown again as a user would open it. Rows 0 and 16 are the
    // first and the last of the grid.
    TFPrincipal::showInFront(u.PLlistatOp);
    QVERIFY(u.PLlistatOp->isVisible());
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(u.SGOperadores->cell(column, 0), QString());
        QCOMPARE(u.SGOperadores->cell(column, 16), QString());
    }
    // Kept apart from the cells: an empty grid by itself does not tell whether the list has been
    // read.
    QVERIFY(!w.programming().config().operators().listRead());
}

QTEST_MAIN(TestReset)
#include "tst_reset.moc"
