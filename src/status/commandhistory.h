#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What was sent from one of the console's send boxes, newest last, recalled with Up
// and Down as in a shell: Up goes back from what is being typed, Down comes forward
// again and, past the newest, gives back what was being typed.
class CommandHistory {
public:
    static constexpr int MaxEntries = 50;

    // `sentPrefix` is what the box's request puts in front of the text: "sp+" for the
    // module's own commands, so that "180=1234" typed there is seen as "sp+180=1234".
    explicit CommandHistory(QStringList entries = {}, QString sentPrefix = {});

    // A text sent. Not kept: an empty text, a repeat of the newest entry, and a text
    // that sets the SMS code ("sp+180=") or an operator password ("sp+A3"), typed
    // whole or after the box's prefix. Ends any recall under way.
    void add(const QString &text);
    static bool isSecret(const QString &text);

    // `current` is what the box holds now. Each returns what the box shows next, or
    // nothing when there is nowhere to go.
    std::optional<QString> up(const QString &current);
    std::optional<QString> down();

    const QStringList &entries() const { return m_entries; }

private:
    QStringList m_entries;
    QString m_prefix;
    int m_position = -1; // into m_entries while recalling; -1 while typing
    QString m_draft;     // what was being typed when the recall began
};
