/*
 * Parses one journal line in a single forward run, without building a JSON document, and leaves
 * the item texts as views into the line. read() first gathers raw values by key, and only after
 * the closing brace decides which key names apply, checks the values and fills the Pass. It gives
 * no reason when it returns false: that means only that the line is outside the plain shape, and
 * the caller turns to the full JSON parser. The views hold as long as the line's bytes do;
 * toEntry() makes an entry that owns its texts.
 */
#include "journallineview.h"

#include <array>
#include <cstring>

namespace journallineview {

namespace {

// A value as far as the plain shape goes; any other (an escape, a fraction, a nested
// object where a value is due) ends the reading.
struct Value {
    // Absent also marks a key not met so far, which is how a repeated key is noticed.
    enum class Kind : unsigned char { Absent, String, Null, True, False, Integer };
    Kind kind = Kind::Absent;
    QByteArrayView text;
    int integer = 0;

    bool present() const { return kind != Kind::Absent; }
    bool isString() const { return kind == Kind::String; }
};

// Strict UTF-8 (no overlong form, surrogate, code point past U+10FFFF or
// noncharacter): whatever the JSON reader would make of the rest is its to say.
bool plainUtf8(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int following;
        char32_t point;
        // C0 and C1 are left out because they could only begin overlong forms. For C3 A9 the first
        // byte gives 3, and the loop below makes (3 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            following = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            following = 2;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            following = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The sequence takes following + 1 bytes, so a two-byte character with one byte left is
        // refused before p[1] is read.
        if (end - p <= following)
            return false;
        for (int i = 1; i <= following; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (p[i] & 0x3F);
        }
        // E0 80 80 comes out as 0, below 0x800, and is refused as overlong. The last test catches
        // the final two code points of each plane, such as U+FFFE and U+1FFFF.
        if ((following == 2 && point < 0x800) || (following == 3 && point < 0x10000)
            || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)
            || (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE)
            return false;
        p += following + 1;
    }
    return true;
}

// Moves forward only. After a failed string() or scalar() the position may be inside the value, so
// the caller must give up the line; a failed take() has passed over white space at most and can be
// used to try for one character and then another.
class Cursor {
public:
    explicit Cursor(QByteArrayView line) : m_p(line.data()), m_end(line.data() + line.size()) {}

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool take(char c)
    {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        space();
        return m_p == m_end;
    }

    // The view leaves out the quotes. A backslash ends the attempt, since an escaped text would no
    // longer equal its bytes in the line; the UTF-8 check is spent only on texts with a byte of
    // 0x80 or more.
    bool string(QByteArrayView &out)
    {
        if (!take('"'))
            return false;
        const char *start = m_p;
        bool ascii = true;
        for (; m_p < m_end; ++m_p) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"')
                break;
            if (c == '\\' || c < 0x20)
                return false;
            if (c >= 0x80)
                ascii = false;
        }
        if (m_p == m_end)
            return false;
        out = QByteArrayView(start, m_p - start);
        ++m_p;
        return ascii || plainUtf8(out);
    }

    bool scalar(Value &value)
    {
        space();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '"':
            value.kind = Value::Kind::String;
            return string(value.text);
        case 'n':
            value.kind = Value::Kind::Null;
            return word("null");
        case 't':
            value.kind = Value::Kind::True;
            return word("true");
        case 'f':
            value.kind = Value::Kind::False;
            return word("false");
        // Whatever begins otherwise is tried as a number, so '{' or '[' fails there for want of
        // digits.
        default:
            value.kind = Value::Kind::Integer;
            return integer(value.integer);
        }
    }

private:
    // What follows the word is not looked at here: "nullx" passes, and the caller then fails to
    // find its comma or closing brace.
    bool word(const char *w)
    {
        const auto size = qsizetype(std::strlen(w));
        if (m_end - m_p < size || std::memcmp(m_p, w, size_t(size)) != 0)
            return false;
        m_p += size;
        return true;
    }
    // An int as JSON writes one: no leading zero, no fraction, no exponent, and
    // short enough not to need a check for its range ("-0" is left to the reader).
    bool integer(int &n)
    {
        const bool negative = m_p < m_end && *m_p == '-';
        const char *digits = m_p + (negative ? 1 : 0);
        const char *q = digits;
        while (q < m_end && *q >= '0' && *q <= '9')
            ++q;
        const qsizetype count = q - digits;
        // Nine digits reach 999999999 at most, which fits an int of 32 bits. "0" and "-12" pass;
        // "007", "-0" and a ten-digit number do not.
        if (count == 0 || count > 9 || (digits[0] == '0' && (count > 1 || negative)))
            return false;
        if (q < m_end && (*q == '.' || *q == 'e' || *q == 'E'))
            return false;
        n = 0;
        for (const char *d = digits; d < q; ++d)
            n = n * 10 + (*d - '0');
        if (negative)
            n = -n;
        m_p = q;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

// Each key either writer uses, and where its value goes.
enum Key {
    Time,
    Program,
    ProgramVersion,
    Transport,
    Module,
    Port,
    Version,
    ModuleVersion,
    Imei,
    Items,
    Status,
    StatusText,
    End,
    ExitCode,
    Code,
    Interrupted,
    Format,
    KeyCount
};
// Indexed by Key, so both lists must keep the same order. A name left out would still compile,
// leaving a null pointer at the end and shifting the names after the gap.
constexpr std::array<const char *, KeyCount> KeyNames{
    "time",        "program",        "program_version",
    "transport",   "module",         "port",
    "version",     "module_version", "imei",
    "items",       "status",         "status_text",
    "end",         "exit_code",      "code",
    "interrupted", "format"};

// ItemStatus and ItemResultKey both hold an item's outcome, under the present and the older name;
// read() picks one. The order must match ItemKeyNames.
enum ItemKey { ItemName, Field, Before, Sent, ItemStatus, ItemResultKey, ItemKeyCount };
constexpr std::array<const char *, ItemKeyCount> ItemKeyNames{"item", "field",  "before",
                                                              "sent", "status", "result"};

// Gives -1 for an unknown key, on which the readers refuse the line instead of passing over the
// value.
template <std::size_t N> int keyIndex(const std::array<const char *, N> &names, QByteArrayView key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (key == QByteArrayView(names[i]))
            return int(i);
    return -1;
}

// Spelled once, at the first call, and kept in the order of itemresult::All; the language makes
// that first call sound from several threads at once.
const std::array<QByteArray, itemresult::All.size()> &codes()
{
    static const std::array<QByteArray, itemresult::All.size()> spelled = [] {
        std::array<QByteArray, itemresult::All.size()> each;
        for (std::size_t i = 0; i < each.size(); ++i)
            each[i] = itemresult::code(itemresult::All[i]).toUtf8();
        return each;
    }();
    return spelled;
}

// An item's code as itemresult::fromCode reads it: '-' for '_' in older journals.
std::optional<ItemResult> resultOf(QByteArrayView code)
{
    for (std::size_t r = 0; r < codes().size(); ++r) {
        const ItemResult result = itemresult::All[r];
        const QByteArray &known = codes()[r];
        if (known.size() != code.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < code.size(); ++i)
            same = (code[i] == '-' ? '_' : code[i]) == known[i];
        if (same)
            return result;
    }
    return std::nullopt;
}

// An item's values as they stand in the line. They cannot be judged while being read, because
// "format", which settles the key names, may come after the items.
struct ItemValues {
    std::array<Value, ItemKeyCount> values;
};

// Checks the form of the list only. An item "{}" passes here and is refused in read() for having
// no name; a comma before the closing bracket fails, since another '{' is due after it.
bool readItems(Cursor &cursor, std::vector<ItemValues> &items)
{
    if (!cursor.take('['))
        return false;
    if (cursor.take(']'))
        return true;
    do {
        if (!cursor.take('{'))
            return false;
        ItemValues &item = items.emplace_back();
        if (!cursor.take('}')) {
            do {
                QByteArrayView key;
                if (!cursor.string(key) || key.isEmpty())
                    return false;
                const int at = keyIndex(ItemKeyNames, key);
                // The tests run in this order on purpose: the key must be known and new before its
                // colon is taken and its slot written.
                if (at < 0 || item.values[std::size_t(at)].present() || !cursor.take(':')
                    || !cursor.scalar(item.values[std::size_t(at)]))
                    return false;
            } while (cursor.take(','));
            if (!cursor.take('}'))
                return false;
        }
    } while (cursor.take(','));
    return cursor.take(']');
}

QString text(const Value &value)
{
    return value.isString() ? QString::fromUtf8(value.text) : QString();
}

} // namespace

// On false the pass may be half changed, with head replaced and some items added, so the caller
// must not use it without clearing. On true the items' views point into line.
bool read(QByteArrayView line, Pass &pass)
{
    Cursor cursor(line);
    std::array<Value, KeyCount> v;
    std::vector<ItemValues> items;
    bool sawItems = false;
    if (!cursor.take('{'))
        return false;
    if (!cursor.take('}')) {
        do {
            QByteArrayView key;
            if (!cursor.string(key) || key.isEmpty())
                return false;
            const int at = keyIndex(KeyNames, key);
            if (at < 0 || v[std::size_t(at)].present() || (at == Items && sawItems)
                || !cursor.take(':'))
                return false;
            if (at == Items) {
                if (!readItems(cursor, items))
                    return false;
                sawItems = true;
                v[Items].kind = Value::Kind::Null; // seen
            } else if (!cursor.scalar(v[std::size_t(at)])) {
                return false;
            }
        } while (cursor.take(','));
        if (!cursor.take('}'))
            return false;
    }
    // Text after the closing brace refuses the line, and so does a missing "items"; an empty list
    // is accepted.
    if (!cursor.atEnd() || !sawItems)
        return false;

    // The older journal's keys where there is no "format".
    const bool older = !v[Format].present();
    // If the name that applies is missing, place stays absent and the line is refused below, even
    // when the other name is there.
    const Value &place = v[older ? Port : Module];
    const Value &moduleVersion = v[older ? ModuleVersion : Version];
    const auto textOrNull = [](const Value &value) {
        return value.isString() || value.kind == Value::Kind::Null;
    };
    // An empty text where one is required is left to the reader, which knows what a
    // null and an empty string become.
    if (!v[Time].isString() || !v[Program].isString() || v[Program].text.isEmpty()
        || !v[ProgramVersion].isString() || v[ProgramVersion].text.isEmpty() || !place.isString()
        || place.text.isEmpty() || !textOrNull(moduleVersion) || !textOrNull(v[Imei]))
        return false;
    const bool tcp = v[Transport].text == QByteArrayView("tcp");
    if (!v[Transport].isString() || (!tcp && v[Transport].text != QByteArrayView("serial")))
        return false;
    JournalEntry &head = pass.head;
    // Starts from an empty entry, so that nothing from an earlier use of the same pass shows
    // through.
    head = JournalEntry();
    head.time = QDateTime::fromString(text(v[Time]), Qt::ISODateWithMs);
    if (!head.time.isValid())
        return false;
    head.program = text(v[Program]);
    head.programVersion = text(v[ProgramVersion]);
    head.module = ModuleIdentity{
        text(moduleVersion), text(v[Imei]),
        tcp ? ModuleIdentity::Transport::Tcp : ModuleIdentity::Transport::Serial, text(place)};
    if (!older && v[Status].isString())
        head.status = text(v[Status]);
    head.end = text(v[older ? End : StatusText]);
    // null or another kind leaves the exit code unset, which is not the same as an exit code of 0.
    if (const Value &code = v[older ? Code : ExitCode]; code.kind == Value::Kind::Integer)
        head.code = code.integer;
    head.interrupted = v[Interrupted].kind == Value::Kind::True;

    pass.items.clear();
    pass.items.reserve(items.size());
    for (const ItemValues &i : items) {
        const Value &name = i.values[ItemName];
        const Value &before = i.values[Before];
        const Value &sent = i.values[Sent];
        const Value &code = i.values[older ? ItemResultKey : ItemStatus];
        // "before" may be null but not missing, the same rule as in Journal::fromLine.
        if (!name.isString() || !sent.isString() || !textOrNull(before) || !code.isString())
            return false;
        const std::optional<ItemResult> result = resultOf(code.text);
        if (!result)
            return false;
        // A null and an empty "before" both give an empty view; the flag keeps them apart.
        pass.items.push_back(Item{name.text, before.text, before.isString(), sent.text, *result});
    }
    return true;
}

// Copies each view into a string of its own, so the entry may outlive the bytes the pass was read
// from.
JournalEntry toEntry(const Pass &pass)
{
    JournalEntry entry = pass.head;
    entry.items.reserve(qsizetype(pass.items.size()));
    for (const Item &i : pass.items) {
        PassItem item;
        item.name = QString::fromUtf8(i.name);
        if (i.hasBefore)
            item.before = QString::fromUtf8(i.before);
        item.value = QString::fromUtf8(i.sent);
        item.result = i.result;
        entry.items << item;
    }
    return entry;
}

bool isSecret(QByteArrayView name)
{
    // As PassItem::isSecret: the SMS code, and the operator table's password column.
    static const QByteArray smsCode = QByteArray::number(PassItem::SmsCodeTag);
    // The length counts as well: "A31" is secret, but "A3" and "A310" are not.
    return name == QByteArrayView(smsCode) || (name.size() == 3 && name.startsWith("A3"));
}

// Uses the result's numeric value as the index, so itemresult::All must list the results in the
// order of the enum. The view is of the static table and stays valid after the call.
QByteArrayView code(ItemResult result)
{
    return codes()[std::size_t(result)];
}

} // namespace journallineview
