#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// One line added to a file that other programs append to at the same time: the
// journal, written by the window and by any number of command-line runs.
namespace lockedappend {

struct Rotation {
    qint64 maxSize = 0;                // past this, the file is renamed before writing
    std::function<QString()> nextPath; // the name it is renamed to
};

// Opens `path` for appending (created readable by its owner only), takes an exclusive
// lock held across processes, renames the file first when the line would take it past
// the rotation size, and writes `line` whole before letting go. A file renamed by
// another writer while this one waited is opened again under its name. On failure,
// `why` says what the system said.
bool append(const QString &path, const QByteArray &line, const Rotation &rotation, QString *why);

} // namespace lockedappend
