// Arbitrary bytes through the readers of the files a user or another program hands
// us: the configuration file, the values file, the provisioning journal and a kept
// draft. The first byte picks the reader. Each must refuse with a message or give something
// that goes out and comes back the same.
#include "configfile.h"
#include "draftstore.h"
#include "journal.h"
#include "valuesfile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
// Last: its macro must not reach the headers above.
#include "fuzzcheck.h"

namespace {

void configFile(const QByteArray &bytes)
{
    const configfile::Parsed parsed = configfile::parse(bytes);
    check(parsed.profile.has_value() == parsed.error.isEmpty());
    if (!parsed.profile)
        return;
    // What we write we read again, to the same text.
    const QByteArray written = configfile::toJson(*parsed.profile);
    const configfile::Parsed again = configfile::parse(written);
    check(again.profile.has_value());
    check(configfile::toJson(*again.profile) == written);
}

void valuesFile(const QByteArray &bytes, bool asciiOnly)
{
    const valuesfile::Parsed parsed = valuesfile::parse(bytes, QStringLiteral("v.csv"), asciiOnly);
    check(parsed.error.isEmpty() || parsed.rows.isEmpty());
    for (const valuesfile::Row &row : parsed.rows) {
        check(!row.key.isEmpty());
        check(row.line >= 2);
        if (!parsed.byImei)
            check(row.key.startsWith(u'/') || valuesfile::isHostAndPort(row.key));
    }
}

void journalLines(const QByteArray &bytes)
{
    for (const QByteArray &line : bytes.split('\n')) {
        QString error;
        const std::optional<JournalEntry> entry = Journal::fromLine(line, &error);
        check(entry.has_value() == error.isEmpty());
        if (!entry)
            continue;
        const QByteArray written = Journal::toLine(*entry);
        check(!written.contains('\n'));
        const std::optional<JournalEntry> again = Journal::fromLine(written);
        check(again.has_value());
        check(Journal::toLine(*again) == written);
        for (const PassItem &item : again->items)
            if (PassItem::isSecret(item.name))
                check(item.value == QLatin1StringView(Journal::Masked));
    }
}

// A draft read is whole and valid for its module, and is written back the same.
void draft(const QByteArray &bytes)
{
    Draft read;
    if (!DraftStore::fromJson(bytes, read))
        return;
    check(DraftStore::isImei(read.imei));
    check(!read.texts.contains(180)); // a password's value is never read in
    const QByteArray written = DraftStore::toJson(read);
    Draft again;
    check(DraftStore::fromJson(written, again));
    check(again == read);
    check(DraftStore::toJson(again) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // 'D' picks the draft reader; the rest keep the choice their seeds were made for.
    if (data[0] == 'D') {
        draft(bytes);
        return 0;
    }
    switch (data[0] % 4) {
    case 0:
        configFile(bytes);
        break;
    case 1:
    case 2:
        valuesFile(bytes, data[0] % 4 == 2);
        break;
    default:
        journalLines(bytes);
        break;
    }
    return 0;
}
