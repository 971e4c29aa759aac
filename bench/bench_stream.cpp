// The whole program against a bare reader, side by side in one run. The simulator (a process of
// its own) streams at the 921600-baud line rate over TCP to two clients at once: the main window,
// shown and painting, and a bare reader (this program started again as a child) that only reads
// and discards the same bytes. Over the same seconds both processes' CPU time is taken, for each
// case in turn, round after round, so that a busy machine weighs on all of them alike:
//   scrolling          the monitor scrolling, each line checked and marked when bad
//   scrolling, no check  the same with View Options "Check" off (what the verdicts cost)
//   table              the monitor in table mode ("No Scroll")
//   scrolling + log    scrolling, with a plain log open
//   scrolling + diag   scrolling, with a diagnostic log open (time, channel, direction)
// Then the idle cost: the window connected to a simulator that sends nothing. Before the cases it
// times the configuration read while the stream runs (connecting, and Read Configuration).
//
//   bench_stream [seconds-per-case] [rounds] [path of kestrimo-sim]
//
// Figures are medians of the rounds; "UI thr %" is the user-interface thread alone. Measure with
// real painting: QT_QPA_PLATFORM=xcb under Xvfb.
// With QVL_BENCH_PAINTS set it also counts the paint events of each widget (which costs a little).
// QVL_BENCH_ONLY=text runs only the cases whose names contain the text (to profile one case);
// "vs scrolling" then compares with the first case run.
#include "ui/Application.h"
#include "core/Comms.h"
#include "ui/MainForm.h"
#include "ui/config/ConfigTabs.h"
#include "ui/connection/Connection.h"
#include "BenchClock.h"
#include "FormFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

// Child mode: read and discard the stream; answer each line on stdin with this process's CPU
// seconds and the bytes read so far.
int bareReader(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    quint64 bytes = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { bytes += quint64(socket.readAll().size()); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(QByteArray(argv[2]).toUInt()));
    if (!socket.waitForConnected(5000))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
            return;
        }
        std::printf("%.6f %llu\n", cpuSeconds(), static_cast<unsigned long long>(bytes));
        std::fflush(stdout);
    });
    return app.exec();
}

quint16 startSim(QProcess &sim, const QString &path, const QString &rate)
{
    sim.start(path, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rate"), rate});
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000 && sim.waitForReadyRead(1000)) {
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("TCP ")))
                return quint16(line.section(QLatin1Char(':'), -1).section(QLatin1Char(' '), -1).toUInt());
        }
    }
    return 0;
}

// The bare reader's CPU seconds now.
double bareCpu(QProcess &reader)
{
    reader.write("?\n");
    if (!reader.waitForReadyRead(2000) || !reader.canReadLine())
        qFatal("the bare reader does not answer");
    return reader.readLine().split(' ').value(0).toDouble();
}

// Paint events per widget, to tell which parts of the window paint under a stream.
class TPaintCensus : public QObject {
public:
    std::map<QString, quint64> Counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Counts[QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ')
                     + watched->objectName()];
        return false;
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--bare-reader")
        return bareReader(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int seconds = argc > 1 ? atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    const QString simPath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QVL_SIM_BINARY);

    QProcess sim;
    const quint16 port = startSim(sim, simPath, QStringLiteral("max"));
    if (!port)
        qFatal("the simulator gave no TCP port");
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--bare-reader"), QString::number(port)});
    if (!reader.waitForStarted(5000))
        qFatal("the bare reader did not start");

    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    // How long the exchanges take while the stream runs: answers must not wait for its pace.
    const auto readDone = [&form] {
        return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled;
    };
    const auto waitRead = [&] {
        QElapsedTimer wait;
        wait.start();
        while (!readDone() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return readDone() ? wait.elapsed() : -1;
    };
    QElapsedTimer connecting;
    connecting.start();
    ConnectNetwork(form, 2, port);
    if (!form.Connection->ChannelOpen())
        qFatal("cannot connect to the simulator");
    const qint64 connectMs = waitRead() < 0 ? -1 : connecting.elapsed();
    runFor(1000); // the first paints
    form.Connection->btnReadConfigClick();
    const qint64 readMs = waitRead();
    runFor(TComm::AnswerWindowMs + 500); // past the second of eager drains after a send
    bareCpu(reader);

    struct Case {
        const char *name;
        bool table;
        int log; // 0 none, 1 plain, 2 diagnostic
        bool check;
        std::vector<double> cpu, bare, ratio, perLine, uiThread;
        std::map<QString, quint64> paints;
        double seconds = 0;
    };
    std::vector<Case> cases = {{"scrolling", false, 0, true, {}, {}, {}, {}, {}, {}, 0},
                               {"scrolling, no check", false, 0, false, {}, {}, {}, {}, {}, {}, 0},
                               {"table", true, 0, true, {}, {}, {}, {}, {}, {}, 0},
                               {"scrolling + log", false, 1, true, {}, {}, {}, {}, {}, {}, 0},
                               {"scrolling + diag", false, 2, true, {}, {}, {}, {}, {}, {}, 0}};
    if (qEnvironmentVariableIsSet("QVL_BENCH_ONLY")) {
        // Profiling one case: only the cases whose names contain this text.
        const QString only = qEnvironmentVariable("QVL_BENCH_ONLY");
        std::erase_if(cases, [&](const Case &c) { return !QString::fromLatin1(c.name).contains(only); });
    }
    auto *check = form.findChild<QCheckBox *>(QStringLiteral("chbCheck"));
    if (!check)
        qFatal("no \"Check\" box in the window");
    const bool census = qEnvironmentVariableIsSet("QVL_BENCH_PAINTS");
    TPaintCensus paints;
    for (int round = 0; round < rounds; ++round) {
        for (Case &c : cases) {
            form.Monitor->chbNoScroll->setChecked(c.table);
            form.Monitor->chbNoScrollClick();
            check->setChecked(c.check);
            if (c.log) {
                ui.FileNames.enqueue(dir.filePath(QStringLiteral("log.txt")));
                form.SendLog->miStartLogClick(c.log == 2);
            }
            runFor(500);
            const quint64 lines0 = form.Connection->Comm->ReceivedLines();
            const double cpu0 = cpuSeconds();
            const double ui0 = threadCpuSeconds();
            const double bare0 = bareCpu(reader);
            QElapsedTimer wall;
            wall.start();
            if (census) {
                paints.Counts.clear();
                qApp->installEventFilter(&paints);
            }
            runFor(seconds * 1000);
            const double cpu = cpuSeconds() - cpu0;
            const double uiCpu = threadCpuSeconds() - ui0;
            if (census) {
                qApp->removeEventFilter(&paints);
                for (const auto &[name, n] : paints.Counts)
                    c.paints[name] += n;
            }
            const double bare = bareCpu(reader) - bare0;
            const double elapsed = double(wall.elapsed()) / 1000.0;
            const double lines = double(form.Connection->Comm->ReceivedLines() - lines0);
            if (c.log)
                form.SendLog->miStopLogClick();
            c.cpu.push_back(100.0 * cpu / elapsed);
            c.uiThread.push_back(100.0 * uiCpu / elapsed);
            c.bare.push_back(100.0 * bare / elapsed);
            c.ratio.push_back(bare > 0 ? cpu / bare : 0.0);
            c.perLine.push_back(lines > 0 ? cpu * 1e6 / lines : 0.0);
            c.seconds += elapsed;
        }
    }
    form.Connection->btnConnectClick();

    std::printf("platform %s, %d rounds of %d s per case, medians\n",
                qPrintable(QGuiApplication::platformName()), rounds, seconds);
    std::printf("%-20s %10s %12s %10s %12s %12s %10s\n", "case", "CPU %", "bare CPU %", "x bare",
                "CPU us/line", "vs scrolling", "UI thr %");
    const double base = median(cases[0].perLine);
    for (const Case &c : cases) {
        const double m = median(c.perLine);
        std::printf("%-20s %10.2f %12.2f %10.2f %12.2f %11.1f%% %10.2f\n", c.name, median(c.cpu),
                    median(c.bare), median(c.ratio), m, 100.0 * (m - base) / base, median(c.uiThread));
    }
    std::printf("under the stream: connect, identify and read the configuration %lld ms; Read Configuration %lld ms\n",
                static_cast<long long>(connectMs), static_cast<long long>(readMs));
    // With QVL_BENCH_PAINTS set: the paint events per second of each widget that painted.
    for (const Case &c : cases) {
        if (c.paints.empty())
            continue;
        std::printf("paints per second, %s:", c.name);
        for (const auto &[name, n] : c.paints)
            std::printf(" %s %.1f;", qPrintable(name), double(n) / c.seconds);
        std::printf("\n");
    }
    std::fflush(stdout);
    reader.closeWriteChannel();
    reader.waitForFinished(2000);
    sim.kill();
    sim.waitForFinished();

    // Idle: connected to a device that sends nothing (the simulator's rare reports aside).
    QProcess quiet;
    const quint16 quietPort = startSim(quiet, simPath, QStringLiteral("0"));
    if (!quietPort)
        qFatal("the quiet simulator gave no TCP port");
    ConnectNetwork(form, 2, quietPort);
    if (!form.Connection->ChannelOpen())
        qFatal("cannot connect to the quiet simulator");
    runFor(3000);
    const double idle0 = cpuSeconds();
    const double idleUi0 = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 2000);
    const double elapsed = double(wall.elapsed()) / 1000.0;
    std::printf("idle, connected to a silent device: %.3f %% of a core (user-interface thread %.3f %%)\n",
                100.0 * (cpuSeconds() - idle0) / elapsed, 100.0 * (threadCpuSeconds() - idleUi0) / elapsed);
    form.Connection->btnConnectClick();
    quiet.kill();
    quiet.waitForFinished();
    return 0;
}
