// The whole window against the simulated module on a real pseudo-terminal: the
// link comes up, the reports are switched on, and the status screen, the event log
// and the trace fill in from what the module says.
#include "programmingparts.h"
#include "tracecolours.h"
#include "windowtest.h"

#include "colours.h"
#include "gauge.h"
#include "lineassembler.h"
#include "simprocess.h"
#include "tracetest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace {
constexpr int Patience = 10000; // ms; once linked the module reports every 50 ms

// The colours of the trace lines whose text contains `needle`.
QList<QColor> traceColours(const LineView *trace, const QString &needle)
{
    QList<QColor> colours;
    for (const ShownLine &line : shownLines(trace))
        if (line.text.contains(needle))
            colours << line.colour;
    return colours;
}
} // namespace

class TestStatusEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusScreenShowsTheModulesValues();
    void eventLogAndTraceFillIn();

private:
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<TFPrincipal> m_window;
};

void TestStatusEndToEnd::init()
{
    m_sim = std::make_unique<SimProcess>();
    // Reports far apart while the link comes up: the supervisor resends the
    // handshake only on a tick that found no line at all, and a report that lands
    // between the version reply and the next tick hides the reply from it.
    const QString pty =
        m_sim->start({QStringLiteral("--period"), QStringLiteral("10000"), QStringLiteral("--seed"),
                      QStringLiteral("7"), QStringLiteral("--quiet")});
    QVERIFY2(!pty.isEmpty(), "the simulated module did not report its pseudo-terminal");
    StartOptions options;
    options.port = pty;
    m_window = std::make_unique<TFPrincipal>(options);
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->linkSelector().moduleLink().state().sessionOpen(),
                             3 * Patience);
    m_sim->command("period 50");
}

void TestStatusEndToEnd::cleanup()
{
    m_window.reset();
    if (m_sim)
        QCOMPARE(m_sim->stop(), 0);
    m_sim.reset();
}

void TestStatusEndToEnd::statusScreenShowsTheModulesValues()
{
    const PrincipalUi &u = m_window->ui();
    QTRY_COMPARE_WITH_TIMEOUT(u.LEst6->text(), QStringLiteral("Movistar"), Patience);
    QCOMPARE(u.LEst1->text(), QStringLiteral("Telemod"));
    QCOMPARE(u.LEst2->text(), QStringLiteral("TM-900"));
    QCOMPARE(u.LEst3->text(), QStringLiteral("TM900R11A04"));
    QCOMPARE(u.LEst4->text(), QStringLiteral("356000000000017"));
    QCOMPARE(u.LEst5->text(), QStringLiteral("8934070000000000017"));
    QTRY_COMPARE_WITH_TIMEOUT(u.LLocActual->text(), QStringLiteral("2B4F,1A3C"), Patience);
    QCOMPARE(u.LGPRS->text(), QStringLiteral("Registrado en la red"));
    QCOMPARE(m_window->programming().moduleStatus().ip(), QStringLiteral("192.0.2.45"));
    QTRY_COMPARE_WITH_TIMEOUT(u.LIP->text(),
                              QStringLiteral("192.0.2.45/")
                                  + m_window->programming().moduleStatus().gprsPort(),
                              Patience);

    // Coverage wanders between 4 and 9; the bar and the digit agree.
    QVERIFY(u.LCob->isVisible());
    const QRegularExpressionMatch cob =
        QRegularExpression(QStringLiteral("^([4-9]) de 9$")).match(u.LCob->text());
    QVERIFY2(cob.hasMatch(), qPrintable(u.LCob->text()));
    QCOMPARE(u.GCobertura->value(), cob.captured(1).toInt());

    // Supply B0..B8 reads 12.94 V to 13.54 V; the circuit listens or is connected.
    QTRY_VERIFY_WITH_TIMEOUT(u.LAlim->text() != QStringLiteral("--"), Patience);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^1[23]\\.\\d\\d V$")).match(u.LAlim->text()).hasMatch(),
        qPrintable(u.LAlim->text()));
    QTRY_VERIFY_WITH_TIMEOUT(u.IEscoltant->isVisible() != u.IConnectat->isVisible(), Patience);
    QVERIFY(!u.IConfigurant->isVisible());
    QVERIFY(!u.IApp->isVisible());
}

void TestStatusEndToEnd::eventLogAndTraceFillIn()
{
    const PrincipalUi &u = m_window->ui();
    QTest::mouseClick(u.BBUSB, Qt::LeftButton);
    QTest::mouseClick(u.BUart, Qt::LeftButton); // the module's Uart report on
    QCOMPARE(captionColour(u.BUart), fromToolkitColour(ToolkitColour::Red));

    QTRY_VERIFY_WITH_TIMEOUT(u.MInformacio->lineCount() >= 2, Patience);
    const QRegularExpression eventLine(QStringLiteral(
        "^\\S.* (Conectado con CRA|Polling CRA enviado|Polling APP enviado|Desconectado de CRA|"
        "Evento de central recibido|Transmision a CRA correcta)$"));
    for (const QString &line : u.MInformacio->toPlainText().split(u'\n'))
        QVERIFY2(eventLine.match(line).hasMatch(), qPrintable(line));

    QTRY_VERIFY_WITH_TIMEOUT(
        !traceColours(u.REPortserie, QStringLiteral("-->RX central")).isEmpty()
            || !traceColours(u.REPortserie, QStringLiteral("-->TX central")).isEmpty(),
        Patience);
    const QColor red = fromToolkitColour(TraceColour::Red);
    const QColor fuchsia = fromToolkitColour(TraceColour::Fuchsia);
    for (const QColor &c : traceColours(u.REPortserie, QStringLiteral(" central:")))
        QCOMPARE(c, red);
    const QList<QColor> reports = traceColours(u.REPortserie, QStringLiteral("-->+inf"));
    QVERIFY(!reports.isEmpty());
    for (const QColor &c : reports)
        QCOMPARE(c, fuchsia);
    QVERIFY(!traceColours(u.REPortserie, QStringLiteral("-->+ver:")).isEmpty());
}

QTEST_MAIN(TestStatusEndToEnd)
#include "tst_status_e2e.moc"
