/*
 * Checks how the module's report lines become values for the screen and for the signal history.
 * parseStatusReport() turns a line into an ordered list of effects, supplyText() formats a supply
 * measurement, and signalReading() extracts coverage and supply, which SignalHistory then stores
 * by time. Data tables pair each input with its expected result, and the small builder functions
 * spell out the expected effects. The same bad field can mean different things on the two paths:
 * an unreadable coverage is 0 as an effect but a gap as a reading.
 */
#include "signalhistory.h"
#include "statusreport.h"

#include <QTest>

// Qt Test stores table columns as meta types, so the list must be declared as one, at global
// scope, before addColumn() and QFETCH use it.
Q_DECLARE_METATYPE(StatusEffects)

namespace {
// The number carries the field id here, while for coverage and supply it carries the value and the
// text stays empty.
StatusEffect id(int n, const QString &text)
{
    return {StatusTarget::Identity, text, n};
}
StatusEffect gprs(const QString &text)
{
    return {StatusTarget::GprsState, text};
}
StatusEffect coverage(int n)
{
    return {StatusTarget::Coverage, QString(), n};
}
StatusEffect cell(const QString &text)
{
    return {StatusTarget::Cell, text};
}
StatusEffect ip(const QString &text)
{
    return {StatusTarget::ModuleIP, text};
}
StatusEffect supplyOf(int v)
{
    return {StatusTarget::Supply, QString(), v};
}
// A circuit effect carries the state twice, as its display text and as its number, and both are
// compared.
StatusEffect circuit(CircuitState s)
{
    return {StatusTarget::Circuit, circuitStateText(s), int(s)};
}
StatusEffect eventOf(const QString &text)
{
    return {StatusTarget::Event, text};
}
// Expected in place of a network state that is missing or has no text of its own.
const QString Hyphens27(27, u'-');
} // namespace

class TestStatusReport : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void supply_data();
    void supply();
    void signalReadings_data();
    void signalReadings();
    void historyKeepsTenMinutes();
};

// In these lines '#' separates pieces; the first character of a piece is the field id and the rest
// its value, so "#27" is field 2 with value 7. The effects must come in the order of the list.
void TestStatusReport::reports_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<StatusEffects>("effects");

    QTest::newRow("identity, every field closed by '#'")
        << "+inff:#1SIMCOM#2SIM800#3R14#4866104#58934#6Movistar#\r"
        << StatusEffects{id(1, "SIMCOM"), id(2, "SIM800"), id(3, "R14"),
                         id(4, "866104"), id(5, "8934"),   id(6, "Movistar")};
    // Identity fields count only when a '#' closes them, so "#6Movistar" before the CR is dropped.
    QTest::newRow("identity, sixth field ended by CR is not a field")
        << "+inff:#1SIMCOM#6Movistar\r" << StatusEffects{id(1, "SIMCOM")};
    QTest::newRow("identity, empty pieces passed over")
        << "+inff:##1A###2B#\r" << StatusEffects{id(1, "A"), id(2, "B")};
    // Id 7 is passed over, and field 1 given twice yields two effects, since repeats are not
    // merged.
    QTest::newRow("identity, unknown ids and repeats in order")
        << "+inff:#7x#1A#1B#\r" << StatusEffects{id(1, "A"), id(1, "B")};
    // The identity tag decides although the event tag stands earlier in the line.
    QTest::newRow("identity wins over event") << "+inft:x+inff:#1A#\r" << StatusEffects{id(1, "A")};
    QTest::newRow("network, all fields, address last")
        << "+infv:#15#27#30D2A#41F3B#510.140.22.7\r"
        << StatusEffects{gprs("Registrado en la red"), coverage(7), cell("0D2A,1F3B"),
                         ip("10.140.22.7")};
    // Field 4 is what produces the cell effect, with whatever part 3 is known by then. Here "#3A"
    // comes too late, so the text is ",B" and no second effect follows.
    QTest::newRow("network, cell part 4 before part 3")
        << "+infv:#4B#3A\r" << StatusEffects{cell(",B")};
    // An address followed by another field still gives an effect, but with empty text.
    QTest::newRow("network, address not last is empty")
        << "+infv:#510.0.0.1#27\r" << StatusEffects{ip(""), coverage(7)};
    QTest::newRow("network, address right before CR is empty")
        << "+infv:#5\r" << StatusEffects{ip("")};
    // "#20", "#2" and "#2x" all give 0, so an effect cannot tell a real zero from an unreadable
    // value.
    QTest::newRow("network, coverage 0 and none")
        << "+infv:#20#2#2x\r" << StatusEffects{coverage(0), coverage(0), coverage(0)};
    QTest::newRow("network, coverage 9") << "+infv:#29\r" << StatusEffects{coverage(9)};
    QTest::newRow("network, state 6 and missing state")
        << "+infv:#16#1\r" << StatusEffects{gprs(Hyphens27), gprs(Hyphens27)};
    QTest::newRow("network, no '#': nothing") << "+infv:15\r" << StatusEffects{};
    QTest::newRow("network, empty pieces")
        << "+infv:##15##\r" << StatusEffects{gprs("Registrado en la red")};
    // The supply is hexadecimal, and field 2 is the network state here, not the coverage as in
    // "+infv:". Fields 3, 5 and 6 together choose the circuit state; 0, 0, 0 means configuring.
    QTest::newRow("circuit, configuring")
        << "+infc:#1B4#25#30#40#50#60#\r"
        << StatusEffects{supplyOf(0xB4), gprs("Registrado en la red"),
                         circuit(CircuitState::Configurando)};
    QTest::newRow("circuit, listening whatever field 3")
        << "+infc:#31#51#60#\r" << StatusEffects{circuit(CircuitState::Escucha)};
    QTest::newRow("circuit, connected")
        << "+infc:#3x#50#61#\r" << StatusEffects{circuit(CircuitState::Conectado)};
    QTest::newRow("circuit, app") << "+infc:#51#61#\r" << StatusEffects{circuit(CircuitState::App)};
    QTest::newRow("circuit, 1 0 0 changes nothing") << "+infc:#31#50#60#\r" << StatusEffects{};
    // Three zeros would mean configuring, but field 6 is not closed by '#', so the flag is missing
    // and no state is given.
    QTest::newRow("circuit, flag after the last '#' is not a field")
        << "+infc:#30#50#60\r" << StatusEffects{};
    QTest::newRow("circuit, missing flag") << "+infc:#51#\r" << StatusEffects{};
    QTest::newRow("circuit, no '#'") << "+infc:1B4\r" << StatusEffects{};
    // The value of field 5 is "10", which is not "1", so no flag is recognised from its first
    // character.
    QTest::newRow("circuit, flags compared whole") << "+infc:#510#60#\r" << StatusEffects{};
    QTest::newRow("circuit, non-hex supply") << "+infc:#1ZZ#\r" << StatusEffects{supplyOf(0)};
    QTest::newRow("circuit, short supply") << "+infc:#1F#\r" << StatusEffects{supplyOf(15)};
    QTest::newRow("event") << "+inft:Conectado con CRA\r"
                           << StatusEffects{eventOf("Conectado con CRA")};
    // The event text starts at a fixed place, six characters in. With a line feed in front, those
    // six are the line feed and "+inft", so the colon stays in the text.
    QTest::newRow("event, one character before the tag")
        << "\n+inft:Polling\r" << StatusEffects{eventOf(":Polling")};
    QTest::newRow("event, empty") << "+inft:\r" << StatusEffects{eventOf("")};
    QTest::newRow("'+inf' and something else") << "+infx:#1A#\r" << StatusEffects{};
}

void TestStatusReport::reports()
{
    QFETCH(QString, line);
    QFETCH(StatusEffects, effects);
    const StatusEffects got = parseStatusReport(line);
    // Prints every effect that was parsed, so a failure shows what came out and not just that the
    // lists differ.
    if (got != effects) {
        for (const StatusEffect &e : got)
            qWarning() << int(e.target) << e.text << e.number;
    }
    QCOMPARE(got, effects);
}

// The expected texts lie on a straight line from -0.30 V at 0, rising about 0.0752 V a step: 0x64
// is 100, and 7.52 - 0.30 gives 7.22 V. The last rows check that the decimal separator follows the
// locale.
void TestStatusReport::supply_data()
{
    QTest::addColumn<int>("measurement");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("FF") << 0xFF << "C"
                        << "18.88 V";
    QTest::newRow("8C") << 0x8C << "C"
                        << "10.23 V";
    QTest::newRow("64") << 0x64 << "C"
                        << "7.22 V";
    QTest::newRow("00") << 0 << "C"
                        << "-0.30 V";
    QTest::newRow("FF, Spanish separator") << 0xFF << "es_ES"
                                           << "18,88 V";
    QTest::newRow("00, German separator") << 0 << "de_DE"
                                          << "-0,30 V";
}

void TestStatusReport::supply()
{
    QFETCH(int, measurement);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale loc(locale);
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(supplyText(measurement, loc), text);
}

using OptionalNumber = std::optional<double>;
Q_DECLARE_METATYPE(OptionalNumber)

// What the coverage and supply history takes from a report: a value, or a gap.
void TestStatusReport::signalReadings_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("coverageReport");
    QTest::addColumn<OptionalNumber>("coverage");
    QTest::addColumn<bool>("supplyReport");
    QTest::addColumn<OptionalNumber>("supply");
    // An empty optional: the report was of the right kind but held no usable value, or it was of
    // another kind, which the flag beside it tells.
    const OptionalNumber gap;
    QTest::newRow("coverage 7") << "+infv:#15#27#30D2A#41F3B#510.0.0.1\r" << true
                                << OptionalNumber(7) << false << gap;
    QTest::newRow("coverage 0 is a value")
        << "+infv:#20#15\r" << true << OptionalNumber(0) << false << gap;
    QTest::newRow("coverage not a digit: a gap") << "+infv:#2x#15\r" << true << gap << false << gap;
    // The flag stays true without a coverage field, so the history can record a gap at that moment
    // instead of nothing.
    QTest::newRow("coverage missing: a gap")
        << "+infv:#15#510.0.0.1\r" << true << gap << false << gap;
    QTest::newRow("coverage field empty: a gap") << "+infv:#2#15\r" << true << gap << false << gap;
    // The expected value comes from supplyVoltage() itself, so this row checks the reading of the
    // hexadecimal field and not the scale.
    QTest::newRow("supply B4") << "+infc:#1B4#25#31#" << false << gap << true
                               << OptionalNumber(supplyVoltage(0xB4));
    QTest::newRow("supply lower case")
        << "+infc:#1b4#" << false << gap << true << OptionalNumber(supplyVoltage(0xB4));
    QTest::newRow("supply not hexadecimal: a gap")
        << "+infc:#1ZZ#25#" << false << gap << true << gap;
    QTest::newRow("supply missing: a gap") << "+infc:#25#31#" << false << gap << true << gap;
    QTest::newRow("an identity report carries neither")
        << "+inff:#1Telemod#" << false << gap << false << gap;
    QTest::newRow("an event carries neither") << "+inft:Polling\r" << false << gap << false << gap;
}

void TestStatusReport::signalReadings()
{
    QFETCH(QString, line);
    QFETCH(bool, coverageReport);
    QFETCH(OptionalNumber, coverage);
    QFETCH(bool, supplyReport);
    QFETCH(OptionalNumber, supply);
    const SignalReading reading = signalReading(line);
    QCOMPARE(reading.coverageReport, coverageReport);
    QCOMPARE(reading.supplyReport, supplyReport);
    // Presence is compared before value: a failed QCOMPARE leaves the function, so
    // `reading.coverage` is dereferenced only when both sides hold a number.
    QCOMPARE(reading.coverage.has_value(), coverage.has_value());
    if (coverage)
        QCOMPARE(double(*reading.coverage), *coverage);
    QCOMPARE(reading.supply.has_value(), supply.has_value());
    if (supply)
        QCOMPARE(*reading.supply, *supply);
}

// Times are passed in by the test, so nothing depends on the clock. Coverage and supply are
// separate series, and both limits are tried: the number of points with fast reports, the span
// with slow ones.
void TestStatusReport::historyKeepsTenMinutes()
{
    SignalHistory history;
    const qint64 start = 1'000'000;
    // A report a second for a quarter of an hour: ten minutes' worth are kept, and
    // never more than 600 points.
    for (int s = 0; s < 900; ++s) {
        history.add(signalReading(QStringLiteral("+infv:#2%1\r").arg(s % 10)), start + s * 1000);
        // Every third supply report has an empty field and so becomes a gap.
        history.add(
            signalReading(s % 3 ? QStringLiteral("+infc:#1B4#") : QStringLiteral("+infc:#1#")),
            start + s * 1000);
    }
    QCOMPARE(history.coverage().size(), SignalHistory::MaxPoints);
    QCOMPARE(history.coverage().back().msecs, start + 899 * 1000);
    QVERIFY(history.coverage().front().msecs >= start + 899 * 1000 - SignalHistory::SpanMs);
    QCOMPARE(history.supply().size(), SignalHistory::MaxPoints);
    // Gaps are points without a value.
    QVERIFY(!history.supply().back().value.has_value() || history.supply().back().value);
    int gaps = 0;
    for (const auto &p : history.supply())
        gaps += p.value ? 0 : 1;
    // Seconds 300 to 899 are the 600 points kept, and 200 of them are multiples of three.
    QCOMPARE(gaps, 200);

    // Slower reports: the span decides.
    SignalHistory slow;
    for (int m = 0; m < 30; ++m)
        slow.add(signalReading(QStringLiteral("+infv:#25\r")), start + m * 60'000);
    // The newest point is at minute 29, so minute 19 is exactly ten minutes old and still kept,
    // which makes eleven points.
    QCOMPARE(slow.coverage().size(), std::size_t(11)); // minutes 19..29
    QCOMPARE(slow.coverage().front().msecs, start + 19 * 60'000);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStatusReport)
#include "tst_statusreport.moc"
