#include "timestamp.h"

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00a0) || c == QChar(0x202f);
}

} // namespace

QString timeFormatWithoutZone(const QString &format)
{
    // Split into pieces: quoted text stays as it is; outside quotes, a run of "t" is
    // the zone.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
        // The brackets and blanks before it...
        while (!out.isEmpty() && (isBlank(out.back()) || out.back() == u'(' || out.back() == u'['))
            out.chop(1);
        // ...and after it.
        while (i + 1 < format.size()
               && (isBlank(format[i + 1]) || format[i + 1] == u')' || format[i + 1] == u']'))
            ++i;
        // Two parts the zone stood between stay apart.
        if (!out.isEmpty() && i + 1 < format.size())
            out += u' ';
    }
    return out;
}

QString longTimeStamp(const QLocale &locale, QTime time)
{
    return locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}
