// The small pieces the window is built from: colour numbers and helpers, the radio
// group, the gauge, the operator grid, the status bar and self-sizing labels.
#include "colours.h"
#include "gauge.h"
#include "labelautosize.h"
#include "operatorgrid.h"
#include "operatortablemodel.h"
#include "qtspanish.h"
#include "radiogroup.h"
#include "statuspanels.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Tests the window's building blocks without the main window. Each test makes the widgets it
// needs, sets them through their public calls and reads the values back; where painting matters it
// also samples pixels from a grabbed image. Sizes are fixed by hand because the sampled positions
// are worked out from them. Only the last test touches application-wide state, when it installs
// Spanish texts on qApp.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void toolkitColours_data();
    void toolkitColours();
    void panelColourRoundTrip_data();
    void panelColourRoundTrip();
    void radioGroupClicks_data();
    void radioGroupClicks();
    void radioGroupUserClick();
    void gaugePaints_data();
    void gaugePaints();
    void operatorGridAddressing();
    void operatorGridKeepsHeaderInSight();
    void statusPanelsTexts();
    void labelFollowsItsText();
    void qtDialogsSpeakSpanish();
};

// The numbers hold red in the lowest byte, then green, then blue, the reverse of the usual RRGGBB
// order. Plain red is therefore 255 and lime 255 * 256 = 65280.
void TestWidgets::toolkitColours_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red") << 255 << QColor(255, 0, 0);
    QTest::newRow("lime") << 65280 << QColor(0, 255, 0);
    // 3381759 is 51 * 65536 + 153 * 256 + 255, which gives blue 51, green 153 and red 255.
    QTest::newRow("orange") << 3381759 << QColor(255, 153, 51);
    QTest::newRow("group blue-grey") << 15785934 << QColor(206, 223, 240);
    QTest::newRow("title blue") << 14928258 << QColor(130, 201, 227);
    QTest::newRow("GPRS state blue") << 16713222 << QColor(6, 6, 255);
    QTest::newRow("gauge red") << 2368767 << QColor(255, 36, 36);
    QTest::newRow("coverage green") << 1607473 << QColor(49, 135, 24);
    QTest::newRow("event log grey") << 14737890 << QColor(226, 225, 224);
}

void TestWidgets::toolkitColours()
{
    QFETCH(int, value);
    QFETCH(QColor, colour);
    QCOMPARE(fromToolkitColour(value), colour);
}

void TestWidgets::panelColourRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("panel") << "panel";
    QTest::newRow("label") << "label";
    QTest::newRow("edit box") << "edit";
    QTest::newRow("editable list") << "list";
    QTest::newRow("radio group") << "radio";
}

// Sets a colour, reads it back, and checks that it survives disabling and is really painted. The
// same two helpers must work for each widget class in the table.
void TestWidgets::panelColourRoundTrip()
{
    QFETCH(QString, kind);
    QWidget holder;
    holder.resize(200, 60);
    QWidget *w = nullptr;
    if (kind == QLatin1String("panel"))
        w = new QFrame(&holder);
    else if (kind == QLatin1String("label"))
        w = new QLabel(QStringLiteral("x"), &holder);
    else if (kind == QLatin1String("edit"))
        w = new QLineEdit(&holder);
    else if (kind == QLatin1String("list")) {
        // An editable box shows its text in an inner line edit, so the colour has to reach that
        // child as well.
        auto *list = new QComboBox(&holder);
        list->setEditable(true);
        w = list;
    } else
        w = new RadioGroup({QStringLiteral("a"), QStringLiteral("b")}, 2, &holder);
    w->setGeometry(0, 0, 120, 30);
    holder.show();

    const QColor red = fromToolkitColour(ToolkitColour::Red);
    setPanelColour(w, red);
    QCOMPARE(panelColour(w), red);
    // Disabling keeps the colour a field carries.
    w->setEnabled(false);
    QCOMPARE(panelColour(w), red);
    w->setEnabled(true);
    // What is painted near the right edge, away from any text, is that colour.
    const QImage image = w->grab().toImage();
    // In a widget 120 pixels wide the sample is at x = 112. For the list it moves to 120 - 24 =
    // 96, to stay clear of the drop-down arrow.
    QCOMPARE(image.pixelColor(image.width() - (kind == QLatin1String("list") ? 24 : 8),
                              image.height() / 2),
             red);

    // A second colour shows that a new one replaces the old, not just that the first can be set.
    const QColor lime = fromToolkitColour(ToolkitColour::Lime);
    setPanelColour(w, lime);
    QCOMPARE(panelColour(w), lime);
}

// itemClicked is expected when the index changes to a real item, even if code made the change.
// Setting the same item again or clearing with -1 must stay silent.
void TestWidgets::radioGroupClicks_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("clicks"); // itemClicked emissions
    QTest::newRow("none to Ardelo") << -1 << 1 << 1;
    QTest::newRow("Norvel to Ardelo") << 0 << 1 << 1;
    QTest::newRow("same item again") << 1 << 1 << 0;
    QTest::newRow("cleared") << 1 << -1 << 0;
    QTest::newRow("none to none") << -1 << -1 << 0;
}

void TestWidgets::radioGroupClicks()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, clicks);
    RadioGroup group({QStringLiteral("Norvel"), QStringLiteral("Ardelo")}, 2);
    group.setItemIndex(from);
    QCOMPARE(group.itemIndex(), from);
    // The spy is attached after the starting index is set. Otherwise the step from -1 to 0 in the
    // row "Norvel to Ardelo" would count as well and give 2 instead of 1.
    QSignalSpy spy(&group, &RadioGroup::itemClicked);
    group.setItemIndex(to);
    QCOMPARE(group.itemIndex(), to);
    QCOMPARE(spy.count(), clicks);
    if (clicks)
        QCOMPARE(spy.at(0).at(0).toInt(), to);
    // When the target is -1 no i matches it, so every button must be unchecked.
    for (int i = 0; i < group.count(); ++i)
        QCOMPARE(group.button(i)->isChecked(), i == to);
}

void TestWidgets::radioGroupUserClick()
{
    RadioGroup group({QStringLiteral("Norvel"), QStringLiteral("Ardelo")}, 2);
    group.setGeometry(0, 0, 129, 30);
    group.show();
    QSignalSpy spy(&group, &RadioGroup::itemClicked);
    // A radio button reacts only on its indicator and text, so the click is aimed near the left
    // edge and not at the centre, which may be empty.
    QTest::mouseClick(group.button(0), Qt::LeftButton, {},
                      QPoint(6, group.button(0)->height() / 2));
    QCOMPARE(group.itemIndex(), 0);
    QCOMPARE(spy.count(), 1);
    // Two columns side by side.
    QCOMPARE(group.button(0)->y(), group.button(1)->y());
    // QRect::right() is the last column inside the button, so this allows an overlap of one
    // column: if button 0 ends at column 63, button 1 may start at 63 or later.
    QVERIFY(group.button(1)->x() > group.button(0)->geometry().right() - 1);
}

// A gauge 113 pixels wide has 111 inner columns between its one-pixel borders. Value 5 of 9 fills
// 111 * 5 / 9 = 61 of them, rounded down, and 12 is held at the top of the range.
void TestWidgets::gaugePaints_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("greenUpTo"); // inner columns painted green, of 111
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("five of nine") << 5 << 111 * 5 / 9;
    QTest::newRow("full") << 9 << 111;
    QTest::newRow("beyond the top") << 12 << 111;
}

void TestWidgets::gaugePaints()
{
    QFETCH(int, value);
    QFETCH(int, greenUpTo);
    Gauge gauge;
    gauge.resize(113, 15);
    gauge.setRange(0, 9);
    gauge.setColours(QColor(255, 36, 36), QColor(0, 128, 0));
    gauge.setValue(value);
    QCOMPARE(gauge.value(), qMin(value, 9));
    const QImage image = gauge.grab().toImage();
    // The left border takes x = 0, so inner column n lies at x = n. For value 5, x = 61 is the
    // last green column and x = 62 the first red one. An empty gauge has no green column to sample
    // and a full one no red.
    if (greenUpTo > 0)
        QCOMPARE(image.pixelColor(greenUpTo, 7), QColor(0, 128, 0));
    if (greenUpTo < 111)
        QCOMPARE(image.pixelColor(greenUpTo + 1, 7), QColor(255, 36, 36));
}

// Grid and table are addressed by column, then row, while a Qt model index takes row first:
// cell(2, 0) is index(0, 2). Reading a value back through the table shows that the grid writes
// into it. A cell never set and one outside the table both give an empty string.
void TestWidgets::operatorGridAddressing()
{
    OperatorTableModel table;
    OperatorGrid grid(table);
    grid.setCell(2, 0, QStringLiteral("Usuario"));
    grid.setCell(3, 16, QStringLiteral("clave"));
    QCOMPARE(grid.cell(2, 0), QStringLiteral("Usuario"));
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("Usuario"));
    QCOMPARE(table.cell(3, 16), QStringLiteral("clave"));
    QCOMPARE(grid.cell(0, 5), QString());
    QCOMPARE(grid.cell(9, 99), QString());
}

// Row 0 serves as the header and must stay at the top while the entries scroll beneath it.
// Seventeen rows of 22 pixels make 374, far more than the 166 of the grid, so it has to scroll.
void TestWidgets::operatorGridKeepsHeaderInSight()
{
    OperatorTableModel table;
    OperatorGrid grid(table);
    grid.setGeometry(0, 0, 360, 166);
    grid.setColumnWidths(84);
    grid.setRowHeights(22);
    const QColor header(130, 201, 227);
    grid.setHeaderColour(header);
    grid.setCell(0, 0, QStringLiteral("Operador"));
    grid.show();

    grid.scrollToBottom();
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    const QImage image = grid.grab().toImage();
    // The image covers the whole grid, frame included, so the viewport's offset is added. Height
    // 11 is the middle of the 22-pixel row, and x = 60 aims to the right of the text.
    const QPoint inHeader = grid.viewport()->geometry().topLeft() + QPoint(60, 11);
    QCOMPARE(image.pixelColor(inHeader), header);

    // Moving to an entry never leaves it under the header row.
    for (int row : {16, 1, 8}) {
        // Going to 16 and then back to 1 makes the grid scroll upwards, where plain scrolling
        // would put the entry at the very top, behind the header.
        grid.setCurrentIndex(table.index(row, 0));
        QVERIFY2(grid.rowViewportPosition(row) >= grid.rowHeight(0),
                 qPrintable(QString::number(row)));
        QVERIFY(grid.rowViewportPosition(row) + grid.rowHeight(row) <= grid.viewport()->height());
    }
}

void TestWidgets::statusPanelsTexts()
{
    StatusPanels bar;
    bar.setGeometry(0, 0, 653, 36);
    bar.show();
    bar.setPanelText(0, QStringLiteral("Conectando"));
    bar.setPanelText(1, QStringLiteral("Conectándose a internet. Un momento, por favor"));
    QCOMPARE(bar.panelText(0), QStringLiteral("Conectando"));
    // Read from the label itself, to show that the panel holds the whole sentence.
    QCOMPARE(bar.panel(1)->text(),
             QStringLiteral("Conectándose a internet. Un momento, por favor"));
    // An index with no panel text behind it must give an empty string.
    QCOMPARE(bar.panelText(2), QString());
    QCOMPARE(bar.panel(0)->width(), StatusPanels::FirstPanelWidth);
}

void TestWidgets::labelFollowsItsText()
{
    QWidget holder;
    holder.resize(300, 50);
    auto *label = new QLabel(QStringLiteral("--"), &holder);
    label->move(10, 10);
    keepSizedToText(label);
    // The holder must be visible before the text changes, because Qt posts a layout request only
    // to a parent that is shown.
    holder.show();
    const int narrow = label->width();
    label->setText(QStringLiteral("8934071234567890123"));
    // The label is resized through that posted request. Sending it now avoids waiting for the
    // event loop, and without it the width would still be the old one.
    QCoreApplication::sendPostedEvents(&holder, QEvent::LayoutRequest);
    QVERIFY(label->width() > narrow);
    QCOMPARE(label->size(), label->sizeHint());
    QCOMPARE(label->pos(), QPoint(10, 10));
}

// A question asked the way the window asks it, and a file dialog as "Abrir
// configuración…" opens it: Qt's own words come in Spanish.
void TestWidgets::qtDialogsSpeakSpanish()
{
    QVERIFY(installQtSpanish(*qApp));
    // Removes the & that marks the shortcut letter, and turns a missing button into "(none)", so
    // that it fails a comparison and is not dereferenced.
    auto caption = [](const QAbstractButton *button) {
        return button ? button->text().remove(u'&') : QStringLiteral("(none)");
    };

    QStringList questionButtons;
    // question() blocks in an event loop of its own, so the timer is queued beforehand and fires
    // inside it. It reads the captions and then rejects the box, which lets question() return;
    // without that the test would wait for a user.
    QTimer::singleShot(0, qApp, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        questionButtons << caption(box->button(QMessageBox::Yes))
                        << caption(box->button(QMessageBox::No));
        box->reject();
    });
    QMessageBox::question(nullptr, QStringLiteral("Configuración"),
                          QStringLiteral("¿Incluir las contraseñas en el archivo?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QCOMPARE(questionButtons, (QStringList{QStringLiteral("Sí"), QStringLiteral("No")}));

    QFileDialog dialog(nullptr, QStringLiteral("Abrir configuración"));
    // A native dialog has no Qt child widgets to search, so the buttons and the label below could
    // not be found in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(caption(buttons->button(QDialogButtonBox::Open)), QStringLiteral("Abrir"));
    QCOMPARE(caption(buttons->button(QDialogButtonBox::Cancel)), QStringLiteral("Cancelar"));
    // This is the object name Qt gives the label in its own dialog. The check asks only that the
    // English words are gone and leaves the Spanish wording open.
    auto *typeLabel = dialog.findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    QVERIFY(typeLabel);
    QVERIFY2(!typeLabel->text().contains(QStringLiteral("Files of type")),
             qPrintable(typeLabel->text()));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
