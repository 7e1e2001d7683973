/*
 * Prepares one line of traffic for the log in two steps: a matching secret value is replaced
 * first, then the remaining control bytes are escaped. Latin-1 maps each byte to one character and
 * back, so the detour through QString alters no byte.
 */
#include "trafficlog.h"

#include <QRegularExpression>

namespace {

QString printable(QByteArrayView bytes)
{
    QString text;
    for (const char byte : bytes) {
        // Plain char may be signed, which would break the range tests. 0x0D becomes \x0D, while
        // 0xF1 stays a letter.
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 0x20 && b < 0x7F) || b >= 0xA0)
            text += QChar(b);
        else
            text +=
                QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
    }
    return text;
}

} // namespace

QString loggableTraffic(QByteArrayView bytes)
{
    // A write ("sp+180=...") or its echo or read-back line ("+180:..."), and the
    // same for a password cell; a refusal stays readable.
    static const QRegularExpression secretItem(
        QStringLiteral("^((?:sp)?\\+(?:180|A3[0-9A-Fa-f])[=:])(.+)$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression simPin(QStringLiteral("^(mv=AT\\+CPIN=)(.+)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QString text = QString::fromLatin1(bytes);
    for (const QRegularExpression *secret : {&secretItem, &simPin}) {
        // "sp+180=1234" becomes "sp+180=****", whatever the length of the value; "+180:errprg" is
        // left whole.
        const QRegularExpressionMatch match = secret->match(text);
        if (match.hasMatch() && match.captured(2) != u"errprg") {
            text = match.captured(1) + QStringLiteral("****");
            break;
        }
    }
    return printable(text.toLatin1());
}
