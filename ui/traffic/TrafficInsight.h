#pragma once

#include "core/Comms.h"
#include "core/LoadBudget.h"
#include "core/TrafficStats.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QTimer;
class TAnswerTable;
class TMainForm;
class TLoadBudgetPanel;
class TTrafficStatsWindow;

// Where the sentences come from and how much of them: the counters fed by the dispatcher, the
// statistics window that shows them and the load budget beside the routing grid. Owned by the
// main window.
class TTrafficInsight : public QObject {
    Q_OBJECT
public:
    explicit TTrafficInsight(TMainForm *form);
    // The counting sink of every received line and the device's overflow reports.
    void Register(TAnswerTable &answers);

    // Tools > Sentence Statistics; the frame places it in the menu.
    QAction *miTrafficStats = nullptr;
    void miTrafficStatsClick();

    // One dispatched line; source is GetTagSource's code, meaningful only with a TAG block.
    // arrivedMs: when it was received (ArrivalClockMs), so that a line that waited in the queue
    // counts at its arrival. Called for every line, so it only counts.
    void Count(const QByteArray &line, const QByteArray &address, int source, qint64 arrivedMs)
    {
        const qint64 waited = qMax<qint64>(0, ArrivalClockMs() - arrivedMs);
        CountAt(line, address, source, FNow() - waited);
    }
    // A line counted as arriving now, on the counters' own clock.
    void Count(const QByteArray &line, const QByteArray &address, int source)
    {
        CountAt(line, address, source, FNow());
    }
    qint64 Now() const { return FNow(); }
    // Tests run the counters on a clock of their own.
    void SetClock(std::function<qint64()> now) { FNow = std::move(now); }

    TTrafficStatsWindow *StatsWindow();
    // Moves a tool window beside the main window, never over the View Options.
    void PlaceBesideMain(QWidget *window);

    // The load budget: the routing table, the output speeds and the measured rates.
    void CreateBudgetPanel();
    TLoadBudgetPanel *BudgetPanel() const { return FBudgetPanel; }
    void RecomputeBudget();
    // Recomputes once the current event is done, so that a burst of changes costs one.
    void BudgetChanged();
    // The device reported an overflow (bit 0 output 1, bit 1 output 2).
    void OverflowReported(quint32 mask);
    const std::array<TOutputBudget, 2> &Budget() const { return FBudget; }
    // With unstored edits of the routing grid: what the outputs would carry after Store List.
    const std::optional<std::array<TOutputBudget, 2>> &PendingBudget() const { return FPending; }
    // The routing as the device has it now: its table as read or last stored (the grid until
    // one is known), the options and speeds.
    TBudgetConfig BudgetConfig() const;
    // The table the device holds, as a configuration read found it.
    void DeviceRoutesRead(const QList<TRouteRow> &routes);
    // The table Store List gave the device. The rates of the last ten seconds were measured
    // through the one before, and are read through it until they have gone by.
    void DeviceRoutesStored(const QList<TRouteRow> &routes);
    // The channel was closed: the figures stop, and the device's table is no longer known.
    void ChannelClosed();
    // A recording plays: its lines give figures, though no channel is open.
    void RecordingPlays();
    bool NoData() const { return FNoData; }

    TTrafficStats Stats;
    // The line tallies and latest values the statistics window shows beside the counts.
    class TLineLedger *Ledger = nullptr;

    // An overflow report names its output in the budget for this long.
    static constexpr qint64 OverflowShownMs = 10000;

private:
    void CountAt(const QByteArray &line, const QByteArray &address, int source, qint64 atMs)
    {
        const bool tagged = !line.isEmpty() && line[0] == '\\';
        const int tagChars = tagged ? int(line.lastIndexOf('\\')) + 1 : 0;
        Stats.Count(address, tagged ? source : TrafficNoTag, int(line.size()), tagChars, atMs);
        if (FNoData)
            DataAgain();
    }
    void DataAgain();

    TMainForm *FForm;
    std::function<qint64()> FNow;
    QPointer<TTrafficStatsWindow> FStatsWindow;
    TLoadBudgetPanel *FBudgetPanel = nullptr;
    QTimer *FBudgetTimer = nullptr;
    QTimer *FBudgetSoon = nullptr;
    std::array<TOutputBudget, 2> FBudget;
    std::optional<std::array<TOutputBudget, 2>> FPending;
    std::optional<QList<TRouteRow>> FDeviceRoutes;
    std::optional<QList<TRouteRow>> FMeasuredRoutes;
    qint64 FMeasuredUntilMs = 0;
    bool FNoData = false;
    std::array<qint64, 2> FOverflowMs = {-1, -1};
};
