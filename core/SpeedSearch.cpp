/*
 * Steps a speed index down on each timer tick until a line is found or the index runs out.
 */
#include "core/SpeedSearch.h"

#include <QTimer>

TSpeedSearch::TSpeedSearch(QTimer &timer, QObject *parent) : QObject(parent), FTimer(timer) {}

void TSpeedSearch::Start(int fromIndex, int stepMs)
{
    FIndex = fromIndex;
    FTimer.start(stepMs);
}

void TSpeedSearch::Stop()
{
    FTimer.stop();
    FIndex = -1;
}

void TSpeedSearch::Found(const QByteArray &line)
{
    // Saved first, since Stop sets FIndex to -1.
    const int index = FIndex;
    Stop();
    if (Leave)
        Leave();
    emit speedFound(index, line);
}

void TSpeedSearch::ABTimerTimer()
{
    // After Start(3, ...) three ticks select 2, 1 and 0; the fourth ends the search.
    if (FIndex <= 0) {
        Stop();
        if (Leave)
            Leave();
        emit speedSearchEnded();
        return;
    }
    --FIndex;
    // The query goes out before the speed changes, as it always has.
    if (Query && !Query())
        return;
    emit speedSelected(FIndex);
}
