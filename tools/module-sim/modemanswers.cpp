/*
 * Matches the passed-through text against a fixed list of AT commands and returns the answer
 * lines, each marked "g>".
 */
#include "modemanswers.h"

namespace {

QString g(const QString &text)
{
    return QStringLiteral("g>") + text;
}

} // namespace

QStringList modemAnswer(QStringView text, const ModemIdentity &identity, int coverage)
{
    // Spaces around the command and its case don't matter: " at+csq" matches too.
    const QString command = text.trimmed().toString().toUpper();
    const QString ok = g(QStringLiteral("OK"));
    if (command == u"AT")
        return {ok};
    if (command == u"AT+CSQ") {
        // Coverage 5 gives 19. Without coverage the answer is 99, the standard's value for an
        // unknown signal.
        const int rssi = coverage > 0 ? coverage * 3 + 4 : 99;
        return {g(QStringLiteral("+CSQ: %1,0").arg(rssi)), ok};
    }
    if (command == u"ATI")
        return {g(identity.maker + u' ' + identity.model), ok};
    if (command == u"AT+CGSN")
        return {g(identity.imei), ok};
    if (command == u"AT+CCID")
        return {g(QStringLiteral("+CCID: ") + identity.simId), ok};
    if (command == u"AT+COPS?")
        return {g(QStringLiteral("+COPS: 0,0,\"%1\"").arg(identity.operatorName)), ok};
    if (command == u"AT+CREG?")
        return {g(QStringLiteral("+CREG: 0,1")), ok};
    return {g(QStringLiteral("ERROR"))};
}
