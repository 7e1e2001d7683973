#pragma once

#include "wizardsteps.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <vector>

class ModuleConfig;

// A wizard: pages walked through a state table, the entry page's answers, and the
// group of fields it fills. The APP-server and the CRA wizards are this one class
// on two tables. Everything a wizard puts into the configuration goes in as the
// program's change, so the user-edit rules stay quiet; only the CRA type's rule
// answers, as it does to any selection. The window shows the pages and binds the
// entry controls, whose names are the answers' names.
class Wizard : public QObject {
    Q_OBJECT
public:
    // One field a step sets: to an item of its list (-1: none), emptied, or to an
    // answer typed on the entry page.
    struct Set {
        enum class From { Item, Empty, Answer };
        int tag;
        From from;
        int item = -1;
        QString answer;
    };
    // What a step's effect does, in order: the fields it sets, then whether it
    // starts the entry page afresh and whether it marks the whole group to write.
    struct Effect {
        WizardEffect effect;
        QList<Set> sets;
        bool startsEntry = false;
        bool marksGroup = false;
    };
    struct Table {
        std::vector<WizardStep> steps;
        std::vector<Effect> effects;
        // Backed up at the opening, put back by cancel, marked at the end; in that
        // order.
        QList<int> group;
        // The entry page's answers when it starts, by the entry control's name.
        QVariantHash entryStart;
    };
    static const Table &appTable();
    static const Table &craTable();

    Wizard(const Table &table, ModuleConfig &config, QObject *parent = nullptr);

    // Opens at page 0, backing up what the group holds now.
    void open();
    // A button of the page showing; a page without that button ignores it.
    void press(WizardButton button);
    // Closes from any page, putting back the values and selections of the opening.
    // A field that turned red meanwhile stays red.
    void cancel();

    int page() const { return m_page; } // WizardClosed while the panel is hidden
    bool isOpen() const { return m_page != WizardClosed; }

    // What the installer typed, by the entry control's name.
    const QVariantHash &answers() const { return m_answers; }
    void setAnswer(const QString &name, const QVariant &value) { m_answers[name] = value; }
    void setAnswers(const QVariantHash &answers) { m_answers = answers; }
    // What a field of the group held at the opening: its item, or its text.
    QVariant backup(int tag) const { return m_backup.value(tag); }

signals:
    void opened();              // at page 0: the panel is shown on top of the window
    void pageChanged(int page); // WizardClosed: the panel is hidden
    // The entry page's answers were set afresh: the controls show them and the
    // keyboard goes to the first one.
    void entryStarted();

private:
    void setPage(int page);
    void apply(WizardEffect effect);
    void put(int tag, const QVariant &value);

    const Table &m_table;
    ModuleConfig &m_config;
    int m_page = WizardClosed;
    QHash<int, QVariant> m_backup;
    QVariantHash m_answers;
};
