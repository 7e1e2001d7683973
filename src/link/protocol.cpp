/*
 * Builds request texts and converts text to and from bytes for the two links. Every request goes
 * through request(), which adds the CRs; module commands and item writes get there by way of
 * moduleCommand(), the GSM pass-through directly. Encoding is a separate step that the builders do
 * not perform.
 */
#include "protocol.h"

#include <QRegularExpression>

#include <algorithm>

namespace protocol {

QString request(QStringView command)
{
    QString r;
    r.reserve(command.size() + 2);
    r += QChar(u'\r');
    r += command;
    r += QChar(u'\r');
    return r;
}

QString moduleCommand(QStringView word)
{
    return request(QStringLiteral("sp+") + word.toString());
}

QString versionHandshake()
{
    return moduleCommand(u"ver");
}
QString statusReportsOn()
{
    return moduleCommand(u"Sinf");
}
QString statusReportsOff()
{
    return moduleCommand(u"Ninf");
}
QString gsmReportsOn()
{
    return moduleCommand(u"Sgsm");
}
QString gsmReportsOff()
{
    return moduleCommand(u"Ngsm");
}
QString uartReportsOn()
{
    return moduleCommand(u"Suar");
}
QString uartReportsOff()
{
    return moduleCommand(u"Nuar");
}
QString testCommand()
{
    return moduleCommand(u"tst");
}
QString readBack()
{
    return moduleCommand(u"1xx");
}
QString operatorList()
{
    return moduleCommand(u"Axx");
}

QString parameterName(int tag)
{
    return QString::number(tag);
}

QString operatorCellName(int column, int row)
{
    // The row is counted from 0 on the wire so that 16 rows fit one hex digit: column 2, row 11
    // gives 10, hence "A2A", and row 16 gives "F".
    return QStringLiteral("A") + QString::number(column) + QString::number(row - 1, 16).toUpper();
}

QString itemWrite(QStringView name, QStringView value)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        return {};
    return moduleCommand(name.toString() + u'=' + value.toString());
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool hasControl(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

QString oneLine(QStringView text)
{
    // Vertical tab and form feed break a line too. CR LF splits twice, and the loop skips the
    // empty piece between them.
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x0b\\x0c]"));
    const QStringList lines = text.toString().split(lineBreak);
    QString line;
    for (const QString &candidate : lines) {
        line = candidate;
        // Blanking comes before trimming, so a line of nothing but tabs trims to empty and is
        // passed over: "\t\r\n a\tb" gives "a b". If no line holds anything, the last one leaves
        // the result empty.
        std::replace_if(line.begin(), line.end(), isControl, QChar(u' '));
        line = line.trimmed();
        if (!line.isEmpty())
            break;
    }
    return line;
}

QString oneLineValue(QStringView text)
{
    // Outer blanks survive unless a control character is present: " 5 " stays as it is, while " 5
    // \r" becomes "5".
    return hasControl(text) ? oneLine(text) : text.toString();
}

QString parameterWrite(int tag, QStringView value)
{
    return itemWrite(parameterName(tag), value);
}

QString operatorCellWrite(int column, int row, QStringView value)
{
    return itemWrite(operatorCellName(column, row), value);
}

QString typedModuleCommand(QStringView text)
{
    return moduleCommand(text);
}

QString gsmPassThrough(QStringView text)
{
    return request(QStringLiteral("mv=") + text.toString());
}

qint32 Hextoint(QStringView text)
{
    quint32 result = 0; // unsigned so that overflow wraps, keeping the last 8 digits
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        quint32 digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return 0;
        // "1F" runs 1, then 1 * 16 + 15 = 31. With nine digits, "123456789" loses its leading 1
        // and leaves 0x23456789.
        result = result * 16u + digit;
    }
    // The same 32 bits read as signed: "FFFFFFFF" comes back as -1.
    return static_cast<qint32>(result);
}

QByteArray encodeSerial(QStringView text)
{
    // Uninitialized is fine because the loop fills every byte, one per UTF-16 unit. U+20AC goes
    // out as 0xAC.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return out;
}

QString decodeSerial(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray encodeTcp(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

QString decodeTcp(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xC8 would be negative and
        // pass the test below 128.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 128 ? QChar(b) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace protocol
