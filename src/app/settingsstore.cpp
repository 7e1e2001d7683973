/*
 * Opens the program's settings, a per-user registry key on Windows and QSettings' default place
 * elsewhere, as a new object that the caller owns.
 */
#include "settingsstore.h"

#include <QSettings>

std::unique_ptr<QSettings> openSettingsStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Ardelo"),
                                       QSettings::NativeFormat);
#else
    // The empty application name selects the settings shared by the whole organisation name.
    return std::make_unique<QSettings>(QStringLiteral("Ardelo"), QString());
#endif
}
