#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// What one status report line changes on the status screen, in the order the line
// says it. The screen applies the effects one after the other; the parser itself
// touches nothing.
enum class StatusTarget {
    Identity,  // index 1..6: LEst1..LEst6 := text
    GprsState, // LGPRS := text
    Coverage,  // number 0..9: the gauge, and LCob (see applyCoverage)
    Cell,      // LLocActual := text
    ModuleIP,  // ModuleIP := text; LIP shows it with the port when not empty
    Supply,    // LAlim := the voltage of `number`, formatted
    Circuit,   // number: a CircuitState
    Event,     // event log line and LEstat := text
};

enum class CircuitState { Configurando, Escucha, Conectado, App };

struct StatusEffect {
    StatusTarget target;
    QString text;
    int number = 0;

    bool operator==(const StatusEffect &o) const
    {
        return target == o.target && text == o.text && number == o.number;
    }
};

using StatusEffects = QList<StatusEffect>;

// Parses a reply line that contains "+inf" (its CR included). A line that is none of
// the four reports gives no effect.
StatusEffects parseStatusReport(const QString &line);

// The GPRS state text for a state code character (absent: no character).
QString gprsStateText(QChar code, bool present = true);

// The supply voltage of a measurement v: 17 × v / 226 − 0.3.
double supplyVoltage(int measurement);
// Two decimals, at least two characters, the locale's decimal separator, then " V".
QString supplyText(int measurement, const QLocale &locale = QLocale());

QString circuitStateText(CircuitState state);

// What a report says for the coverage and supply history: a network report gives a
// coverage point, a circuit report a supply point. A coverage that is missing or no
// digit, or a supply measurement that is missing or not hexadecimal, is a gap (no
// value) rather than the 0 the screen shows for it.
struct SignalReading {
    bool coverageReport = false;
    bool supplyReport = false;
    std::optional<int> coverage;  // 0..9
    std::optional<double> supply; // volts
};
SignalReading signalReading(const QString &line);
