// Arbitrary bytes through the serial assembler and the reply router. The first bytes
// choose the router's context (reply awaited, read-back, session, link kind) and how
// the rest is cut into notifications, so every rule and split is reachable.
#include "lineassembler.h"
#include "protocol.h"
#include "replyrouter.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The selector takes mode % 5, so adding or removing an entry means changing that modulus too.
const char *const Awaited[] = {"", "+ver", "+Axx", "+120", "+A3F"};

void check(bool ok)
{
    // Unlike assert, this still fires in a build with NDEBUG.
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    // From 1 to 256, never zero, so the feeding loop always advances.
    const size_t chunk = 1 + data[1];
    data += 2;
    size -= 2;

    // Mode 199 (0xC7), for example, gives "+A3F", read-back on, session open and Tcp.
    const QString awaited = QString::fromLatin1(Awaited[mode % 5]);
    const bool readingBack = (mode / 5) % 2;
    const bool sessionOpen = mode & 0x80;
    const LinkKind kind = (mode & 0x40) ? LinkKind::Tcp : LinkKind::Serial;

    // The callbacks hold references to the locals above, which must outlive the assembler.
    auto held = std::make_unique<LineAssembler>(
        [](TraceKind, const QString &text) {
            check(text.startsWith(QLatin1String("-->")) && text.endsWith(QLatin1Char('\r')));
        },
        [&](const QString &line) {
            check(line.startsWith(QLatin1Char('+')) && line.endsWith(QLatin1Char('\r')));
            check(line.size() <= LineAssembler::MaxLineLength);
            const Routed routed = routeReplyLine(line, awaited, readingBack, kind, sessionOpen);
            check(routed.rule == classifyReply(line, awaited, readingBack));
            // Delivered implies heard, and heard implies that some rule matched.
            check(!routed.deliver || routed.heard);
            check(!routed.heard || routed.rule != ReplyRule::None);
            // The result is dropped: only surviving any two characters matters, and mid() shortens
            // itself on a short line.
            if (routed.deliver)
                protocol::Hextoint(line.mid(2, 2));
        });
    LineAssembler &assembler = *held;

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Ten bytes with a chunk of 4 arrive as 4, 4 and 2; sliced() must not run past the end.
    for (qsizetype at = 0; at < bytes.size(); at += static_cast<qsizetype>(chunk)) {
        assembler.bytesArrived(
            bytes.sliced(at, qMin(static_cast<qsizetype>(chunk), bytes.size() - at)));
        // Checked after every notification, so an unfinished line is bounded too.
        check(assembler.heldCount() >= 0 && assembler.heldCount() <= LineAssembler::MaxLineLength);
    }
    return 0;
}
