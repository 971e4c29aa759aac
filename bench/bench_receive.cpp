// The whole receive path as the program runs it: bytes into the line assembler, the locked
// queue, the 50 ms drain, DispatchSentence and the monitor, in scrolling and table mode, with
// and without an open log. Reports sentences per second of CPU time against the link's limit.
//
//   bench_receive [seconds-per-case]
#include "ui/Application.h"
#include "core/Comms.h"
#include "ui/MainForm.h"
#include "ui/UiServices.h"
#include "BenchClock.h"
#include "FormFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

QByteArray traffic()
{
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/nmea/gpsd__bundg_zeus_9.log"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return f.readAll();
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    const QByteArray bytes = traffic();

    struct Case {
        const char *name;
        bool table;
        bool log;
    };
    const Case cases[] = {{"scrolling", false, false},
                          {"scrolling + log", false, true},
                          {"table", true, false},
                          {"table + log", true, true}};
    // 921600 baud, 8N1: 92,160 bytes/s, about 1,150 sentences of 80 characters.
    const double linkLimit = 92160.0 / 80.0;
    std::printf("link limit: %.0f sentences/s (921600 baud, 80-character sentences)\n", linkLimit);
    std::printf("%-18s %12s %14s %10s\n", "case", "sentences", "per CPU second", "x limit");

    for (const Case &c : cases) {
        TRecordingUi ui;
        TMainForm form(&ui);
        HoldDrains(form);
        form.Monitor->chbNoScroll->setChecked(c.table);
        if (c.log) {
            ui.FileNames.enqueue(dir.filePath(QStringLiteral("log.txt")));
            form.SendLog->miStartLogClick(true);
        }
        TLineAssembler assembler;
        qint64 sentences = 0;
        const double start = cpuSeconds();
        double now = start;
        while (now - start < seconds) {
            // One pass of the recording in chunks the size of a serial read, draining every
            // ~50 ms worth of link traffic (about 4,600 bytes) as the timer would.
            for (qsizetype pos = 0; pos < bytes.size(); pos += 1024) {
                const qsizetype n = qMin<qsizetype>(1024, bytes.size() - pos);
                assembler.Feed(bytes.constData() + pos, n, [&](const char *line, qsizetype len) {
                    QMutexLocker lock(&form.Connection->Comm->Lock());
                    form.Connection->Comm->Queue().emplace_back(line, len);
                    ++sentences;
                });
                if ((pos / 1024) % 5 == 4)
                    form.Connection->NmeaReadTimerTimer();
            }
            form.Connection->NmeaReadTimerTimer();
            now = cpuSeconds();
        }
        const double rate = double(sentences) / (now - start);
        std::printf("%-18s %12lld %14.0f %10.1f\n", c.name, static_cast<long long>(sentences), rate,
                    rate / linkLimit);
        if (c.log)
            form.SendLog->miStopLogClick();
    }
    return 0;
}
