// The main window as it is built: geometry, captions, list items, input limits,
// tags, fixed colours, fonts, tab order, menu, status bar and the hidden members.
#include "apptest.h"
#include "colours.h"
#include "fakewindow.h"
#include "gauge.h"
#include "icons.h"
#include "intervaltimer.h"
#include "moduleconfig.h"
#include "operatorgrid.h"
#include "portcombobox.h"
#include "programmingparts.h"
#include "radiogroup.h"
#include "serialtransport.h"
#include "statuspanels.h"
#include "typinglimit.h"
#include "widgetfactory.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

// Qt Test calls the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills a table, and the slot of the same name then
// runs once for each row. Most tests look at one shared window, so the declaration order matters:
// a test that changes a control affects the ones declared after it. listItems, for instance,
// expects CBBaudrate with nothing selected, and speedListOutOfReach later leaves an item selected.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowFrame();
    void linkedTitle_data();
    void linkedTitle();
    void itemCaptions_data();
    void itemCaptions();
    void parameterNamesAreTheWindowsFields();
    void geometry_data();
    void geometry();
    void hiddenBaudRateLiesUnderCraGroup_data();
    void hiddenBaudRateLiesUnderCraGroup();
    void captions_data();
    void captions();
    void listItems_data();
    void listItems();
    void inputLimitsAndTags_data();
    void inputLimitsAndTags();
    void backgrounds_data();
    void backgrounds();
    void captionColours_data();
    void captionColours();
    void fonts_data();
    void fonts();
    void tabOrder();
    void speedListOutOfReach();
    void menu_data();
    void menu();
    void statusBarPanels();
    void operatorGrid();
    void statusScreenGauge();
    void nonVisualMembers();
    void pictures_data();
    void pictures();
    void helpPageFollowsItsOutline();

private:
    template <class T> T *member(const char *name)
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no member %s", name);
        return found;
    }

    // QTemporaryDir deletes its directory when it is destroyed. As a member it lives as long as
    // the test object, so the directory is still there when cleanupTestCase deletes the window.
    QTemporaryDir m_config;
    // Owned by this class: created in initTestCase and deleted in cleanupTestCase. Tests that need
    // an untouched window, or one on their own clock, build another instead of resetting this one.
    TFPrincipal *m_window = nullptr;
};

void TestLayout::initTestCase()
{
    // This comes before the window is constructed, so that nothing the constructor does can run
    // ahead of the settings store being set up.
    useFreshSettingsStore(m_config);
    m_window = new TFPrincipal;
    // Qt puts off part of the layout and resize work of a hidden widget until it is shown. The
    // size, position and focus tests below need the final values.
    m_window->show();
}

void TestLayout::cleanupTestCase()
{
    delete m_window;
}

// The expected height is the 573 pixels of the client area plus whatever the menu bar takes on
// this platform, so the menu bar's height is read and not written as a number. Equal minimum and
// maximum sizes are what make the window impossible to resize.
void TestLayout::windowFrame()
{
    QCOMPARE(m_window->ui().ClientArea->size(), QSize(653, 573));
    QCOMPARE(m_window->ui().ClientArea->pos(), QPoint(0, m_window->menuBar()->height()));
    QCOMPARE(m_window->size(), QSize(653, 573 + m_window->menuBar()->height()));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(m_window->windowTitle(),
             QStringLiteral("Módulo de comunicación GPRS para TEXECOM PREMIER"));
    QVERIFY(!m_window->windowIcon().isNull());

    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // availableGeometry leaves out task bars and the like, and frameGeometry includes the title
    // bar, so it is the whole framed window that must be centred. The tolerance is the sum of both
    // offsets: one pixel off in x and one in y gives 2 and passes, while 2 and 1 gives 3 and
    // fails. This absorbs integer rounding.
    const QPoint screenCentre = m_window->screen()->availableGeometry().center();
    const QPoint windowCentre = m_window->frameGeometry().center();
    QVERIFY2(
        (screenCentre - windowCentre).manhattanLength() <= 2,
        qPrintable(
            QStringLiteral("window centre %1,%2").arg(windowCentre.x()).arg(windowCentre.y())));
}

void TestLayout::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect"); // width and height -1: a label sized to its text

    // The defaults of -1 let a row leave out the size. A row may also give a width alone, as
    // LEstat does with 265, and then its height is not checked. Only width and height have this
    // special meaning: the x of -2 for LTitleModem is a real position.
    const auto row = [](const char *name, const char *parent, int x, int y, int w = -1,
                        int h = -1) {
        // The control's name doubles as the row's tag, so a failure report says which control is
        // wrong and one control can be run on its own from the command line.
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                            << QRect(x, y, w, h);
    };
    // Positions are relative to the named parent. The areas here fit together: 65 + 588 = 653 in
    // width, 200 + 337 = 537 where the status bar begins, and 537 + 36 = 573 at the bottom.
    // PEstat, REMemo and PPortSerie have the same rectangle, so they are pages lying on top of
    // each other; moving one means moving all three.
    row("BUSBProgramacio", "ClientArea", 0, 0, 653, 200);
    row("PProgramacio", "ClientArea", 0, 2, 654, 200);
    row("PBotons", "ClientArea", 0, 200, 65, 337);
    row("PEstat", "ClientArea", 65, 200, 588, 337);
    row("REMemo", "ClientArea", 65, 200, 588, 337);
    row("PPortSerie", "ClientArea", 65, 200, 588, 337);
    row("SBEstat", "ClientArea", 0, 537, 653, 36);
    row("PLlistatOp", "ClientArea", 116, 164, 456, 198);
    row("PAjudaAPP", "ClientArea", 120, 23, 321, 196);
    row("PAjudaCra", "ClientArea", 330, 22, 321, 236);

    row("LTitleProgramacio", "PProgramacio", 1, 1, 652, 20);
    row("LCaptionPort", "PProgramacio", 133, 30);
    row("EPort", "PProgramacio", 285, 26, 53, 21);
    row("LCaptionPasSMS", "PProgramacio", 133, 54);
    row("EPasSMS", "PProgramacio", 212, 49, 53, 21);
    row("LCaptionBaudrate", "PProgramacio", 375, 32);
    row("CBBaudrate", "PProgramacio", 425, 29, 76, 21);
    row("PIP", "PProgramacio", 2, 23, 122, 85);
    row("PUSB", "PProgramacio", 2, 110, 122, 31);
    row("BBLlegir", "PProgramacio", 5, 145, 54, 51);
    row("BBGravar", "PProgramacio", 66, 145, 54, 51);
    row("PServidorAPP", "PProgramacio", 126, 75, 248, 118);
    row("PIPReceptora", "PProgramacio", 375, 28, 275, 164);

    row("LCaptionIPRemot", "PIP", 6, 8, 22, 20);
    row("EIPRemot", "PIP", 30, 9, 89, 21);
    row("LCaptionPortRemot", "PIP", 6, 36, 53, 20);
    row("EPortRemot", "PIP", 65, 36, 50, 21);
    row("BBConectarRemot", "PIP", 6, 61, 87, 20);
    row("BInfoSMS", "PIP", 94, 58, 25, 25);
    row("LCaptionUSB", "PUSB", 10, 8, 37, 16);
    row("CCBPort", "PUSB", 53, 6, 65, 21);

    row("LTitleServidorAPP", "PServidorAPP", 1, 1, 246, 15);
    row("CBIPServidor", "PServidorAPP", 5, 28, 240, 21);
    row("BAjudaAPP", "PServidorAPP", 223, 0, 25, 25);
    row("LIPServidor", "PServidorAPP", 5, 60);
    row("EIPServidor", "PServidorAPP", 120, 58, 125, 21);
    row("LCompte", "PServidorAPP", 5, 89);
    row("ECompte", "PServidorAPP", 80, 86, 53, 21);
    row("LTempsPolling", "PServidorAPP", 139, 89);
    row("ETempsPolling", "PServidorAPP", 214, 86, 30, 21);

    row("LTitleIPReceptora", "PIPReceptora", 1, 1, 273, 15);
    row("CBIPCRA", "PIPReceptora", 9, 28, 215, 21);
    row("BAjudaCra", "PIPReceptora", 247, 1, 25, 25);
    row("LCaptionProtocol", "PIPReceptora", 50, 65);
    row("RGProtocol", "PIPReceptora", 125, 52, 129, 30);
    row("LIPPort", "PIPReceptora", 12, 96);
    row("EIPCra", "PIPReceptora", 124, 91, 141, 21);
    row("LAbonat", "PIPReceptora", 17, 132);
    row("EAbonat", "PIPReceptora", 76, 128, 42, 21);
    row("LTempsXec", "PIPReceptora", 152, 132);
    row("ETempsXec", "PIPReceptora", 232, 128, 30, 21);

    row("BBLlegirEstat", "PBotons", 6, 6, 53, 57);
    row("BBInfo", "PBotons", 6, 69, 53, 57);
    row("BBUSB", "PBotons", 6, 132, 53, 57);

    // IConfigurant, IEscoltant, IConnectat and IApp share one 105 by 105 square, so they lie on
    // top of each other in PCircuit and must keep the same rectangle.
    row("LTitol", "PEstat", 1, 1, 586, 16);
    row("PModem", "PEstat", 6, 19, 280, 300);
    row("LTitleModem", "PModem", -2, 14, 275);
    row("LEst1", "PModem", 131, 50);
    row("LEst6", "PModem", 131, 80);
    row("LEst3", "PModem", 131, 110);
    row("LEst2", "PModem", 131, 140);
    row("LEst4", "PModem", 131, 170);
    row("LEst5", "PModem", 131, 200);
    row("LLocActual", "PModem", 131, 230);
    row("LGPRS", "PModem", 131, 260);
    row("PCircuit", "PEstat", 295, 18, 280, 300);
    row("LTitleCircuit", "PCircuit", 76, 16);
    row("IConfigurant", "PCircuit", 94, 49, 105, 105);
    row("IEscoltant", "PCircuit", 94, 49, 105, 105);
    row("IConnectat", "PCircuit", 94, 49, 105, 105);
    row("IApp", "PCircuit", 94, 49, 105, 105);
    row("LEstat", "PCircuit", 8, 160, 265);
    row("LCaptionIP", "PCircuit", 56, 194);
    row("LIP", "PCircuit", 81, 194);
    row("LCaptionCobertura", "PCircuit", 25, 232);
    row("GCobertura", "PCircuit", 112, 232, 113, 15);
    row("LCob", "PCircuit", 236, 232);
    row("LCaptionAlim", "PCircuit", 25, 267);
    row("LAlim", "PCircuit", 147, 267);

    // The coordinates leave little room: REPortserie ends at x = 1 + 269 = 270 and MInformacio
    // starts at 272, while MInformacio reaches y = 1 + 335 = 336 in a page 337 high.
    row("MInformacio", "PPortSerie", 272, 1, 315, 335);
    row("REPortserie", "PPortSerie", 1, 94, 269, 240);
    row("EEnviarArdelo", "PPortSerie", 6, 5, 135, 21);
    row("BEnviarArdelo", "PPortSerie", 147, 5, 123, 25);
    row("EEnviarModul", "PPortSerie", 6, 36, 138, 21);
    row("BEnviarModul", "PPortSerie", 147, 32, 123, 25);
    row("BInfo", "PPortSerie", 4, 63, 41, 25);
    row("BGsm", "PPortSerie", 45, 63, 41, 25);
    row("BUart", "PPortSerie", 86, 63, 41, 25);
    row("BTest", "PPortSerie", 139, 63, 50, 25);
    row("BEsborrarREportSerie", "PPortSerie", 220, 63, 50, 25);

    row("SGOperadores", "PLlistatOp", 21, 24, 360, 166);
    row("BBLlegirOp", "PLlistatOp", 387, 48, 62, 56);
    row("BBGravarOP", "PLlistatOp", 387, 115, 62, 56);
    row("BBSortirOp", "PLlistatOp", 431, 6, 20, 20);
}

void TestLayout::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);

    // findChild searches the whole tree below the window, not just direct children, so the object
    // name alone finds a control in a nested panel. Checking the parent's name afterwards is what
    // gives the position a meaning, since pos() is relative to the parent.
    QWidget *widget = m_window->findChild<QWidget *>(name);
    // A failed QVERIFY leaves the test function at once, so the lines below can use the pointer
    // without testing it again.
    QVERIFY(widget);
    QVERIFY(widget->parentWidget());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), rect.topLeft());
    // QRect keeps a negative size as given: QRect(133, 30, -1, -1).width() is -1, so the marker
    // survives the trip through the table. With both sizes missing, the label must be exactly as
    // large as its size hint, which changes with the font and therefore can't be a fixed number.
    if (rect.width() < 0 && rect.height() < 0)
        QCOMPARE(widget->size(), widget->sizeHint()); // a label that fits its text
    if (rect.width() >= 0)
        QCOMPARE(widget->width(), rect.width());
    if (rect.height() >= 0)
        QCOMPARE(widget->height(), rect.height());
}

void TestLayout::hiddenBaudRateLiesUnderCraGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("LCaptionBaudrate") << QStringLiteral("LCaptionBaudrate");
    QTest::newRow("CBBaudrate") << QStringLiteral("CBBaudrate");
}

// The two speed controls are children of PProgramacio, like PIPReceptora, and are kept out of
// sight by that group lying over them. The test fails if the stacking order changes or if either
// control moves out from under the group.
void TestLayout::hiddenBaudRateLiesUnderCraGroup()
{
    QFETCH(QString, name);
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QWidget *area = m_window->ui().PProgramacio;
    // Both controls are children of the area, so geometry() is already in its coordinates. For
    // CBBaudrate the corners are (425, 29) and (500, 49), as bottomRight() is the last pixel
    // inside. The group spans 375 to 649 and 28 to 191. Two opposite corners inside a rectangle
    // mean that the whole control is inside.
    for (const QPoint &corner : {widget->geometry().topLeft(), widget->geometry().bottomRight()})
        QCOMPARE(topChildAt(area, corner), m_window->ui().PIPReceptora);
}

void TestLayout::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The control names are plain ASCII, but the captions hold accented letters written in this
    // source as UTF-8, hence the two different conversions.
    const auto row = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
    };
    row("LTitleProgramacio", "Programación");
    row("LCaptionPort", "Puerto de comunicación GPRS:");
    row("LCaptionPasSMS", "Password SMS :");
    row("LCaptionBaudrate", "Baudrate");
    row("BBLlegir", "Leer");
    row("BBGravar", "Programar");
    row("LCaptionIPRemot", "IP");
    row("EIPRemot", "000.000.000.000");
    row("LCaptionPortRemot", "Puerto");
    row("EPortRemot", "10001");
    row("BBConectarRemot", "Conectar");
    row("LCaptionUSB", "USB");
    row("LTitleServidorAPP", "SERVIDOR DE APP");
    row("LIPServidor", "IP/puerto del servidor: ");
    row("LCompte", "Núm. cuenta: ");
    row("LTempsPolling", "Tiempo polling: ");
    row("LTitleIPReceptora", "CENTRAL RECEPTORA DE ALARMAS ");
    row("LCaptionProtocol", "Tipo de CRA : ");
    row("LIPPort", "IP/puerto de la CRA : ");
    row("LAbonat", "Abonado : ");
    row("LTempsXec", "Tiempo polling: ");
    row("BBLlegirEstat", "Estado");
    row("BBInfo", "Info");
    row("BBUSB", "COM");
    row("LTitleModem", "Módem GPRS");
    row("LCaptionEst1", "FABRICANTE :");
    row("LCaptionEst6", "OPERADOR :");
    row("LCaptionEst3", "SOFTWARE  :");
    row("LCaptionEst2", "MODELO :");
    row("LCaptionEst4", "IMEI :");
    row("LCaptionEst5", "IDENTIFICADOR SIM :");
    row("LCaptionLocActual", "CELDA ACTUAL :");
    row("LCaptionGPRS", "ESTADO ACTUAL:");
    row("LTitleCircuit", "Estado del circuito");
    row("LCaptionIP", "IP:");
    row("LCaptionCobertura", "COBERTURA :");
    row("LCaptionAlim", "ALIMENTACION :");
    row("BEnviarArdelo", "Enviar al ArdeloTex");
    row("BEnviarModul", "Enviar al GSM");
    row("BInfo", "Info");
    row("BGsm", "Gsm");
    row("BUart", "Uart");
    row("BTest", "Test");
    row("BEsborrarREportSerie", "Borrar");
    row("LLlistatOp", "LISTADO DE OPERADORAS");
    row("BBLlegirOp", "Leer");
    row("BBGravarOP", "Programar");
    // Grey prompts of the empty send boxes.
    row("EEnviarArdelo", "Enviar al ArdeloTex");
    row("EEnviarModul", "Enviar al módulo");
}

// One table serves labels, buttons and edit boxes, and the type of the control found decides which
// property is read. QAbstractButton covers push buttons and tool buttons alike. An edit box is
// compared by its text, or by its grey prompt when it is empty, which is how the two send boxes at
// the end of the table pass. A control of another type fails instead of being skipped.
void TestLayout::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QObject *object = m_window->findChild<QWidget *>(name);
    QVERIFY(object);
    if (auto *label = qobject_cast<QLabel *>(object))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(object))
        QCOMPARE(edit->text().isEmpty() ? edit->placeholderText() : edit->text(), text);
    else
        QFAIL("not a captioned control");
}

// A selected value of -1 means that no item is chosen, which is how these lists stand before a
// configuration has been read or typed in.
void TestLayout::listItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("selected");
    QTest::newRow("CBBaudrate") << QStringLiteral("CBBaudrate")
                                << QStringList{"1200",  "2400",  "4800",  "9600",
                                               "19200", "38400", "56000", "115200"}
                                << true << -1;
    QTest::newRow("CBIPServidor")
        << QStringLiteral("CBIPServidor")
        << QStringList{QStringLiteral("NO enviar a Servidor APP"),
                       QStringLiteral("Servidor APP programado en TexeCom"),
                       QStringLiteral("Servidor APP programado en Ardelo")}
        << true << -1;
    QTest::newRow("CBIPCRA") << QStringLiteral("CBIPCRA")
                             << QStringList{QStringLiteral("No enviar a CRA"),
                                            QStringLiteral("CRA programada en TexeCom"),
                                            QStringLiteral("CRA programada en Ardelo")}
                             << true << -1;
}

void TestLayout::listItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(bool, editable);
    QFETCH(int, selected);
    auto *combo = m_window->findChild<QComboBox *>(name);
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(combo->isEditable(), editable);
    QCOMPARE(combo->currentIndex(), selected);
    // These lists are editable, so the box could hold text that belongs to no item while the index
    // is still -1. An index of -1 is therefore not enough, and the text must be empty too.
    // items.at() is reached only for an index of 0 or more.
    QCOMPARE(combo->currentText(), selected < 0 ? QString() : items.at(selected));
}

void TestLayout::inputLimitsAndTags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxLength"); // 0: not an edit box; 32767: no limit
    QTest::addColumn<int>("tag");
    // The tags follow the groups of the window: 130 to 133 are the fields in PServidorAPP and 140
    // to 144 those in PIPReceptora. The same numbers come back as text in itemCaptions_data and
    // through ModuleConfig in parameterNamesAreTheWindowsFields, so changing one here means
    // changing it there.
    QTest::newRow("EPort") << "EPort" << 5 << 120;
    QTest::newRow("EPasSMS") << "EPasSMS" << 4 << 180;
    QTest::newRow("EIPServidor") << "EIPServidor" << 32767 << 131;
    QTest::newRow("ECompte") << "ECompte" << 6 << 132;
    QTest::newRow("ETempsPolling") << "ETempsPolling" << 3 << 133;
    QTest::newRow("EIPCra") << "EIPCra" << 32767 << 141;
    QTest::newRow("EAbonat") << "EAbonat" << 4 << 142;
    QTest::newRow("ETempsXec") << "ETempsXec" << 3 << 143;
    QTest::newRow("CBBaudrate") << "CBBaudrate" << 0 << 100;
    QTest::newRow("CBIPServidor") << "CBIPServidor" << 0 << 130;
    QTest::newRow("CBIPCRA") << "CBIPCRA" << 0 << 140;
    QTest::newRow("RGProtocol") << "RGProtocol" << 0 << 144;
}

void TestLayout::inputLimitsAndTags()
{
    QFETCH(QString, name);
    QFETCH(int, maxLength);
    QFETCH(int, tag);
    QWidget *field = m_window->findChild<QWidget *>(name);
    QVERIFY(field);
    // An absent property converts to 0, and no row expects 0, so a field that lost its tag fails
    // here.
    QCOMPARE(field->property("Tag").toInt(), tag);
    if (maxLength) {
        auto *edit = qobject_cast<QLineEdit *>(field);
        QVERIFY(edit);
        QCOMPARE(typingLimit(edit), maxLength);
        // The limit holds for typing...
        edit->setEnabled(true);
        // A child of a disabled widget is itself disabled and ignores key events, so the parent
        // has to be enabled as well as the box before any typing can arrive.
        edit->parentWidget()->setEnabled(true);
        edit->clear();
        // Seven characters are more than the short limits and far fewer than 32767. EPort with a
        // limit of 5 keeps 5 of them, while EIPServidor keeps all 7.
        QTest::keyClicks(edit, QStringLiteral("1234567"));
        QCOMPARE(edit->text().size(), qMin(7, maxLength));
        // ...and only for typing: the program's text is shown whole and can be shortened.
        edit->setText(QStringLiteral("123456789"));
        // QLineEdit's own maxLength would cut text set by the program as well, so this line fails
        // if the typing limit is ever replaced by it. For EPort, nine characters must stay
        // although typing stops at 5.
        QCOMPARE(edit->text(), QStringLiteral("123456789"));
        // Position 9 is the end of the text, so Backspace removes the last character. The result
        // of 8 is still above the short limits, which shows that an edit is accepted when it
        // shortens text that is too long.
        edit->setCursorPosition(9);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12345678"));
        edit->clear();
        // Typing marks the field as modified; the background tests want it clean.
        setPanelColour(edit, windowColour());
        // The window is shared, and backgrounds() runs later and expects EPort in windowColour().
        // Without this clean-up, the outcome of that test would depend on the typing done here.
        m_window->Esborra_Camps();
    }
}

void TestLayout::backgrounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    const auto row = [](const char *name, const QColor &colour) {
        QTest::newRow(name) << QString::fromLatin1(name) << colour;
    };
    // Fixed colours are written as numbers. Those that come from a colour function, such as
    // hotTrackColour() and windowColour(), are asked for by calling it, so the rows stay right if
    // the function gives another value.
    row("LTitleProgramacio", QColor(130, 201, 227));
    row("PIP", QColor(255, 0, 0));
    row("PUSB", QColor(255, 0, 0));
    row("LCaptionIPRemot", QColor(206, 206, 206));
    row("LCaptionPortRemot", QColor(206, 206, 206));
    row("LCaptionUSB", QColor(206, 206, 206));
    row("PServidorAPP", QColor(206, 223, 240));
    row("PIPReceptora", QColor(206, 223, 240));
    row("RGProtocol", QColor(206, 223, 240));
    row("LTitleServidorAPP", hotTrackColour());
    row("LTitleIPReceptora", hotTrackColour());
    row("PModem", QColor(236, 242, 249));
    row("PCircuit", QColor(206, 223, 240));
    row("LIP", QColor(192, 192, 192));
    row("MInformacio", QColor(226, 225, 224));
    row("PLlistatOp", QColor(209, 209, 209));
    // Clean fields show the window colour.
    row("EPort", windowColour());
    row("CBIPCRA", windowColour());
}

// The comparison is exact: QColor equality has no tolerance, so a shade that differs by one step
// in one channel fails.
void TestLayout::backgrounds()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(panelColour(widget), colour);
}

void TestLayout::captionColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    const auto row = [](const char *name, const QColor &colour) {
        QTest::newRow(name) << QString::fromLatin1(name) << colour;
    };
    // The caption colours are kept apart from the backgrounds because a control can have both: LIP
    // appears in each table, with blue text here and a grey panel there.
    row("BBLlegirEstat", QColor(0, 0, 128));
    row("BBInfo", QColor(0, 0, 255));
    row("BBUSB", QColor(0, 128, 0));
    row("BBConectarRemot", hotTrackColour());
    row("LTitol", QColor(141, 141, 141));
    row("LGPRS", QColor(6, 6, 255));
    row("LCaptionIP", QColor(6, 6, 255));
    row("LIP", QColor(6, 6, 255));
    row("LCob", QColor(49, 135, 24));
    row("MInformacio", captionTextColour());
    // The console toggles start switched off.
    row("BInfo", windowTextColour());
    row("BGsm", windowTextColour());
    row("BUart", windowTextColour());
}

void TestLayout::captionColours()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(captionColour(widget), colour);
}

void TestLayout::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::newRow("EPort") << "EPort" << 8 << false << false;
    QTest::newRow("LTitleProgramacio") << "LTitleProgramacio" << 10 << false << false;
    QTest::newRow("LTitleServidorAPP") << "LTitleServidorAPP" << 9 << true << true;
    QTest::newRow("BBLlegirEstat") << "BBLlegirEstat" << 9 << true << false;
    QTest::newRow("BBConectarRemot") << "BBConectarRemot" << 8 << true << false;
    QTest::newRow("LTitol") << "LTitol" << 10 << true << true;
    QTest::newRow("LCaptionGPRS") << "LCaptionGPRS" << 8 << true << false;
    QTest::newRow("LEst1") << "LEst1" << 8 << true << false;
    QTest::newRow("LEstat") << "LEstat" << 10 << true << false;
    QTest::newRow("LLlistatOp") << "LLlistatOp" << 10 << true << true;
    QTest::newRow("REMemo") << "REMemo" << 8 << false << false;
}

void TestLayout::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // font() gives the resolved font of the widget, including what it inherits from its parents.
    // The check below is strict: for 8 points, 7.5 passes and 7.0 fails. A font sized in pixels
    // reports -1 points and fails as well.
    const QFont font = widget->font();
    // A stand-in face is drawn a little smaller; never more than one point off.
    QVERIFY2(qAbs(font.pointSizeF() - pointSize) < 1.0,
             qPrintable(QString::number(font.pointSizeF())));
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.underline(), underline);
    // QFont only repeats the family that was asked for, while QFontInfo tells which one is really
    // used. The check therefore catches a fall back to a serif face even when the requested name
    // is correct.
    QVERIFY(QFontInfo(font).family() != QStringLiteral("DejaVu Serif"));
}

void TestLayout::tabOrder()
{
    // The order is compared exactly, so a missing, extra or swapped stop among these names fails.
    // It follows the focus chain and not the position on screen: the CRA fields come before those
    // of the APP server. CBBaudrate is left out on purpose, as speedListOutOfReach requires it to
    // take no focus.
    const QStringList expected = {"EPort",         "EPasSMS",      "CCBPort",         "CBIPCRA",
                                  "RGProtocol",    "EIPCra",       "EAbonat",         "ETempsXec",
                                  "BAjudaCra",     "CBIPServidor", "EIPServidor",     "ECompte",
                                  "ETempsPolling", "BAjudaAPP",    "BBGravar",        "BBLlegir",
                                  "EIPRemot",      "EPortRemot",   "BBConectarRemot", "BInfoSMS",
                                  "BBLlegirEstat", "BBUSB",        "BBInfo"};
    // Walk the focus chain once round, naming each stop Tab can make by the nearest
    // listed control.
    QStringList seen;
    QWidget *start = m_window->ui().EPort;
    QWidget *w = start;
    // The focus chain is a ring, so the walk ends when it meets its start again. The condition has
    // to come at the end, because w equals start before the first step.
    do {
        // A widget that Tab can't reach gives null and adds no name, but the walk still passes
        // through it. Enabled and visible states are not looked at, so hidden pages are part of
        // the chain too.
        QWidget *named = (w->focusPolicy() & Qt::TabFocus) ? w : nullptr;
        // What takes the focus may be an inner part with no listed name, such as the line edit of
        // an editable list or a button inside RGProtocol. Climbing through the parents finds the
        // control it belongs to. If none of them is listed, named ends as null and the stop is
        // left out of the comparison.
        while (named && !expected.contains(named->objectName()))
            named = named->parentWidget();
        // Each name is recorded at its first visit only, so a control made of several focusable
        // parts counts once, at the place where the chain first enters it.
        if (named && (seen.isEmpty() || seen.last() != named->objectName())
            && !seen.contains(named->objectName()))
            seen << named->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(seen, expected);
}

// The hidden panel-speed list: no focus, and keys and the wheel change nothing; the
// program still sets it.
void TestLayout::speedListOutOfReach()
{
    QComboBox *list = m_window->ui().CBBaudrate;
    // The list must be enabled here: a disabled one would ignore input anyway, and the checks
    // would prove nothing.
    list->setEnabled(true); // as in a session
    // Item 4 of the eight is "19200". It has neighbours on both sides, so a step in either
    // direction would show as a changed index.
    list->setCurrentIndex(4);
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_End);
    // An angle of -120 is one wheel notch downwards, which usually moves a QComboBox to its next
    // item, here from 4 to 5. The event is sent straight to the list, so the group lying over it
    // can't intercept it.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QCOMPARE(list->currentIndex(), 4);
    // Neither the index set by the program nor the refused input may count as a change made by the
    // user.
    QVERIFY(!FieldState::isModified(list));
    // Refusing input must not block the program itself: item 7 is the last, "115200". This
    // selection stays on the shared window, which is harmless only because the tests declared
    // after this one don't read it.
    list->setCurrentIndex(7);
    QCOMPARE(list->currentText(), QStringLiteral("115200"));
}

void TestLayout::menu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("hint");
    // The columns give the action, the menu that must hold it, its caption, its enabled state and
    // its hint. An empty hint means that none is checked. The three MIProgramacio entries are
    // disabled because no session is open with a module.
    QTest::newRow("MIIDriver")
        << "MIIDriver"
        << "MISistema"
        << "Instalar driver" << true
        << QStringLiteral(
               "Instala automáticamente el driver para la comuniación con el circuito ArdeloTex");
    QTest::newRow("MIISortir") << "MIISortir"
                               << "MISistema"
                               << "Salir" << true << QString();
    QTest::newRow("MIILlegir") << "MIILlegir"
                               << "MIProgramacio"
                               << "Leer" << false
                               << QStringLiteral("Lee la programación del circuito");
    QTest::newRow("MIIGravar") << "MIIGravar"
                               << "MIProgramacio"
                               << "Programar" << false
                               << QStringLiteral("Graba la programación en el circuito");
    QTest::newRow("MIIOperadores") << "MIIOperadores"
                                   << "MIProgramacio"
                                   << "Listado operadoras" << false << QString();
    QTest::newRow("MIEstado") << "MIEstado"
                              << "MainMenu"
                              << "Estado" << true
                              << QStringLiteral("Muestra la pantalla de estado del circuito");
    QTest::newRow("MIInfo") << "MIInfo"
                            << "MainMenu"
                            << "Info" << true
                            << QStringLiteral("Información sobre el circuito ArdeloTex");
}

void TestLayout::menu()
{
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(QString, hint);

    auto *action = m_window->findChild<QAction *>(name);
    QVERIFY(action);
    // QMenu and QMenuBar are both widgets, and both list their entries through actions(). One
    // lookup therefore serves the sub-menus and, for MIEstado and MIInfo, the bar itself.
    QWidget *holder = m_window->findChild<QWidget *>(menu);
    QVERIFY(holder);
    QVERIFY(holder->actions().contains(action));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->isEnabled(), enabled);
    // A QAction without a tool tip of its own returns its caption instead, so MIISortir would give
    // "Salir" and a comparison with an empty hint would fail.
    if (!hint.isEmpty())
        QCOMPARE(action->toolTip(), hint);
    QVERIFY(action->statusTip().isEmpty()); // the status bar shows no hints

    // The bar itself: two sub-menus, then two entries that act at once, each with a picture.
    const QList<QAction *> bar = m_window->ui().MainMenu->actions();
    QCOMPARE(bar.size(), 4);
    QCOMPARE(bar.at(0)->text(), QStringLiteral("Sistema"));
    QCOMPARE(bar.at(1)->text(), QStringLiteral("Programación"));
    QCOMPARE(bar.at(2), m_window->ui().MIEstado);
    QCOMPARE(bar.at(3), m_window->ui().MIInfo);
    for (QAction *entry : bar)
        QVERIFY(!entry->icon().isNull());
}

void TestLayout::statusBarPanels()
{
    StatusPanels *bar = m_window->ui().SBEstat;
    QLabel *first = bar->panel(0);
    QLabel *second = bar->panel(1);
    QCOMPARE(first->geometry().left(), 0);
    QCOMPARE(first->width(), 150);
    // alignment() also carries the vertical flags. The mask removes them, so only the horizontal
    // part is compared.
    QCOMPARE(first->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // QRect::right() is the last pixel inside, 149 for a panel 150 wide starting at 0. The second
    // panel must therefore begin at 150 or later. It has to reach the last pixel of the bar, 652
    // for a width of 653.
    QVERIFY(second->geometry().left() > first->geometry().right());
    QCOMPARE(second->geometry().right(), bar->width() - 1);
    QCOMPARE(second->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestLayout::operatorGrid()
{
    OperatorGrid *grid = m_window->ui().SGOperadores;
    // Row 0 holds the column headings as ordinary cells, coloured and locked, and rows 1 to 16
    // hold the operators. This is why there are 17 rows and why both built-in headers must be
    // hidden below.
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->rowCount(), 17);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(grid->columnWidth(column), 84);
        const QAbstractItemModel *table = grid->model();
        // A cell without a background gives a default brush, whose colour is black, so a missing
        // heading colour fails here as well.
        QCOMPARE(table->index(0, column).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(130, 201, 227));
        QVERIFY(!(table->flags(table->index(0, column)) & Qt::ItemIsEditable));
        // The first and last operator rows stand for those between them.
        QVERIFY(table->flags(table->index(1, column)) & Qt::ItemIsEditable);
        QVERIFY(table->flags(table->index(16, column)) & Qt::ItemIsEditable);
    }
    // Seventeen rows of 22 pixels make 374, more than the grid's height of 166 in geometry_data,
    // so the lower operators are reached by scrolling.
    for (int row = 0; row < 17; ++row)
        QCOMPARE(grid->rowHeight(row), 22);
    QVERIFY(grid->showGrid());
    QVERIFY(grid->horizontalHeader()->isHidden());
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(m_window->ui().BBSortirOp->toolTip(), QStringLiteral("Cerrar"));
    QCOMPARE(m_window->ui().BBSortirOp->shortcut(), QKeySequence(Qt::Key_Escape));
}

void TestLayout::statusScreenGauge()
{
    Gauge *gauge = m_window->ui().GCobertura;
    // The range is 0 to 9. The two colours are checked separately because the gauge paints the
    // filled part and the rest differently.
    QCOMPARE(gauge->minimum(), 0);
    QCOMPARE(gauge->maximum(), 9);
    QCOMPARE(gauge->backColour(), QColor(255, 36, 36));
    QCOMPARE(gauge->foreColour(), QColor(0, 128, 0));
}

void TestLayout::nonVisualMembers()
{
    TFPrincipal &w = *m_window;
    QVERIFY(w.linkSelector().moduleLink().activity().kind() != SessionActivity::Kind::Writing);
    {
        // The supervisor looks for a module once a second from the start.
        ManualClock clock;
        const auto other = windowOnClock(clock);
        QCOMPARE(clock.untilNext(), 1000);
    }

    // No module port on a test machine: nothing is opened at start-up.
    QVERIFY(!w.linkSelector().serialPort().open);

    QVERIFY(w.programming().moduleStatus().ip().isEmpty());
    QVERIFY(w.programming().moduleStatus().gprsPort().isEmpty());
    QVERIFY(!w.programming().config().operators().listRead());
    QVERIFY(!w.linkSelector().moduleLink().state().remote());
    QVERIFY(!w.linkSelector().moduleLink().state().sessionOpen());
}

void TestLayout::pictures_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"programa", "leer", "programar", "estado", "info", "com", "sistema",
                             "programacion", "driver", "salir", "operadoras", "sms", "asistente",
                             "cerrar", "configurant", "escoltant", "connectat", "app"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLayout::pictures()
{
    QFETCH(QString, name);
    // The picture is converted to an image because single pixels have to be read below.
    const QImage image = appPicture(name, 32).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // Something is drawn: at least a tenth of the square is opaque.
    int opaque = 0;
    // Each comparison adds 1 or 0, so the sum is the number of pixels with an alpha above 128.
    // Fainter ones, such as soft edges, don't count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 128;
    // The integer division gives 1024 / 10 = 102, so at least 103 opaque pixels are needed. The
    // count goes into the failure message to show whether the picture is empty or just thin.
    QVERIFY2(opaque > 32 * 32 / 10, qPrintable(QString::number(opaque)));
}

void TestLayout::helpPageFollowsItsOutline()
{
    QTextEdit *help = m_window->ui().REMemo;
    QVERIFY(help->isReadOnly());
    QCOMPARE(help->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QString text = help->toPlainText();
    const QStringList headings = {
        QStringLiteral("MODULO DE COMUNICACIÓN GPRS PARA TEXECOM PREMIER “Ardelo”."),
        QStringLiteral("DISTINTAS FORMAS DE PROGRAMACIÓN"),
        QStringLiteral("Programado APP y CRA en la Texecom:"),
        QStringLiteral("Programado APP en la Texecom:"),
        QStringLiteral("Programado CRA en la Texecom:"),
        QStringLiteral("Programado APP o CRA con DATOS INSIGNIFICANTES  en la Texecom:"),
        QStringLiteral("PROGRAMACION RECOMENDADA"),
        QStringLiteral("FUNCIONAMIENTO DE LOS LEDS"),
        QStringLiteral("A TENER EN CUENTA:"),
    };
    // toPlainText() ends each paragraph with a line feed, so an entry here is a whole paragraph,
    // however the window wraps it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int from = 0;
    for (const QString &heading : headings) {
        // The search starts after the previous heading, so the headings must appear in the listed
        // order as well as exist. A line has to equal the heading once outer spaces are removed; a
        // mention inside a sentence doesn't count. If the end is reached, the failure message
        // names the missing heading.
        int at = from;
        while (at < lines.size() && lines.at(at).trimmed() != heading)
            ++at;
        QVERIFY2(at < lines.size(), qPrintable(heading));
        from = at + 1;
    }
    // The first heading is underlined with a row of "=".
    QVERIFY(lines.value(1).startsWith(QStringLiteral("=====")));
    // Finding the nine headings doesn't show that there is text between them. A minimum of 121
    // lines makes sure that the body was loaded too.
    QVERIFY(lines.size() > 120);
}

void TestLayout::linkedTitle_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("title");
    QTest::newRow("name part before the first ':'")
        << QByteArray("ArdeloTex GPRS Ver 2.07:SIM:x")
        << QStringLiteral(
               "Módulo de comunicación GPRS para TEXECOM        [ArdeloTex GPRS Ver 2.07>]");
    // Without a colon nothing is taken as the name, not the whole text, so the brackets hold only
    // the ">" that closes the title.
    QTest::newRow("no ':' gives an empty name part")
        << QByteArray("ArdeloTex Ver 2")
        << QStringLiteral("Módulo de comunicación GPRS para TEXECOM        [>]");
    // The byte F3 is "ó" in Latin-1. The literal is split in two because a hexadecimal escape
    // takes in all the hex digits that follow it: joined, the "d" of "dulo" would be read as part
    // of the number.
    QTest::newRow("Latin-1 kept")
        << QByteArray("M\xf3"
                      "dulo Ver 1:")
        << QStringLiteral("Módulo de comunicación GPRS para TEXECOM        [Módulo Ver 1>]");
}

// linkedTitle is static and only returns the text, so the shared window keeps the title that
// windowFrame checks.
void TestLayout::linkedTitle()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, title);
    QCOMPARE(TFPrincipal::linkedTitle(version), title);
}

void TestLayout::itemCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // An item is named by its tag written as decimal text. Both polling times have the same
    // caption in the window, so 133 and 143 get "(APP)" and "(CRA)" added to tell them apart.
    QTest::newRow("GPRS port") << "120"
                               << "Puerto de comunicación GPRS";
    QTest::newRow("SMS password") << "180"
                                  << "Password SMS";
    QTest::newRow("panel speed") << "100"
                                 << "Baudrate";
    QTest::newRow("APP option") << "130"
                                << "SERVIDOR DE APP";
    QTest::newRow("APP polling") << "133"
                                 << "Tiempo polling (APP)";
    QTest::newRow("CRA option") << "140"
                                << "CENTRAL RECEPTORA DE ALARMAS";
    QTest::newRow("CRA polling") << "143"
                                 << "Tiempo polling (CRA)";
    QTest::newRow("subscriber") << "142"
                                << "Abonado";
    QTest::newRow("CRA type") << "144"
                              << "Tipo de CRA";
    // In a cell's name the first digit after the "A" is the column and the second the operator, in
    // hexadecimal and counted from 0. "A13" is column 1 and operator index 3, shown as 4; "A3F" is
    // column 3 and index 15, shown as 16.
    QTest::newRow("a cell") << "A13"
                            << "Operadora 4, APN";
    QTest::newRow("the last cell") << "A3F"
                                   << "Operadora 16, Password";
}

// How the write's report names what it could not confirm: as the window shows it.
void TestLayout::itemCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TFPrincipal w;
    QCOMPARE(w.itemCaption(name), caption);
}

// The configuration names each parameter by the window's field that carries its tag,
// which the configuration file writes beside the tag.
void TestLayout::parameterNamesAreTheWindowsFields()
{
    // A fresh window is used, so nothing that earlier tests did to the shared one can affect the
    // lists compared here.
    TFPrincipal w;
    for (ModuleConfig::Kind kind :
         {ModuleConfig::Kind::Text, ModuleConfig::Kind::List, ModuleConfig::Kind::Radio}) {
        for (int tag : ModuleConfig::tagsOf(kind)) {
            // The check goes full circle: a tag gives a field name, the name finds a widget, and
            // the widget must carry the same tag. Renaming a field or changing its tag on one side
            // only breaks it.
            const QWidget *field = w.findChild<QWidget *>(ModuleConfig::fieldName(tag));
            QVERIFY2(field, qPrintable(QString::number(tag)));
            QCOMPARE(tagOf(field), tag);
            if (kind == ModuleConfig::Kind::List) {
                const auto *list = qobject_cast<const QComboBox *>(field);
                // The counts are compared first, and a failure ends the test, so the loop below
                // asks the configuration only for items it has. The order of the items must match
                // as well, since both sides are read by index.
                QCOMPARE(list->count(), ModuleConfig::itemCount(tag));
                for (int i = 0; i < list->count(); ++i)
                    QCOMPARE(list->itemText(i), ModuleConfig::itemText(tag, i));
            }
        }
    }
}

// This creates the application object that widgets need, then runs the tests of one TestLayout.
// The moc output is included after it because a class with Q_OBJECT is declared in this source and
// not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
