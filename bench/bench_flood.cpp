// A flood on the whole window: a TCP peer on loopback sends 2 MB of noise, a 1 MB line without
// end and then short lines as fast as loopback takes them, spread over the time given (with a device answer now and then, half of them
// behind a TAG block), then resets the connection. The main window is shown and connected as a
// user would. Reports the longest stall of the user-interface thread, resident memory during and
// after, and how many lines were taken, dropped and (with a log) how many answers got through.
//
//   bench_flood [seconds] [lines] [picture.png]   (a picture of the window after the flood)
#include "ui/Application.h"
#include "core/Comms.h"
#include "ui/MainForm.h"
#include "BenchClock.h"
#include "FormFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const QByteArray Answers[2] = {"$PZRTOP,R,00001000\r\n", "\\s:KM3-1*00\\$PZRTOP,R,00001000\r\n"};
constexpr qint64 AnswerEvery = 100000;

// The peer: plain sockets on a thread of its own, so that the window's event loop has no part in
// how fast it sends.
class TFloodPeer {
public:
    TFloodPeer(double seconds, qint64 lines) : FSeconds(seconds), FLines(lines)
    {
        FListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(FListen, 1);
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        Port = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TFloodPeer()
    {
        FThread.join();
        close(FListen);
    }
    quint16 Port = 0;
    std::atomic<qint64> Sent{0};
    std::atomic<qint64> AnswersSent{0};
    std::atomic<bool> Done{false};
    std::atomic<double> SendSeconds{0};

private:
    bool SendAll(int fd, const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }
    void Run()
    {
        const int fd = accept(FListen, nullptr, nullptr);
        QByteArray noise(2 * 1024 * 1024, 'x');
        for (qsizetype i = 0; i < noise.size(); i += 97)
            noise[i] = char('a' + i % 26);
        SendAll(fd, noise);
        SendAll(fd, '$' + QByteArray(1024 * 1024, 'y'));
        QElapsedTimer clock;
        clock.start();
        QByteArray chunk;
        qint64 sent = 0;
        while (sent < FLines && clock.elapsed() < qint64(FSeconds * 1000)) {
            chunk.clear();
            for (int i = 0; i < 4096 && sent < FLines; ++i, ++sent) {
                if (sent % AnswerEvery == AnswerEvery - 1) {
                    chunk += Answers[(sent / AnswerEvery) % 2];
                    ++AnswersSent;
                } else {
                    chunk += "$GPTXT,";
                    chunk += QByteArray::number(sent % 1000);
                    chunk += "\r\n";
                }
            }
            if (!SendAll(fd, chunk))
                break;
            Sent = sent;
            // Spread the lines over the time given, as a peer at that rate would.
            const qint64 due = qint64(double(sent) / double(FLines) * FSeconds * 1000);
            if (due > clock.elapsed())
                std::this_thread::sleep_for(std::chrono::milliseconds(due - clock.elapsed()));
        }
        SendSeconds = clock.elapsed() / 1000.0;
        // Give the window time to read what is still on its way before the reset throws it away.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        linger reset{1, 0}; // end with a reset, as a device that loses power would
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
        Done = true;
    }

    double FSeconds;
    qint64 FLines;
    int FListen = -1;
    std::thread FThread;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    const qint64 lines = argc > 2 ? atoll(argv[2]) : 9000000;

    std::printf("%-14s %10s %10s %10s %10s %9s %10s %10s %10s %10s\n", "case", "sent", "taken",
                "dropped", "answers", "stall ms", "RSS0 KiB", "peak KiB", "after KiB", "closed KiB");
    for (const bool log : {false, true}) {
        TRecordingUi ui;
        TMainForm form(&ui);
        form.show();
        runFor(200);
        const QString logPath = dir.filePath(QStringLiteral("flood.txt"));
        if (log) {
            ui.FileNames.enqueue(logPath);
            form.SendLog->miStartLogClick(false);
        }
        const long rss0 = residentKiB();
        TFloodPeer peer(seconds, lines);
        ConnectNetwork(form, 2, peer.Port);
        if (!form.Connection->ChannelOpen())
            qFatal("cannot connect to the peer");

        // The longest gap between two ticks of a 10 ms timer is the longest the window froze.
        QElapsedTimer gap;
        gap.start();
        qint64 stall = 0;
        long peak = rss0;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            stall = qMax(stall, gap.restart());
            peak = qMax(peak, residentKiB());
        });
        probe.start();
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (peer.Done)
                loop.quit();
        });
        done.start(50);
        loop.exec();
        runFor(1000); // the reset reaches the window, the queue empties
        probe.stop();
        const long after = residentKiB();
        const quint64 taken = form.Connection->Comm->ReceivedLines();
        const quint64 dropped = form.Connection->Comm->DroppedLines();
        if (argc > 3 && !log)
            form.grab().save(QString::fromLocal8Bit(argv[3]));
        if (form.Connection->ChannelOpen())
            form.Connection->btnConnectClick();
        runFor(200);
        const long closed = residentKiB();
        qint64 answers = -1;
        if (log) {
            form.SendLog->miStopLogClick();
            QFile f(logPath);
            if (f.open(QIODevice::ReadOnly)) {
                answers = 0;
                while (!f.atEnd())
                    answers += f.readLine().startsWith("$PZRTOP,R,");
            }
        }
        std::printf("%-14s %10lld %10llu %10llu %4lld/%-5lld %9lld %10ld %10ld %10ld %10ld\n",
                    log ? "monitor + log" : "monitor", static_cast<long long>(peer.Sent.load()),
                    static_cast<unsigned long long>(taken), static_cast<unsigned long long>(dropped),
                    static_cast<long long>(answers), static_cast<long long>(peer.AnswersSent.load()),
                    static_cast<long long>(stall), rss0, peak, after, closed);
        std::printf("   peer sent for %.1f s; messages: %s\n", peer.SendSeconds.load(),
                    qPrintable(ui.Texts().join(QStringLiteral(" | ")).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
    return 0;
}
