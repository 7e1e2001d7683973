/*
 * Sums up a write pass from its items' results. counts() tallies them and countedResults() words
 * that tally, while passStatus() reduces the list to one word. isSecret() looks at an item's name
 * alone.
 */
#include "passitem.h"

#include <QStringList>

#include <algorithm>

QString PassItem::passStatus(const QList<PassItem> &items)
{
    const auto any = [&items](ItemResult result) {
        return std::any_of(items.begin(), items.end(),
                           [result](const PassItem &item) { return item.result == result; });
    };
    // One refusal decides the status, however many items were confirmed.
    if (any(ItemResult::Refused))
        return QStringLiteral("refused");
    // Reached only without refusals; an empty list passes this test too.
    if (std::all_of(items.begin(), items.end(),
                    [](const PassItem &item) { return item.result == ItemResult::Confirmed; }))
        return QStringLiteral("programmed");
    return QStringLiteral("incomplete");
}

QString PassItem::countedResults(const QList<PassItem> &items)
{
    QStringList parts;
    const itemresult::Counts counted = counts(items);
    for (const ItemResult result : itemresult::All) {
        // Results that no item had are left out of the text.
        if (const int count = counted[result])
            parts << QStringLiteral("%1 %2").arg(count).arg(itemresult::words(result, count));
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

itemresult::Counts PassItem::counts(const QList<PassItem> &items)
{
    itemresult::Counts counted;
    for (const PassItem &item : items)
        ++counted[item.result];
    return counted;
}

// The length check matters: "A31" matches, "A310" does not.
bool PassItem::isSecret(const QString &name)
{
    // The SMS code, and "A3x": the password column of the operator table.
    return name == QString::number(SmsCodeTag) || (name.size() == 3 && name.startsWith(u"A3"));
}
