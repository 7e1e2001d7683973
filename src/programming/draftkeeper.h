#pragma once

#include "draftstore.h"
#include "sessionclock.h"

#include <QObject>
#include <QStringList>

#include <optional>

class ModuleConfig;
class ModuleLink;
class ProgrammingSession;

// Keeps a draft of what is marked to write for the module in hand, so that typed
// changes outlive a dropped link, the program's end or a crash. The draft is saved
// a second after the marks last changed, and removed when no mark is left; the link's
// loss saves it at once, before the fields are emptied. Only a module that gave its
// IMEI has a draft, and only the same IMEI is offered it back: once the module's
// read-back is complete and its identity known, a kept draft is offered, and put back
// on the user's word (marking only what differs from what the module holds now).
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int SaveAfter = 1000; // ms after the last change of the marks

    // The pause before saving is counted on `clock`: the event loop's by default,
    // whatever clock the session's exchanges run on.
    DraftKeeper(ModuleLink &session, ProgrammingSession &programming, DraftStore store,
                SessionClock &clock = SessionClock::system(), QObject *parent = nullptr);
    // Saves what is pending: closing the program loses nothing.
    ~DraftKeeper() override;

    const DraftStore &store() const { return m_store; }
    // The draft offered for the module in hand, until it is recovered or discarded.
    const std::optional<Draft> &offer() const { return m_offer; }

    // Puts the offered draft back. When it has cells and no complete operator list
    // was read, the list is read first. Nothing is sent to the module.
    void recover();
    // The offered draft is forgotten, its file removed; what is marked now stays.
    void discard();
    // Removes a kept draft of another module (from the history).
    void discardKept(const QString &imei);
    // Writes what is pending now.
    void saveNow();

signals:
    // A draft was found for the module in hand: `changes` it can put back.
    void offered(int changes);
    // The draft is back: parameters and cells marked red, and the passwords that were
    // typed but not kept (by parameter tag or cell name), to be typed again.
    void recovered(int parameters, int cells, const QStringList &passwordsToRetype);
    // The offered draft held nothing the module does not already hold: it is gone.
    void droppedUnneeded();
    // The module's draft file was unreadable and was renamed to `path`.
    void setAside(const QString &path);
    // A draft could not be written (said once per module in hand).
    void saveFailed(const QString &error);

private:
    void moduleIdentified(const QString &imei);
    void readBackCompleted();
    void lookForDraft();
    void marksChanged();
    void moduleGone();
    void apply();
    // What putting `draft` back would mark on the module in hand, passwords included.
    int changesIn(const Draft &draft) const;
    // What is marked now, over what the offer still holds.
    Draft capture() const;

    ProgrammingSession &m_programming;
    ModuleConfig &m_config;
    DraftStore m_store;
    ClockTimer *m_saveTimer;
    QString m_imei;    // the module in hand, once it gave its IMEI
    QString m_version; // its version reply
    bool m_readBackComplete = false;
    bool m_looked = false; // the store was looked at for this module
    bool m_applyAfterList = false;
    bool m_failureSaid = false;
    std::optional<Draft> m_offer;
};
