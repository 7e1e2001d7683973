#pragma once

#include "wizardsteps.h"

#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QWidget;
class RadioGroup;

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

// The main window's fields a wizard fills, and the wizard's own panel and controls.
struct AppWizardWidgets {
    QWidget *PAjudaAPP = nullptr;
    QStackedWidget *PCAJudaAPP = nullptr;
    QLineEdit *EAjudaIPServidor = nullptr;
    QLineEdit *EAjudaCompte = nullptr;
    QLineEdit *EAjudaTempsPolling = nullptr;

    QComboBox *CBIPServidor = nullptr;
    QLineEdit *EIPServidor = nullptr;
    QLineEdit *ECompte = nullptr;
    QLineEdit *ETempsPolling = nullptr;
};

struct CraWizardWidgets {
    QWidget *PAjudaCra = nullptr;
    QStackedWidget *PCAjudaCra = nullptr;
    RadioGroup *RGAjudaProtocol = nullptr;
    QLineEdit *EAjudaIPCra = nullptr;
    QLineEdit *EAjudaAbonat = nullptr;
    QLineEdit *EAjudaTempsXec = nullptr;
    RadioGroup *RGAjudaProtocol1 = nullptr;

    QComboBox *CBIPCRA = nullptr;
    RadioGroup *RGProtocol = nullptr;
    QLineEdit *EIPCra = nullptr;
    QLineEdit *EAbonat = nullptr;
    QLineEdit *ETempsXec = nullptr;
};

// Base of both wizards: the page stack walked through a state table, the panel
// shown and hidden. Everything a wizard puts into the main fields goes in as the
// program's change (setText, setCurrentIndex), so the fields' user-edit rules stay
// quiet; only the radio group's click rule answers, as it does to any selection.
class Wizard {
public:
    Wizard(const std::vector<WizardStep> &steps, QWidget *panel, QStackedWidget *pages);
    virtual ~Wizard() = default;

    // Shows the panel on top of the window; the window supplies it.
    std::function<void(QWidget *panel)> showPanel;

    int page() const; // WizardClosed while the panel is hidden
    bool isOpen() const;

protected:
    void open(); // page 0, panel shown
    void step(WizardButton button);
    void close();
    virtual void apply(WizardEffect effect) = 0;

private:
    const std::vector<WizardStep> &m_steps;
    QWidget *m_panel;
    QStackedWidget *m_pages;
};

class AppWizard : public Wizard {
public:
    explicit AppWizard(const AppWizardWidgets &widgets);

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

protected:
    void apply(WizardEffect effect) override;

private:
    void setServer(int option, const QString &address, const QString &account,
                   const QString &pollingTime);

    AppWizardWidgets m_w;
    AppWizardBackup m_backup;
};

class CraWizard : public Wizard {
public:
    explicit CraWizard(const CraWizardWidgets &widgets);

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

protected:
    void apply(WizardEffect effect) override;

private:
    void setCraTexts(const QString &address, const QString &subscriber, const QString &pollingTime);

    CraWizardWidgets m_w;
    CraWizardBackup m_backup;
};
