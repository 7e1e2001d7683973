// The status screen and the event log as the module's reports fill them, through
// the serial receive path of the real window.
#include "../loopbackremote.h"
#include "programmingparts.h"
#include "protocol.h"
#include "transport.h"
#include "windowtest.h"

#include "colours.h"
#include "gauge.h"
#include "replyrouter.h"
#include "signalplot.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTime>

#include <memory>

namespace {
// What a text field shows until a report fills it, and again after a reset.
const QString Dashes = QStringLiteral("----------");
// Shown for a GPRS code that is missing or outside 0 to 5. The round brackets matter: they select
// the constructor that repeats one character 27 times.
const QString Hyphens27(27, u'-');
// Replaces the clock in init(), so that logged lines can be compared exactly.
const QString Stamp = QStringLiteral("12:00:00");
} // namespace

class TestStatusScreen : public QObject {
    Q_OBJECT
private slots:
    // Global data: Qt Test runs every test function of the class once for each row, on top of that
    // function's own rows.
    void initTestCase_data();
    void init();
    void cleanup();

    void reportsFillTheScreen_data();
    void reportsFillTheScreen();
    void moduleAddress_data();
    void moduleAddress();
    void coverage_data();
    void coverage();
    void circuitState_data();
    void circuitState();
    void supplyFollowsTheRegionalSettings_data();
    void supplyFollowsTheRegionalSettings();
    void eventsAreLoggedWhateverPageIsInFront();
    void eventStampIsTheLongTimeOfDay();
    void eventsOverTcpWithCrLf();
    void historyPanelPlotsTheReports();
    void aResetDropsWhatACoveredScreenWasWaitingFor();

private:
    // Every test runs twice: with the status screen in front, and with the console
    // over it while the reports come, the screen raised after them.
    void receive(const QStringList &lines)
    {
        // When covered, the reports arrive while the screen is hidden and the checks run after it
        // is raised, so a screen that puts off its drawing must end up exactly like one that was
        // in front throughout. Each call ends with the screen raised again.
        QFETCH_GLOBAL(bool, covered);
        if (covered)
            TFPrincipal::bringToFront(m_window->ui().REMemo);
        for (const QString &line : lines)
            receiveSerial(*m_window, line);
        if (covered)
            TFPrincipal::bringToFront(m_window->ui().PEstat);
    }
    // Finds a label by its object name, so the data rows can name their target as text; the result
    // is null for an unknown name.
    QLabel *label(const QString &name) const { return m_window->findChild<QLabel *>(name); }

    std::unique_ptr<TFPrincipal> m_window;
};

void TestStatusScreen::initTestCase_data()
{
    // Read by receive() through QFETCH_GLOBAL. A test that calls receiveSerial() directly runs the
    // same way for both rows, unless it also calls receive().
    QTest::addColumn<bool>("covered");
    QTest::newRow("status screen in front") << false;
    QTest::newRow("status screen covered") << true;
}

void TestStatusScreen::init()
{
    m_window = makeTestWindow();
    m_window->show();
    // Set after the window is built, and on this window's screen only;
    // eventStampIsTheLongTimeOfDay() puts the real clock back.
    consoleController(*m_window).statusScreen().timeOfDay = [] { return Stamp; };
}

void TestStatusScreen::cleanup()
{
    m_window.reset();
    // Some tests change the default locale, which is global to the process; left in place, it
    // would turn "10.23 V" into "10,23 V" in tests that follow.
    QLocale::setDefault(QLocale::c());
}

void TestStatusScreen::reportsFillTheScreen_data()
{
    QTest::addColumn<QStringList>("lines");
    // The object name of the label to read, passed to label().
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("text");

    // A field is '#', one digit that names it, and its text up to the next '#': "#2SIM800#" puts
    // "SIM800" in LEst2. The last field is closed by a '#' of its own before the CR.
    const QString identity =
        QStringLiteral("+inff:#1SIMCOM#2SIM800#3R14.18#4866104021#58934071#6Movistar#\r");
    QTest::newRow("identity: manufacturer") << QStringList{identity} << "LEst1"
                                            << "SIMCOM";
    QTest::newRow("identity: model") << QStringList{identity} << "LEst2"
                                     << "SIM800";
    QTest::newRow("identity: software") << QStringList{identity} << "LEst3"
                                        << "R14.18";
    QTest::newRow("identity: IMEI") << QStringList{identity} << "LEst4"
                                    << "866104021";
    QTest::newRow("identity: SIM") << QStringList{identity} << "LEst5"
                                   << "8934071";
    QTest::newRow("identity: operator") << QStringList{identity} << "LEst6"
                                        << "Movistar";
    // A field without its closing '#' counts as cut off, so the label keeps its dashes rather than
    // showing part of a name.
    QTest::newRow("identity: operator without the closing '#' is left alone")
        << QStringList{"+inff:#1SIMCOM#6Movistar\r"} << "LEst6" << Dashes;
    // The doubled '#' leaves an empty piece between two fields; it is skipped and field 6 is still
    // read.
    QTest::newRow("identity: empty pieces do not stop the line")
        << QStringList{"+inff:#1A##6Orange#\r"} << "LEst6"
        << "Orange";
    // The line is handled as one kind of report only, so the event text inside it never reaches
    // LEstat.
    QTest::newRow("identity wins over an event in the same line")
        << QStringList{"+inff:#1A#+inft:x\r"} << "LEstat"
        << "";

    // Only the first digit names the field: "#30D2A" is field 3 with "0D2A", and "#41F3B" is field
    // 4 with "1F3B".
    QTest::newRow("cell") << QStringList{"+infv:#30D2A#41F3B#510.0.0.1\r"} << "LLocActual"
                          << "0D2A,1F3B";
    // Fields are taken in the order they come. Field 4 sets the text with whatever first part is
    // known, here none, and a later field 3 does not rebuild it.
    QTest::newRow("cell: second part before the first")
        << QStringList{"+infv:#41F3B#30D2A\r"} << "LLocActual"
        << ",1F3B";

    // In this report field 1 carries the GPRS code, so "#10" is code 0.
    QTest::newRow("GPRS 0") << QStringList{"+infv:#10\r"} << "LGPRS"
                            << "Buscando módulo";
    QTest::newRow("GPRS 1") << QStringList{"+infv:#11\r"} << "LGPRS"
                            << "Módulo encontrado";
    QTest::newRow("GPRS 2") << QStringList{"+infv:#12\r"} << "LGPRS"
                            << "Detectando SIM";
    QTest::newRow("GPRS 3") << QStringList{"+infv:#13\r"} << "LGPRS"
                            << "Configurando el módulo";
    QTest::newRow("GPRS 4") << QStringList{"+infv:#14\r"} << "LGPRS"
                            << "Esperando el registro";
    QTest::newRow("GPRS 5") << QStringList{"+infv:#15\r"} << "LGPRS"
                            << "Registrado en la red";
    // The first code past the known range 0 to 5.
    QTest::newRow("GPRS 6") << QStringList{"+infv:#16\r"} << "LGPRS" << Hyphens27;
    // Field 1 comes twice and the later, empty one wins: the 5 before it does not survive.
    QTest::newRow("GPRS code missing") << QStringList{"+infv:#15#1\r"} << "LGPRS" << Hyphens27;
    // The circuit report carries the same code in field 2, where the "+infv" report has the
    // coverage digit.
    QTest::newRow("GPRS from the circuit report") << QStringList{"+infc:#24#\r"} << "LGPRS"
                                                  << "Esperando el registro";

    // The byte maps to volts on a straight line, about 0.0752 V a step less 0.30 V. FF is 255, and
    // 255 x 0.0752 - 0.30 gives 18.88; 8C is 140 and gives 10.23.
    QTest::newRow("supply FF") << QStringList{"+infc:#1FF#\r"} << "LAlim"
                               << "18.88 V";
    QTest::newRow("supply 8C") << QStringList{"+infc:#18C#\r"} << "LAlim"
                               << "10.23 V";
    QTest::newRow("supply 64") << QStringList{"+infc:#164#\r"} << "LAlim"
                               << "7.22 V";
    QTest::newRow("supply 00") << QStringList{"+infc:#100#\r"} << "LAlim"
                               << "-0.30 V";
    // Unreadable digits count as 0 on the label, so it shows the same as "00". The history treats
    // this case differently and stores a gap.
    QTest::newRow("supply not hexadecimal") << QStringList{"+infc:#1ZZ#\r"} << "LAlim"
                                            << "-0.30 V";

    QTest::newRow("event text") << QStringList{"+inft:Conectado con CRA\r"} << "LEstat"
                                << "Conectado con CRA";
    // The circuit report first sets "Configurando", so the empty result shows that an event
    // without text still overwrites the state.
    QTest::newRow("empty event") << QStringList{"+infc:#30#50#60#\r", "+inft:\r"} << "LEstat"
                                 << "";
    // Events and circuit states share LEstat and the latest one wins: flags 1 and 0 in fields 5
    // and 6 replace "Polling".
    QTest::newRow("a matching circuit report puts the state back")
        << QStringList{"+inft:Polling\r", "+infc:#51#60#\r"} << "LEstat"
        << "A la escucha";
}

void TestStatusScreen::reportsFillTheScreen()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, member);
    QFETCH(QString, text);
    receive(lines);
    // An unknown name gives null; this stops the test before the next line dereferences it.
    QVERIFY(label(member));
    QCOMPARE(label(member)->text(), text);
}

void TestStatusScreen::moduleAddress_data()
{
    QTest::addColumn<QString>("port");
    // The GPRS port the module status holds before the reports come; empty means not known yet.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("moduleIP");
    QTest::addColumn<QString>("lip");

    // The address is field 5 and ends at the CR, so it has to be the last field. The label joins
    // address and port with a slash.
    QTest::newRow("address last, port known")
        << "10001" << QStringList{"+infv:#15#27#510.140.22.7\r"} << "10.140.22.7"
        << "10.140.22.7/10001";
    // The slash stays even with nothing after it.
    QTest::newRow("address last, no port yet")
        << "" << QStringList{"+infv:#510.140.22.7\r"} << "10.140.22.7"
        << "10.140.22.7/";
    // In the second line "#27" follows the address, which is then not accepted: the stored address
    // is emptied, while the label keeps what the first line put there.
    QTest::newRow("address not last: emptied, LIP kept")
        << "10001" << QStringList{"+infv:#510.140.22.7\r", "+infv:#510.0.0.9#27\r"} << ""
        << "10.140.22.7/10001";
    // Field 5 is present but empty, so the label stays at its dashes and shows no lone port.
    QTest::newRow("no address before the CR")
        << "10001" << QStringList{"+infv:#5\r"} << "" << Dashes;
}

void TestStatusScreen::moduleAddress()
{
    QFETCH(QString, port);
    QFETCH(QStringList, lines);
    QFETCH(QString, moduleIP);
    QFETCH(QString, lip);
    // Set before the reports, so that the port is there when the address is shown.
    m_window->programming().moduleStatus().setGprsPort(port);
    receive(lines);
    QCOMPARE(m_window->programming().moduleStatus().ip(), moduleIP);
    QCOMPARE(m_window->ui().LIP->text(), lip);
}

void TestStatusScreen::coverage_data()
{
    // The coverage digit, 0 to 9, is field 2 of "+infv". "lcobVisible" is a column of its own
    // because the label's visibility depends on earlier reports, not just on the last digit.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("gauge");
    QTest::addColumn<QString>("lcob");
    QTest::addColumn<bool>("lcobVisible");

    // LCob starts hidden and only a level above 0 shows it; a 0 sets the text to "--" without
    // revealing it.
    QTest::newRow("0 after a reset: stays hidden")
        << QStringList{"+infv:#20\r"} << 0 << "--" << false;
    QTest::newRow("missing digit") << QStringList{"+infv:#2\r"} << 0 << "--" << false;
    QTest::newRow("9 fills the gauge") << QStringList{"+infv:#29\r"} << 9 << "9 de 9" << true;
    QTest::newRow("5 after 0 shows LCob again")
        << QStringList{"+infv:#20\r", "+infv:#25\r"} << 5 << "5 de 9" << true;
    // Showing is one way: a 0 changes the text but does not hide the label again. With the screen
    // covered both reports must still count, since drawing the last one alone would leave LCob
    // hidden.
    QTest::newRow("0 after 5 leaves LCob shown")
        << QStringList{"+infv:#25\r", "+infv:#20\r"} << 0 << "--" << true;
    // "x" is taken as level 0, so the gauge drops from 5 to 0 instead of keeping the old value.
    QTest::newRow("not a digit") << QStringList{"+infv:#25\r", "+infv:#2x\r"} << 0 << "--" << true;
}

void TestStatusScreen::coverage()
{
    QFETCH(QStringList, lines);
    QFETCH(int, gauge);
    QFETCH(QString, lcob);
    QFETCH(bool, lcobVisible);
    receive(lines);
    const PrincipalUi &u = m_window->ui();
    QCOMPARE(u.GCobertura->value(), gauge);
    QVERIFY(u.GCobertura->isVisible());
    QCOMPARE(u.LCob->text(), lcob);
    QCOMPARE(u.LCob->isVisible(), lcobVisible);
}

void TestStatusScreen::circuitState_data()
{
    // The state comes from fields 3, 5 and 6 of "+infc". Fields 5 and 6 decide when either is 1: 1
    // 0 listening, 0 1 connected, 1 1 app. With both 0, field 3 must be 0 as well to mean
    // configuring.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("picture"); // the one shown; empty: none
    QTest::addColumn<QString>("lestat");

    QTest::newRow("0 0 0: configuring")
        << QStringList{"+infc:#1B4#25#30#40#50#60#\r"} << "IConfigurant"
        << "Configurando";
    QTest::newRow("listening") << QStringList{"+infc:#31#51#60#\r"} << "IEscoltant"
                               << "A la escucha";
    QTest::newRow("connected") << QStringList{"+infc:#30#50#61#\r"} << "IConnectat"
                               << "Conectado";
    // Field 3 is not even a digit here, which does not matter when fields 5 and 6 are both 1.
    QTest::newRow("app whatever field 3") << QStringList{"+infc:#3x#51#61#\r"} << "IApp"
                                          << "App o bidireccional";
    // Three states in a row; each has to hide the picture of the one before.
    QTest::newRow("one picture at a time")
        << QStringList{"+infc:#30#50#60#\r", "+infc:#51#61#\r", "+infc:#50#61#\r"} << "IConnectat"
        << "Conectado";
    // The flags 1 0 0 match no state, so the listening picture and text from the first line
    // remain.
    QTest::newRow("1 0 0 changes nothing")
        << QStringList{"+infc:#51#60#\r", "+infc:#31#50#60#\r"} << "IEscoltant"
        << "A la escucha";
    // Field 6 is absent, and absent is not read as 0: otherwise 1 0 would show the listening
    // picture.
    QTest::newRow("missing flag changes nothing") << QStringList{"+infc:#51#\r"} << ""
                                                  << "";
    QTest::newRow("no '#' changes nothing") << QStringList{"+infc:\r"} << ""
                                            << "";
    // An event replaces the text only; the picture goes on showing the circuit's state.
    QTest::newRow("an event keeps the picture")
        << QStringList{"+infc:#50#61#\r", "+inft:Llamada CRA\r"} << "IConnectat"
        << "Llamada CRA";
}

void TestStatusScreen::circuitState()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, picture);
    QFETCH(QString, lestat);
    receive(lines);
    const PrincipalUi &u = m_window->ui();
    QStringList shown;
    // Collects every visible picture rather than testing the expected one, so two shown at once
    // fail the comparison as well.
    for (QLabel *p : {u.IConfigurant, u.IEscoltant, u.IConnectat, u.IApp})
        if (p->isVisible())
            shown << p->objectName();
    QCOMPARE(shown, picture.isEmpty() ? QStringList{} : QStringList{picture});
    QCOMPARE(u.LEstat->text(), lestat);
}

void TestStatusScreen::supplyFollowsTheRegionalSettings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lalim");
    QTest::newRow("Spain, FF") << "es_ES"
                               << "+infc:#1FF#\r"
                               << "18,88 V";
    QTest::newRow("Spain, 00") << "es_ES"
                               << "+infc:#100#\r"
                               << "-0,30 V";
    QTest::newRow("United Kingdom, 8C") << "en_GB"
                                        << "+infc:#18C#\r"
                                        << "10.23 V";
}

void TestStatusScreen::supplyFollowsTheRegionalSettings()
{
    QFETCH(QString, locale);
    QFETCH(QString, line);
    QFETCH(QString, lalim);
    // Changed before the report comes, because the decimal sign is taken from the default locale
    // when the value is written. cleanup() sets it back.
    QLocale::setDefault(QLocale(locale));
    receive({line});
    QCOMPARE(m_window->ui().LAlim->text(), lalim);
}

void TestStatusScreen::eventsAreLoggedWhateverPageIsInFront()
{
    const PrincipalUi &u = m_window->ui();
    // In the uncovered run this page stays in front for the whole loop; in the covered run
    // receive() moves pages around at each event.
    m_window->BBInfoClick(); // the help page in front, the console beneath
    QStringList expected;
    // Enough lines to overflow the log's height; the check on the scroll bar's maximum below
    // relies on it.
    for (int i = 0; i < 200; ++i) {
        receive({QStringLiteral("+inft:Evento %1\r").arg(i)});
        expected << Stamp + QStringLiteral(" Evento %1").arg(i);
    }
    // An event without text is logged too, as the stamp and a space, and it empties LEstat.
    receive({"+inft:\r"});
    expected << Stamp + u' ';
    QCOMPARE(u.MInformacio->toPlainText(), expected.join(u'\n'));
    QCOMPARE(u.LEstat->text(), QString());
    // The latest line is in view.
    const QScrollBar *bar = u.MInformacio->verticalScrollBar();
    // Guards the next check: with nothing to scroll, value and maximum would both be 0 and agree
    // without proving anything.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestStatusScreen::eventStampIsTheLongTimeOfDay()
{
    // Puts the real clock in place of the fixed stamp from init().
    consoleController(*m_window).statusScreen().timeOfDay = longTimeOfDay;
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    // es_ES's long time is "H:mm:ss (t)"; the stamp leaves the zone out.
    const QString before = QTime::currentTime().toString(QStringLiteral("H:mm:ss"));
    receive({"+inft:Alarma\r"});
    const QString after = QTime::currentTime().toString(QStringLiteral("H:mm:ss"));
    const QString logged = m_window->ui().MInformacio->toPlainText();
    // The second may change between the two readings, so a stamp equal to either is accepted. If
    // before is 9:59:59 and after 10:00:00, both are right.
    QVERIFY2(logged == before + QStringLiteral(" Alarma")
                 || logged == after + QStringLiteral(" Alarma"),
             qPrintable(logged));
}

void TestStatusScreen::eventsOverTcpWithCrLf()
{
    // A module that ends its lines with CR LF: each report after the first arrives
    // behind the LF, and its text is still read from the report's own start.
    QTcpServer module;
    // The server must outlive the rest of the test, as it holds the other end of the window's
    // connection.
    QVERIFY(connectOverLoopback(*m_window, module));
    // Both lines are handed over in one piece from the transport's own signal, so the LF of the
    // first sits directly in front of the second. How a socket might split the bytes plays no
    // part.
    emit m_window->linkSelector()
        .findChild<Transport *>(QStringLiteral("ClientTCP"))
        ->bytesReceived("+inft:Polling\r\n+inft:Conectado con CRA\r\n");
    // The event log shows its waiting lines at the event loop's next turn.
    QTRY_COMPARE(m_window->ui().MInformacio->toPlainText(),
                 Stamp + QStringLiteral(" Polling\n") + Stamp
                     + QStringLiteral(" Conectado con CRA"));
    QCOMPARE(m_window->ui().LEstat->text(), QStringLiteral("Conectado con CRA"));
}

// The coverage and supply history: fed by the reports, opened from the gauge or
// the supply value, drawn over the status screen, closed by Escape.
void TestStatusScreen::historyPanelPlotsTheReports()
{
    const PrincipalUi &u = m_window->ui();
    TFPrincipal::bringToFront(u.PEstat);
    // Coverage gets three samples: 5, the unreadable "x" and 0. Supply gets two: B4 and the
    // unreadable ZZ. The "#25" in the "+infc" line is a GPRS code and must not count as coverage,
    // and the event adds nothing.
    receive({"+infv:#25#15\r", "+infc:#1B4#25#\r", "+infv:#2x\r", "+infv:#20\r", "+inft:Polling\r",
             "+infc:#1ZZ#\r"});
    const SignalHistory &history = consoleController(*m_window).signalHistory();
    QCOMPARE(history.coverage().size(), std::size_t(3));
    QCOMPARE(*history.coverage()[0].value, 5.0);
    QVERIFY(!history.coverage()[1].value); // "x": a gap
    QCOMPARE(*history.coverage()[2].value, 0.0);
    // Checked before indexing, since [] on a missing sample would be undefined.
    QCOMPARE(history.supply().size(), std::size_t(2));
    QVERIFY(history.supply()[0].value);
    // ZZ is a gap here, although LAlim shows it as -0.30 V: the plot must not draw a drop that was
    // never measured.
    QVERIFY(!history.supply()[1].value);

    QCOMPARE(u.GCobertura->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(u.LAlim->toolTip(), QStringLiteral("Historial de los últimos 10 minutos"));
    QVERIFY(u.PHistorial->isHidden());
    QTest::mouseClick(u.GCobertura, Qt::LeftButton);
    QVERIFY(u.PHistorial->isVisible());
    QCOMPARE(u.LHistorial->text(), QStringLiteral("HISTORIAL DE COBERTURA Y ALIMENTACIÓN"));
    // Over the status screen, inside it, and on top.
    QVERIFY(u.PEstat->geometry().contains(u.PHistorial->geometry()));
    QCOMPARE(topChildAt(u.ClientArea, u.PHistorial->geometry().center()),
             static_cast<QWidget *>(u.PHistorial));

    // The coverage line is drawn in its green.
    receive({"+infv:#26\r", "+infv:#27\r"});
    // The two reports above extend the 0 to 0, 6, 7, which gives the plot a line to draw; the
    // earlier 5 stands alone before the gap.
    const QImage drawn = u.GHistorial->grab().toImage();
    int green = 0;
    // Counts exact matches only, so pixels blended with the background at the line's edges are
    // left out. The threshold of 20 asks for a real line, not a stray dot.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            green += drawn.pixelColor(x, y) == SignalPlot::coverageColour() ? 1 : 0;
    QVERIFY(green > 20);

    // The key goes to the window, not to the panel, so the window is made active first, as it
    // would be for a user.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTRY_VERIFY(u.PHistorial->isHidden());
    // The supply value is the second way in, and the panel must open again after Escape closed it.
    QTest::mouseClick(u.LAlim, Qt::LeftButton);
    QVERIFY(u.PHistorial->isVisible());
}

void TestStatusScreen::aResetDropsWhatACoveredScreenWasWaitingFor()
{
    const PrincipalUi &u = m_window->ui();
    // Gives the screen something already drawn, so the reset has both old content to clear and
    // waiting content to drop.
    receive({"+infv:#25#30D2A\r"});
    TFPrincipal::bringToFront(u.REMemo);
    // Sent without receive(), which would raise the status screen at its end and draw what is
    // meant to be still waiting.
    receiveSerial(*m_window, "+inff:#1SIMCOM#\r");
    receiveSerial(*m_window, "+infc:#30#50#61#\r");
    receiveSerial(*m_window, "+infv:#27\r");
    // Resets while the screen is still covered. Raising it afterwards must not bring back reports
    // that came before the reset.
    m_window->Inicialitza_PEstat(); // the link was lost meanwhile
    TFPrincipal::bringToFront(u.PEstat);
    // LEst1 was only waiting and LLocActual had been drawn; both must be back at the dashes, and
    // neither the 5 nor the waiting 7 may remain in the gauge.
    QCOMPARE(u.LEst1->text(), Dashes);
    QCOMPARE(u.LLocActual->text(), Dashes);
    QCOMPARE(u.LCob->isVisible(), false);
    QCOMPARE(u.GCobertura->value(), 0);
    QVERIFY(!u.IConnectat->isVisible());
}

QTEST_MAIN(TestStatusScreen)
#include "tst_statusscreen.moc"
