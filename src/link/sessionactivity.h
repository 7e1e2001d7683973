#pragma once

#include <QObject>

// What the program is doing with the module, and whether it is busy. Busy is state,
// not decoration: the option lists and the radio group refuse to be marked as
// modified while it is set, and a front end shows it (the window as the hourglass).
// The two are kept apart because they do not move together: a silent supervisor
// tick clears busy while a read-back goes on, and the read-back's next reply sets
// it again. Owned by the module link; the programming code reports through it.
class SessionActivity : public QObject {
    Q_OBJECT
public:
    enum class Kind { Idle, ReadingBack, ReadingOperators, Writing };
    Q_ENUM(Kind)

    using QObject::QObject;

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    bool busy() const { return m_busy; }
    // Setting it twice and clearing it once leaves it clear, as one flag would.
    void setBusy(bool busy);

signals:
    void kindChanged(SessionActivity::Kind kind);
    void busyChanged(bool busy);

private:
    Kind m_kind = Kind::Idle;
    bool m_busy = false;
};
