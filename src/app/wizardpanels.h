#pragma once

#include "wizards.h"

#include <QColor>
#include <QList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RadioGroup;

// A wizard's own panel, page stack and entry controls; each control's objectName
// is the name of the answer it holds.
struct WizardWidgets {
    QWidget *panel = nullptr;
    QStackedWidget *pages = nullptr;
    QList<QLineEdit *> edits;
    QList<RadioGroup *> groups;
    QWidget *firstOnEntry = nullptr; // where the keyboard goes when the entry starts
};

// The controls of the APP-server wizard, under the names they carry (also their
// objectNames), built inside the window's PAjudaAPP panel.
struct AppWizardUi {
    WizardWidgets fields; // the panel, its page stack and its entry boxes
    QLineEdit *EAjudaIPServidor = nullptr;
    QLineEdit *EAjudaCompte = nullptr;
    QLineEdit *EAjudaTempsPolling = nullptr;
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
    WizardWidgets fields;
    RadioGroup *RGAjudaProtocol = nullptr;
    QLineEdit *EAjudaIPCra = nullptr;
    QLineEdit *EAjudaAbonat = nullptr;
    QLineEdit *EAjudaTempsXec = nullptr;
    RadioGroup *RGAjudaProtocol1 = nullptr;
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
void bindWizardView(Wizard &wizard, const WizardWidgets &view, void (*showPanel)(QWidget *panel));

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
    std::unique_ptr<Wizard> app;
    std::unique_ptr<Wizard> cra;
};

WizardHost *wizardsOf(const QObject *window);
