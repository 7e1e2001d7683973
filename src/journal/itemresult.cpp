/*
 * Turns each item result into its stable code and its Spanish words, and a code back into its
 * result. Lookups by result index one constexpr table with the enum's value, and a compile-time
 * check keeps the table, All and the enum in the same order.
 */
#include "itemresult.h"

#include <numeric>

namespace itemresult {

namespace {

// The one table of each result's code, its words for one and for many, and its column.
struct Row {
    ItemResult result;
    const char *code;
    const char *one;
    const char *many;
    const char *heading;
};

constexpr std::array<Row, All.size()> Rows{{
    {ItemResult::Confirmed, "confirmed", "confirmado", "confirmados", "confirmados"},
    {ItemResult::Refused, "refused", "rechazado", "rechazados", "rechazados"},
    {ItemResult::Unanswered, "unanswered", "sin respuesta", "sin respuesta", "sin respuesta"},
    {ItemResult::Differs, "differing_echo", "respuesta distinta", "respuestas distintas",
     "respuesta distinta"},
    {ItemResult::NotValid, "invalid_value", "valor no válido", "valores no válidos", "no válidos"},
    {ItemResult::NotSent, "not_sent", "no enviado", "no enviados", "no enviados"},
}};

// Out of order, row() would give another result's words: Refused has the value 1, so Rows[1] and
// All[1] must both be Refused.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].result != All[i] || std::size_t(All[i]) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "a result's row is found by its value");

const Row &row(ItemResult result)
{
    return Rows[std::size_t(result)];
}

} // namespace

QString code(ItemResult result)
{
    return QString::fromLatin1(row(result).code);
}

std::optional<ItemResult> fromCode(const QString &code)
{
    QString spelled = code;
    // "not-sent" becomes "not_sent" and gives NotSent; a code that is not in the table falls
    // through to nullopt.
    spelled.replace(u'-', u'_');
    for (const Row &r : Rows)
        if (spelled == QLatin1StringView(r.code))
            return r.result;
    return std::nullopt;
}

QString words(ItemResult result, int count)
{
    // Zero takes the plural, as in "0 confirmados".
    return QString::fromUtf8(count == 1 ? row(result).one : row(result).many);
}

QString heading(ItemResult result)
{
    return QString::fromUtf8(row(result).heading);
}

int Counts::total() const
{
    return std::accumulate(m_counts.begin(), m_counts.end(), 0);
}

} // namespace itemresult
