/*
 * Finds Qt's own Spanish catalogue and adds it to the application's translators. The application
 * object must already exist, since it becomes the translator's parent.
 */
#include "qtspanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtSpanish(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    // The search goes from the full locale name to shorter ones, so qtbase_es.qm is found when
    // there is no qtbase_es_ES.qm.
    if (!translator->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        qWarning("Qt's Spanish translation (qtbase_es.qm) is not in %s: Qt's own dialogs will "
                 "speak English",
                 qUtf8Printable(folder));
        // Without this the unused translator would live on as a child of the application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
