#pragma once

#include "configfile.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class ModuleConfig;
class LinkSelector;
class ProgrammingSession;
class QAction;
class QMenu;
class QWidget;

// The "Programación" menu's configuration files: "Guardar configuración…",
// "Abrir configuración…" and "Comparar con archivo…".
//
// Opening puts the file's values into the configuration, which marks red what
// differs from what the module holds; "Programar" (and the operator list's own
// button for the grid) then writes them as ever. Comparing only lists the
// differences. Both need the module's operator table: when the file has one and no
// complete list has been read, the list is read first.
class ConfigFileTools : public QObject {
    Q_OBJECT
public:
    ConfigFileTools(QMenu *menu, QWidget *dialogParent, LinkSelector &session,
                    ProgrammingSession &programming, QObject *parent);

    // The file dialogs and questions; tests replace them. A path is empty when the
    // user cancels.
    std::function<QString()> pickOpenPath;
    std::function<QString(const QString &suggested)> pickSavePath;
    std::function<bool(const QString &question)> ask; // default No
    std::function<void(QMessageBox::Icon, const QString &)> showMessage;
    // Brings the operator list up, for cells to be written from there.
    std::function<void()> showOperatorList;

    QAction *saveAction() const { return m_save; }
    QAction *openAction() const { return m_open; }
    QAction *compareAction() const { return m_compare; }

    void saveConfiguration();
    void openConfiguration();
    void compareWithFile();

private:
    enum class AfterList { Nothing, Open, Compare };
    void updateActions();
    void pickAndUse(AfterList use);
    // Runs `then` on the profile now, or after the operator list when it is needed.
    void withOperatorList(const ConfigProfile &profile, AfterList then);
    void listReadEnded();
    void applyProfile(const ConfigProfile &profile);
    void showDifferences(const ConfigProfile &profile);

    LinkSelector &m_selector;
    ModuleConfig &m_config;
    ProgrammingSession &m_programming;
    QAction *m_save;
    QAction *m_open;
    QAction *m_compare;
    AfterList m_afterList = AfterList::Nothing;
    ConfigProfile m_waiting;
    QString m_fileName;
};
