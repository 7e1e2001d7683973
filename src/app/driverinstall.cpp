#include "driverinstall.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace driverinstall {

namespace {

// pkexec's own exit codes; every other code is the helper's.
constexpr int PkexecDismissed = 126;
constexpr int PkexecNotAuthorised = 127;

// The helper's exit codes (tools/udev-install/ruleinstall.h).
constexpr int HelperInstalled = 0;
constexpr int HelperRuleNotWritten = 3;
constexpr int HelperUdevNotReloaded = 4;

QString title()
{
    return QStringLiteral("Instalar driver");
}

} // namespace

QStringList helperCandidates(const QString &programDir)
{
    const QDir dir(programDir);
    const QString name = QLatin1String(HelperName);
    return {
        QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../libexec/ardelo-config/") + name)),
        QDir::cleanPath(dir.absoluteFilePath(name))};
}

QString findHelper(const QString &programDir)
{
    for (const QString &path : helperCandidates(programDir)) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return {};
}

Command elevatedCommand(const QString &pkexec, const QString &helper)
{
    return {pkexec, {helper}};
}

QString shellQuoted(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString manualCommand(const QString &helper)
{
    return QStringLiteral("sudo ") + shellQuoted(helper);
}

Outcome outcomeOf(const Ending &ending)
{
    if (!ending.started || ending.crashed)
        return Outcome::Failed;
    switch (ending.exitCode) {
    case HelperInstalled:
        return Outcome::Installed;
    case HelperUdevNotReloaded:
        return Outcome::InstalledNotReloaded;
    case HelperRuleNotWritten:
        return Outcome::RuleNotWritten;
    case PkexecDismissed:
        return Outcome::Cancelled;
    case PkexecNotAuthorised:
        return Outcome::NotAuthorised;
    default:
        return Outcome::Failed;
    }
}

Message messageFor(Outcome outcome, const QString &helper, const QString &output)
{
    using Icon = Message::Icon;
    const QString rule = QLatin1String(RuleFile);
    const QString byHand =
        QStringLiteral("\n\nPuede hacerlo a mano en un terminal con:\n\n") + manualCommand(helper);
    Message m;
    m.title = title();
    m.details = output.trimmed();
    switch (outcome) {
    case Outcome::Installed:
        m.icon = Icon::Information;
        m.text = QStringLiteral("Acceso USB al módulo instalado (%1).\n\n"
                                "Si el módulo ya estaba conectado y su puerto sigue sin abrirse, "
                                "desconéctelo y vuelva a conectarlo.")
                     .arg(rule);
        break;
    case Outcome::InstalledNotReloaded:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("Acceso USB al módulo instalado (%1), pero udev no ha podido "
                                "aplicarlo todavía.\n\n"
                                "Desconecte el módulo y vuelva a conectarlo; si su puerto sigue "
                                "sin abrirse, reinicie el equipo.")
                     .arg(rule);
        break;
    case Outcome::Cancelled:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("Instalación cancelada: no se ha concedido el permiso de "
                                "administrador. No se ha cambiado nada.");
        break;
    case Outcome::NotAuthorised:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("No se ha obtenido el permiso de administrador (usuario no "
                                "autorizado, contraseña incorrecta o ningún agente de "
                                "autenticación disponible). No se ha cambiado nada.") +
                 byHand;
        break;
    case Outcome::PkexecMissing:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("No se encuentra pkexec, con el que el programa pide el permiso "
                                "de administrador. No se ha cambiado nada.") +
                 byHand;
        break;
    case Outcome::HelperMissing:
        m.icon = Icon::Critical;
        m.text = QStringLiteral("No se encuentra %1 junto al programa. Vuelva a instalar el "
                                "programa.")
                     .arg(QLatin1String(HelperName));
        break;
    case Outcome::RuleNotWritten:
        m.icon = Icon::Critical;
        m.text = QStringLiteral("No se ha podido escribir %1. No se ha cambiado nada.").arg(rule);
        break;
    case Outcome::Failed:
        m.icon = Icon::Critical;
        m.text = QStringLiteral("La instalación del acceso USB al módulo ha fallado.") + byHand;
        break;
    case Outcome::Unsupported:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("En este sistema el programa no instala el driver.");
        break;
    }
    return m;
}

QString permissionHint(const QString &port)
{
    return QStringLiteral("Sin permiso para abrir %1: use Sistema > Instalar driver").arg(port);
}

} // namespace driverinstall
