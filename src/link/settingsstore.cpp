/*
 * Opens the per-user settings store and reads single values from it; a null store or one in an
 * error state yields an empty string or 0.
 */
#include "settingsstore.h"

#include <QSettings>

QString savedPortName(const QSettings *store)
{
    if (!store || store->status() != QSettings::NoError)
        return {};
    return store->value(QLatin1String(PortSettingName)).toString();
}

std::unique_ptr<QSettings> openSettingsStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Ardelo"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QStringLiteral("Ardelo"), QString());
#endif
}

QString savedJournalDatabase(const QSettings *store)
{
    if (!store || store->status() != QSettings::NoError)
        return {};
    // Trimmed, so a value of blanks alone counts as no database.
    return store->value(QLatin1String(JournalDatabaseSettingName)).toString().trimmed();
}

int savedJournalWaitSeconds(const QSettings *store)
{
    if (!store || store->status() != QSettings::NoError)
        return 0;
    bool ok = false;
    const int seconds = store->value(QLatin1String(JournalWaitSettingName)).toInt(&ok);
    // Out-of-range values are dropped, not clamped: 3600 is kept, while 3601, -5 or "abc" give 0.
    return ok && seconds > 0 && seconds <= 3600 ? seconds : 0;
}
