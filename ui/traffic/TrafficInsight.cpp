// The main window's traffic insight: counters, the statistics window and its menu item.
#include "ui/traffic/TrafficInsight.h"

#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QAction>

TTrafficInsight::TTrafficInsight(TMainForm *form) : QObject(form), FForm(form)
{
    setObjectName(QStringLiteral("TrafficInsight"));
    Clock.start();
}

TTrafficStatsWindow *TTrafficInsight::StatsWindow()
{
    if (!FStatsWindow)
        FStatsWindow = new TTrafficStatsWindow(&Stats, [this] { return Now(); }, FForm);
    return FStatsWindow;
}

void TMainForm::CreateTrafficInsight()
{
    Traffic = new TTrafficInsight(this);
    connect(miTrafficStats, &QAction::triggered, this,
            [this] { Guarded([this] { miTrafficStatsClick(); }); });
}

void TMainForm::miTrafficStatsClick()
{
    TTrafficStatsWindow *window = Traffic->StatsWindow();
    window->show();
    window->raise();
    window->activateWindow();
}
