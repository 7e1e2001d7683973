#pragma once

#include <QList>

#include <functional>

// How many modules may be linked at once by default, given how many files the
// process may hold open: two for each (its port or connection, and the lock or the
// journal for a moment), with room kept for the program itself; never more than
// MaxDefaultJobs, which keeps memory in bounds.
inline constexpr int MaxDefaultJobs = 1000;
int defaultJobs(int openFileLimit);

// The modules of a run, started in their order with at most `limit` under way at
// once: each one that ends makes room for the next. What starting means is the
// caller's; a start may end its module at once (a port that cannot be opened), and
// the queue then goes on with the next without starting it from inside that one.
class JobQueue {
public:
    using Start = std::function<void(int index)>;

    JobQueue(int count, int limit, Start start);

    // Starts modules until the limit is reached or none waits.
    void fill();
    // Module `index` has ended; the next one waiting starts.
    void ended(int index);
    // Nothing more starts; the modules still waiting, in order.
    QList<int> stop();

    int count() const { return m_count; }
    int underWay() const { return m_underWay; }
    int waiting() const { return m_count - m_next; }
    int endedCount() const { return m_ended; }
    bool allEnded() const { return m_ended == m_count; }

private:
    int m_count;
    int m_limit;
    Start m_start;
    int m_next = 0;
    int m_underWay = 0;
    int m_ended = 0;
    bool m_filling = false;
    bool m_stopped = false;
};
