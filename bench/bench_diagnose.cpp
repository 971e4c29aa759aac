// What the stream diagnosis costs, without windows:
//   verdict      CheckLine per received line (runs at the line rate), beside what the receive
//                path already does per line (field 0 and the traffic counters), for scale
//   decoder      a whole decode per line, by kind of sentence (runs only for a selected line and
//                once a second per statistics row)
//   playback     a generated recording of about 100 MB read and counted as qvl-cli stats does:
//                lines per second and peak resident memory
//
//   bench_diagnose [megabytes of the recording, default 100]
#include "core/LineVerdict.h"
#include "core/Nmea.h"
#include "core/RecordingReader.h"
#include "core/RecordingStats.h"
#include "core/SentenceDecoder.h"
#include "core/TrafficStats.h"
#include "BenchClock.h"
#include "BenchRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

QList<QByteArray> fixtureLines(const char *name)
{
    QList<QByteArray> lines;
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    while (!f.atEnd()) {
        QByteArray l = f.readLine();
        if (l.startsWith('#') || l.trimmed().isEmpty())
            continue;
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        lines << l + "\r\n";
    }
    return lines;
}

template<typename F> double nsPerLine(const QList<QByteArray> &lines, int rounds, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r)
        for (const QByteArray &l : lines)
            f(l);
    return double(t.nsecsElapsed()) / (double(rounds) * double(lines.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? atoll(argv[1]) : 100;
    const QList<QByteArray> nmea = fixtureLines("nmea/gpsd__bundg_zeus_9.log");
    const QList<QByteArray> ais = fixtureLines("nmea/signalk__nais300-merrimac.log");
    const QList<QByteArray> pgn = fixtureLines("n2k/canboat__recorded-qkpgn.nmea");
    QList<QByteArray> tagged;
    for (const QByteArray &l : nmea)
        tagged << "\\s:K3-1,c:1766600000*58\\" + l;

    volatile int sink = 0;
    CheckLine(nmea.first()); // loads the definitions once
    std::printf("Per line (ns), median of 5 runs:\n");
    auto median = [](auto f) {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(f());
        std::sort(v.begin(), v.end());
        return v[2];
    };
    TTrafficStats stats;
    qint64 now = 0;
    const double base = median([&] {
        return nsPerLine(tagged, 100, [&](const QByteArray &l) {
            QByteArray address, tag;
            GetField(l, 0, address);
            const int source = ExtractTagBlock(l, tag) ? GetTagSource(tag, "K3") : TrafficNoTag;
            stats.Count(address, source, int(l.size()), int(tag.size()), ++now / 100);
        });
    });
    const double verdict = median([&] {
        return nsPerLine(nmea, 100, [&](const QByteArray &l) { sink += int(CheckLine(l).Malformed); });
    });
    const double verdictTag = median([&] {
        return nsPerLine(tagged, 100, [&](const QByteArray &l) { sink += int(CheckLine(l).Malformed); });
    });
    std::printf("  receive path now (field 0, TAG source, counters)  %8.1f\n", base);
    std::printf("  verdict, NMEA 0183 (gpsd recording)               %8.1f  (%.0f %% of the above)\n", verdict,
                100.0 * verdict / base);
    std::printf("  verdict, same lines with TAG blocks               %8.1f  (%.0f %%)\n", verdictTag, 100.0 * verdictTag / base);
    TSentenceDecoder decoder;
    qint64 t = 0;
    std::printf("  decode, NMEA 0183                                 %8.1f\n",
                median([&] { return nsPerLine(nmea, 10, [&](const QByteArray &l) { sink += int(decoder.Decode(l, ++t).State); }); }));
    std::printf("  decode, AIS (transponder recording)               %8.1f\n",
                median([&] { return nsPerLine(ais, 20, [&](const QByteArray &l) { sink += int(decoder.Decode(l, ++t).State); }); }));
    std::printf("  decode, $QKPGN                                    %8.1f\n",
                median([&] { return nsPerLine(pgn, 200, [&](const QByteArray &l) { sink += int(decoder.Decode(l, ++t).State); }); }));

    // The recording: the gpsd lines in the diagnostic log format, AIS lines with TAG times, mixed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.txt"));
    WriteRecording(path, megabytes, nmea, ais);
    const long before = peakKiB(), residentBefore = residentKiB();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    TRecordingReader reader(&f);
    TRecordingStats rs;
    TRecordedLine line;
    while (reader.Next(line))
        if (line.Kind == TRecordedLine::TKind::Sentence)
            rs.Add(line.Line, line.TimeMs);
    const int rows = int(rs.Rows().size());
    const double seconds = double(wall.nsecsElapsed()) * 1e-9;
    std::printf("\nPlayback of %.0f MB (%lld lines, %d rows): %.2f s wall, %.2f s CPU, %.0f lines/s, %.1f MB/s\n",
                double(f.size()) / 1048576.0, reader.Lines(), rows, seconds, cpuSeconds() - cpu0,
                double(reader.Lines()) / seconds, double(f.size()) / 1048576.0 / seconds);
    std::printf("Resident memory: %ld KiB before playback, %ld KiB after; peak %ld KiB before, %ld KiB after\n",
                residentBefore, residentKiB(), before, peakKiB());
    return sink == 42 ? 1 : 0;
}
