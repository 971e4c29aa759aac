#pragma once

#include "sim/KestrimoSim.h"
#include "sim/SimBootloader.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <type_traits>
#include <vector>

// The simulator on a thread of its own, for tests whose own thread blocks (the firmware upload
// does). Everything that touches the simulator goes through run(), on the simulator's thread.
// The hand-over uses only standard mutexes and promises (the simulator's thread looks for work
// every millisecond), so that the thread sanitizer sees all of it: Qt's own locks and posted
// events are not built with it.
class TSimThread {
public:
    TSimThread() { FWorker.Start(); }
    ~TSimThread() { FWorker.Stop(); }
    TSimThread(const TSimThread &) = delete;
    TSimThread &operator=(const TSimThread &) = delete;

    // Runs f(sim) on the simulator's thread and returns its result.
    template <typename F> auto run(F &&f)
    {
        using R = decltype(f(std::declval<KestrimoSim &>()));
        if constexpr (std::is_void_v<R>) {
            FWorker.Do([&](KestrimoSim &sim) { f(sim); });
        } else {
            R result{};
            FWorker.Do([&](KestrimoSim &sim) { result = f(sim); });
            return result;
        }
    }

private:
    class Worker : public QThread {
    public:
        void Start()
        {
            std::future<void> ready = FReady.get_future();
            start();
            ready.wait();
        }
        void Stop()
        {
            FQuit = true;
            wait();
            // QThread::wait orders the thread's end before this by means the thread sanitizer
            // cannot see; the thread's last lock of the mutex shows it.
            std::lock_guard lock(FMutex);
        }
        void Do(const std::function<void(KestrimoSim &)> &job)
        {
            std::promise<void> done;
            {
                std::lock_guard lock(FMutex);
                FJobs.push_back([&](KestrimoSim &sim) {
                    job(sim);
                    done.set_value();
                });
            }
            done.get_future().wait();
        }

    protected:
        void run() override
        {
            Serve();
            std::lock_guard lock(FMutex); // the last thing the thread does; see Stop
        }
        void Serve()
        {
            KestrimoSim sim;
            QTimer poll;
            poll.setInterval(1);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                std::vector<std::function<void(KestrimoSim &)>> jobs;
                {
                    std::lock_guard lock(FMutex);
                    jobs.swap(FJobs);
                }
                for (const auto &job : jobs)
                    job(sim);
                if (FQuit)
                    exit();
            });
            poll.start();
            FReady.set_value();
            exec();
        }

    private:
        std::promise<void> FReady;
        std::atomic<bool> FQuit = false;
        std::mutex FMutex;
        std::vector<std::function<void(KestrimoSim &)>> FJobs;
    };

    Worker FWorker;
};

// On the simulator's thread: every port of the device goes away once its bootloader has
// programmed that many pages, as an unplugged cable would.
inline void StopAfterPages(KestrimoSim &sim, int pages)
{
    auto *watch = new QTimer(&sim);
    QObject::connect(watch, &QTimer::timeout, &sim, [&sim, watch, pages] {
        if (sim.bootloader().pagesProgrammed() >= pages) {
            sim.stop();
            watch->stop();
        }
    });
    watch->start(1);
}
