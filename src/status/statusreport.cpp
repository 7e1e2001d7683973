/*
 * Reads the module's '#'-separated report lines in two ways. parseStatusReport turns a line into a
 * list of effects for display and state, while signalReading takes just the coverage or supply
 * value for the history. Both pick the report kind by its tag and cut the fields with the same
 * helper, but they treat bad values differently: the effects fall back to a default where the
 * reading stays empty. The remaining functions turn codes and measurements into text or volts.
 */
#include "statusreport.h"

#include "protocol.h"

#include <QStringList>

#include <algorithm>

namespace {

enum class ReportKind { None, Identity, Network, Circuit, Event };

ReportKind reportKind(const QString &line)
{
    // The tags are tried in this order wherever they stand; the first found decides.
    if (line.contains(u"+inff:"))
        return ReportKind::Identity;
    if (line.contains(u"+infv:"))
        return ReportKind::Network;
    if (line.contains(u"+infc:"))
        return ReportKind::Circuit;
    if (line.contains(u"+inft:"))
        return ReportKind::Event;
    return ReportKind::None;
}

// The '#' pieces that carry fields: identity and circuit reports end every field
// with '#', so the piece after the last '#' is not a field; the network report's
// last field runs to the CR. The first piece holds the tag and is never a field.
QStringList fieldPieces(const QString &line, bool lastPieceIsField)
{
    // For example "+inff:#1abc#2def#" splits into the tag, "1abc", "2def" and an empty end piece,
    // leaving the two fields. A line without '#' is a single piece, which removeLast may already
    // have taken, hence the check before removeFirst.
    QStringList pieces = line.split(u'#');
    if (!lastPieceIsField)
        pieces.removeLast();
    if (!pieces.isEmpty())
        pieces.removeFirst();
    return pieces;
}

StatusEffects identityReport(const QString &line)
{
    StatusEffects effects;
    for (const QString &piece : fieldPieces(line, false)) {
        if (piece.isEmpty())
            continue; // two '#' in a row: no field id
        // The first character is the field's number and the rest its text: "2abc" becomes field 2
        // with "abc". Other ids are skipped.
        const char16_t id = piece[0].unicode();
        if (id >= u'1' && id <= u'6')
            effects.append({StatusTarget::Identity, piece.mid(1), id - u'0'});
    }
    return effects;
}

StatusEffect gprsEffect(const QString &piece)
{
    // A field with nothing after its id is passed on as not present, which gives the dashes.
    return {StatusTarget::GprsState,
            gprsStateText(piece.size() > 1 ? piece[1] : QChar(), piece.size() > 1)};
}

StatusEffects networkReport(const QString &line)
{
    StatusEffects effects;
    // The cell text is joined from fields 3 and 4, so "3AB" followed by "4CD" gives "AB,CD". The
    // effect is added at field 4; if field 3 has not come by then, the part before the comma is
    // empty.
    QString cellFirstPart;
    for (const QString &piece : fieldPieces(line, true)) {
        if (piece.isEmpty())
            continue;
        switch (piece[0].unicode()) {
        case u'1':
            effects.append(gprsEffect(piece));
            break;
        case u'2': {
            const QChar c = piece.size() > 1 ? piece[1] : QChar();
            // A missing or non-digit character counts as 0 here, the same as a reported '0';
            // signalReading keeps these cases apart.
            const int coverage = (c >= u'1' && c <= u'9') ? c.unicode() - u'0' : 0;
            effects.append({StatusTarget::Coverage, QString(), coverage});
            break;
        }
        case u'3':
            cellFirstPart = piece.mid(1);
            break;
        case u'4':
            effects.append({StatusTarget::Cell, cellFirstPart + u',' + piece.mid(1)});
            break;
        case u'5': {
            // Only the last field reaches the line's CR; an address that does not
            // end there is taken as none.
            const qsizetype cr = piece.indexOf(u'\r');
            // In "5abc" plus CR the CR is at index 4, so three characters after the id are taken.
            // The effect is added even when the text is empty, which makes ModuleStatus forget an
            // earlier address.
            effects.append({StatusTarget::ModuleIP, cr < 0 ? QString() : piece.mid(1, cr - 1)});
            break;
        }
        default:
            break;
        }
    }
    return effects;
}

StatusEffects circuitReport(const QString &line)
{
    StatusEffects effects;
    // The state depends on the flags together, so they are collected first and judged after the
    // loop, whatever order the fields come in. A flag that never came stays empty and matches
    // neither "0" nor "1".
    QString flag3, flag5, flag6;
    for (const QString &piece : fieldPieces(line, false)) {
        if (piece.isEmpty())
            continue;
        switch (piece[0].unicode()) {
        case u'1':
            // The effect carries the raw measurement, from at most two characters after the id;
            // supplyVoltage turns such a number into volts.
            effects.append({StatusTarget::Supply, QString(), protocol::Hextoint(piece.mid(1, 2))});
            break;
        case u'2':
            effects.append(gprsEffect(piece));
            break;
        case u'3':
            flag3 = piece.mid(1);
            break;
        case u'5':
            flag5 = piece.mid(1);
            break;
        case u'6':
            flag6 = piece.mid(1);
            break;
        default:
            break;
        }
    }
    const auto is = [](const QString &flag, const char *value) {
        return flag == QLatin1String(value);
    };
    // Flag 3 matters only when flags 5 and 6 are both "0". A combination not listed leaves -1, and
    // then no circuit effect is added at all.
    int state = -1;
    if (is(flag3, "0") && is(flag5, "0") && is(flag6, "0"))
        state = int(CircuitState::Configurando);
    else if (is(flag5, "1") && is(flag6, "0"))
        state = int(CircuitState::Escucha);
    else if (is(flag5, "0") && is(flag6, "1"))
        state = int(CircuitState::Conectado);
    else if (is(flag5, "1") && is(flag6, "1"))
        state = int(CircuitState::App);
    if (state >= 0)
        effects.append({StatusTarget::Circuit, circuitStateText(CircuitState(state)), state});
    return effects;
}

StatusEffects eventReport(const QString &line)
{
    // The tag's six characters are taken as standing at the very start of the line.
    QString text = line.mid(6);
    // Without a CR the text runs to the end of the line.
    const qsizetype cr = text.indexOf(u'\r');
    if (cr >= 0)
        text.truncate(cr);
    return {{StatusTarget::Event, text}};
}

} // namespace

StatusEffects parseStatusReport(const QString &line)
{
    switch (reportKind(line)) {
    case ReportKind::Identity:
        return identityReport(line);
    case ReportKind::Network:
        return networkReport(line);
    case ReportKind::Circuit:
        return circuitReport(line);
    case ReportKind::Event:
        return eventReport(line);
    case ReportKind::None:
        break;
    }
    return {};
}

QString gprsStateText(QChar code, bool present)
{
    if (present) {
        switch (code.unicode()) {
        case u'0':
            return QStringLiteral("Buscando módulo");
        case u'1':
            return QStringLiteral("Módulo encontrado");
        case u'2':
            return QStringLiteral("Detectando SIM");
        case u'3':
            return QStringLiteral("Configurando el módulo");
        case u'4':
            return QStringLiteral("Esperando el registro");
        case u'5':
            return QStringLiteral("Registrado en la red");
        default:
            break;
        }
    }
    // Stands for both a missing code and one outside '0' to '5'.
    return QString(27, u'-');
}

SignalReading signalReading(const QString &line)
{
    SignalReading reading;
    switch (reportKind(line)) {
    case ReportKind::Network:
        // Set even if no value follows, so SignalHistory still records a point, and the plot shows
        // a gap rather than joining its neighbours.
        reading.coverageReport = true;
        for (const QString &piece : fieldPieces(line, true)) {
            if (piece.isEmpty() || piece[0] != u'2')
                continue;
            const QChar c = piece.size() > 1 ? piece[1] : QChar();
            // Here '0' is a real reading, while a missing or other character leaves the value
            // empty. The first field 2 settles it, even if unreadable.
            if (c >= u'0' && c <= u'9')
                reading.coverage = c.unicode() - u'0';
            break;
        }
        break;
    case ReportKind::Circuit:
        reading.supplyReport = true;
        for (const QString &piece : fieldPieces(line, false)) {
            if (piece.isEmpty() || piece[0] != u'1')
                continue;
            const QString digits = piece.mid(1, 2);
            // all_of is true for an empty range, so emptiness is tested separately. A single digit
            // is accepted, and letters may be in either case.
            const bool hex =
                !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar d) {
                    const QChar l = d.toLower();
                    return (d >= u'0' && d <= u'9') || (l >= u'a' && l <= u'f');
                });
            if (hex)
                reading.supply = supplyVoltage(protocol::Hextoint(digits));
            break;
        }
        break;
    default:
        break;
    }
    return reading;
}

double supplyVoltage(int measurement)
{
    // Dividing by a double keeps the fraction: 113 gives 8.5 - 0.3 = 8.2 V. A measurement of 0
    // comes out as -0.3, not 0.
    return (17 * measurement) / 226.0 - 0.3;
}

QString supplyText(int measurement, const QLocale &locale)
{
    QString text = locale.toString(supplyVoltage(measurement), 'f', 2);
    if (text.size() < 2)
        text = text.rightJustified(2, u' ');
    return text + QStringLiteral(" V");
}

QString circuitStateText(CircuitState state)
{
    switch (state) {
    case CircuitState::Configurando:
        return QStringLiteral("Configurando");
    case CircuitState::Escucha:
        return QStringLiteral("A la escucha");
    case CircuitState::Conectado:
        return QStringLiteral("Conectado");
    case CircuitState::App:
        return QStringLiteral("App o bidireccional");
    }
    return {};
}
