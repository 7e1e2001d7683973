#pragma once

#include "replyrouter.h"

#include <QByteArray>
#include <QString>

// The one place that decides a module is there or gone, and nothing else: it writes
// nothing and calls no one. A version reply links the module when it arrives; at
// each tick of TimerCircuit its owner (the module link) asks whether the tick heard
// anything; a silent one is a miss while a reply was owed (a handshake gone
// unanswered), and the handshake goes out again; three misses in a row lose the
// link. The tick's end says what follows: the session of a linked module opens, or
// the link is lost (with its session, if one was open).
class LinkSupervisor {
public:
    static constexpr int NormalInterval = 3000;
    static constexpr int MissInterval = 1000;
    static constexpr int FullRetries = 3;

    // Where the link stands: nothing answers; a module answered the handshake (its
    // session opens at the next tick); its session is open.
    enum class Standing { Unlinked, Linked, SessionOpen };
    // What a tick's end decided.
    enum class TickEnd { Steady, SessionOpens, LinkLost, SessionLost };

    // A line the module is heard by (the router's verdict): the module is alive. True
    // for a version reply with " Ver " in it: it links the module at once, and gives
    // its title.
    bool lineHeard(ReplyRule rule, const QString &line);
    // A line came over TCP, routed or not: the module is alive.
    void alive() { m_retries = FullRetries; }

    // A silent tick: a miss if a reply was owed and misses are left; true if counted.
    bool missed(bool replyOwed);
    // The port was found closed at a silent tick and opened again: a session on it
    // opens anew once its module answers.
    void portReopened();
    // The tick is over: what was heard counts no more, and the standing moves on.
    TickEnd endTick();

    // What the module said so far does not make the next tick a heard one (an item
    // goes out; a write pass's step starts from silence).
    void forgetHeard() { m_heard = false; }
    // The count starts full (a write pass begins or ends, a read-back starts).
    void fillRetries() { m_retries = FullRetries; }
    // The device is gone: nothing it said counts for the next one.
    void forgetModule()
    {
        m_heard = false;
        m_versionHeard = false;
    }
    // A new port, device or side: nothing heard counts, the count starts full.
    void startAfresh();
    // Back to the disconnected state: nothing linked, no session.
    void unlink() { m_standing = Standing::Unlinked; }

    Standing standing() const { return m_standing; }
    bool sessionOpen() const { return m_standing == Standing::SessionOpen; }
    // Something was heard since the last tick.
    bool heard() const { return m_heard || m_versionHeard; }
    // The linked module's version title (ISO-8859-1), as its handshake reply gave it.
    const QByteArray &versionTitle() const { return m_versionTitle; }

private:
    bool versionReply(const QString &line);

    Standing m_standing = Standing::Unlinked;
    int m_retries = FullRetries;
    bool m_heard = false;
    // A version reply came since the last tick: a read-back's lines after it do not
    // make the tick silent.
    bool m_versionHeard = false;
    QByteArray m_versionTitle;
};
