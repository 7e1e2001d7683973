/*
 * Turns error codes and driver messages into one sentence for the user. Each public entry picks a
 * cause, from SQLite's result code, a server's SQLSTATE and message, or errno, and leaves it empty
 * when nothing matches. All of them finish in withDriverText(), which joins that cause to the
 * driver's tidied text. The QSqlError overloads only extract the code and text and pass them on.
 */
#include "journalwords.h"

#include <QRegularExpression>
#include <QSqlError>

#include <cerrno>
#include <cstring>

namespace journalwords {

namespace {

QString tidy(QString text)
{
    // libpq ends its messages with line breaks and QPSQL adds "(SQLSTATE)".
    text = text.simplified();
    static const QRegularExpression state(QStringLiteral("\\(([0-9A-Z]{5})\\)$"));
    // The pattern is anchored at the end, so it needs the line breaks gone first: "ERROR: deadlock
    // detected\n(40P01)" becomes "ERROR: deadlock detected".
    text.remove(state);
    return text.trimmed();
}

bool has(const QString &text, const char *part)
{
    return text.contains(QLatin1StringView(part), Qt::CaseInsensitive);
}

} // namespace

QString withDriverText(const QString &cause, const QString &driverText)
{
    const QString own = tidy(driverText);
    // An unrecognised error still says something: the driver's words, or a fixed phrase when those
    // are empty too.
    if (cause.isEmpty())
        return own.isEmpty() ? QStringLiteral("error desconocido") : own;
    // Without this check, equal texts would read "cause (cause)" and a missing one would leave
    // empty brackets.
    if (own.isEmpty() || own == cause)
        return cause;
    return QStringLiteral("%1 (%2)").arg(cause, own);
}

QString fromSqlite(int resultCode, const QString &driverText)
{
    QString cause;
    // An extended code keeps its primary code in the low byte: 1032 is 4 * 256 + 8, so it is
    // handled as 8, read-only.
    switch (resultCode & 0xff) {
    case 3: // SQLITE_PERM
        cause = QStringLiteral("no tiene permiso para usarlo");
        break;
    case 4: // SQLITE_ABORT
    case 9: // SQLITE_INTERRUPT
        cause = QStringLiteral("la espera se ha cortado");
        break;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        cause = QStringLiteral("otro programa lo tiene ocupado desde hace demasiado");
        break;
    case 8: // SQLITE_READONLY
        cause = QStringLiteral("no se permite escribir en él: el disco o la carpeta son de solo "
                               "lectura, o no tiene permiso de escritura");
        break;
    case 10: // SQLITE_IOERR
        cause = QStringLiteral("error de lectura o escritura en el disco");
        break;
    case 11: // SQLITE_CORRUPT
        cause = QStringLiteral("el archivo está dañado");
        break;
    case 13: // SQLITE_FULL
        cause = QStringLiteral("el disco está lleno");
        break;
    case 14: // SQLITE_CANTOPEN
        cause = QStringLiteral("no se puede abrir el archivo: compruebe que la carpeta existe y "
                               "que tiene permiso para escribir en ella");
        break;
    case 26: // SQLITE_NOTADB
        cause = QStringLiteral("no es una base de datos del historial");
        break;
    // Other codes leave the cause empty, so the driver's text is shown alone.
    default:
        break;
    }
    return withDriverText(cause, driverText);
}

QString fromSqlite(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    // The database's own message is preferred, the driver's being used only when that is blank. A
    // native code that is not a number converts to 0, which matches no case.
    return fromSqlite(error.nativeErrorCode().toInt(),
                      text.isEmpty() ? error.driverText().trimmed() : text);
}

QString fromServer(const QString &sqlState, const QString &driverText)
{
    const QString text = tidy(driverText);
    // The first two characters are the SQLSTATE's class. An empty state, as when connecting fails,
    // gives an empty class, and then only the message can decide.
    const QString cls = sqlState.left(2);
    QString cause;
    // The first match wins, so the order matters. A statement timeout and a cancelled statement
    // share 57014, so the timeout's wording is tested before that code. Class 57 and "connection
    // to server" are broad and come last: "connection to server ... failed: Connection refused"
    // must reach the refused-connection branch first. The message tests look for English
    // fragments; a message in another language is recognised by its SQLSTATE alone.
    if (sqlState == u"55P03" || has(text, "lock timeout"))
        cause = QStringLiteral("otro programa lo tiene ocupado desde hace demasiado");
    else if (has(text, "statement timeout"))
        cause = QStringLiteral("el servidor ha tardado demasiado en contestar");
    else if (sqlState == u"57014")
        cause = QStringLiteral("la espera se ha cortado");
    else if (sqlState == u"28P01" || has(text, "password authentication failed"))
        cause = QStringLiteral("el servidor no acepta el usuario o la contraseña (~/.pgpass o "
                               "PGPASSWORD)");
    else if (has(text, "no password supplied") || has(text, "fe_sendauth"))
        cause = QStringLiteral("el servidor pide una contraseña: póngala en ~/.pgpass o en "
                               "PGPASSWORD");
    else if (sqlState == u"3D000" || (has(text, "database \"") && has(text, "does not exist")))
        cause = QStringLiteral("esa base de datos no existe en el servidor");
    else if (sqlState == u"28000" || has(text, "pg_hba.conf") || has(text, "role \""))
        cause = QStringLiteral("el servidor no deja entrar a ese usuario desde este equipo");
    else if (sqlState == u"42501" || has(text, "permission denied"))
        cause = QStringLiteral("el usuario no tiene permiso para esto en la base de datos");
    else if (sqlState == u"53100" || has(text, "could not extend file"))
        cause = QStringLiteral("el disco del servidor está lleno");
    else if (sqlState == u"25006" || has(text, "read-only transaction"))
        cause = QStringLiteral("el servidor solo deja leer");
    else if (has(text, "connection refused"))
        cause = QStringLiteral("el servidor no acepta la conexión: compruebe que está en marcha "
                               "y escucha en ese puerto");
    else if (has(text, "could not translate host name") || has(text, "name or service not known")
             || has(text, "temporary failure in name resolution"))
        cause = QStringLiteral("no se encuentra el servidor por su nombre");
    else if (has(text, "network is unreachable") || has(text, "no route to host"))
        cause = QStringLiteral("no hay camino por la red hasta el servidor");
    else if (has(text, "timeout expired") || has(text, "timed out"))
        cause = QStringLiteral("el servidor no contesta");
    else if (cls == u"08" || cls == u"57" || has(text, "server closed the connection")
             || has(text, "terminating connection") || has(text, "no connection to the server")
             || has(text, "connection to server") || has(text, "database not open")
             || has(text, "broken pipe"))
        cause = QStringLiteral("el servidor ha cerrado la conexión: se ha detenido o se ha perdido "
                               "la red");
    // The original message goes in here, since withDriverText() tidies it itself.
    return withDriverText(cause, driverText);
}

QString fromServer(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return fromServer(error.nativeErrorCode(), text.isEmpty() ? error.driverText() : text);
}

QString fromSystem(int error)
{
    QString cause;
    switch (error) {
    case EROFS:
        cause = QStringLiteral("el disco es de solo lectura");
        break;
    case EACCES:
    case EPERM:
        cause = QStringLiteral("no tiene permiso");
        break;
    case ENOSPC:
        cause = QStringLiteral("el disco está lleno");
        break;
    case ENOENT:
        cause = QStringLiteral("la carpeta no existe");
        break;
    case ENOTDIR:
        cause = QStringLiteral("en el camino hay un archivo donde debería haber una carpeta");
        break;
    case EIO:
        cause = QStringLiteral("error de lectura o escritura en el disco");
        break;
    default:
        break;
    }
    // strerror() answers in the locale's encoding, hence the conversion. For an errno without a
    // case above, its text is the whole message.
    return withDriverText(cause, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace journalwords
