// The round-trip property over thousands of random device states, through qvl-cli (backup from
// one simulator, restore into another). Prints the first failing state, or the time per state.
// Usage: bench_roundtrip [states] [first seed]
#include "RoundTrip.h"

#include "core/Pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    SetPauseScale(0);
    const QStringList args = app.arguments();
    const int states = args.size() > 1 ? args.at(1).toInt() : 3000;
    const quint32 first = args.size() > 2 ? args.at(2).toUInt() : 1u;
    QTemporaryDir dir;
    TCliRoundTrip trip(dir.path());
    if (!trip.Ready()) {
        std::fprintf(stderr, "the simulators did not start\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < states; ++i) {
        const QString failure = trip.Run(first + quint32(i));
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
    }
    std::printf("%d states from seed %u: all equal, %.1f ms per state\n", states, first,
                double(clock.elapsed()) / qMax(1, states));
    return 0;
}
