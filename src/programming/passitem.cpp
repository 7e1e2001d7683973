/*
 * Turns the results of write items into text: stable names that can be read back, Spanish words
 * for people, and one status word for a whole pass. The Names table serves both directions of the
 * stable names and sets the order of the counted summary, so a new result needs an entry there as
 * well as its words in resultWords.
 */
#include "passitem.h"

#include "moduleconfig.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

struct Name {
    PassItem::Result result;
    const char *name;
};

// Names already stored are matched against these spellings, so changing one makes older records
// unreadable.
constexpr std::array<Name, 6> Names{{
    {PassItem::Result::Confirmed, "confirmed"},
    {PassItem::Result::Refused, "refused"},
    {PassItem::Result::Unanswered, "unanswered"},
    {PassItem::Result::Differs, "differing_echo"},
    {PassItem::Result::NotValid, "invalid_value"},
    {PassItem::Result::NotSent, "not_sent"},
}};

} // namespace

QString PassItem::resultName(Result result)
{
    for (const Name &n : Names)
        if (n.result == result)
            return QString::fromLatin1(n.name);
    return {};
}

std::optional<PassItem::Result> PassItem::resultFromName(const QString &name)
{
    // Journals written before the names took underscores said "not-sent".
    QString spelled = name;
    // "not-sent" becomes "not_sent"; the present names hold no hyphen and pass unchanged.
    spelled.replace(u'-', u'_');
    for (const Name &n : Names)
        if (spelled == QLatin1StringView(n.name))
            return n.result;
    return std::nullopt;
}

QString PassItem::passStatus(const QList<PassItem> &items)
{
    const auto any = [&items](Result result) {
        return std::any_of(items.begin(), items.end(),
                           [result](const PassItem &item) { return item.result == result; });
    };
    // Tested first, so one refused item among nine confirmed ones gives "refused".
    if (any(Result::Refused))
        return QStringLiteral("refused");
    // This also holds for an empty list, so a pass without items is "programmed".
    if (std::all_of(items.begin(), items.end(),
                    [](const PassItem &item) { return item.result == Result::Confirmed; }))
        return QStringLiteral("programmed");
    return QStringLiteral("incomplete");
}

QString PassItem::resultWords(Result result, int count)
{
    // Only 1 takes the singular; 0 reads as a plural.
    const bool one = count == 1;
    switch (result) {
    case Result::Confirmed:
        return one ? QStringLiteral("confirmado") : QStringLiteral("confirmados");
    case Result::Refused:
        return one ? QStringLiteral("rechazado") : QStringLiteral("rechazados");
    case Result::Unanswered:
        return QStringLiteral("sin respuesta");
    case Result::Differs:
        return one ? QStringLiteral("respuesta distinta") : QStringLiteral("respuestas distintas");
    case Result::NotValid:
        return one ? QStringLiteral("valor no válido") : QStringLiteral("valores no válidos");
    case Result::NotSent:
        return one ? QStringLiteral("no enviado") : QStringLiteral("no enviados");
    }
    return {};
}

QString PassItem::countedResults(const QList<PassItem> &items)
{
    QStringList parts;
    // Two confirmed items and one not sent give "2 confirmados, 1 no enviado", whatever their
    // order in the pass; results with no items are left out.
    for (const Name &n : Names) {
        const auto count = std::count_if(items.begin(), items.end(), [&n](const PassItem &item) {
            return item.result == n.result;
        });
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(resultWords(n.result, int(count)));
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

// The operator test goes by form: "A31" and "A3F" match, while "A3" and "A310" fail on their
// length.
bool PassItem::isSecret(const QString &name)
{
    // The SMS code, and "A3x": the password column of the operator table.
    return name == QString::number(ModuleConfig::SmsCodeTag)
           || (name.size() == 3 && name.startsWith(u"A3"));
}
