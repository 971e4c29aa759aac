#pragma once

#include "core/XPort.h"
#include "sim/SimXPort.h"

#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// A simulated network module on its own thread, bound to a loopback address (127.0.0.1 unless
// given) on a free or a given port, because the client blocks the thread that calls it. While it lives, new TXPort clients talk to it.
// Work reaches the thread through a queue under the standard library's lock, which thread
// checkers can follow (Qt's own event hand-over is hidden from them).
class TXPortSimThread {
public:
    explicit TXPortSimThread(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                             quint16 port = 0)
    {
        QObject::connect(&FThread, &QThread::started, [this] {
            FPump = new QTimer;
            FPump->setInterval(1);
            QObject::connect(FPump, &QTimer::timeout, [this] { Pump(); });
            FPump->start();
        });
        FThread.start();
        // Never beyond the loopback network.
        const QHostAddress bind = address.isLoopback() ? address : QHostAddress(QHostAddress::LocalHost);
        Post([this, bind, port] {
            FSim = new SimXPort;
            FPort = FSim->start(bind, port);
        });
        // Whatever the environment says, a test sends only to the module on loopback.
        qunsetenv("QVL_BROADCAST_ADDRESS");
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
        Post([this] {
            delete FSim;
            delete FPump;
        });
        FThread.quit();
        FThread.wait();
        // QThread::wait orders the thread's end before this by means the thread sanitizer
        // cannot see; the thread's last use of the lock shows it.
        std::lock_guard lock(FLock);
    }
    TXPortSimThread(const TXPortSimThread &) = delete;
    TXPortSimThread &operator=(const TXPortSimThread &) = delete;

    quint16 Port() const { return FPort; }
    // Runs f with the module on the module's thread and waits for it.
    void Run(const std::function<void(SimXPort &)> &f)
    {
        Post([this, &f] { f(*FSim); });
    }
    template <typename T> T Get(const std::function<T(SimXPort &)> &f)
    {
        T value{};
        Run([&](SimXPort &sim) { value = f(sim); });
        return value;
    }

private:
    void Post(std::function<void()> job)
    {
        std::unique_lock lock(FLock);
        FJobs.push_back(std::move(job));
        const unsigned ticket = ++FPosted;
        FDone.wait(lock, [&] { return FFinished >= ticket; });
    }
    void Pump()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(FLock);
                if (FJobs.empty())
                    return;
                job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            job();
            std::lock_guard lock(FLock);
            ++FFinished;
            FDone.notify_all();
        }
    }

    QThread FThread;
    QTimer *FPump = nullptr; // lives on the module's thread
    SimXPort *FSim = nullptr;
    quint16 FPort = 0;
    TXPortOptions FSaved;
    std::mutex FLock;
    std::condition_variable FDone;
    std::deque<std::function<void()>> FJobs;
    unsigned FPosted = 0;
    unsigned FFinished = 0;
};
