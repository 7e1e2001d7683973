#pragma once

#include "wizards.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RadioGroup;

// What a wizard's panel holds, as a table: the title band, the cancel button, and
// page by page its question or entry controls and its buttons, each button with the
// wizard button it stands for. The APP-server and CRA wizards are two such tables
// built by one builder.
struct WizardControl {
    enum class Kind {
        Question,  // sunken text, word-wrapped and fitted to its box
        Finished,  // "PROCESO FINALIZADO"; only the corner is given, the box fits the text
        Button,    // `rect`: corner and width (the height is every button's); `role`
        Edit,      // `rect`, `maxLength`; its caption `text` right-aligned from `captionLeft`
        TypeGroup, // "Norvel"/"Ardelo", its caption set into the box's top edge
    };
    Kind kind;
    const char *name; // also the answer's name for an entry control
    QRect rect;
    QString text;
    WizardButton role = WizardButton::Si;
    int maxLength = 0;
    int captionLeft = 0;
};

struct WizardPageLayout {
    const char *name;
    const char *picture; // drawn on the strip down the left edge
    QList<WizardControl> controls;
    // The Tab round, by name; a type group stands for its two buttons.
    QList<const char *> tabs;
};

struct WizardPanelLayout {
    const char *titleName;
    int titleHeight; // 30 or more: two lines
    QString title;
    const char *stackName;
    const char *cancelName;
    QList<WizardPageLayout> pages;
    // Where the keyboard goes when the entry starts: a control's name, and for a type
    // group which of its buttons.
    const char *firstOnEntry;
    int firstOnEntryButton = 0;

    static const WizardPanelLayout &app();
    static const WizardPanelLayout &cra();
};

// A wizard's panel as built: the page stack, the title, the cancel button, the
// buttons with what each stands for, and the entry controls, whose objectNames are
// the names of the answers they hold.
struct WizardWidgets {
    QWidget *panel = nullptr;
    QStackedWidget *pages = nullptr;
    QLabel *title = nullptr;
    QToolButton *cancel = nullptr;
    QList<QPair<QPushButton *, WizardButton>> buttons;
    QList<QLineEdit *> edits;
    QList<RadioGroup *> groups;
    QWidget *firstOnEntry = nullptr;
};

// Builds the pages into the (empty) floating panel.
WizardWidgets buildWizardPanel(QFrame *panel, const WizardPanelLayout &layout);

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

    WizardWidgets appView;
    WizardWidgets craView;
    std::unique_ptr<Wizard> app;
    std::unique_ptr<Wizard> cra;
};

WizardHost *wizardsOf(const QObject *window);
