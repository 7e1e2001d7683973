// Arbitrary bytes through the readers of the files a user or another program hands
// us: the configuration file, the values file, the provisioning journal (its lines,
// and their import into the database) and a kept draft. The first byte picks the reader. Each must
// refuse with a message or give something that goes out and comes back the same.
#include "configfile.h"
#include "draftstore.h"
#include "journal.h"
#include "journallineview.h"
#include "valuesfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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
        // A line the import reads in place is the pass the JSON reader reads.
        journallineview::Pass pass;
        if (journallineview::read(line, pass)) {
            check(entry.has_value());
            const JournalEntry inPlace = journallineview::toEntry(pass);
            check(inPlace == *entry);
            check(inPlace.time.offsetFromUtc() == entry->time.offsetFromUtc());
        }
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

// The older journal's file taken into the database: every line that parses becomes a
// pass, every other non-blank line is named, and the file is set aside.
void journalImport(const QByteArray &bytes)
{
    static int argc = 1;
    static char name[] = "fuzz_files";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv); // the SQL drivers' plugins
    (void)app;
    QTemporaryDir dir;
    check(dir.isValid());
    {
        QFile file(dir.filePath(QString::fromLatin1(Journal::LinesName)));
        check(file.open(QIODevice::WriteOnly));
        check(file.write(bytes) == bytes.size());
    }
    int parsed = 0;
    int unparsed = 0;
    for (QByteArray line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        Journal::fromLine(line) ? ++parsed : ++unparsed;
    }
    Journal journal(dir.path());
    QString error;
    check(journal.open(&error));
    check(journal.importSkipped().size() == unparsed);
    const Journal::Read read = journal.read();
    check(read.error.isEmpty());
    check(read.entries.size() == parsed);
    for (const JournalEntry &entry : read.entries) {
        check(!entry.interrupted);
        for (const PassItem &item : entry.items)
            if (PassItem::isSecret(item.name))
                check(item.value == QLatin1StringView(Journal::Masked));
    }
    check(!QFile::exists(dir.filePath(QString::fromLatin1(Journal::LinesName))));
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
    // 'D' picks the draft reader, 'J' the journal's import into the database; the rest
    // keep the choice their seeds were made for.
    if (data[0] == 'D') {
        draft(bytes);
        return 0;
    }
    if (data[0] == 'J') {
        journalImport(bytes);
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
