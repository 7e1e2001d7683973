#pragma once

#include <QJsonParseError>
#include <QString>

class QFileDevice;

// What went wrong with a file, in our own words by kind: Qt and the system say it in
// English. Their text is kept only as a detail, in brackets, where the kind alone
// does not say enough.
namespace filewords {

// Why `file` (at `path`) could not be opened for reading: it does not exist, it is a
// folder, it may not be read, or the system's reason.
QString openFailure(const QFileDevice &file, const QString &path);
// Why it could not be written: its folder is missing or may not be written in, or
// the system's reason.
QString writeFailure(const QFileDevice &file, const QString &path);
// A JSON reader's complaint ("falta el cierre de un objeto").
QString jsonSyntax(QJsonParseError::ParseError error);

} // namespace filewords
