// What a scan of a full NMEA 2000 network costs: the simulator (a separate process) has 250
// devices that all claim and all answer their product information at once; the main window is
// connected to it over loopback TCP, the device list is shown and a scan runs from "Refresh" to
// its end. CPU time of this process (painting, the monitor and the receive thread included) over
// the scan, for a few rounds; the 500 ms of claim collection is mostly idle, and each answer
// waits for the 50 ms receive tick, so a scan takes some 13 s of wall time.
//
//   bench_n2kscan [devices] [rounds] [path of kestrimo-sim]
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/tools/N2K.h"
#include "BenchClock.h"
#include "FormFixture.h"
#include "RecordingUi.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

quint16 startSim(QProcess &sim, const QString &path, int devices)
{
    sim.start(path, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--n2k-devices"),
                     QString::number(devices)});
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000 && sim.waitForReadyRead(1000)) {
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("TCP ")))
                return quint16(line.mid(4).toUInt());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int devices = argc > 1 ? atoi(argv[1]) : 250;
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    const QString simPath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QVL_SIM_BINARY);

    QProcess sim;
    const quint16 port = startSim(sim, simPath, devices);
    if (!port)
        qFatal("the simulator gave no TCP port");

    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    form.show();
    ConnectNetwork(form, 2, port);
    if (!form.ChannelOpen())
        qFatal("cannot connect to the simulator");
    runFor(2000); // the configuration read and the first paints

    TN2KDeviceList *dl = form.N2KDeviceList;
    dl->show();
    std::printf("platform %s, %d devices, %d rounds\n", qPrintable(QGuiApplication::platformName()), devices,
                rounds);
    std::printf("%-6s %8s %10s %10s\n", "round", "rows", "CPU s", "wall s");
    std::vector<double> cpus;
    for (int round = 1; round <= rounds; ++round) {
        runFor(300);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        dl->btnScan->click();
        while (!dl->btnScan->isEnabled() && wall.elapsed() < 120000)
            runFor(20);
        const double cpu = cpuSeconds() - cpu0;
        cpus.push_back(cpu);
        std::printf("%-6d %8d %10.3f %10.3f\n", round, dl->Grid->rowCount(), cpu, wall.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    std::sort(cpus.begin(), cpus.end());
    std::printf("median CPU s per scan: %.3f\n", cpus[cpus.size() / 2]);
    // What the same stretch of wall time costs with the window connected and no scan running.
    const double idle0 = cpuSeconds();
    runFor(10000);
    std::printf("idle CPU s per 10 s, for comparison: %.3f\n", cpuSeconds() - idle0);
    dl->hide();
    form.btnConnectClick();
    sim.kill();
    sim.waitForFinished();
    return 0;
}
