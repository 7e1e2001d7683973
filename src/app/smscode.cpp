#include "smscode.h"

#include "settingsstore.h"

#include <QSettings>

#include <algorithm>

QString factorySmsCode(const QSettings &settings)
{
    const QString code =
        settings.value(QLatin1String(FactorySmsCodeKey), QLatin1String(FactorySmsCodeDefault))
            .toString();
    // The module takes exactly four digits; anything else cannot be a valid example.
    if (code.size() != 4
        || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }))
        return QLatin1String(FactorySmsCodeDefault);
    return code;
}

QString factorySmsCode()
{
    // The one store the rest of the program uses (the registry key on Windows).
    return factorySmsCode(*openSettingsStore());
}
