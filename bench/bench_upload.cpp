// The firmware upload of the 284-page built-in image to the simulated bootloader over its
// pseudo-terminal at 460800 baud, against the wire time of the frames.
//
// A pseudo-terminal carries bytes at once, whatever the speed. So the bootloader is run twice:
// paced, where no reply leaves before the command and the reply would have crossed a 460800 baud
// line (what an upload over the real serial port costs at best: the wire time plus our own
// turnaround), paced again with the progress window shown and its messages run once a page (as
// the main window does), and unpaced, which leaves our turnaround alone.
//
//   bench_upload [runs]
#include "core/Firmware.h"
#include "sim/SimBootloader.h"
#include "BenchClock.h"
#include "QueuedLines.h"
#include "SimThread.h"

#include "ui/tools/ProgressForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr qint32 Baud = 460800;

qint64 Encoded(const QByteArray &payload)
{
    TFrameRecord r;
    r.length = quint16(payload.size());
    std::memcpy(r.data, payload.constData(), size_t(payload.size()));
    return EncodeFrame(r).size();
}

// Bytes on the wire of one upload of the loaded image, both ways.
qint64 WireBytes(const TFirmwareHeader &h)
{
    const qint64 ack = Encoded(QByteArray(1, char(0xC0)));
    qint64 bytes = Encoded(QByteArray("\xF0\xF1\xF2\xF3", 4));
    bytes += Encoded(QByteArray(1, char(1))) + ack;
    bytes += Encoded(QByteArray("\x06\x02", 2) + QByteArray(reinterpret_cast<const char *>(h.DecryptionData.data()), 16)) + ack;
    for (quint32 p = 0; p < ImagePageCount(); ++p) {
        QByteArray page(3, Qt::Uninitialized);
        page[0] = 3;
        page[1] = char(p & 0xFF);
        page[2] = char(p >> 8);
        page.append(reinterpret_cast<const char *>(ImageArea()) + p * FirmwarePageSize, FirmwarePageSize);
        bytes += Encoded(page) + ack;
    }
    QByteArray crc(1, char(5));
    for (int i = 0; i < 4; ++i)
        crc += char((h.FlashCrc >> (8 * i)) & 0xFF);
    return bytes + Encoded(QByteArray(1, char(5))) + Encoded(crc);
}

// The progress window as the main window drives it: bar and text, window messages once a page.
class TShownProgress : public TUploadProgress {
public:
    TShownProgress() { Window.show(); }
    void SetTask(const QString &text) override { Window.SetTask(text); }
    void SetMaximum(int maximum) override { Window.SetRange(0, maximum); }
    void SetPosition(int position) override { Window.SetPosition(position); }
    bool ProcessMessages() override
    {
        QCoreApplication::processEvents();
        return false;
    }
    TProgress Window;
};

struct Run {
    double seconds;
    double cpu;
};

Run Upload(bool paced, bool window)
{
    TSimThread sim;
    const QString pty = sim.run([paced](KestrimoSim &s) {
        s.bootloader().Faults.PaceBaud = paced ? Baud : 0;
        return s.startPty();
    });
    TComm comm;
    if (pty.isEmpty() || comm.Open(1, pty, 7) != 1)
        qFatal("no pseudo-terminal to the simulator");
    comm.SendText("PZRTRESET");
    if (WaitQueuedLine(comm, "$PZRTLDR").isEmpty())
        qFatal("the bootloader did not announce itself");
    std::unique_ptr<TShownProgress> progress;
    if (window)
        progress = std::make_unique<TShownProgress>();
    QElapsedTimer timer;
    const double cpu0 = cpuSeconds();
    timer.start();
    UploadFirmware(comm, progress.get());
    const Run run{timer.nsecsElapsed() * 1e-9, cpuSeconds() - cpu0};
    if (sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }) != int(ImagePageCount()))
        qFatal("the bootloader did not get every page");
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const TFirmwareHeader &image = LoadFirmwareImage(QStringLiteral("RCDATA"));
    const qint64 wireBytes = WireBytes(image);
    const double wire = double(wireBytes) * 10 / Baud;
    std::printf("image: %u pages, %lld bytes on the wire, wire time at %d baud: %.3f s\n",
                ImagePageCount(), qlonglong(wireBytes), Baud, wire);
    struct Mode {
        const char *name;
        bool paced;
        bool window;
    };
    for (const Mode mode : {Mode{"paced", true, false}, Mode{"paced, progress window", true, true},
                            Mode{"unpaced", false, false}}) {
        std::vector<Run> results;
        for (int i = 0; i < runs; ++i)
            results.push_back(Upload(mode.paced, mode.window));
        std::sort(results.begin(), results.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
        const Run &median = results[results.size() / 2];
        const double turnaround = (mode.paced ? median.seconds - wire : median.seconds) * 1000 / (ImagePageCount() + 3);
        std::printf("%-23s runs %d: best %.3f s, median %.3f s = %.3f x wire time; "
                    "turnaround %.2f ms a frame; process CPU %.3f s\n",
                    mode.name, runs, results.front().seconds, median.seconds, median.seconds / wire, turnaround,
                    median.cpu);
    }
    return 0;
}
