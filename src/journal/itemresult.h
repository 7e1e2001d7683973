#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// How one item of a write pass ended: what happened on the wire, from the judgement
// of its echo to the journal's row, the scripts' codes and the words people read.
//
// Unanswered: its bytes went out and no echo settled it, so the module may hold it;
// NotSent: no byte of it left. Differs: the module kept echoing something else;
// NotValid: the value cannot go on the wire (a line break in it).
enum class ItemResult { Confirmed, Refused, Unanswered, Differs, NotValid, NotSent };

namespace itemresult {

// Every result, in the order they are listed and counted.
inline constexpr std::array<ItemResult, 6> All{ItemResult::Confirmed,  ItemResult::Refused,
                                               ItemResult::Unanswered, ItemResult::Differs,
                                               ItemResult::NotValid,   ItemResult::NotSent};

// The stable code the journal and the JSON output use ("confirmed", "not_sent").
QString code(ItemResult result);
// Reads a code back; journals written before the codes took underscores said
// "not-sent".
std::optional<ItemResult> fromCode(const QString &code);
// The words people read for `count` items ("confirmado", "no enviados"): one wording
// in the window, its history and the command line.
QString words(ItemResult result, int count = 1);
// The command line's summary column for the result ("confirmados", "no válidos").
QString heading(ItemResult result);

// Items counted by how they ended.
class Counts {
public:
    int operator[](ItemResult result) const { return m_counts[index(result)]; }
    int &operator[](ItemResult result) { return m_counts[index(result)]; }
    // Every result but a confirmation.
    int unconfirmed() const { return total() - (*this)[ItemResult::Confirmed]; }
    int total() const;
    Counts &operator+=(const Counts &other)
    {
        for (std::size_t i = 0; i < m_counts.size(); ++i)
            m_counts[i] += other.m_counts[i];
        return *this;
    }

private:
    static std::size_t index(ItemResult result) { return std::size_t(result); }
    std::array<int, All.size()> m_counts{};
};

} // namespace itemresult
