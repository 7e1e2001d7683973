#pragma once

#include <QCoreApplication>
#include <QTest>

// A suite's main without a display: Qt's own, or, built with ARDELO_EPOLL_LOOP, the
// same suite over the command line's own event loop, which must keep every rule of
// Qt's that the code relies on.
#ifdef ARDELO_EPOLL_LOOP
#include "epolldispatcher.h"
#define ARDELO_GUILESS_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication::setEventDispatcher(new EpollEventDispatcher);                            \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
#else
#define ARDELO_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)
#endif
