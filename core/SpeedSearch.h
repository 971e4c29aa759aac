#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QTimer;

// The speed search: from a speed index down to 0, one version query per step of the session's
// ABTimer, until a line comes back or the slowest speed has had its turn.
class TSpeedSearch : public QObject {
    Q_OBJECT
public:
    TSpeedSearch(QTimer &timer, QObject *parent = nullptr);

    // Sends a step's version query; false when it failed and the exchange has ended already.
    std::function<bool()> Query;
    // The search has ended: the session goes idle before anyone hears of it.
    std::function<void()> Leave;

    void Start(int fromIndex, int stepMs);
    // Ends the search silently.
    void Stop();
    // A line came at the current speed.
    void Found(const QByteArray &line);
    // One step, as the timer calls it; public for tests.
    void ABTimerTimer();
    // The speed index of the running search; -1 when none runs.
    qint32 AutoBaudIndex() const { return FIndex; }

signals:
    void speedSelected(int index);
    void speedFound(int index, const QByteArray &line);
    void speedSearchEnded();

private:
    QTimer &FTimer;
    qint32 FIndex = -1;
};
