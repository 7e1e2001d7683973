#pragma once

#include "wizardsteps.h"

#include <QObject>
#include <QString>

#include <vector>

class ModuleConfig;

// What the APP group held when its wizard was opened; only its cancel reads it.
struct AppWizardBackup {
    int serverOption = -1; // selected item of CBIPServidor
    QString serverAddress;
    QString account;
    QString pollingTime;
};

// What the CRA group held when its wizard was opened; only its cancel reads it.
struct CraWizardBackup {
    int craOption = -1; // selected item of CBIPCRA
    int craType = -1;   // selected item of RGProtocol
    QString craAddress;
    QString subscriber;
    QString pollingTime;
};

// What the installer typed into a wizard's own entry page.
struct AppWizardAnswers {
    QString address;     // EAjudaIPServidor
    QString account;     // EAjudaCompte
    QString pollingTime; // EAjudaTempsPolling
};

struct CraWizardAnswers {
    int type = -1;       // RGAjudaProtocol, on the entry page
    QString address;     // EAjudaIPCra
    QString subscriber;  // EAjudaAbonat
    QString pollingTime; // EAjudaTempsXec
    int typeOnly = -1;   // RGAjudaProtocol1, on the page that asks for the type alone
};

// Base of both wizards: the pages walked through a state table. Everything a
// wizard puts into the configuration goes in as the program's change, so the
// user-edit rules stay quiet; only the CRA type's rule answers, as it does to any
// selection. The window shows the pages and binds the entry boxes.
class Wizard : public QObject {
    Q_OBJECT
public:
    Wizard(const std::vector<WizardStep> &steps, ModuleConfig &config, QObject *parent = nullptr);

    int page() const { return m_page; } // WizardClosed while the panel is hidden
    bool isOpen() const { return m_page != WizardClosed; }

signals:
    void opened();              // at page 0: the panel is shown on top of the window
    void pageChanged(int page); // WizardClosed: the panel is hidden
    // The entry page's answers were set afresh: the boxes show them and the keyboard
    // goes to the first one.
    void entryStarted();

protected:
    void open();
    void step(WizardButton button);
    void close();
    virtual void apply(WizardEffect effect) = 0;

    ModuleConfig &m_config;

private:
    void setPage(int page);

    const std::vector<WizardStep> &m_steps;
    int m_page = WizardClosed;
};

class AppWizard : public Wizard {
    Q_OBJECT
public:
    explicit AppWizard(ModuleConfig &config, QObject *parent = nullptr);

    void BAjudaAPPClick();
    void BSITexecomClick() { step(WizardButton::Si); }
    void BNOTexecomClick() { step(WizardButton::No); }
    void BEndarreraClick() { step(WizardButton::Atras); }
    void BSIArdeloClick() { step(WizardButton::Si); }
    void BNOArdeloClick() { step(WizardButton::No); }
    void BProgAPPClick() { step(WizardButton::Programar); }
    void BTancarAJudaAPPClick() { step(WizardButton::Cerrar); }
    void BSortirAjudaAppClick();

    const AppWizardBackup &backup() const { return m_backup; }
    const AppWizardAnswers &answers() const { return m_answers; }
    void setAnswers(const AppWizardAnswers &answers) { m_answers = answers; }

protected:
    void apply(WizardEffect effect) override;

private:
    void setServer(int option, const QString &address, const QString &account,
                   const QString &pollingTime);

    AppWizardBackup m_backup;
    AppWizardAnswers m_answers;
};

class CraWizard : public Wizard {
    Q_OBJECT
public:
    explicit CraWizard(ModuleConfig &config, QObject *parent = nullptr);

    void BAjudaCraClick();
    void BSITexecomCraClick() { step(WizardButton::Si); }
    void BNOTexecomCraClick() { step(WizardButton::No); }
    void BEndarreraCraClick() { step(WizardButton::Atras); }
    void BSIArdeloCraClick() { step(WizardButton::Si); }
    void BNoArdeloCraClick() { step(WizardButton::No); }
    void BProgCraClick() { step(WizardButton::Programar); }
    void BEndarreraProgCra1Click() { step(WizardButton::Atras); }
    void BprogCra2Click() { step(WizardButton::Programar); }
    void BAjudaTancarCraClick() { step(WizardButton::Cerrar); }
    void BSortirAjudaCraClick();

    const CraWizardBackup &backup() const { return m_backup; }
    const CraWizardAnswers &answers() const { return m_answers; }
    void setAnswers(const CraWizardAnswers &answers) { m_answers = answers; }

protected:
    void apply(WizardEffect effect) override;

private:
    void setCraTexts(const QString &address, const QString &subscriber, const QString &pollingTime);

    CraWizardBackup m_backup;
    CraWizardAnswers m_answers;
};
