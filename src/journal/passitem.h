#pragma once

#include "itemresult.h"
#include "moduleidentity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One item of a write pass and how it ended.
struct PassItem {
    QString name;                  // "120", "A13"
    std::optional<QString> before; // what the module held, as read; unknown when empty
    QString value;                 // as it goes on the wire
    ItemResult result = ItemResult::NotSent;

    // "76 confirmados"; "1 sin respuesta, 3 no enviados": the items by result, in the
    // order of the results; "-" when there are none.
    static QString countedResults(const QList<PassItem> &items);
    static itemresult::Counts counts(const QList<PassItem> &items);
    // A write pass's end as a stable word, as the command line says a module's:
    // "programmed" (every item confirmed), "refused" (one refused) or "incomplete".
    static QString passStatus(const QList<PassItem> &items);
    // The SMS code and the operators' passwords: never written to the journal.
    static bool isSecret(const QString &name);
    // The SMS code's tag, which the journal masks (the parameter table names it too).
    static constexpr int SmsCodeTag = 180;

    friend bool operator==(const PassItem &a, const PassItem &b)
    {
        return a.name == b.name && a.before == b.before && a.value == b.value
               && a.result == b.result;
    }
};

// One write pass: which module it went to, when it started, and each item's end.
struct WritePass {
    ModuleIdentity module;
    QDateTime started;
    QList<PassItem> items;
};
