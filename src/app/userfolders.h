#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

// Where the file dialogs start: the user's documents, or home when there is none.
inline QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}
