// What the traffic insight costs the whole program: the main window, shown and painting, connected
// over loopback TCP to the simulator streaming with TAG blocks at the 921600-baud line rate. CPU
// time of this process (the simulator runs in its own) per second of wall time, for three cases,
// interleaved so that a busy machine weighs on all of them alike:
//   no counting        the dispatcher's counting call left out
//   counting           the counters fed, no window of ours open
//   statistics window  the statistics window shown and refreshed once a second
//   + load budget      the same, and the Routing tab in front: its load budget recomputed and
//                      painted once a second
//
//   bench_traffic [seconds-per-case] [rounds] [path of kestrimo-sim]
//
// CPU % is over all rounds; CPU us/line and the comparison are medians of the rounds.
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"
#include "BenchClock.h"
#include "RecordingUi.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int seconds = argc > 1 ? atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? atoi(argv[2]) : 7;
    const QString simPath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QVL_SIM_BINARY);

    QProcess sim;
    sim.start(simPath, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--tags"),
                        QStringLiteral("--rate"), QStringLiteral("max")});
    QString port;
    QElapsedTimer wait;
    wait.start();
    while (port.isEmpty() && wait.elapsed() < 5000 && sim.waitForReadyRead(1000)) {
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("TCP ")))
                port = line.section(QLatin1Char(':'), -1).section(QLatin1Char(' '), -1);
        }
    }
    if (port.isEmpty())
        qFatal("the simulator gave no TCP port");

    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    // A plain log counts the lines in every case, the counters' own count aside.
    ui.FileNames.enqueue(dir.filePath(QStringLiteral("traffic.txt")));
    form.SendLog->miStartLogClick(false);
    form.Connection->cbPort->setCurrentIndex(2);
    form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    form.Connection->edtMuxPort->setText(port);
    form.Connection->btnConnectClick();
    if (!form.Connection->ChannelOpen())
        qFatal("cannot connect to the simulator on port %s", qPrintable(port));
    runFor(3000); // configuration read, stream settles

    TTrafficInsight *insight = form.Traffic;
    TTrafficStatsWindow *window = insight->StatsWindow();
    struct Case {
        const char *name;
        double cpu = 0, wall = 0;
        quint64 lines = 0;
        std::vector<double> perLine; // CPU microseconds per line, one a round
    };
    Case cases[] = {{"no counting", 0, 0, 0, {}}, {"counting", 0, 0, 0, {}},
                    {"statistics window", 0, 0, 0, {}}, {"+ load budget", 0, 0, 0, {}}};
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < 4; ++c) {
            form.Traffic = c == 0 ? nullptr : insight;
            window->setVisible(c >= 2);
            if (c == 3)
                form.PageControl->setCurrentWidget(form.Tables->tabRouting);
            else
                form.PageControl->setCurrentIndex(0);
            runFor(500);
            const qint64 lines0 = form.SendLog->LogLineCount;
            const double cpu0 = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            runFor(seconds * 1000);
            const double cpu = cpuSeconds() - cpu0;
            const qint64 lines = form.SendLog->LogLineCount - lines0;
            cases[c].cpu += cpu;
            cases[c].wall += double(wall.elapsed()) / 1000.0;
            cases[c].lines += quint64(lines);
            if (lines > 0)
                cases[c].perLine.push_back(cpu * 1e6 / double(lines));
        }
    }
    form.Traffic = insight;
    // One refresh of the statistics window with its painting, on its own.
    window->show();
    runFor(200);
    const int refreshes = 50;
    double refreshCpu = 0, paintCpu = 0;
    for (int i = 0; i < refreshes; ++i) {
        const double t0 = cpuSeconds();
        window->Refresh();
        const double t1 = cpuSeconds();
        window->repaint(); // the whole window: more than a refresh dirties
        refreshCpu += t1 - t0;
        paintCpu += cpuSeconds() - t1;
    }

    std::printf("statistics window, %d rows: refresh %.2f ms, whole repaint %.2f ms of CPU\n",
                window->Model()->rowCount(), refreshCpu * 1000.0 / refreshes,
                paintCpu * 1000.0 / refreshes);
    // And the load budget beside the routing grid.
    form.PageControl->setCurrentWidget(form.Tables->tabRouting);
    runFor(200);
    double budgetCpu = 0, budgetPaintCpu = 0;
    for (int i = 0; i < refreshes; ++i) {
        const double t0 = cpuSeconds();
        insight->RecomputeBudget();
        const double t1 = cpuSeconds();
        QCoreApplication::processEvents(); // paints what the recompute changed
        budgetCpu += t1 - t0;
        budgetPaintCpu += cpuSeconds() - t1;
    }
    std::printf("load budget: recompute %.2f ms, painting and events %.2f ms of CPU\n",
                budgetCpu * 1000.0 / refreshes, budgetPaintCpu * 1000.0 / refreshes);
    // Medians of the rounds: another program that takes the machine for a while moves one round,
    // not the figure.
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("%-18s %8s %10s %14s %10s\n", "case", "CPU %", "lines/s", "CPU us/line",
                "vs none");
    const double base = median(cases[0].perLine);
    for (const Case &c : cases) {
        const double m = median(c.perLine);
        std::printf("%-18s %8.2f %10.0f %14.2f %9.1f%%\n", c.name, 100.0 * c.cpu / c.wall,
                    double(c.lines) / c.wall, m, 100.0 * (m - base) / base);
    }
    form.Connection->btnConnectClick();
    sim.kill();
    sim.waitForFinished();
    return 0;
}
