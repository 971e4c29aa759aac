// A recording played into the whole window at the fastest rate: monitor, statistics with their
// tallies and latest values, the NMEA 2000 device list. Lines per second and resident memory
// before, during and after, to show that a big file plays with memory bounded.
//
//   bench_recordingplay [megabytes of the recording, default 100]
#include "BenchClock.h"
#include "BenchRecording.h"
#include "QvlTest.h"
#include "RecordingUi.h"

#include "core/Nmea.h"
#include "core/TrafficStats.h"
#include "ui/MainForm.h"
#include "ui/diagnose/LineLedger.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/RecordingPlayer.h"
#include "ui/MonitorView.h"
#include "ui/traffic/TrafficInsight.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Keeps only the lines that begin with '$' or '!', so comments and blank lines in the capture drop
// out; a missing file ends the program.
QList<QByteArray> fixtureLines(const char *name)
{
    QList<QByteArray> lines;
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    while (!f.atEnd()) {
        QByteArray l = f.readLine();
        if (!(l.startsWith('$') || l.startsWith('!')))
            continue;
        // Strips any mix of CR and LF, so each line gets exactly one "\r\n" below, including a
        // last line that had no line end.
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        lines << l + "\r\n";
    }
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the application object, which picks its platform when built; a value set by
    // the user is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? atoll(argv[1]) : 100;
    const QList<QByteArray> nmea = fixtureLines("nmea/gpsd__bundg_zeus_9.log");
    const QList<QByteArray> ais = fixtureLines("nmea/signalk__nais300-merrimac.log");
    // The two digits after '*' are the hex XOR of the characters between the backslashes before
    // it, so a changed name needs a new value: "s:KESTRIMO-1" gives 45.
    const QList<QByteArray> tags = {"\\s:KESTRIMO-1*45\\", "\\s:KESTRIMO-2*46\\", "\\s:KESTRIMO-3*47\\"};

    // The line-rate part of the tallies beside the statistics' own counting, per line.
    {
        QList<QByteArray> tagged;
        for (int i = 0; i < nmea.size(); ++i)
            tagged << tags[i % tags.size()] + nmea[i];
        // Taken before the clock starts, so that splitting out the first field counts in neither
        // figure.
        QList<QByteArray> addresses;
        for (const QByteArray &l : tagged)
            addresses << FieldOf(l, 0);
        TTrafficStats stats;
        TLineLedger ledger;
        const int rounds = 500;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < tagged.size(); ++i)
                stats.Count(addresses[i], i % 3 + 1, int(tagged[i].size()), 18, r * 1000 + i);
        const double countNs = double(t.nsecsElapsed()) / double(rounds * tagged.size());
        t.restart();
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < tagged.size(); ++i)
                ledger.Take(tagged[i], addresses[i], i % 3 + 1, r * 1000 + i);
        const double takeNs = double(t.nsecsElapsed()) / double(rounds * tagged.size());
        std::printf("Per received line: statistics count %.0f ns, tallies (check, key, last line) %.0f ns\n", countNs,
                    takeNs);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.log"));
    WriteRecording(path, megabytes, nmea, ais, tags);

    // The form holds a pointer to ui, and locals are destroyed in reverse order, so ui has to be
    // declared before it.
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    form.show();
    // Read once the windows exist, so that their own memory is not put down to the playing.
    const long residentBefore = residentKiB(), peakBefore = peakKiB();
    // An empty result means that playing has begun; anything else ends the run.
    if (!form.Diagnosis->PlayRecording(path).isEmpty())
        qFatal("the recording did not play");
    TRecordingPlayer *player = form.Diagnosis->Player();
    player->SetRate(TRecordingPlayer::rFastest);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    long residentMax = residentBefore;
    qint64 nextSample = 0;
    // The window's own loop drives it, as for the user: timer ticks, repaints, the statistics.
    while (player->Playing()) {
        // This does not wait when no event is pending, so the loop polls and that polling is part
        // of the CPU time printed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The first pass samples at once, then about every 50,000 sentences. The mark moves one
        // step a pass: at 120,000 played with the mark at 50,000, this pass and the next both
        // sample.
        if (player->Played() >= nextSample) {
            residentMax = qMax(residentMax, residentKiB());
            nextSample += 50000;
        }
    }
    const double seconds = double(wall.nsecsElapsed()) * 1e-9;
    std::printf("Played %.0f MB, %lld sentences into the window: %.2f s wall, %.2f s CPU, %.0f lines/s\n",
                double(QFile(path).size()) / 1048576.0, player->Played(), seconds, cpuSeconds() - cpu0,
                double(player->Played()) / seconds);
    // The form is still alive here, so the "after" figure includes what its views keep.
    std::printf("Resident memory: %ld KiB before, at most %ld KiB while playing, %ld KiB after; peak %ld KiB before, %ld KiB after\n",
                residentBefore, residentMax, residentKiB(), peakBefore, peakKiB());
    std::printf("Monitor lines %d, statistics rows %d, tallies %d\n", form.Monitor->RXData->LineCount(),
                form.Traffic->Stats.RowCount(), form.Diagnosis->Ledger.Size());
    return 0;
}
