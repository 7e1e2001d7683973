/*
 * Turns a failed open, a failed write or a JSON parse error into a short Spanish phrase. The two
 * file functions look at the path again after the failure and name the first cause that fits, from
 * the plainest to the system's own message.
 */
#include "filewords.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace filewords {

namespace {

QString withDetail(const QString &text, const QFileDevice &file)
{
    // The two-argument arg() replaces both places in one pass, so a percent sign in the texts is
    // not taken for a place.
    const QString detail = file.errorString();
    return detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail);
}

} // namespace

QString openFailure(const QFileDevice &file, const QString &path)
{
    const QFileInfo info(path);
    // Asked first, because a missing file also counts as unreadable and would otherwise be
    // reported as a permission problem.
    if (!info.exists())
        return QStringLiteral("no existe");
    if (info.isDir())
        return QStringLiteral("es una carpeta, no un archivo");
    if (!info.isReadable())
        return QStringLiteral("no tiene permiso para leerlo");
    return withDetail(QStringLiteral("el sistema no deja abrirlo"), file);
}

QString writeFailure(const QFileDevice &file, const QString &path)
{
    const QFileInfo info(path);
    // absolutePath() resolves a bare name such as datos.json against the current folder, so there
    // is a parent to test.
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("la carpeta %1 no existe")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (info.isDir())
        return QStringLiteral("es una carpeta, no un archivo");
    // A file that does not exist yet is not writable either, so its own permission counts only
    // once it exists; for a new file the folder's decides.
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("no tiene permiso para escribir ahí");
    return withDetail(QStringLiteral("el sistema no deja escribirlo"), file);
}

QString jsonSyntax(QJsonParseError::ParseError error)
{
    // There is no default case, so a compiler can warn when Qt adds an error kind; a value not
    // listed reaches the general phrase at the end.
    switch (error) {
    case QJsonParseError::NoError:
        return {};
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("falta el cierre de un objeto («}») o una coma entre sus campos");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("falta «:» tras el nombre de un campo");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("falta el cierre de una lista («]») o una coma entre sus "
                              "elementos");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("falta «,» entre dos valores");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("hay un valor que no es válido");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("el archivo se acaba en mitad de un número");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("hay un número que no es válido");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("hay una secuencia de escape («\\») que no es válida");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("hay texto que no está en UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("falta la comilla que cierra un texto");
    case QJsonParseError::MissingObject:
        return QStringLiteral("se esperaba un objeto («{»)");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("tiene demasiados niveles anidados");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("es demasiado grande");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("sobra algo tras el final");
    }
    return QStringLiteral("no se entiende");
}

} // namespace filewords
