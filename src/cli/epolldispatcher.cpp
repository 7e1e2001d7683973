#include "epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

constexpr qint64 NsPerMs = 1000000;

// What wakes each kind of notifier: a hang-up or an error wakes all three, so that
// whoever waits on the descriptor hears of it, as with poll.
constexpr std::uint32_t Wakes[3] = {
    EPOLLIN | EPOLLHUP | EPOLLERR,  // QSocketNotifier::Read
    EPOLLOUT | EPOLLHUP | EPOLLERR, // QSocketNotifier::Write
    EPOLLPRI | EPOLLHUP | EPOLLERR, // QSocketNotifier::Exception
};
constexpr std::uint32_t Asks[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};

// The most descriptors heard of in one turn; more wait for the next, level-triggered.
constexpr int MostEventsATurn = 256;

const char *typeName(int type)
{
    static const char *const names[3] = {"Read", "Write", "Exception"};
    return names[type];
}

} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent) : QAbstractEventDispatcher(parent)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_wake < 0)
        return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event) != 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.storeRelaxed(0);
    emit awake();

    // A wake-up that comes while the posted events are sent is left in the
    // descriptor, so the wait below returns at once for it.
    drainWakeUps();
    QCoreApplication::sendPostedEvents();

    const bool includeTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool includeNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted.loadRelaxed();
    if (mayWait)
        emit aboutToBlock();
    if (m_interrupted.loadRelaxed())
        return false;

    int timeout = mayWait ? waitMilliseconds(includeTimers) : 0;
    int handled = 0;
    if (includeNotifiers) {
        if (timeout != 0)
            checkWatches();
        if (m_alwaysReady > 0) {
            timeout = 0;
            for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it) {
                if (it->alwaysReady)
                    markReady(it.key(), EPOLLIN | EPOLLOUT);
            }
        }
        epoll_event events[MostEventsATurn];
        int count = ::epoll_wait(m_epoll, events, MostEventsATurn, timeout);
        // More ready than one wait hands over: the rest too, before any timer due
        // this turn (a reply already in the kernel comes before a deadline). Level-
        // triggered waits hand the ready ones over in turn, so as many as there are
        // descriptors have seen them all.
        std::size_t seen = 0;
        for (;;) {
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == m_wake) {
                    // Read whatever the flag says: a wake-up whose write came after
                    // the flag was cleared would leave it readable for every wait.
                    drainWakeUps(true);
                    ++handled;
                } else {
                    markReady(events[i].data.fd, events[i].events);
                }
            }
            seen += std::size_t(qMax(count, 0));
            if (count < MostEventsATurn || seen > std::size_t(m_watches.size()))
                break;
            count = ::epoll_wait(m_epoll, events, MostEventsATurn, 0);
        }
        handled += activateNotifiers();
    } else {
        // Only a wake-up or a timer may end this wait.
        pollfd wake{m_wake, POLLIN, 0};
        if (::poll(&wake, 1, timeout) > 0) {
            drainWakeUps();
            ++handled;
        }
    }
    if (includeTimers)
        handled += activateTimers();
    return handled > 0;
}

void EpollEventDispatcher::drainWakeUps(bool readable)
{
    if (!readable && !m_wokenUp.loadAcquire())
        return;
    eventfd_t value = 0;
    ::eventfd_read(m_wake, &value);
    // Cleared after the read: a wake-up between the two wrote nothing, but its event
    // was posted before the posted events are next sent, so it is not lost.
    m_wokenUp.storeRelease(0);
}

void EpollEventDispatcher::wakeUp()
{
    if (m_wokenUp.testAndSetAcquire(0, 1))
        ::eventfd_write(m_wake, 1);
}

void EpollEventDispatcher::interrupt()
{
    m_interrupted.storeRelaxed(1);
    wakeUp();
}

// Socket notifiers

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    const int type = int(notifier->type());
    Watch &w = m_watches[fd];
    if (w.notifiers[type] && w.notifiers[type] != notifier) {
        qWarning("QSocketNotifier: Multiple socket notifiers for same socket %d and type %d", fd,
                 type);
    }
    w.notifiers[type] = notifier;
    watch(fd, w);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    std::replace(m_pending.begin(), m_pending.end(), notifier,
                 static_cast<QSocketNotifier *>(nullptr));
    const int fd = int(notifier->socket());
    const auto it = m_watches.find(fd);
    if (it == m_watches.end())
        return;
    const int type = int(notifier->type());
    if (it->notifiers[type] != notifier)
        return;
    it->notifiers[type] = nullptr;
    if (!it->notifiers[0] && !it->notifiers[1] && !it->notifiers[2]) {
        if (it->alwaysReady)
            --m_alwaysReady;
        else
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr); // may be closed already
        m_watches.erase(it);
        return;
    }
    watch(fd, *it);
}

void EpollEventDispatcher::watch(int fd, Watch &w)
{
    std::uint32_t asked = 0;
    for (int type = 0; type < 3; ++type) {
        if (w.notifiers[type])
            asked |= Asks[type];
    }
    if (w.alwaysReady || (asked == w.watched && w.watched != 0))
        return;
    epoll_event event{};
    event.events = asked;
    event.data.fd = fd;
    const bool known = w.watched != 0;
    int result = ::epoll_ctl(m_epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
    // A descriptor closed and opened again under the same number left the kernel's
    // set on its own: it is a new one.
    if (result != 0 && known && errno == ENOENT)
        result = ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    else if (result != 0 && !known && errno == EEXIST)
        result = ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
    if (result == 0) {
        w.watched = asked;
    } else if (errno == EPERM) {
        w.alwaysReady = true;
        ++m_alwaysReady;
    } else {
        qWarning("QSocketNotifier: Invalid socket %d, not watched (errno %d)", fd, errno);
    }
}

void EpollEventDispatcher::setCheckInterval(int milliseconds)
{
    m_checkEvery = qint64(milliseconds) * NsPerMs;
    m_lastCheck = 0;
}

void EpollEventDispatcher::checkWatches()
{
    const qint64 now = nowNs();
    if (m_lastCheck != 0 && now - m_lastCheck < m_checkEvery)
        return;
    m_lastCheck = now;
    // The kernel drops a closed descriptor from its set without a word, where poll
    // says POLLNVAL: asking it to watch the same again tells which are gone. A number
    // opened again since is watched afresh, as poll would; one left closed is said
    // and its notifiers are switched off, as Qt's loop does.
    std::vector<QSocketNotifier *> invalid;
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->alwaysReady || it->watched == 0)
            continue;
        epoll_event event{};
        event.events = it->watched;
        event.data.fd = it.key();
        if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, it.key(), &event) == 0)
            continue;
        if (errno == ENOENT && ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, it.key(), &event) == 0)
            continue;
        for (int type = 0; type < 3; ++type) {
            if (QSocketNotifier *notifier = it->notifiers[type]) {
                qWarning("QSocketNotifier: Invalid socket %d with type %s, disabling...", it.key(),
                         typeName(type));
                invalid.push_back(notifier);
            }
        }
    }
    for (QSocketNotifier *notifier : invalid)
        notifier->setEnabled(false);
}

void EpollEventDispatcher::markReady(int fd, std::uint32_t events)
{
    const auto it = m_watches.constFind(fd);
    if (it == m_watches.cend())
        return;
    // Listed once: a handler that turns the loop (a modal wait) finds its own turn's
    // ready notifiers while the outer turn's are still listed.
    for (int type = 0; type < 3; ++type) {
        QSocketNotifier *notifier = it->notifiers[type];
        if (notifier && (events & Wakes[type])
            && std::find(m_pending.cbegin(), m_pending.cend(), notifier) == m_pending.cend())
            m_pending.push_back(notifier);
    }
}

int EpollEventDispatcher::activateNotifiers()
{
    int activated = 0;
    QEvent event(QEvent::SockAct);
    // A notifier's handler may switch others off (they become null) or make this
    // turn's list grow; it is read by index for that reason.
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        QSocketNotifier *notifier = m_pending[i];
        if (!notifier)
            continue;
        m_pending[i] = nullptr;
        QCoreApplication::sendEvent(notifier, &event);
        ++activated;
    }
    m_pending.clear();
    return activated;
}

// Timers

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject *object)
{
    const Timer timer{timerId,     interval, timerType, object, nowNs() + interval * NsPerMs,
                      m_started++, false};
    m_timers.insert(timerId, timer);
    m_queue.insert(placeOf(timer));
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return false;
    m_queue.erase(placeOf(*it));
    m_timers.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    bool any = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->object == object) {
            m_queue.erase(placeOf(*it));
            it = m_timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo>
EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> timers;
    for (const Timer &t : m_timers) {
        if (t.object == object)
            timers.append(TimerInfo(t.id, int(t.interval), t.type));
    }
    return timers;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto it = m_timers.constFind(timerId);
    if (it == m_timers.cend())
        return -1;
    const qint64 left = it->deadline - nowNs();
    return left <= 0 ? 0 : int((left + NsPerMs / 2) / NsPerMs);
}

int EpollEventDispatcher::waitMilliseconds(bool includeTimers) const
{
    if (!includeTimers)
        return -1;
    // The earliest deadline of a timer not firing now: one whose handler is running
    // (a nested loop in it) cannot fire again, and must not shorten the wait.
    for (const Place &place : m_queue) {
        if (m_timers.constFind(std::get<2>(place))->firing)
            continue;
        const qint64 left = std::get<0>(place) - nowNs();
        if (left <= 0)
            return 0;
        // Rounded up: woken early, the loop would turn without work until the deadline.
        return int(std::min<qint64>((left + NsPerMs - 1) / NsPerMs, INT_MAX));
    }
    return -1;
}

int EpollEventDispatcher::activateTimers()
{
    if (m_queue.empty())
        return 0;
    const qint64 now = nowNs();
    // The timers due now, by deadline and then in the order they were started;
    // those started by a handler below are not among them.
    std::vector<int> due;
    for (auto place = m_queue.cbegin(); place != m_queue.cend() && std::get<0>(*place) <= now;
         ++place)
        due.push_back(std::get<2>(*place));
    int activated = 0;
    for (const int id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end() || it->firing || it->deadline > now)
            continue;
        // The next deadline keeps the rhythm; one missed entirely starts afresh.
        m_queue.erase(placeOf(*it));
        it->deadline += it->interval * NsPerMs;
        if (it->deadline < now)
            it->deadline = now + it->interval * NsPerMs;
        m_queue.insert(placeOf(*it));
        it->firing = true;
        QObject *object = it->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        ++activated;
        it = m_timers.find(id); // the handler may have stopped it, or started others
        if (it != m_timers.end())
            it->firing = false;
    }
    return activated;
}
