#pragma once

#include "sessionactivity.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class RadioGroup;
struct ParameterFields;

// The fields of the parameter groups that the rules below act on.
struct FieldRuleWidgets {
    QComboBox *CBBaudrate = nullptr;
    QComboBox *CBIPServidor = nullptr;
    QLineEdit *EIPServidor = nullptr;
    QLineEdit *ECompte = nullptr;
    QLineEdit *ETempsPolling = nullptr;
    QComboBox *CBIPCRA = nullptr;
    RadioGroup *RGProtocol = nullptr;
    QLineEdit *EIPCra = nullptr;
    QLineEdit *EAbonat = nullptr;
    QLineEdit *ETempsXec = nullptr;
};

// Marking a field as modified when the user changes it (and never when the program
// does), the length checks of the account and subscriber codes, and the emptying of
// the fields that depend on an option list.
class FieldRules : public QObject {
    Q_OBJECT
public:
    FieldRules(const SessionActivity &activity, const ParameterFields &fields,
               const FieldRuleWidgets &widgets, QObject *parent = nullptr);

    // Shows an error message box; tests replace it.
    std::function<void(const QString &text)> showError;

    void EditChange(QLineEdit *edit);
    void ComboboxChange(QComboBox *list);
    void CBBaudrateSelect(QComboBox *list) { ComboboxChange(list); }
    void OpcioClick(RadioGroup *group);
    void EAbonatExit();
    void ECompteExit();
    void CBIPServidorChange();
    void CBIPCRAChange();

    static const QString SubscriberLengthMessage;
    static const QString AccountLengthMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lengthCheck(QLineEdit *edit, int length, const QString &message);

    const SessionActivity &m_activity;
    const ParameterFields &m_fields;
    FieldRuleWidgets m_w;
};
