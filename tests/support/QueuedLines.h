#pragma once

#include "core/Comms.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

// Waits for a queued line of a serial or TCP channel that starts with prefix, taking the lines
// before it out of the queue; empty when none came in time.
inline QByteArray WaitQueuedLine(TComm &comm, const QByteArray &prefix, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        {
            QMutexLocker lock(&comm.Lock());
            auto &queue = comm.Queue();
            while (!queue.empty()) {
                const QByteArray line = std::move(queue.front().Line);
                queue.pop_front();
                if (line.startsWith(prefix))
                    return line;
            }
        }
        QThread::msleep(2);
    }
    return {};
}
