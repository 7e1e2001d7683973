#pragma once

#include <QString>

class QSqlError;

// What the history's database said, in words a person can act on: the common causes
// in Spanish (a read-only disk, a full one, no permission, a server that refuses or
// is gone, a time-out, a file held by another program), the driver's own text after
// them for whoever must look further.
namespace journalwords {

// SQLite's result code (primary or extended) and message.
QString fromSqlite(int resultCode, const QString &driverText);
QString fromSqlite(const QSqlError &error);
// A server's SQLSTATE (empty where the connection itself failed) and message.
QString fromServer(const QString &sqlState, const QString &driverText);
QString fromServer(const QSqlError &error);
// An error of the operating system (errno).
QString fromSystem(int error);
// "cause (driver text)", or the driver's text alone when there is no cause of ours.
QString withDriverText(const QString &cause, const QString &driverText);

} // namespace journalwords
