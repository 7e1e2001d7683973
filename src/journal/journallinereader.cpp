/*
 * Reads one file twice at the same time on two threads: one cuts it into batches of records for
 * next(), the other runs it through SHA-256. Batches cross to the caller through a bounded queue,
 * with one mutex and one condition variable serving both directions. A line goes to the in-place
 * parser first and, when that declines it, to Journal::fromLine; a line refused by both is noted
 * as skipped. What failed() and skipped() return is final once next() has returned null, while
 * digest() waits for its own thread.
 */
#include "journallinereader.h"

#include <QCryptographicHash>
#include <QFile>

#ifdef ARDELO_LIBCRYPTO
#include <openssl/evp.h>
#endif

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 ChunkSize = 1 << 20;
// Batches read ahead of the database: enough to keep both busy, a few megabytes.
constexpr std::size_t ReadAhead = 4;

// An empty view is blank too, and since '\r' counts, so are the empty lines of a CRLF file.
bool blank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    return true;
}

// The file's SHA-256, as the imported files are known by: libcrypto's where the
// build has it, Qt's otherwise.
#ifdef ARDELO_LIBCRYPTO
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new())
    {
        // A failure here leaves m_ok false, and add() and hex() test it before they touch the
        // context.
        m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    void add(QByteArrayView bytes)
    {
        m_ok = m_ok && EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())) == 1;
    }
    std::optional<QByteArray> hex()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_context, out, &size) != 1)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(out), int(size)).toHex();
    }

private:
    EVP_MD_CTX *m_context;
    bool m_ok = false;
};
#else
class Sha256 {
public:
    void add(QByteArrayView bytes) { m_hash.addData(bytes); }
    std::optional<QByteArray> hex() { return m_hash.result().toHex(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
#endif

} // namespace

// The mutex guards the queue, the three flags and skipped. The file name is set before the threads
// start; digest is written without the lock and may be read only after hashing has been joined.
struct JournalLineReader::Shared {
    QString file;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Batch>> ready;
    bool stop = false;
    bool finished = false;
    bool failed = false;
    QStringList skipped;
    std::optional<QByteArray> digest;
    std::thread reading;
    std::thread hashing;

    void read();
    void hash();
    bool hand(std::unique_ptr<Batch> batch);
    void cut(Batch &batch, int &number);
};

// number runs on from batch to batch and counts blank lines too, so a message gives the line's
// place in the whole file.
void JournalLineReader::Shared::cut(Batch &batch, int &number)
{
    const QByteArrayView bytes(batch.bytes);
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype newline = bytes.indexOf('\n', at);
        if (newline < 0)
            newline = bytes.size();
        const QByteArrayView line = bytes.sliced(at, newline - at);
        at = newline + 1;
        ++number;
        if (blank(line))
            continue;
        // The record is added before parsing so that it is filled in place, and removed again if
        // both parsers refuse the line. Its views point into batch.bytes, which must not change
        // from here on.
        Record &record = batch.records.emplace_back();
        if (journallineview::read(line, record.pass)) {
            record.inPlace = true;
            continue;
        }
        QString why;
        if (std::optional<JournalEntry> entry = Journal::fromLine(line.toByteArray(), &why)) {
            // The in-place parser may have added some items before it gave up.
            record.pass.items.clear();
            record.pass.head = std::move(*entry);
            continue;
        }
        batch.records.pop_back();
        std::lock_guard lock(mutex);
        skipped << QStringLiteral("%1, línea %2: %3").arg(file).arg(number).arg(why);
    }
}

// Waits while the queue is full. False means the reader is being destroyed and the batch is
// dropped.
bool JournalLineReader::Shared::hand(std::unique_ptr<Batch> batch)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stop || ready.size() < ReadAhead; });
    if (stop)
        return false;
    ready.push_back(std::move(batch));
    changed.notify_all();
    return true;
}

void JournalLineReader::Shared::read()
{
    QFile in(file);
    bool ok = in.open(QIODevice::ReadOnly);
    QByteArray carry;
    int number = 0;
    while (ok) {
        // The unfinished line from the last round goes in front: with 300 bytes carried over, the
        // new data lands at offset 300.
        QByteArray chunk = carry;
        const qsizetype kept = chunk.size();
        chunk.resize(kept + ChunkSize);
        const qint64 got = in.read(chunk.data() + kept, ChunkSize);
        if (got < 0) {
            ok = false;
            break;
        }
        chunk.resize(kept + got);
        const bool end = got == 0;
        // Whole lines only; a line longer than a chunk waits for the next.
        const qsizetype whole = end ? chunk.size() : chunk.lastIndexOf('\n') + 1;
        // Without a newline in the chunk, lastIndexOf gives -1 and whole is 0, so everything is
        // carried on. At the end of the file the rest is cut as it stands, which takes in a last
        // line without a newline.
        carry = chunk.sliced(whole);
        chunk.truncate(whole);
        if (!chunk.isEmpty()) {
            auto batch = std::make_unique<Batch>();
            batch->bytes = std::move(chunk);
            cut(*batch, number);
            // A batch with only blank or skipped lines is not handed over, so the caller gets no
            // empty ones.
            if (!batch->records.empty() && !hand(std::move(batch)))
                return;
        }
        if (end)
            break;
    }
    // Set after a failure too, or next() would wait for ever.
    std::lock_guard lock(mutex);
    failed = !ok;
    finished = true;
    changed.notify_all();
}

void JournalLineReader::Shared::hash()
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    Sha256 sha;
    QByteArray block(ChunkSize, Qt::Uninitialized);
    for (;;) {
        {
            // Asked before each block, so destruction waits for one block at most, not for the
            // rest of the file.
            std::lock_guard lock(mutex);
            if (stop)
                return;
        }
        const qint64 got = in.read(block.data(), ChunkSize);
        if (got < 0)
            return;
        if (got == 0)
            break;
        sha.add(QByteArrayView(block.constData(), got));
    }
    digest = sha.hex();
}

JournalLineReader::JournalLineReader(const QString &file) : d(std::make_unique<Shared>())
{
    d->file = file;
    d->reading = std::thread([s = d.get()] { s->read(); });
    d->hashing = std::thread([s = d.get()] { s->hash(); });
}

JournalLineReader::~JournalLineReader()
{
    {
        std::lock_guard lock(d->mutex);
        d->stop = true;
        d->changed.notify_all();
    }
    // Both threads use Shared through a plain pointer, so they must have ended before it goes.
    // hashing may have been joined by digest() already.
    d->reading.join();
    if (d->hashing.joinable())
        d->hashing.join();
}

std::unique_ptr<JournalLineReader::Batch> JournalLineReader::next()
{
    std::unique_lock lock(d->mutex);
    // Batches still queued are given out before the end is reported, even after a read error.
    d->changed.wait(lock, [this] { return !d->ready.empty() || d->finished; });
    if (d->ready.empty())
        return nullptr;
    std::unique_ptr<Batch> batch = std::move(d->ready.front());
    d->ready.pop_front();
    // Wakes the reading thread if it waits for room in the queue.
    d->changed.notify_all();
    return batch;
}

bool JournalLineReader::failed() const
{
    std::lock_guard lock(d->mutex);
    return d->failed;
}

QStringList JournalLineReader::skipped() const
{
    std::lock_guard lock(d->mutex);
    return d->skipped;
}

// The first call joins the hashing thread; later ones return the same stored value.
std::optional<QByteArray> JournalLineReader::digest()
{
    if (d->hashing.joinable())
        d->hashing.join();
    return d->digest;
}
