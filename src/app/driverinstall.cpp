/*
 * Decides, step by step, how the USB access rule gets installed and what the user is told, without
 * starting a process itself. A run goes through installedRule, findHelper, helperTrust and
 * elevatedCommand; the way that command ends then passes through outcomeOf to messageFor. The
 * functions keep no state between them: the root folder, the stat function, the ending and the
 * details all come in as arguments. The texts shown to the user are in Spanish.
 */
#include "driverinstall.h"

#include "ruletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace driverinstall {

namespace {

// pkexec's own exit codes; every other code is the helper's.
constexpr int PkexecDismissed = 126;
constexpr int PkexecNotAuthorised = 127;

// The helper's exit codes (tools/udev-install/ruleinstall.h).
constexpr int HelperInstalled = 0;
// outcomeOf sees one number, whichever program it came from, so the helper's codes must stay clear
// of 126 and 127 and equal to what the helper returns.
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
    // cleanPath folds the ".." as text: "/usr/bin" gives
    // "/usr/libexec/ardelo-config/ardelo-udev-install", then "/usr/bin/ardelo-udev-install". The
    // order decides which copy wins when both exist.
    return {
        QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../libexec/ardelo-config/") + name)),
        QDir::cleanPath(dir.absoluteFilePath(name))};
}

QString findHelper(const QString &programDir)
{
    for (const QString &path : helperCandidates(programDir)) {
        const QFileInfo info(path);
        // A folder can carry the execute bit too, hence isFile().
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return {};
}

Command elevatedCommand(const QString &pkexec, const QString &helper)
{
    // The helper's path is one element of the list, so a space in it does not split it.
    return {pkexec, {helper}};
}

QString shellQuoted(const QString &word)
{
    // The + makes an empty word fail the match, so it comes out as '' instead of vanishing from
    // the command.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString manualCommand(const QString &helper)
{
    return QStringLiteral("sudo ") + shellQuoted(helper);
}

QStringList ruleFolders()
{
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d")};
}

QString installedRule(const QString &root, const QByteArray &text)
{
    for (const QString &folder : ruleFolders()) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(udevrule::FileName);
        // Plain concatenation: `root` needs no trailing slash, since each folder starts with one.
        // The size is tested before reading, and the bytes must match exactly, so a rule differing
        // by one newline counts as not installed.
        QFile file(root + path);
        // A rule file is small; anything much larger is not ours.
        if (file.open(QIODevice::ReadOnly) && file.size() <= 64 * 1024 && file.readAll() == text)
            return path;
    }
    return {};
}

QString installedRule(const QString &root)
{
    return installedRule(root, QByteArray(udevrule::Text));
}

TrustVerdict helperTrust(const QString &helper, const StatFunction &stat)
{
    // Group members count as "anyone but root": a group may hold any user.
    constexpr uint WrittenByOthers = 0020 | 0002; // write by group, write by others
    // The walk goes up by cutting text, so "." and ".." have to be folded first.
    QString path = QDir::cleanPath(helper);
    while (true) {
        const FileStatus status = stat(path);
        // A default FileStatus has owner 0, so without the exists test a failed stat would pass as
        // root's.
        if (!status.exists || status.owner != 0)
            return {Trust::NotOwnedByRoot, path};
        // Mode 0755 leaves 0 here and passes; 0775 leaves 0020 and fails, and so does a sticky
        // 01777 folder.
        if (status.mode & WrittenByOthers)
            return {Trust::WritableByOthers, path};
        // Tested after the two checks, so "/" itself must pass them as well.
        if (path == QLatin1String("/"))
            return {Trust::Trusted, {}};
        const QString parent = QFileInfo(path).path();
        // A relative "bin/x" climbs to "bin" and then ".", whose parent is again "."; without this
        // test the loop would never end.
        if (parent == path || parent.isEmpty())
            return {Trust::NotOwnedByRoot, path}; // not an absolute path
        path = parent;
    }
}

Outcome outcomeOf(const Ending &ending)
{
    // Comes before the switch because the exit code means nothing here: a crash reported with code
    // 0 would read as Installed.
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

Message messageFor(Outcome outcome, const Details &details)
{
    const QString &helper = details.helper;
    using Icon = Message::Icon;
    const QString rule = QLatin1String(RuleFile);
    // Built for every outcome but added only where running the helper by hand can still help;
    // HelperMissing has no path to offer.
    const QString byHand =
        QStringLiteral("\n\nPuede hacerlo a mano en un terminal con:\n\n") + manualCommand(helper);
    Message m;
    m.title = title();
    m.details = details.output.trimmed();
    // There is no default label, so a compiler can warn about an outcome without a case; such an
    // outcome would show a title and no text.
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
                                "autenticación disponible). No se ha cambiado nada.")
                 + byHand;
        break;
    case Outcome::PkexecMissing:
        m.icon = Icon::Warning;
        m.text = QStringLiteral("No se encuentra pkexec, con el que el programa pide el permiso "
                                "de administrador. No se ha cambiado nada.")
                 + byHand;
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
    case Outcome::AlreadyInstalled:
        m.icon = Icon::Information;
        // Names the file actually found, which may lie in a package folder and not at RuleFile.
        m.text = QStringLiteral("El acceso USB al módulo ya está instalado (%1). No se ha "
                                "cambiado nada.")
                     .arg(details.ruleFound);
        break;
    case Outcome::NoSeat:
        m.icon = Icon::Warning;
        // usermod needs -a: with -G alone the user would lose the other supplementary groups. Port
        // "ttyACM0", group "dialout" and user "user1" end in "sudo usermod -aG dialout user1".
        // Group and user are quoted because the line is meant to be pasted into a shell.
        m.text = QStringLiteral("El acceso USB al módulo está instalado, pero solo se concede a "
                                "quien ha iniciado la sesión en este equipo. Para abrir %1 añada "
                                "su usuario al grupo %2 y vuelva a iniciar la sesión:\n\n")
                     .arg(details.port, details.group)
                 + QStringLiteral("sudo usermod -aG %1 %2")
                       .arg(shellQuoted(details.group), shellQuoted(details.user));
        break;
    case Outcome::SystemDriver:
        m.icon = Icon::Information;
        m.text = QStringLiteral("Windows 10 y 11 instalan solos el driver del módulo (usbser): no "
                                "hace falta instalar nada ni permisos de administrador.\n\n");
        m.text += details.modulePorts.isEmpty()
                      ? QStringLiteral("Ahora no se ve ningún módulo. Conéctelo por USB: aparecerá "
                                       "en la lista de puertos como un puerto COM.")
                      : QStringLiteral("El módulo está en %1.")
                            .arg(details.modulePorts.join(QStringLiteral(", ")));
        break;
    case Outcome::HelperUntrusted:
        // The command is appended after arg() has run, so a % in the path is not taken for a place
        // marker.
        m.icon = Icon::Warning;
        m.text = QStringLiteral("Esta copia del programa no está instalada en el sistema, así "
                                "que no pide permiso de administrador para ejecutar %1. Puede "
                                "hacerlo a mano en un terminal con:\n\n")
                     .arg(helper)
                 + manualCommand(helper);
        break;
    }
    return m;
}

QString permissionHint(const QString &port, bool ruleInstalled, const QString &group)
{
    // With the rule in place but no group name, there is no group to recommend, so the general
    // hint is used.
    if (ruleInstalled && !group.isEmpty())
        return QStringLiteral("Sin permiso para abrir %1: añada su usuario al grupo %2 y vuelva a "
                              "iniciar la sesión")
            .arg(port, group);
    return QStringLiteral("Sin permiso para abrir %1: use Sistema > Instalar driver").arg(port);
}

QString deviceNode(const QString &port)
{
    if (port.startsWith(QLatin1Char('/')))
        return port;
    // "ttyACM0" gives "/dev/ttyACM0". A port the system does not list, such as one just unplugged,
    // has an empty location and gets "/dev/" put before its name.
    const QString location = QSerialPortInfo(port).systemLocation();
    return location.isEmpty() ? QStringLiteral("/dev/") + port : location;
}

} // namespace driverinstall
