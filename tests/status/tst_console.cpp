// The console page: "COM", the sends over both transports, the toggles, "Borrar",
// the trace as the serial link fills it, and the SMS help.
#include "../loopbackremote.h"
#include "tracecolours.h"
#include "windowtest.h"

#include "tracetest.h"

#include "colours.h"
#include "lineassembler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>

#include "settingsstore.h"
#include <QTextEdit>
#include <QToolButton>

#include <initializer_list>
#include <memory>

// Drives the console page of a real TFPrincipal window with no module behind it. Clicks go to the
// page's buttons, incoming text is fed in with receiveSerial(), and what the window sends is
// collected in m_sent, in one list for each transport. init() and cleanup() run around every data
// row, so each row has its own window. Rows with "remote" set first connect over loopback and then
// empty m_sent, so that only the request under test is compared.
class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void comShowsTheLogAndTheConsoleTogether_data();
    void comShowsTheLogAndTheConsoleTogether();
    void sends_data();
    void sends();
    void toggles_data();
    void toggles();
    void infoIsAlreadyOnAfterEstado();
    void borrarAndTheConsoleResetEachEmptyTheirOwn();
    void traceShowsReceivedLinesInTheirColours_data();
    void traceShowsReceivedLinesInTheirColours();
    void traceKeepsTheUsersPlaceWhileLinesArrive();
    void smsHelp();

private:
    QPushButton *button(const QString &name) const
    {
        return m_window->findChild<QPushButton *>(name);
    }
    // The pages share one area and can cover each other, and a covered widget still counts as
    // visible in Qt. So this asks which child of ClientArea lies on top at the centre of PEstat's
    // rectangle.
    QWidget *pageInFront() const
    {
        const PrincipalUi &u = m_window->ui();
        return topChildAt(u.ClientArea, u.PEstat->geometry().center());
    }

    std::unique_ptr<TFPrincipal> m_window;
    // Assigning {} empties the lists but does not stop the recording: tests do it after attachTo()
    // and still find later sends here.
    SentRequests m_sent;
};

void TestConsole::init()
{
    m_window = makeTestWindow();
    m_window->show();
    m_sent = {};
    // Attached before the controls are enabled, so a request sent by Inicialitza_PEstat() would be
    // recorded too. The serial rows of sends() compare the whole list without emptying it first,
    // and so depend on that call sending nothing.
    m_sent.attachTo(*m_window);
    // As when a module's link comes up: the console's controls are enabled.
    m_window->Inicialitza_PEstat();
}

void TestConsole::cleanup()
{
    // Runs after a failed row as well, so no window is carried into the next one.
    m_window.reset();
}

void TestConsole::comShowsTheLogAndTheConsoleTogether_data()
{
    QTest::addColumn<QString>("pageBefore");
    QTest::newRow("from the status screen") << "PEstat";
    QTest::newRow("from the help page") << "REMemo";
    QTest::newRow("again from the console") << "PPortSerie";
}

void TestConsole::comShowsTheLogAndTheConsoleTogether()
{
    QFETCH(QString, pageBefore);
    const PrincipalUi &u = m_window->ui();
    // The row holds an object name, looked up among all the window's descendants. In the last row
    // the console is in front already, and the click must leave it there.
    TFPrincipal::bringToFront(m_window->findChild<QWidget *>(pageBefore));
    QTest::mouseClick(u.BBUSB, Qt::LeftButton);

    QCOMPARE(pageInFront(), static_cast<QWidget *>(u.PPortSerie));
    QCOMPARE(u.PPortSerie->size(), QSize(588, 337));
    QWidget *page = u.PPortSerie;
    // Every member is where the user can see and reach it, the log included.
    for (QWidget *member : std::initializer_list<QWidget *>{
             u.MInformacio, u.REPortserie, u.EEnviarArdelo, u.BEnviarArdelo, u.EEnviarModul,
             u.BEnviarModul, u.BInfo, u.BGsm, u.BUart, u.BTest, u.BEsborrarREportSerie}) {
        // Being visible is not enough, since another widget may lie over this one. Two opposite
        // corners must therefore find the member itself on top, and its whole rectangle must lie
        // inside the page, where nothing is cut off. QRect's bottomRight() is the last pixel
        // inside the rectangle, so that point still belongs to the member.
        QVERIFY2(member->isVisible(), qPrintable(member->objectName()));
        for (const QPoint &corner :
             {member->geometry().topLeft(), member->geometry().bottomRight()})
            QVERIFY2(topChildAt(page, corner) == member, qPrintable(member->objectName()));
        QVERIFY2(page->rect().contains(member->geometry()), qPrintable(member->objectName()));
    }
    // The log has the rest of the page, beside the console and not over it.
    for (QWidget *member : std::initializer_list<QWidget *>{u.REPortserie, u.BEnviarArdelo,
                                                            u.BEnviarModul, u.BEsborrarREportSerie})
        QVERIFY(!u.MInformacio->geometry().intersects(member->geometry()));
    QVERIFY(u.MInformacio->width() > 300);
    QCOMPARE(u.MInformacio->height(), page->contentsRect().height());
}

void TestConsole::sends_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("sent");

    // Each request is listed once for each transport, since both must carry the same text. A typed
    // "Sgsm" becomes "\rsp+Sgsm\r", with a CR on both sides, and an empty box still sends its bare
    // prefix.
    for (const bool remote : {false, true}) {
        const char *link = remote ? "TCP" : "serial";
        QTest::addRow("%s: module command", link) << "BEnviarArdelo"
                                                  << "Sgsm" << remote << "\rsp+Sgsm\r";
        QTest::addRow("%s: empty module command", link) << "BEnviarArdelo"
                                                        << "" << remote << "\rsp+\r";
        QTest::addRow("%s: text for the modem", link) << "BEnviarModul"
                                                      << "AT+CSQ" << remote << "\rmv=AT+CSQ\r";
        QTest::addRow("%s: empty text for the modem", link) << "BEnviarModul"
                                                            << "" << remote << "\rmv=\r";
        // The test button takes nothing from the boxes: "ver" is typed, but "tst" goes out.
        QTest::addRow("%s: test", link) << "BTest"
                                        << "ver" << remote << "\rsp+tst\r";
    }
}

void TestConsole::sends()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(bool, remote);
    QFETCH(QString, sent);
    const PrincipalUi &u = m_window->ui();
    // Declared outside the branch because the connection made below must last until the checks are
    // done.
    QTcpServer module;
    if (remote) {
        QVERIFY(connectOverLoopback(*m_window, module));
        m_sent = {}; // the connection's handshake, the first activation's "Estado"
    }
    u.EEnviarArdelo->setText(typed);
    u.EEnviarModul->setText(typed);

    QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);

    // The whole list is compared, so a second request from the same click would fail the row. The
    // other transport must have stayed silent.
    QCOMPARE(remote ? m_sent.tcp : m_sent.serial, QStringList{sent});
    QCOMPARE(remote ? m_sent.serial : m_sent.tcp, QStringList{});
    // The boxes keep what was typed, for the next try.
    QCOMPARE(u.EEnviarArdelo->text(), typed);
    QCOMPARE(u.EEnviarModul->text(), typed);
}

void TestConsole::toggles_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("switchOn");
    QTest::addColumn<QString>("switchOff");
    for (const bool remote : {false, true}) {
        const char *link = remote ? "TCP" : "serial";
        QTest::addRow("%s: Info", link) << "BInfo" << remote << "\rsp+Sinf\r"
                                        << "\rsp+Ninf\r";
        QTest::addRow("%s: Gsm", link) << "BGsm" << remote << "\rsp+Sgsm\r"
                                       << "\rsp+Ngsm\r";
        QTest::addRow("%s: Uart", link) << "BUart" << remote << "\rsp+Suar\r"
                                        << "\rsp+Nuar\r";
    }
}

void TestConsole::toggles()
{
    QFETCH(QString, toggle);
    QFETCH(bool, remote);
    QFETCH(QString, switchOn);
    QFETCH(QString, switchOff);
    QTcpServer module;
    if (remote) {
        QVERIFY(connectOverLoopback(*m_window, module));
        // The wait let the first activation's "Estado" switch the reports on; start
        // from off, as the USB rows do.
        setCaptionColour(m_window->ui().BInfo, windowTextColour());
        m_sent = {};
    }
    QPushButton *b = button(toggle);
    // A reference, not a copy: the list is still empty here and fills with the clicks below.
    QStringList &sent = remote ? m_sent.tcp : m_sent.serial;
    // The caption's colour is the toggle's state and not just its look. That is why setting
    // BInfo's colour back, as done above for the TCP rows, is enough to make the next click send
    // the "on" request.
    const QColor red = fromToolkitColour(ToolkitColour::Red);

    QCOMPARE(captionColour(b), windowTextColour()); // off since start-up
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(sent, QStringList{switchOn});
    QCOMPARE(captionColour(b), red);
    QTest::mouseClick(b, Qt::LeftButton);
    // The list has grown since the first click, so the second adds the "N" form behind the "S"
    // form.
    QCOMPARE(sent, (QStringList{switchOn, switchOff}));
    QCOMPARE(captionColour(b), windowTextColour());
    QCOMPARE(remote ? m_sent.serial : m_sent.tcp, QStringList{});
    // The other toggles did not move.
    for (const char *other : {"BInfo", "BGsm", "BUart"})
        if (toggle != QLatin1String(other))
            QCOMPARE(captionColour(button(QLatin1String(other))), windowTextColour());
}

void TestConsole::infoIsAlreadyOnAfterEstado()
{
    const PrincipalUi &u = m_window->ui();
    // "Estado" itself sends "Sinf" and leaves Info switched on, so the click on BInfo that follows
    // is a switch-off and sends "Ninf".
    QTest::mouseClick(u.BBLlegirEstat, Qt::LeftButton);
    QTest::mouseClick(u.BInfo, Qt::LeftButton);
    QCOMPARE(m_sent.serial, (QStringList{"\rsp+Sinf\r", "\rsp+Ninf\r"}));
    QCOMPARE(captionColour(u.BInfo), windowTextColour());
}

void TestConsole::borrarAndTheConsoleResetEachEmptyTheirOwn()
{
    const PrincipalUi &u = m_window->ui();
    // One received line feeds both views: the trace shows it whole behind "-->", the log only the
    // text after "+inft:".
    receiveSerial(*m_window, QStringLiteral("+inft:Evento\r"));
    QVERIFY(!u.REPortserie->toPlainText().isEmpty());
    QVERIFY(!u.MInformacio->toPlainText().isEmpty());

    // Empties the log and must leave the trace as it was; the button further down does the
    // opposite.
    m_window->Inicialitza_PPortserie();
    QVERIFY(u.MInformacio->toPlainText().isEmpty());
    QVERIFY(u.REPortserie->toPlainText().endsWith(QStringLiteral("-->+inft:Evento")));

    receiveSerial(*m_window, QStringLiteral("+inft:Otro\r"));
    // A click on a disabled button does nothing, so the controls are enabled again first, as in
    // init().
    m_window->Inicialitza_PEstat();
    QTest::mouseClick(u.BEsborrarREportSerie, Qt::LeftButton);
    QCOMPARE(u.REPortserie->toPlainText(), QString());
    QVERIFY(u.MInformacio->toPlainText().endsWith(QStringLiteral(" Otro")));
}

void TestConsole::traceShowsReceivedLinesInTheirColours_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QStringList>("lines"); // each behind its time stamp and " "
    QTest::addColumn<int>("colour");

    QTest::newRow("a reply") << "+ver:Ardelo 2.14\r" << QStringList{"-->+ver:Ardelo 2.14"}
                             << TraceColour::Fuchsia;
    QTest::newRow("a status report")
        << "+infc:#1B4#\r" << QStringList{"-->+infc:#1B4#"} << TraceColour::Fuchsia;
    // Only "+in" is cut off here. The "+infc" line above begins the same way but is shown whole
    // and in another colour, so the two kinds must be told apart by more than those three
    // characters.
    QTest::newRow("a parameter reply")
        << "+in1:9600\r" << QStringList{"-->1:9600"} << TraceColour::Blue;
    QTest::newRow("the Uart report")
        << "u>DATA 0A\r" << QStringList{"-->DATA 0A"} << TraceColour::Red;
    QTest::newRow("the Gsm report") << "g>RING\r" << QStringList{"-->RING"} << TraceColour::Green;
    // The prefix decides the colour even when a '+' follows it.
    QTest::newRow("a Gsm report with a '+'")
        << "g>+CSQ: 25,0\r" << QStringList{"-->+CSQ: 25,0"} << TraceColour::Green;
    QTest::newRow("a Uart report with a '+'")
        << "u>+RX central\r" << QStringList{"-->+RX central"} << TraceColour::Red;
    QTest::newRow("LF inside: two lines, one stamp")
        << "OK\nREADY\r" << QStringList{"-->OK", "READY"} << TraceColour::Maroon;
}

void TestConsole::traceShowsReceivedLinesInTheirColours()
{
    QFETCH(QString, received);
    QFETCH(QStringList, lines);
    QFETCH(int, colour);
    TraceView *trace = m_window->ui().REPortserie;
    // The stamp follows the default locale, so it is fixed to one whose format the test can write
    // out.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // en_US's long time is "h:mm:ss AP t"; the stamp leaves the zone out.
    const QString before = QTime::currentTime().toString(QStringLiteral("h:mm:ss AP"));
    receiveSerial(*m_window, received);
    // The second may change while the line is handled, so the stamp is allowed to match the time
    // read before or after.
    const QString after = QTime::currentTime().toString(QStringLiteral("h:mm:ss AP"));
    // The default locale belongs to the whole process. It is put back before the checks, because a
    // failing QCOMPARE leaves the function at once and the later tests would run in English.
    QLocale::setDefault(QLocale::system());

    const QList<ShownLine> shown = shownLines(trace);
    QCOMPARE(shown.size(), lines.size());
    // One stamp for the whole text: the time of day in the user's long format.
    const QString stamp =
        shown.first().text.left(shown.first().text.indexOf(QStringLiteral(" -->")));
    QVERIFY2(stamp == before || stamp == after, qPrintable(stamp));
    // Every shown line begins with the same stamp, but only the first has the arrow: "OK\nREADY"
    // gives the stamp with " -->OK" and then the stamp with " READY".
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(shown[i], (ShownLine{stamp + u' ' + lines[i], fromToolkitColour(colour)}));
}

void TestConsole::traceKeepsTheUsersPlaceWhileLinesArrive()
{
    TraceView *trace = m_window->ui().REPortserie;
    TFPrincipal::bringToFront(m_window->ui().PPortSerie);
    QScrollBar *bar = trace->verticalScrollBar();
    for (int i = 0; i < 100; ++i)
        receiveSerial(*m_window, QStringLiteral("g>linea %1\r").arg(i));
    // Makes sure the hundred lines overflow the view. Without a range to scroll, value and maximum
    // would both be 0 and the checks below would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // following the end

    bar->setValue(bar->maximum() / 2); // the user scrolls back to read
    const int place = bar->value();
    for (int i = 0; i < 20; ++i)
        receiveSerial(*m_window, QStringLiteral("g>mas %1\r").arg(i));
    // The position counts from the top, so an unchanged value means the same lines stay in view
    // although twenty more were added below them.
    QCOMPARE(bar->value(), place);

    bar->setValue(bar->maximum()); // and back to the end: following again
    receiveSerial(*m_window, QStringLiteral("g>fin\r"));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(shownTexts(trace).last().endsWith(QStringLiteral("-->fin")));
}

void TestConsole::smsHelp()
{
    // The example is the factory SMS code this installation is set up with.
    openSettingsStore()->setValue(QStringLiteral("Codigo SMS de fabrica"), "4321");
    QStringList shown;
    // Takes the text in place of a message on screen, so the click returns at once. The lambda
    // refers to a local list and must not be called after this function; cleanup() destroys the
    // window right afterwards.
    consoleController(*m_window).showInformation = [&shown](const QString &text) { shown << text; };

    QTest::mouseClick(m_window->ui().BInfoSMS, Qt::LeftButton);

    const QString expected =
        QStringList{
            "Para conectar con el circuito debe conocer la IP enviando un SMS al número de teléfono del circuito.",
            "En este mensaje se debe escribir el password SMS que tiene programado de la siguiente manera :",
            "*password SMS*ipport?", "",
            "Por ejemplo, para el password 4321 el SMS a enviar sería *4321*ipport?"}
            .join(u'\n');
    // The password in the example comes from the settings, read at the click: the value was stored
    // after the window had been made.
    QCOMPARE(shown, QStringList{expected});
    QCOMPARE(m_sent.serial, QStringList{}); // help only: nothing goes to the module
    // With the Windows line break the five lines come to 293 characters.
    QCOMPARE(smsHelpText(QStringLiteral("1234"), QStringLiteral("\r\n")).size(), 293);
    // The setting outlasts the window, so it is taken out again for the tests that follow.
    openSettingsStore()->remove(QStringLiteral("Codigo SMS de fabrica"));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
