/*
 * Checks values against a rule for each tag and keeps the accepted ones in a map from tag to text.
 * A write passes through accepts first, so a refused value leaves the old one in place. The serial
 * speed is the one value that changes form on the way in: it arrives as a speed and is stored as
 * its position in serialSpeeds, so the order of that list is part of the stored data.
 */
#include "parameterstore.h"

#include <algorithm>

namespace {

bool isDecimal(QStringView text, qsizetype maxDigits)
{
    // all_of is true for an empty range, so emptiness needs its own test.
    return !text.isEmpty() && text.size() <= maxDigits
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isDecimalIn(QStringView text, qsizetype maxDigits, int low, int high)
{
    if (!isDecimal(text, maxDigits))
        return false;
    // The digit check comes first because toInt alone would also take a sign; the digit limits
    // used here keep the number within an int.
    const int v = text.toInt();
    return v >= low && v <= high;
}

} // namespace

const QStringList &ParameterStore::serialSpeeds()
{
    static const QStringList speeds{
        QStringLiteral("1200"),  QStringLiteral("2400"),   QStringLiteral("4800"),
        QStringLiteral("9600"),  QStringLiteral("19200"),  QStringLiteral("38400"),
        QStringLiteral("56000"), QStringLiteral("115200"),
    };
    return speeds;
}

ParameterStore::ParameterStore()
    // Sample values only: documentation addresses, nothing that reaches a real receiver.
    : m_values{{100, QStringLiteral("7")},      {120, QStringLiteral("10001")},
               {130, QStringLiteral("2")},      {131, QStringLiteral("192.0.2.10/5000")},
               {132, QStringLiteral("123456")}, {133, QStringLiteral("10")},
               {140, QStringLiteral("2")},      {141, QStringLiteral("198.51.100.20/9000")},
               {142, QStringLiteral("1234")},   {143, QStringLiteral("30")},
               {144, QStringLiteral("1")},      {180, QStringLiteral("1234")}}
{
}

std::optional<int> ParameterStore::tagFromName(QStringView name)
{
    for (const int tag : Tags) {
        // Comparing text, not numbers, means "0120" or "+120" names no tag.
        if (name == QString::number(tag))
            return tag;
    }
    return std::nullopt;
}

bool ParameterStore::accepts(int tag, QStringView value)
{
    switch (tag) {
    case 100:
        return serialSpeeds().contains(value);
    case 120:
        // Five digits reach 99999, so the range still matters: 65535 passes, 65536 and 0 do not.
        return isDecimalIn(value, 5, 1, 65535);
    case 130:
    case 140:
        return isDecimalIn(value, 1, 0, 2);
    case 144:
        return isDecimalIn(value, 1, 0, 1);
    case 131:
    case 141:
        return value.size() <= MaxAddressLength;
    case 132:
        return value.size() == 6;
    case 142:
        return value.size() == 4;
    case 133:
    case 143:
        return isDecimal(value, 3);
    case 180:
        return value.size() == 4 && isDecimal(value, 4);
    default:
        return false;
    }
}

QString ParameterStore::value(int tag) const
{
    const auto it = m_values.find(tag);
    return it == m_values.end() ? QString() : it->second;
}

bool ParameterStore::write(int tag, const QString &value)
{
    if (!accepts(tag, value))
        return false;
    // accepts has already found the speed in the list, so indexOf cannot return -1. "115200" is
    // stored as "7", and that "7" would itself be refused if written back.
    m_values[tag] = tag == SerialSpeedTag ? QString::number(serialSpeeds().indexOf(value)) : value;
    return true;
}
