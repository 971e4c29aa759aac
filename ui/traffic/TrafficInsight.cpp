// The main window's traffic insight: counters, the statistics window, its menu item and the load
// budget on the Routing tab.
#include "ui/traffic/TrafficInsight.h"
#include "ui/tools/NetworkTools.h"

#include "core/AnswerTable.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmeadefs.h"
#include "ui/Application.h"
#include "ui/Lamp.h"
#include "ui/MainForm.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/Statistics.h"
#include "ui/traffic/LoadBudgetPanel.h"
#include "ui/traffic/Placement.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

TTrafficInsight::TTrafficInsight(TMainForm *form) : QObject(form), FForm(form)
{
    setObjectName(QStringLiteral("TrafficInsight"));
    FNow = [] { return TrafficClockMs(); };
    miTrafficStats = new QAction(QStringLiteral("Sentence Statis&tics..."), this);
    miTrafficStats->setObjectName(QStringLiteral("miTrafficStats"));
    connect(miTrafficStats, &QAction::triggered, this, [this] { Guarded([this] { miTrafficStatsClick(); }); });
}

// Two paths lead from the received lines: a line passed to the sink is counted, and an overflow
// report whose mask can be read also goes to OverflowReported().
void TTrafficInsight::Register(TAnswerTable &answers)
{
    answers.AddLineSink([this](const TReceivedLine &rx) { Count(rx.Line, rx.Address, rx.Source, rx.ArrivedMs); });
    answers.OnReport(stOV, [this](const TReceivedLine &rx) {
        quint32 mask = 0;
        if (OverflowMask(rx.Line, mask))
            OverflowReported(mask);
    });
}

// Made on first use and then kept. The window works on Stats through a pointer, and clearing
// changes the rates the budget rests on, hence the connection to BudgetChanged().
TTrafficStatsWindow *TTrafficInsight::StatsWindow()
{
    if (!FStatsWindow) {
        FStatsWindow = new TTrafficStatsWindow(&Stats, [this] { return Now(); }, FForm);
        FStatsWindow->SetLedger(Ledger);
        connect(FStatsWindow, &TTrafficStatsWindow::Cleared, this, &TTrafficInsight::BudgetChanged);
    }
    return FStatsWindow;
}

void TTrafficInsight::PlaceBesideMain(QWidget *window)
{
    // Both tool windows are listed, even if one is the window being placed: PlaceToolWindow()
    // skips that one, null pointers and hidden windows.
    PlaceToolWindow(window, FForm, FForm->Monitor->ViewOptionsRect(), {FForm->Tools->Stats.data(), FStatsWindow.data()});
}

void TTrafficInsight::CreateBudgetPanel()
{
    FBudgetPanel = new TLoadBudgetPanel;
    // Beside the grid and its buttons, in the room the tab leaves on the right.
    if (auto *lay = qobject_cast<QBoxLayout *>(FForm->Tables->tabRouting->layout()))
        lay->insertWidget(qMax(0, lay->count() - 1), FBudgetPanel, 1);
    else
        FBudgetPanel->setParent(FForm->Tables->tabRouting);

    // At interval 0 the timer fires once control is back in the event loop, so a burst of changes
    // gives one recomputation: forty signals in one go restart it forty times and run
    // RecomputeBudget() once. Other slots directly connected to the same signal have also run by
    // then.
    FBudgetSoon = new QTimer(this);
    FBudgetSoon->setObjectName(QStringLiteral("LoadBudgetSoonTimer"));
    FBudgetSoon->setSingleShot(true);
    FBudgetSoon->setInterval(0);
    connect(FBudgetSoon, &QTimer::timeout, this, [this] { Guarded([this] { RecomputeBudget(); }); });
    // The measured rates move all the time; follow them while the budget is in sight.
    FBudgetTimer = new QTimer(this);
    FBudgetTimer->setObjectName(QStringLiteral("TrafficSecondTimer"));
    FBudgetTimer->setInterval(1000);
    connect(FBudgetTimer, &QTimer::timeout, this, [this] {
        if (FBudgetPanel->isVisible())
            Guarded([this] { RecomputeBudget(); });
    });
    FBudgetTimer->start();

    QAbstractItemModel *routes = FForm->Tables->RouteGrid->model();
    connect(routes, &QAbstractItemModel::dataChanged, this, &TTrafficInsight::BudgetChanged);
    connect(routes, &QAbstractItemModel::rowsInserted, this, &TTrafficInsight::BudgetChanged);
    connect(routes, &QAbstractItemModel::rowsRemoved, this, &TTrafficInsight::BudgetChanged);
    connect(routes, &QAbstractItemModel::modelReset, this, &TTrafficInsight::BudgetChanged);
    const TConfigTabs *tabs = FForm->ConfigTabs;
    for (QComboBox *box : {tabs->cbBaudOut1, tabs->cbBaudOut2, tabs->cbBaudIn4, FForm->Tables->cbModeFilter})
        connect(box, &QComboBox::currentIndexChanged, this, &TTrafficInsight::BudgetChanged);
    for (QCheckBox *box : {tabs->chbRouteIn1Out1, tabs->chbRouteIn2Out1, tabs->chbRouteIn3Out1,
                           tabs->chbRouteIn4Out1, tabs->chbRouteConvOut1, tabs->chbRouteN2KOut1,
                           tabs->chbRouteIn1Out2, tabs->chbRouteIn2Out2, tabs->chbRouteIn3Out2,
                           tabs->chbRouteIn4Out2, tabs->chbRouteConvOut2, tabs->chbRouteN2KOut2,
                           tabs->chbModbus, tabs->chbNoDiv, tabs->chbChanTAG})
        connect(box, &QCheckBox::toggled, this, &TTrafficInsight::BudgetChanged);
    // The one-second timer recomputes nothing while the panel is hidden, so a page change brings
    // the figures up to date.
    connect(FForm->PageControl, &QTabWidget::currentChanged, this, &TTrafficInsight::BudgetChanged);
    RecomputeBudget();
}

void TTrafficInsight::BudgetChanged()
{
    // No timer exists before CreateBudgetPanel(), and changes until then need none, as that method
    // computes the budget at its end.
    if (FBudgetSoon)
        FBudgetSoon->start();
}

// The budget describes the routes the device has, taken from the grid only while no device table
// is known. For a while after a store, MeasuredRoutes also gives the older table, under which the
// measured rates arose.
TBudgetConfig TTrafficInsight::BudgetConfig() const
{
    TBudgetConfig c;
    c.Routes = FDeviceRoutes ? *FDeviceRoutes : FForm->Tables->TablesFromGrids().Routes;
    c.Options = FForm->Model.Config.Options;
    c.RouteOut1 = FForm->Model.Config.RouteOut1;
    c.RouteOut2 = FForm->Model.Config.RouteOut2;
    c.BaudOut1 = FForm->Model.Config.BaudIn4Out1;
    c.BaudOut2 = FForm->Model.Config.BaudOut2;
    c.HostOutputBit = FForm->Model.HostInterface == hiWiFi ? 4 : 5;
    if (FMeasuredRoutes && Now() < FMeasuredUntilMs)
        c.MeasuredRoutes = FMeasuredRoutes;
    return c;
}

namespace {

// Order counts, and std::equal() with both ends given is false for lists of different length, so
// swapping two unlike rows, adding one or removing one makes the tables differ.
bool sameRoutes(const QList<TRouteRow> &a, const QList<TRouteRow> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TRouteRow &x, const TRouteRow &y) {
        return x.Sentence == y.Sentence && x.InputMask == y.InputMask && x.Divisor == y.Divisor
            && x.OutputMask == y.OutputMask && x.SourceAddress == y.SourceAddress;
    });
}

} // namespace

void TTrafficInsight::DeviceRoutesRead(const QList<TRouteRow> &routes)
{
    FDeviceRoutes = routes;
    FMeasuredRoutes.reset();
    BudgetChanged();
}

void TTrafficInsight::DeviceRoutesStored(const QList<TRouteRow> &routes)
{
    // A further store within the window keeps the first table and only moves the deadline: with a
    // window of 10 s, stores at 0 s and 6 s hold the table from before 0 s until 16 s.
    if (FDeviceRoutes && !FMeasuredRoutes)
        FMeasuredRoutes = FDeviceRoutes;
    FMeasuredUntilMs = Now() + TTrafficStats::WindowSeconds * 1000;
    FDeviceRoutes = routes;
    BudgetChanged();
}

// Forgets what belonged to the connection. -1 marks an output without a report, which
// RecomputeBudget() tests with >= 0. FNoData makes the panel show no figures and
// OverflowReported() drop late reports until DataAgain() or RecordingPlays() clears it.
void TTrafficInsight::ChannelClosed()
{
    FDeviceRoutes.reset();
    FMeasuredRoutes.reset();
    FOverflowMs = {-1, -1};
    FNoData = true;
    BudgetChanged();
}

void TTrafficInsight::RecordingPlays()
{
    FNoData = false;
    BudgetChanged();
}

void TTrafficInsight::DataAgain()
{
    // Lines still queued when the channel closed are counted, but figures come back only with
    // a channel.
    if (FForm->Connection->ChannelOpen()) {
        FNoData = false;
        BudgetChanged();
    }
}

void TTrafficInsight::RecomputeBudget()
{
    if (!FBudgetPanel)
        return;
    const qint64 now = Now();
    if (FMeasuredRoutes && now >= FMeasuredUntilMs)
        FMeasuredRoutes.reset();
    const QList<TTrafficRow> rows = Stats.Rows(now);
    const TBudgetConfig config = BudgetConfig();
    FBudget = ComputeLoadBudget(config, rows);
    // The grid's rows while a read refills it are no edits.
    FPending.reset();
    const QList<TRouteRow> grid = FForm->Tables->TablesFromGrids().Routes;
    const quint8 state = FForm->Connection->CommandState;
    if (FDeviceRoutes && state != 3 && state != 4 && !sameRoutes(grid, *FDeviceRoutes)) {
        TBudgetConfig edited = config;
        // The rates were measured under the device's routes, or an older table still in its
        // window, not under the unstored edits. So Routes gets the grid while MeasuredRoutes keeps
        // the table the rates belong to.
        if (!edited.MeasuredRoutes)
            edited.MeasuredRoutes = config.Routes;
        edited.Routes = grid;
        FPending = ComputeLoadBudget(edited, rows);
    }
    std::array<bool, 2> overflowed{};
    for (size_t o = 0; o < 2; ++o)
        overflowed[o] = FOverflowMs[o] >= 0 && now - FOverflowMs[o] < OverflowShownMs;
    // The panel is updated first, because the lamps' hints below are read back from it.
    if (FNoData)
        FBudgetPanel->ShowNoData(QStringLiteral("No data: not connected."));
    else
        FBudgetPanel->Show(FBudget, overflowed, FPending);
    // The lamps tell what to do about what they show.
    FForm->Monitor->ldOverflow1->setToolTip(FBudgetPanel->Advice(1));
    FForm->Monitor->ldOverflow2->setToolTip(FBudgetPanel->Advice(2));
}

void TTrafficInsight::OverflowReported(quint32 mask)
{
    // A report still queued when the channel closed belongs to that connection, not the next.
    if (FNoData)
        return;
    const qint64 now = Now();
    // Bit 0 stands for output 1 and bit 1 for output 2: a mask of 2 stamps FOverflowMs[1] alone,
    // and a mask of 4 changes nothing.
    for (size_t o = 0; o < 2; ++o)
        if (mask & (1u << o))
            FOverflowMs[o] = now;
    if (mask & 3u)
        BudgetChanged();
}

void TTrafficInsight::miTrafficStatsClick()
{
    TTrafficStatsWindow *window = StatsWindow();
    // Placed only when it is about to appear, so an open window stays where the user moved it.
    if (!window->isVisible())
        PlaceBesideMain(window);
    window->show();
    window->raise();
    window->activateWindow();
}
