// The program's receive path under a full-speed stream for a while: the simulator (a separate
// process) streams at the link's limit over a pseudo-terminal, the main window connects to it as
// a serial port, and every few seconds the lines received and the resident memory are printed.
//
//   bench_soak [seconds] [path of kestrimo-sim]
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "BenchClock.h"
#include "RecordingUi.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    const QString simPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QVL_SIM_BINARY);

    QProcess sim;
    sim.start(simPath, {QStringLiteral("--pty"), QStringLiteral("--rate"), QStringLiteral("max")});
    QString pty;
    QElapsedTimer wait;
    wait.start();
    while (pty.isEmpty() && wait.elapsed() < 5000 && sim.waitForReadyRead(1000)) {
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("PTY ")))
                pty = line.mid(4);
        }
    }
    if (pty.isEmpty())
        qFatal("the simulator gave no pseudo-terminal");

    qputenv("QVL_SERIAL_PORTS", pty.toLocal8Bit());
    TRecordingUi ui;
    TMainForm form(&ui);
    // A plain log counts every line that reaches the monitor.
    ui.FileNames.enqueue(dir.filePath(QStringLiteral("soak.txt")));
    form.SendLog->miStartLogClick(false);
    form.Connection->cbPort->setCurrentIndex(form.Connection->cbPort->findText(pty));
    form.Connection->btnConnectClick();
    if (!form.Connection->ChannelOpen())
        qFatal("cannot open %s", qPrintable(pty));

    std::printf("%6s %12s %12s %10s %8s\n", "s", "lines", "lines/s", "RSS KiB", "CPU %");
    QElapsedTimer clock;
    clock.start();
    qint64 lastLines = 0;
    double lastCpu = cpuSeconds();
    qint64 lastMs = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qint64 ms = clock.elapsed();
        const double cpu = cpuSeconds();
        const qint64 lines = form.SendLog->LogLineCount;
        std::printf("%6.0f %12lld %12.0f %10ld %8.1f\n", ms / 1000.0, static_cast<long long>(lines),
                    (lines - lastLines) * 1000.0 / double(ms - lastMs), residentKiB(),
                    100.0 * (cpu - lastCpu) * 1000.0 / double(ms - lastMs));
        std::fflush(stdout);
        lastLines = lines;
        lastCpu = cpu;
        lastMs = ms;
        if (ms + 250 >= qint64(seconds) * 1000)
            app.quit();
    });
    sample.start(5000);
    app.exec();
    form.Connection->btnConnectClick();
    sim.kill();
    sim.waitForFinished();
    return 0;
}
