/*
 * Holds a bounded list of sent texts and a place in it: up() and down() move that place, and add()
 * drops it. Entries handed over at construction pass the same secrecy test as those added later.
 */
#include "commandhistory.h"

#include <algorithm>

CommandHistory::CommandHistory(QStringList entries, QString sentPrefix)
    : m_entries(std::move(entries)), m_prefix(std::move(sentPrefix))
{
    m_entries.removeAll(QString());
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(),
                       [this](const QString &e) { return isSecret(e) || isSecret(m_prefix + e); }),
        m_entries.end());
    while (m_entries.size() > MaxEntries)
        m_entries.removeFirst();
}

bool CommandHistory::isSecret(const QString &text)
{
    // Matched anywhere in the text and in either case, so a code further along in a longer command
    // is caught too.
    return text.contains(QLatin1String("sp+180="), Qt::CaseInsensitive)
           || text.contains(QLatin1String("sp+A3"), Qt::CaseInsensitive);
}

void CommandHistory::add(const QString &text)
{
    m_position = -1;
    m_draft.clear();
    if (text.isEmpty() || isSecret(text) || isSecret(m_prefix + text)
        || (!m_entries.isEmpty() && m_entries.last() == text))
        return;
    m_entries.append(text);
    while (m_entries.size() > MaxEntries)
        m_entries.removeFirst();
}

std::optional<QString> CommandHistory::up(const QString &current)
{
    if (m_entries.isEmpty() || m_position == 0)
        return std::nullopt;
    if (m_position < 0) {
        m_draft = current;
        // One past the newest, for the decrement below to land on it: with 3 entries, 3 becomes 2.
        m_position = int(m_entries.size());
    }
    return m_entries.at(--m_position);
}

std::optional<QString> CommandHistory::down()
{
    if (m_position < 0)
        return std::nullopt;
    if (++m_position < m_entries.size())
        return m_entries.at(m_position);
    m_position = -1;
    // Past the newest: what was being typed.
    return m_draft;
}
