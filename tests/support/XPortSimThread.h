#pragma once

#include "core/XPort.h"
#include "sim/SimXPort.h"

#include <QMetaObject>
#include <QThread>

#include <functional>

// A simulated network module on its own thread, bound to 127.0.0.1 on a free port, because the
// client blocks the thread that calls it. While it lives, new TXPort clients talk to it.
class TXPortSimThread {
public:
    TXPortSimThread()
    {
        FThread.start();
        FSim = new SimXPort;
        FSim->moveToThread(&FThread);
        Run([this](SimXPort &sim) { FPort = sim.start(QHostAddress::LocalHost, 0); });
        FSaved = TXPort::DefaultOptions();
        TXPortOptions &o = TXPort::DefaultOptions();
        o.Broadcast = QStringLiteral("127.0.0.1");
        o.Port = FPort;
        // Loopback answers come at once; a short wait keeps every search quick.
        o.SearchTimeoutMs = 150;
        o.ConnectTimeoutMs = 1000;
    }
    ~TXPortSimThread()
    {
        TXPort::DefaultOptions() = FSaved;
        Run([](SimXPort &sim) { sim.stop(); });
        QMetaObject::invokeMethod(FSim, [s = FSim] { delete s; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    TXPortSimThread(const TXPortSimThread &) = delete;
    TXPortSimThread &operator=(const TXPortSimThread &) = delete;

    quint16 Port() const { return FPort; }
    // Runs f with the module on the module's thread and waits for it.
    void Run(const std::function<void(SimXPort &)> &f)
    {
        QMetaObject::invokeMethod(FSim, [this, &f] { f(*FSim); }, Qt::BlockingQueuedConnection);
    }
    template <typename T> T Get(const std::function<T(SimXPort &)> &f)
    {
        T value{};
        Run([&](SimXPort &sim) { value = f(sim); });
        return value;
    }

private:
    QThread FThread;
    SimXPort *FSim = nullptr;
    quint16 FPort = 0;
    TXPortOptions FSaved;
};
