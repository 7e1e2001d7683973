// Arbitrary bytes through the status-report parser and the trace splitter, twice:
// as whole text (anything a TCP frame or a future caller could hand them) and as the
// serial receive path delivers it (assembled lines to the parser, traced texts to the
// splitter). The first byte picks the cut of the stream into notifications.
#include "lineassembler.h"
#include "statusreport.h"
#include "tracelines.h"

#include <QByteArrayView>
#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
// Last: its macro must not reach the headers above.
#include "fuzzcheck.h"

namespace {

void checkReport(const QString &line)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Spanish, QLocale::Spain)};
    for (const StatusEffect &e : parseStatusReport(line)) {
        switch (e.target) {
        case StatusTarget::Identity:
            check(e.number >= 1 && e.number <= 6);
            check(!e.text.contains(u'#'));
            break;
        case StatusTarget::GprsState:
            check(!e.text.isEmpty());
            break;
        case StatusTarget::Coverage:
            check(e.number >= 0 && e.number <= 9);
            break;
        case StatusTarget::Cell:
            check(e.text.contains(u','));
            break;
        case StatusTarget::ModuleIP:
            check(!e.text.contains(u'\r') && !e.text.contains(u'#'));
            break;
        case StatusTarget::Supply:
            check(e.number >= 0 && e.number <= 0xFF);
            for (const QLocale &l : locales)
                check(supplyText(e.number, l).endsWith(QLatin1String(" V")));
            break;
        case StatusTarget::Circuit:
            check(e.number >= 0 && e.number <= int(CircuitState::App));
            check(e.text == circuitStateText(CircuitState(e.number)));
            break;
        case StatusTarget::Event:
            check(!e.text.contains(u'\r'));
            break;
        }
    }
}

void checkTrace(const QString &text)
{
    const QStringList lines = traceLines(text);
    qsizetype total = 0;
    for (const QString &l : lines) {
        check(!l.isEmpty());
        check(!l.contains(QChar(u'\0')));
        total += l.size();
    }
    check(total <= text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0];
    data += 1;
    size -= 1;

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString whole = QString::fromLatin1(bytes);
    checkReport(whole);
    checkTrace(whole);

    auto assembler =
        std::make_unique<LineAssembler>([](TraceKind, const QString &text) { checkTrace(text); },
                                        [](const QString &line) { checkReport(line); });
    for (qsizetype at = 0; at < bytes.size(); at += static_cast<qsizetype>(chunk))
        assembler->bytesArrived(
            bytes.sliced(at, qMin(static_cast<qsizetype>(chunk), bytes.size() - at)));
    return 0;
}
