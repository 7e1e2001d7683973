/*
 * Turns one traffic record into a single line of text. logLine masks the values first, then joins
 * the stamp, the direction mark and the text, escaping the characters that would break the line.
 * Nothing is kept between calls but the compiled pattern.
 */
#include "tracerecord.h"

#include <QRegularExpression>

QString isoStamp(qint64 msecsSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    // Qt::ISODateWithMs leaves the offset out for local time; it is added by hand.
    QString stamp = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int offset = local.offsetFromUtc();
    // The sign is written apart from the digits: -12600 s gives 210 minutes, then "-03:30".
    const int minutes = qAbs(offset) / 60;
    stamp += QStringLiteral("%1%2:%3")
                 .arg(QChar(offset < 0 ? u'-' : u'+'))
                 .arg(minutes / 60, 2, 10, QChar(u'0'))
                 .arg(minutes % 60, 2, 10, QChar(u'0'));
    return stamp;
}

QString maskSecrets(const QString &text)
{
    // "+180:" or "sp+180=" (and the same for a password cell "A3" + entry digit),
    // then the value up to the next CR.
    static const QRegularExpression secret(QStringLiteral("(\\+(?:180|A3[0-9A-Fa-f])[:=])[^\\r]*"));
    QString masked = text;
    // The captured prefix is put back, so "+180:1234\r" becomes "+180:****\r".
    masked.replace(secret, QStringLiteral("\\1****"));
    return masked;
}

QString logLine(const TraceRecord &record)
{
    const char *direction = "<";
    switch (record.direction) {
    case TraceRecord::Direction::SerialIn:
        break;
    case TraceRecord::Direction::SerialOut:
        direction = ">";
        break;
    case TraceRecord::Direction::TcpIn:
        direction = "tcp <";
        break;
    case TraceRecord::Direction::TcpOut:
        direction = "tcp >";
        break;
    }
    // Masked before escaping: the pattern stops at a real CR, and once that is written as \r the
    // mask would swallow the rest of the text.
    const QString text = maskSecrets(record.text);
    QString line = isoStamp(record.msecsSinceEpoch);
    line.reserve(line.size() + text.size() + 8);
    line += u' ';
    line += QLatin1String(direction);
    line += u' ';
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\n':
            line += QLatin1String("\\n");
            break;
        case 0:
            line += QLatin1String("\\0");
            break;
        // Doubled, so that a backslash followed by r in the text differs from an escaped CR.
        case '\\':
            line += QLatin1String("\\\\");
            break;
        default:
            line += c;
        }
    }
    return line;
}
