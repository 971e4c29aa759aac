/*
 * Blocks the calling thread for the given time multiplied by a shared atomic scale; a result below
 * 1 ms skips the sleep.
 */
#include "core/Pause.h"

#include <QThread>

#include <atomic>

namespace {
std::atomic<double> pauseScale{1.0};
}

void Pause(int ms)
{
    const int scaled = int(ms * pauseScale.load());
    if (scaled > 0)
        QThread::msleep(ulong(scaled));
}

void SetPauseScale(double scale) { pauseScale = scale; }
