/*
 * Stores each new value before emitting, so slots reading it back agree; repeats emit nothing.
 */
#include "sessionactivity.h"

void SessionActivity::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit kindChanged(kind);
}

void SessionActivity::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}
