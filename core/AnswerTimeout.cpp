/*
 * Times an exchange in two stages: Arm starts the first wait, and Extend restarts the timer for
 * what remains.
 */
#include "core/AnswerTimeout.h"

#include <QTimer>

void TAnswerTimeout::Arm(const QString &message, int firstMs, int totalMs)
{
    FPendingMessage = message;
    FFirstMs = firstMs;
    FTotalMs = totalMs;
    FAnswered = false;
    FSince.start();
    if (firstMs > 0)
        FTimer.start(firstMs);
    else
        FTimer.stop();
}

void TAnswerTimeout::StartTimeOut(const QString &message) { Arm(message, FAnswerMs, FAnswerMs); }

void TAnswerTimeout::StopTimeOut()
{
    FTimer.stop();
    // Equal limits make a late Extend return false.
    FFirstMs = FTotalMs = 0;
}

bool TAnswerTimeout::Extend()
{
    if (!FAnswered || FTotalMs <= FFirstMs)
        return false;
    // Measured from Arm, so limits of 500 and 2000 leave about 1500 after the first wait.
    const qint64 left = FTotalMs - FSince.elapsed();
    if (left <= 0)
        return false;
    FTimer.start(int(left));
    return true;
}
