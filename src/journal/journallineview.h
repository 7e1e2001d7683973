#pragma once

#include "journal.h"

#include <QByteArrayView>

#include <vector>

// A pass's line read where it lies, for the import of a large older journal: its
// items are views of the line's own bytes, bound to the database as they are.
// Only the plain shape this program and the older one write is read so: strings
// without escapes in valid UTF-8, integers, the keys either writes, each once.
// Anything else is left to Journal::fromLine, which decides (it may still be a pass,
// or say why it is not); what is read here is what it would read.
namespace journallineview {

struct Item {
    QByteArrayView name;
    QByteArrayView before; // meaningful with hasBefore
    bool hasBefore = false;
    QByteArrayView sent;
    ItemResult result = ItemResult::NotSent;
};

struct Pass {
    JournalEntry head; // everything but the items
    std::vector<Item> items;
};

// False when `line` is not in the plain shape.
bool read(QByteArrayView line, Pass &pass);

// The same pass as Journal::fromLine gives it.
JournalEntry toEntry(const Pass &pass);

// The SMS code and the operators' passwords, by their name's bytes.
bool isSecret(QByteArrayView name);

// An item's result as the database keeps it ("confirmed"), in UTF-8.
QByteArrayView code(ItemResult result);

} // namespace journallineview
