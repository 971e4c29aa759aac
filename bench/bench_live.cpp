// The cost of a live stream on the whole window: the simulator (a separate process) streams at
// the 921600-baud line rate over TCP, the main window is shown and connected as a user would,
// and after the configuration read the process's CPU time is measured for a while, painting
// included. Reports lines per CPU-second against the line rate, for scrolling and table mode.
//
//   bench_live [seconds-per-mode] [path of kestrimo-sim] [picture.png]   (the window in table mode)
//
// The window is painted by whatever platform is set (offscreen unless QT_QPA_PLATFORM says
// otherwise, e.g. xcb under xvfb-run).
#include "ui/Application.h"
#include "core/Comms.h"
#include "ui/MainForm.h"
#include "BenchClock.h"
#include "FormFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

quint16 startSim(QProcess &sim, const QString &path)
{
    sim.start(path, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rate"),
                     QStringLiteral("max")});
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
    const double seconds = argc > 1 ? atof(argv[1]) : 12.0;
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QVL_SIM_BINARY);

    QProcess sim;
    const quint16 port = startSim(sim, simPath);
    if (!port)
        qFatal("the simulator gave no TCP port");

    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    ConnectNetwork(form, 2, port);
    if (!form.Connection->ChannelOpen())
        qFatal("cannot connect to the simulator");
    runFor(2000); // the configuration read and the first paints

    const double lineRate = 1150.0; // 921600 baud, 80-character sentences
    std::printf("platform %s, line rate %.0f sentences/s, %.0f s per mode\n",
                qPrintable(QGuiApplication::platformName()), lineRate, seconds);
    std::printf("%-10s %10s %10s %10s %10s %12s\n", "mode", "lines", "CPU s", "UI CPU s",
                "% of core", "x line rate");
    for (const bool table : {false, true}) {
        form.Monitor->chbNoScroll->setChecked(table);
        form.Monitor->chbNoScrollClick();
        runFor(500);
        const quint64 lines0 = form.Connection->Comm->ReceivedLines();
        const double cpu0 = cpuSeconds();
        const double ui0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(int(seconds * 1000));
        const double cpu = cpuSeconds() - cpu0;
        const double uiCpu = threadCpuSeconds() - ui0;
        const double elapsed = wall.elapsed() / 1000.0;
        const double lines = double(form.Connection->Comm->ReceivedLines() - lines0);
        std::printf("%-10s %10.0f %10.3f %10.3f %10.2f %12.1f\n", table ? "table" : "scrolling",
                    lines, cpu, uiCpu, 100.0 * cpu / elapsed, lines / cpu / lineRate);
        std::fflush(stdout);
        if (table && argc > 3)
            form.grab().save(QString::fromLocal8Bit(argv[3]));
    }
    form.Connection->btnConnectClick();
    sim.kill();
    sim.waitForFinished();
    return 0;
}
