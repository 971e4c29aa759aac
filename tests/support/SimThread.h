#pragma once

#include "sim/KestrimoSim.h"

#include <QObject>
#include <QThread>

// The simulator on a thread of its own, for tests whose own thread blocks (the firmware upload
// does). Everything that touches the simulator goes through run(), on the simulator's thread.
class TSimThread {
public:
    TSimThread()
    {
        FThread.start();
        FContext.moveToThread(&FThread);
        QMetaObject::invokeMethod(&FContext, [this] { FSim = new KestrimoSim; },
                                  Qt::BlockingQueuedConnection);
    }
    ~TSimThread()
    {
        QMetaObject::invokeMethod(&FContext, [this] { delete FSim; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    TSimThread(const TSimThread &) = delete;
    TSimThread &operator=(const TSimThread &) = delete;

    // Runs f(sim) on the simulator's thread and returns its result.
    template <typename F> auto run(F &&f)
    {
        using R = decltype(f(*FSim));
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(&FContext, [&] { f(*FSim); }, Qt::BlockingQueuedConnection);
        } else {
            R result{};
            QMetaObject::invokeMethod(&FContext, [&] { result = f(*FSim); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread FThread;
    QObject FContext;
    KestrimoSim *FSim = nullptr;
};
