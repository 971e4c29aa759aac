// What a scan of a full NMEA 2000 network costs.
//
// The list alone: the claims and answers of a bus of that many devices (made by the simulator's
// bus in this process) are handed to the list one sentence at a time, as the program's 50 ms
// receive tick would hand them (one answer a tick), its own ticks called at once; CPU time of
// this thread, painting included, with the window hidden and shown. That is what the list itself
// costs, without the monitor or the socket.
//
// The whole program: the simulator (a separate process) has that many devices, which all claim
// and all answer their product information at once; the main window is connected to it over
// loopback TCP, the device list is shown and a scan runs from "Refresh" to its end. CPU time of
// this process (painting, the monitor and the receive thread included); the 500 ms of claim
// collection is mostly idle, and each answer waits for the 50 ms receive tick, so a scan of 250
// devices takes some 13 s of wall time, whose idle cost is shown for comparison.
//
//   bench_n2kscan [devices] [rounds] [path of kestrimo-sim, or - for the list alone only]
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/tools/N2K.h"
#include "core/Comms.h"
#include "core/Nmea.h"
#include "sim/SimN2K.h"
#include "BenchClock.h"
#include "FormFixture.h"
#include "LoopbackDevice.h"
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

// Hands every line of an answer to the list, then lets a receive tick pass (painting included).
void handOver(TN2KDeviceList &dl, const QByteArray &lines)
{
    for (const QByteArray &l : lines.split('\n')) {
        if (l.trimmed().isEmpty())
            continue;
        const QByteArray line = l.trimmed() + "\r\n";
        dl.HandleN2KSentence(GetSentenceType(FieldOf(line, 0)), line);
    }
    runFor(50);
}

// One scan of the list alone; returns its thread CPU seconds.
double scanAlone(TN2KDeviceList &dl, const SimN2KBus &bus)
{
    const double cpu0 = threadCpuSeconds();
    dl.StartScan();
    dl.ReqTimer->stop();
    handOver(dl, bus.Answer(QByteArrayView("$PZRTNR,60928,255\r\n")));
    dl.ReqTimerTimer();
    while (!dl.btnScan->isEnabled()) {
        const int asked = dl.RequestedAddress;
        handOver(dl, bus.Answer("$PZRTNR,126996," + QByteArray::number(asked) + "\r\n"));
        dl.ReqTimer->stop();
        if (dl.RequestedAddress == asked)
            dl.ReqTimerTimer(); // no answer: its tick
    }
    return threadCpuSeconds() - cpu0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void listAlone(int devices, int rounds)
{
    TLoopbackDevice sink; // the requests go to a peer that only listens
    TComm comm;
    comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(sink.Port()), 0);
    SimN2KBus bus;
    bus.FillSynthetic(devices);
    TN2KDeviceList dl;
    dl.SetChannel(&comm);
    for (const bool shown : {false, true}) {
        dl.setVisible(shown);
        runFor(300);
        const char *how = shown ? "shown" : "hidden";
        std::printf("the list alone, %s\n%-6s %8s %10s\n", how, "round", "rows", "CPU s");
        std::vector<double> cpus;
        for (int round = 1; round <= rounds; ++round) {
            cpus.push_back(scanAlone(dl, bus));
            std::printf("%-6d %8d %10.3f\n", round, dl.Grid->rowCount(), cpus.back());
            std::fflush(stdout);
        }
        std::printf("median CPU s per scan of the list alone, %s: %.3f\n", how, median(cpus));
    }
    dl.hide();
}

void wholeProgram(int devices, int rounds, const QString &simPath)
{
    QProcess sim;
    const quint16 port = startSim(sim, simPath, devices);
    if (!port)
        qFatal("the simulator gave no TCP port");

    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    form.show();
    ConnectNetwork(form, 2, port);
    if (!form.Connection->ChannelOpen())
        qFatal("cannot connect to the simulator");
    runFor(2000); // the configuration read and the first paints

    TN2KDeviceList *dl = form.N2KDeviceList;
    dl->show();
    std::printf("the whole program\n%-6s %8s %10s %10s\n", "round", "rows", "CPU s", "wall s");
    std::vector<double> cpus;
    for (int round = 1; round <= rounds; ++round) {
        runFor(300);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        dl->btnScan->click();
        while (!dl->btnScan->isEnabled() && wall.elapsed() < 120000)
            runFor(20);
        cpus.push_back(cpuSeconds() - cpu0);
        std::printf("%-6d %8d %10.3f %10.3f\n", round, dl->Grid->rowCount(), cpus.back(), wall.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    std::printf("median CPU s per scan of the whole program: %.3f\n", median(cpus));
    const double idle0 = cpuSeconds();
    runFor(10000);
    std::printf("idle CPU s per 10 s, connected, no scan: %.3f\n", cpuSeconds() - idle0);
    dl->hide();
    form.Connection->btnConnectClick();
    sim.kill();
    sim.waitForFinished();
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
    const int rounds = std::max(argc > 2 ? atoi(argv[2]) : 5, 1);
    const QString simPath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QVL_SIM_BINARY);

    std::printf("platform %s, %d devices, %d rounds\n", qPrintable(QGuiApplication::platformName()), devices, rounds);
    listAlone(devices, rounds);
    if (simPath != u"-")
        wholeProgram(devices, rounds, simPath);
    return 0;
}
