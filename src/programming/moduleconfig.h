#pragma once

#include "operatortablemodel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The module's twelve parameters and its operator table, as the window shows them
// and as the write pass takes them: each parameter's value and whether it is clean,
// modified (to be written) or rejected (refused by the module).
//
// A value always holds one line: a text set with a control character in it keeps
// its first line (see protocol::oneLineValue).
class ModuleConfig : public QObject {
    Q_OBJECT
public:
    // A text box, an option list (its value is the item index; the speed list
    // travels as its item's text) or the radio group.
    enum class Kind { Text, List, Radio };
    enum class State { Clean, Modified, Rejected };

    explicit ModuleConfig(QObject *parent = nullptr);

    // The tags of one kind in the order they are written.
    static const QList<int> &tagsOf(Kind kind);
    static bool has(int tag);
    static Kind kind(int tag);
    static int itemCount(int tag); // lists and the radio group; 0 for a text
    static bool isSpeedList(int tag) { return tag == SpeedTag; }
    static const QStringList &speeds(); // the speed list's items, as they travel
    static constexpr int SpeedTag = 100;
    static constexpr int CraTypeTag = 144;

    QString text(int tag) const;
    int index(int tag) const; // -1 when no item is selected
    // The value as a write sends it: the text, the speed's text, or the item index.
    QString wireValue(int tag) const;
    State state(int tag) const;
    bool isModified(int tag) const { return state(tag) == State::Modified; }
    bool isRejected(int tag) const { return state(tag) == State::Rejected; }
    bool isEnabled(int tag) const;

    // Value changes leave the state alone: marking is the field rules' decision.
    void setText(int tag, const QString &text);
    // An index outside the items selects nothing.
    void setIndex(int tag, int index);
    void mark(int tag);
    void setClean(int tag);
    // Refused by the module: emptied and disabled until a read-back brings it back.
    void reject(int tag);
    void setEnabled(int tag, bool enabled);

    OperatorTableModel &operators() { return m_operators; }
    const OperatorTableModel &operators() const { return m_operators; }

signals:
    // A value set; for a list, also when it is set again to the same item, so that
    // a view can put the item's text back over what was typed into it.
    void valueChanged(int tag);
    void stateChanged(int tag);
    void enabledChanged(int tag);
    // An item of the radio group became the selected one, whoever selected it.
    // Clearing the selection, or selecting the item already selected, says nothing.
    void itemSelected(int tag, int index);

private:
    struct Parameter {
        QString text;
        int index = -1;
        State state = State::Clean;
        bool enabled = true;
    };
    Parameter &at(int tag);
    const Parameter *find(int tag) const;

    QList<int> m_tags;
    QList<Parameter> m_parameters;
    OperatorTableModel m_operators;
};

// Value texts on the wire: a decimal integer, or nothing.
bool readDecimal(const QString &text, int &value);
