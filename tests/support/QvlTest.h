#pragma once

#include "ui/Application.h"

#include <QNetworkProxy>
#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, which reports errors that
// escape an event handler instead of terminating.
#define QVL_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        /* loopback only: never ask the system for proxies */                                      \
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
