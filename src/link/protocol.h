#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Requests to the module and the two wire encodings. Every request is CR, the
// command, CR; no line feed is ever sent.
namespace protocol {

QString request(QStringView command);

// Module commands ("sp+" and a word).
QString moduleCommand(QStringView word);
QString versionHandshake(); // "\rsp+ver\r"
QString statusReportsOn();  // "\rsp+Sinf\r"
QString statusReportsOff(); // "\rsp+Ninf\r"
QString gsmReportsOn();
QString gsmReportsOff();
QString uartReportsOn();
QString uartReportsOff();
QString testCommand();
QString readBack();     // "\rsp+1xx\r"
QString operatorList(); // "\rsp+Axx\r"

// The reply prefixes that PendingCommand waits for.
inline constexpr QStringView VersionPrefix = u"+ver";
inline constexpr QStringView OperatorListPrefix = u"+Axx";

// Item writes: CR, "sp+", name, "=", value, CR.
QString parameterName(int tag); // decimal, no leading zeros
// Column 0..3, row 1..16: "A", the column digit, row - 1 as one upper-case hex digit.
QString operatorCellName(int column, int row);
// Empty when `value` holds a CR or LF: a line break would end the request early and
// let what follows reach the module as a command of its own.
QString itemWrite(QStringView name, QStringView value);

// A value holds one line: it goes to the module as one request ended by CR, so a
// line break in it would end the request early and send the rest as a command of
// its own. `oneLine` keeps the first line that holds anything, trimmed, with any
// control character left inside it (below 0x20, and 0x7F) turned into a blank.
bool isControl(QChar c);
bool hasControl(QStringView text);
QString oneLine(QStringView text);
// A value as the program keeps it: unchanged when it holds no control character,
// else its one line.
QString oneLineValue(QStringView text);
QString parameterWrite(int tag, QStringView value);
QString operatorCellWrite(int column, int row, QStringView value);

// Texts typed by the user in the console.
QString typedModuleCommand(QStringView text); // CR, "sp+", text, CR
QString gsmPassThrough(QStringView text);     // CR, "mv=", text, CR

// Hexadecimal digits of either case as a 32-bit value. Any other character gives 0
// (also after valid digits); more than 8 digits keep the value of the last 8.
qint32 Hextoint(QStringView text);

// USB serial: one byte per character, its low 8 bits out; bytes in read as ISO-8859-1.
QByteArray encodeSerial(QStringView text);
QString decodeSerial(QByteArrayView bytes);
// TCP: characters below 128 as they are, any other as '?'; bytes from 128 up read
// as U+FFFD.
QByteArray encodeTcp(QStringView text);
QString decodeTcp(QByteArrayView bytes);

} // namespace protocol
