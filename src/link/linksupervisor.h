#pragma once

#include "intervaltimer.h"
#include "linkside.h"
#include "replyrouter.h"
#include "requestchannel.h"

#include <QByteArray>
#include <QString>

// What the supervisor needs from the link that owns it: the link owns the side and
// tells its owner; the supervisor owns the decisions and their order.
class SupervisorHost {
public:
    virtual ~SupervisorHost() = default;
    virtual void endBusy() = 0;
    // Before a silent tick's handshake: the side looks for its way (the serial side
    // reopens its port).
    virtual LinkSide::Readiness readyToGreet() = 0;
    virtual void showLinked(const QByteArray &versionTitle) = 0; // titles
    virtual void showLinkLost() = 0;                             // nothing linked
    virtual void openSession() = 0;  // the connected state, reports on, read-back
    virtual void closeSession() = 0; // back to the disconnected state
};

// The one place that decides a module is there or gone. A version reply links the
// module when it arrives; the tick of TimerCircuit decides when the handshake goes
// out, opens the session of a linked module, counts the ticks that heard nothing
// while a reply was awaited (each a handshake gone unanswered), and after three
// such ticks in a row declares the link lost.
class LinkSupervisor {
public:
    static constexpr int NormalInterval = 3000;
    static constexpr int MissInterval = 1000;
    static constexpr int FullRetries = 3;

    // Where the link stands: nothing answers; a module answered the handshake (its
    // session opens at the next tick); its session is open.
    enum class Standing { Unlinked, Linked, SessionOpen };

    LinkSupervisor(IntervalTimer &timer, RequestChannel &requests, SupervisorHost &host)
        : m_timer(timer), m_requests(requests), m_host(host)
    {
    }

    void tick();

    // A line the module is heard by (the router's verdict): the module is alive; a
    // version reply with " Ver " in it links it at once.
    void lineHeard(ReplyRule rule, const QString &line);
    // A line came over TCP, routed or not: the module is alive.
    void alive() { m_retries = FullRetries; }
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
    // A new port or device: nothing heard counts, the count starts full.
    void startAfresh();
    // The transport the module is reached on changed (the request channel's sender
    // says which it is now): nothing heard on the old one counts, nothing is linked.
    void switchTransport();
    // Back to the disconnected state: nothing linked, no session.
    void unlink() { m_standing = Standing::Unlinked; }

    Standing standing() const { return m_standing; }
    bool linked() const { return m_standing != Standing::Unlinked; }
    bool sessionOpen() const { return m_standing == Standing::SessionOpen; }
    bool remote() const { return m_requests.remote(); }
    int retries() const { return m_retries; }
    // Something was heard since the last tick.
    bool heard() const { return m_heard || m_versionHeard; }
    bool versionHeard() const { return m_versionHeard; }
    // The linked module's version title (ISO-8859-1), as its handshake reply gave it.
    const QByteArray &versionTitle() const { return m_versionTitle; }

private:
    void silentTick();
    void versionReply(const QString &line);

    IntervalTimer &m_timer;
    RequestChannel &m_requests;
    SupervisorHost &m_host;
    Standing m_standing = Standing::Unlinked;
    int m_retries = FullRetries;
    bool m_heard = false;
    // A version reply came since the last tick: a read-back's lines after it do not
    // make the tick silent.
    bool m_versionHeard = false;
    QByteArray m_versionTitle;
};
