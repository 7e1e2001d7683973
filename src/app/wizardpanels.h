#pragma once

#include "wizards.h"

#include <QColor>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RadioGroup;

// A wizard's own panel, page stack and entry controls.
struct AppWizardWidgets {
    QWidget *PAjudaAPP = nullptr;
    QStackedWidget *PCAJudaAPP = nullptr;
    QLineEdit *EAjudaIPServidor = nullptr;
    QLineEdit *EAjudaCompte = nullptr;
    QLineEdit *EAjudaTempsPolling = nullptr;
};

struct CraWizardWidgets {
    QWidget *PAjudaCra = nullptr;
    QStackedWidget *PCAjudaCra = nullptr;
    RadioGroup *RGAjudaProtocol = nullptr;
    QLineEdit *EAjudaIPCra = nullptr;
    QLineEdit *EAjudaAbonat = nullptr;
    QLineEdit *EAjudaTempsXec = nullptr;
    RadioGroup *RGAjudaProtocol1 = nullptr;
};

// The controls of the APP-server wizard, under the names they carry (also their
// objectNames), built inside the window's PAjudaAPP panel.
struct AppWizardUi {
    AppWizardWidgets fields; // the panel, its page stack and its entry boxes
    QLabel *LAjudaAPP = nullptr;
    QToolButton *BSortirAjudaApp = nullptr;
    QPushButton *BSITexecom = nullptr;
    QPushButton *BNOTexecom = nullptr;
    QPushButton *BEndarreraArdelo = nullptr;
    QPushButton *BSIArdelo = nullptr;
    QPushButton *BNOArdelo = nullptr;
    QPushButton *BEndarreraProg = nullptr;
    QPushButton *BProgAPP = nullptr;
    QPushButton *BTancarAJudaAPP = nullptr;
};

struct CraWizardUi {
    CraWizardWidgets fields;
    QLabel *LAjudaCra = nullptr;
    QToolButton *BSortirAjudaCra = nullptr;
    QPushButton *BSITexecomCra = nullptr;
    QPushButton *BNOTexecomCra = nullptr;
    QPushButton *BEndarreraCra = nullptr;
    QPushButton *BSIArdeloCra = nullptr;
    QPushButton *BNoArdeloCra = nullptr;
    QPushButton *BEndarreraProgCra = nullptr;
    QPushButton *BProgCra = nullptr;
    QPushButton *BAjudaTancarCra = nullptr;
    QPushButton *BEndarreraProgCra1 = nullptr;
    QPushButton *BprogCra2 = nullptr;
};

// Builds the pages into the (empty) floating panels.
AppWizardUi buildAppWizard(QFrame *panel);
CraWizardUi buildCraWizard(QFrame *panel);

// Shows a wizard's pages as it walks them and keeps its answers with its entry
// controls; `showPanel` puts the panel on top of the window.
void bindWizardView(AppWizard &wizard, const AppWizardWidgets &view,
                    void (*showPanel)(QWidget *panel));
void bindWizardView(CraWizard &wizard, const CraWizardWidgets &view,
                    void (*showPanel)(QWidget *panel));

// The colours of the wizard pages: the page and the strip down its left edge.
QColor wizardPageColour();
QColor wizardStripColour();

#include <QObject>

#include <memory>

// Holds both wizards for the window's lifetime; a child of the window, found with
// wizardsOf().
class WizardHost : public QObject {
    Q_OBJECT
public:
    explicit WizardHost(QObject *window);
    ~WizardHost() override;

    AppWizardUi appUi;
    CraWizardUi craUi;
    std::unique_ptr<AppWizard> app;
    std::unique_ptr<CraWizard> cra;
};

WizardHost *wizardsOf(const QObject *window);
