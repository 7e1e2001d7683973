#pragma once

#include "operatortablemodel.h"
#include "passitem.h"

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
    // The window's field of the tag (its object name) and the caption it shows; the
    // item texts of a list or of the radio group.
    static QString fieldName(int tag);
    static QString caption(int tag);
    static QString itemText(int tag, int index);
    // The most characters a text may hold: the field's typing limit, or, for the two
    // addresses, which the field does not limit, AddressLengthLimit.
    static int lengthLimit(int tag);
    static constexpr int AddressLengthLimit = 64;
    static bool isPassword(int tag) { return tag == SmsCodeTag; }
    static constexpr int SmsCodeTag = PassItem::SmsCodeTag; // masked in the journal too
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
    // How many parameters a write would send.
    int modifiedCount() const;

    // Value changes leave the state alone: marking is the field rules' decision.
    void setText(int tag, const QString &text);
    // An index outside the items selects nothing.
    void setIndex(int tag, int index);
    void mark(int tag);
    void setClean(int tag);
    // Refused by the module: emptied and disabled until a read-back brings it back.
    void reject(int tag);
    void setEnabled(int tag, bool enabled);

    // What the module holds, as far as this program knows: the value a read-back
    // brought or a write confirmed. Compared with the shown value it says whether a
    // value needs writing, whatever the user did to the field in between.
    void hold(int tag);
    bool isHeld(int tag) const;
    QString heldText(int tag) const;
    int heldIndex(int tag) const;
    // A complete read-back came (its closing line); forgetting the module (another
    // may be linked next) drops that and every held value.
    void setReadBackComplete();
    bool readBackComplete() const { return m_readBackComplete; }
    void forgetModule();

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
    void readBackCompleteChanged(bool complete);

private:
    struct Parameter {
        QString text;
        int index = -1;
        State state = State::Clean;
        bool enabled = true;
        bool held = false;
        QString heldText;
        int heldIndex = -1;
    };
    Parameter &at(int tag);
    const Parameter *find(int tag) const;

    QList<int> m_tags;
    QList<Parameter> m_parameters;
    OperatorTableModel m_operators;
    bool m_readBackComplete = false;
};

// How the window names a grid cell (row 1..16): "Operadora 4, APN".
QString operatorCellCaption(int column, int row);
// How the window names a parameter ("120") or a grid cell ("A13") it could not write.
QString itemCaption(const QString &name);

// Value texts on the wire: a decimal integer, or nothing.
bool readDecimal(const QString &text, int &value);
