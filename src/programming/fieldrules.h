#pragma once

#include "sessionactivity.h"

#include <QObject>
#include <QString>

#include <functional>

class ModuleConfig;

// Marking a parameter as modified when the user changes it (and never when the
// program does, except for the CRA type, whose every selection runs its rule), the
// length checks of the account and subscriber codes, and the emptying of the
// parameters that depend on an option list.
class FieldRules : public QObject {
    Q_OBJECT
public:
    FieldRules(const SessionActivity &activity, ModuleConfig &config, QObject *parent = nullptr);

    // Shows an error message; the window supplies it, tests replace it.
    std::function<void(const QString &text)> showError;

    // The user's own changes.
    void EditChange(int tag);
    void ComboboxChange(int tag);
    void CBBaudrateSelect() { ComboboxChange(100); }
    // Any selection of an item of the CRA type, the user's or the program's.
    void OpcioClick(int tag);
    // The user leaves the subscriber or the account box.
    void EAbonatExit();
    void ECompteExit();
    // The user types into an option list's text.
    void CBIPServidorChange();
    void CBIPCRAChange();

    static const QString SubscriberLengthMessage;
    static const QString AccountLengthMessage;
    // The window's length check, for values given outside it (the command line, a
    // values file): its message's first line when `text` would be refused, else empty.
    static QString lengthError(int tag, const QString &text);

signals:
    // A length check failed and its message was shown: the box takes the focus back.
    void lengthRefused(int tag);

private:
    void lengthCheck(int tag, int length, const QString &message);

    const SessionActivity &m_activity;
    ModuleConfig &m_config;
};
