#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

#include <atomic>
#include <thread>

// A UDP port that nobody uses at the moment of asking.
inline quint16 FreeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// A TCP port that nobody listens on at the moment of asking.
inline quint16 FreeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether another thread could take the lock now (the receive thread's view of it).
template <typename Lock> bool FreeForOtherThreads(Lock &lock)
{
    std::atomic<bool> free = false;
    std::thread probe([&] {
        free = lock.tryLock(1000);
        if (free)
            lock.unlock();
    });
    probe.join();
    return free;
}
