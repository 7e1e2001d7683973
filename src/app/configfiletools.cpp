#include "configfiletools.h"

#include "linkselector.h"
#include "moduleconfig.h"
#include "programmingsession.h"
#include "userfolders.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString FileFilter = QStringLiteral("Configuración de Ardelo (*.ardelo.json)");
// More lines than this in one box would run off the screen.
constexpr int MostDifferencesShown = 25;

// Gives a path picked for saving the configuration extension, since the user may type a name
// without it. An empty path comes back empty: saveConfiguration reads that as a cancelled dialog,
// and adding the extension here would turn the cancel into a file name.
QString withExtension(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1String(configfile::Extension)))
        return path;
    // "modulo.json" becomes "modulo.ardelo.json", "modulo" too.
    QString base = path;
    if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    return base + QLatin1String(configfile::Extension);
}

} // namespace

ConfigFileTools::ConfigFileTools(QMenu *menu, QWidget *dialogParent, LinkSelector &session,
                                 ProgrammingSession &programming, QObject *parent)
    : QObject(parent), m_selector(session), m_config(programming.config()),
      m_programming(programming),
      m_save(new QAction(QStringLiteral("Guardar configuración…"), this)),
      m_open(new QAction(QStringLiteral("Abrir configuración…"), this)),
      m_compare(new QAction(QStringLiteral("Comparar con archivo…"), this))
{
    setObjectName(QStringLiteral("ConfigFileTools"));
    m_save->setObjectName(QStringLiteral("MIIGuardarConfig"));
    m_open->setObjectName(QStringLiteral("MIIAbrirConfig"));
    m_compare->setObjectName(QStringLiteral("MIICompararConfig"));
    menu->addSeparator();
    menu->addAction(m_save);
    menu->addAction(m_open);
    menu->addAction(m_compare);

    pickOpenPath = [dialogParent] {
        return QFileDialog::getOpenFileName(dialogParent, QStringLiteral("Abrir configuración"),
                                            documentsFolder(), FileFilter);
    };
    pickSavePath = [dialogParent](const QString &suggested) {
        return QFileDialog::getSaveFileName(dialogParent, QStringLiteral("Guardar configuración"),
                                            suggested, FileFilter);
    };
    ask = [dialogParent](const QString &question) {
        return QMessageBox::question(dialogParent, QStringLiteral("Configuración"), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    showMessage = [dialogParent](QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, QStringLiteral("Configuración"), text, QMessageBox::Ok, dialogParent);
        box.exec();
    };

    connect(m_save, &QAction::triggered, this, &ConfigFileTools::saveConfiguration);
    connect(m_open, &QAction::triggered, this, &ConfigFileTools::openConfiguration);
    connect(m_compare, &QAction::triggered, this, &ConfigFileTools::compareWithFile);

    connect(&session.moduleLink().activity(), &SessionActivity::kindChanged, this,
            [this](SessionActivity::Kind kind) {
                if (kind == SessionActivity::Kind::Idle && m_afterList != AfterList::Nothing)
                    listReadEnded();
                updateActions();
            });
    connect(&session, &LinkSelector::linkChanged, this, &ConfigFileTools::updateActions);
    connect(&session.moduleLink(), &ModuleLink::sessionOpened, this,
            &ConfigFileTools::updateActions);
    connect(&session.moduleLink(), &ModuleLink::resetRequested, this,
            &ConfigFileTools::updateActions);
    connect(&m_config, &ModuleConfig::readBackCompleteChanged, this,
            &ConfigFileTools::updateActions);
    updateActions();
}

void ConfigFileTools::updateActions()
{
    const ModuleLink &link = m_selector.moduleLink();
    const bool idle = link.state().sessionOpen()
                      && link.activity().kind() == SessionActivity::Kind::Idle
                      && m_afterList == AfterList::Nothing;
    m_open->setEnabled(idle);
    m_compare->setEnabled(idle);
    m_save->setEnabled(m_config.readBackComplete());
}

void ConfigFileTools::saveConfiguration()
{
    if (m_config.modifiedCount() + m_config.operators().cellsToWrite() > 0
        && !ask(QStringLiteral("Hay campos en rojo, aún sin programar: el archivo no tendrá lo "
                               "que tiene el módulo, sino lo que muestra la ventana.\n\n"
                               "¿Guardar de todos modos?")))
        return;
    const bool withPasswords = ask(QStringLiteral("¿Incluir las contraseñas en el archivo?"));

    // The IMEI as the module's identity report gave it; empty when unknown.
    const QString imei = m_programming.identity().imei;
    const QString name =
        imei.isEmpty()
            ? QStringLiteral("ardelo-")
                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
            : QStringLiteral("ardelo-") + imei;
    const QString path = withExtension(
        pickSavePath(documentsFolder() + u'/' + name + QLatin1String(configfile::Extension)));
    if (path.isEmpty())
        return;

    ConfigProfile profile = configfile::fromConfig(m_config, withPasswords);
    profile.module = ConfigProfile::ModuleInfo{m_programming.identity().version, imei,
                                               QDateTime::currentDateTime()};
    QString error;
    if (!configfile::save(path, profile, &error)) {
        showMessage(QMessageBox::Warning, error);
        return;
    }
    showMessage(
        QMessageBox::Information,
        QStringLiteral("Configuración guardada en %1.").arg(QDir::toNativeSeparators(path)));
}

void ConfigFileTools::openConfiguration()
{
    pickAndUse(AfterList::Open);
}

void ConfigFileTools::compareWithFile()
{
    pickAndUse(AfterList::Compare);
}

// Loading touches only the parsed profile, so a cancelled dialog or an unreadable file returns
// here with the configuration as it was.
void ConfigFileTools::pickAndUse(AfterList use)
{
    const QString path = pickOpenPath();
    if (path.isEmpty())
        return;
    const configfile::Parsed parsed = configfile::load(path);
    if (!parsed.profile) {
        showMessage(QMessageBox::Warning,
                    parsed.error + QStringLiteral("\n\nNo se ha cambiado nada."));
        return;
    }
    // Kept as a member because the final message may be shown long after this call returns, once
    // the operator list has been read. Only the name is kept, not the folder.
    m_fileName = QFileInfo(path).fileName();
    withOperatorList(*parsed.profile, use);
}

void ConfigFileTools::withOperatorList(const ConfigProfile &profile, AfterList then)
{
    // The list matters only to a profile that has an operator table. Without one, or with the list
    // already read, the profile is used within this call.
    if (!profile.operators || m_config.operators().listRead()) {
        if (then == AfterList::Open)
            applyProfile(profile);
        else
            showDifferences(profile);
        return;
    }
    // The profile is copied, since the caller's one is gone by the time the read ends. m_waiting
    // and m_afterList must be set before readOperators: the activity handler recognises the end of
    // the read by m_afterList, even if Idle were reported from within the call.
    m_waiting = profile;
    m_afterList = then;
    updateActions();
    m_programming.readOperators();
}

void ConfigFileTools::listReadEnded()
{
    // Cleared before anything else, so that a further Idle report, which can arrive while a
    // message box runs its own event loop, does not use the same profile twice.
    const AfterList then = std::exchange(m_afterList, AfterList::Nothing);
    const ConfigProfile profile = std::exchange(m_waiting, {});
    // Idle says only that the activity ended, not that it succeeded. If the list is still unread,
    // the whole profile is dropped, its parameters included, rather than applied in part.
    if (!m_config.operators().listRead()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("No se ha podido leer la lista de operadoras del módulo: "
                                   "no se ha usado %1.")
                        .arg(m_fileName));
        return;
    }
    if (then == AfterList::Open)
        applyProfile(profile);
    else
        showDifferences(profile);
}

void ConfigFileTools::applyProfile(const ConfigProfile &profile)
{
    // apply returns the tags that were refused; they are listed by caption below and turn the
    // message into a warning.
    const QList<int> refused = configfile::apply(m_config, profile);
    int fields = 0;
    // Counts, among the parameters the file names, those now differing from the module. A file
    // with 40 parameters of which 3 differ reports 3, and red fields the file does not mention are
    // left out.
    for (int tag : profile.parameters.keys())
        fields += m_config.isModified(tag) ? 1 : 0;
    const int cells = m_config.operators().cellsToWrite();

    QString text;
    if (fields + cells == 0)
        text = QStringLiteral("El módulo ya tiene lo que dice %1.").arg(m_fileName);
    else
        text = QStringLiteral("%1: se han marcado en rojo %2 campos y %3 celdas de la lista de "
                              "operadoras que difieren del módulo. Pulse «Programar» para "
                              "escribirlos.")
                   .arg(m_fileName)
                   .arg(fields)
                   .arg(cells);
    if (!refused.isEmpty()) {
        text += QStringLiteral("\n\nEl módulo rechazó estos campos; se han dejado como estaban:");
        for (int tag : refused)
            text += QStringLiteral("\n- ") + ModuleConfig::caption(tag);
    }
    // The list is brought up before the message, because the default message box blocks until it
    // is closed.
    if (cells > 0 && showOperatorList)
        showOperatorList();
    showMessage(refused.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, text);
}

void ConfigFileTools::showDifferences(const ConfigProfile &profile)
{
    const QList<configfile::Difference> found = configfile::differences(m_config, profile);
    if (found.isEmpty()) {
        showMessage(QMessageBox::Information,
                    QStringLiteral("El módulo tiene lo mismo que %1.").arg(m_fileName));
        return;
    }
    QString text = QStringLiteral("Diferencias entre el módulo y %1:\n").arg(m_fileName);
    for (qsizetype i = 0; i < found.size() && i < MostDifferencesShown; ++i) {
        const configfile::Difference &d = found.at(i);
        // The three values go into one arg call, which replaces the markers in a single pass.
        // Chained calls would also replace a "%2" that happened to stand inside a module value.
        text += QStringLiteral("\n%1: módulo «%2», archivo «%3»")
                    .arg(d.caption, d.moduleValue, d.fileValue);
    }
    // With 30 differences the loop lists 25 and this line adds "… y 5 más."; with exactly 25
    // nothing is added.
    if (found.size() > MostDifferencesShown)
        text += QStringLiteral("\n… y %1 más.").arg(found.size() - MostDifferencesShown);
    showMessage(QMessageBox::Information, text);
}
