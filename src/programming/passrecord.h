#pragma once

#include "passitem.h"

// What may become of an item's bytes once their record is asked for: written now,
// kept in (the record cannot be kept, and nothing more of the pass goes out), or
// written later, once the record is kept (or kept in, should it fail).
enum class SendAnswer { Write, Keep, Later };

// What keeps the record of the write passes (the journal), told by the programming
// session as each pass goes, in order: its plan, each item before its bytes are
// written, each item's end, the pass's end.
class PassRecord {
public:
    virtual ~PassRecord() = default;
    virtual void passStarted(const WritePass &pass) = 0;
    // Before the item's bytes (carrying `item.value`) are written. Later: the answer
    // comes through ProgrammingSession::itemRecorded().
    virtual SendAnswer itemSending(qsizetype index, const PassItem &item) = 0;
    virtual void itemEnded(qsizetype index, const PassItem &item) = 0;
    virtual void passFinished(const WritePass &pass) = 0;
};
