#include "passitem.h"

#include "moduleconfig.h"

#include <array>

namespace {

struct Name {
    PassItem::Result result;
    const char *name;
};

constexpr std::array<Name, 6> Names{{
    {PassItem::Result::Confirmed, "confirmed"},
    {PassItem::Result::Refused, "refused"},
    {PassItem::Result::Unanswered, "unanswered"},
    {PassItem::Result::Differs, "differing-echo"},
    {PassItem::Result::NotValid, "invalid-value"},
    {PassItem::Result::NotSent, "not-sent"},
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
    for (const Name &n : Names)
        if (name == QLatin1StringView(n.name))
            return n.result;
    return std::nullopt;
}

bool PassItem::isSecret(const QString &name)
{
    // The SMS code, and "A3x": the password column of the operator table.
    return name == QString::number(ModuleConfig::SmsCodeTag)
           || (name.size() == 3 && name.startsWith(u"A3"));
}
