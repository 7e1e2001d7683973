#pragma once

#include "wizards.h"

#include <QColor>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// The controls of the APP-server wizard, under the names they carry (also their
// objectNames), built inside the window's PAjudaAPP panel.
struct AppWizardUi {
    AppWizardWidgets fields; // the panel, its page stack, its entry boxes and the main fields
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

// Builds the pages into the (empty) floating panels. `fields` brings the main
// window's fields of the group; the rest of it is filled in.
AppWizardUi buildAppWizard(QFrame *panel, const AppWizardWidgets &mainFields);
CraWizardUi buildCraWizard(QFrame *panel, const CraWizardWidgets &mainFields);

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
