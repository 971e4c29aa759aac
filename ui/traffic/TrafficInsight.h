#pragma once

#include "core/TrafficStats.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class TMainForm;
class TTrafficStatsWindow;

// Where the sentences come from and how much of them: the counters fed by the dispatcher, the
// statistics window that shows them. Owned by the main window.
class TTrafficInsight : public QObject {
    Q_OBJECT
public:
    explicit TTrafficInsight(TMainForm *form);

    // One dispatched line; source is GetTagSource's code, meaningful only with a TAG block.
    // Called for every line, so it only counts.
    void Count(const QByteArray &line, const QByteArray &address, int source)
    {
        const bool tagged = !line.isEmpty() && line[0] == '\\';
        const int tagChars = tagged ? int(line.lastIndexOf('\\')) + 1 : 0;
        Stats.Count(address, tagged ? source : TrafficNoTag, int(line.size()), tagChars,
                    Clock.elapsed());
    }
    qint64 Now() const { return Clock.elapsed(); }
    TTrafficStatsWindow *StatsWindow();

    TTrafficStats Stats;

private:
    TMainForm *FForm;
    QElapsedTimer Clock;
    QPointer<TTrafficStatsWindow> FStatsWindow;
};
