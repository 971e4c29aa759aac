#pragma once

#include "RandomDevice.h"

#include "app/cli/Cli.h"
#include "SimThread.h"
#include "sim/KestrimoSim.h"

#include <QDir>
#include <QString>
#include <QTextStream>

// One state of the round-trip property: device A holds the state of the seed, device B another;
// "qvl-cli backup" from A, "qvl-cli restore" into B, and B must then hold what A holds. qvl-cli
// runs in this thread, each simulator on one of its own (a closing connection waits for its peer).
// Run returns what went wrong, empty when nothing did.
class TCliRoundTrip {
public:
    explicit TCliRoundTrip(const QString &folder) : FFolder(folder)
    {
        FPortA = FDeviceA.run([](KestrimoSim &sim) { return sim.startTcp(); });
        FPortB = FDeviceB.run([](KestrimoSim &sim) { return sim.startTcp(); });
    }
    bool Ready() const { return FPortA != 0 && FPortB != 0; }

    QString Run(quint32 seed)
    {
        FDeviceA.run([seed](KestrimoSim &sim) { TRandomDevice(seed).Fill(sim); });
        FDeviceB.run([seed](KestrimoSim &sim) { TRandomDevice(seed ^ 0xA5A5A5A5u).Fill(sim); });
        const QString file = QDir(FFolder).filePath(QStringLiteral("state.ini"));
        QFile::remove(file);
        QString why = cli({QStringLiteral("-c"), address(FPortA), QStringLiteral("backup"), file});
        if (why.isEmpty())
            why = cli({QStringLiteral("-c"), address(FPortB), QStringLiteral("restore"), file});
        const auto carried = [](KestrimoSim &sim) { return TRandomDevice::Carried(sim); };
        const QStringList a = FDeviceA.run(carried);
        const QStringList b = FDeviceB.run(carried);
        if (why.isEmpty() && a != b)
            why = QStringLiteral("the second device differs");
        if (why.isEmpty())
            return {};
        QString text = QStringLiteral("seed %1: %2\nstate:\n  %3").arg(seed).arg(why, a.join(QStringLiteral("\n  ")));
        if (a != b)
            text += QStringLiteral("\nsecond device:\n  ") + b.join(QStringLiteral("\n  "));
        return text;
    }

    TSimThread FDeviceA;
    TSimThread FDeviceB;

private:
    static QString address(quint16 port) { return QStringLiteral("tcp:127.0.0.1:%1").arg(port); }
    QString cli(const QStringList &args)
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int status = RunQvlCli(QStringList{QStringLiteral("qvl-cli")} + args, o, e);
        o.flush();
        e.flush();
        return status == 0 ? QString() : QStringLiteral("qvl-cli %1 ended with %2:\n%3").arg(args.join(u' ')).arg(status).arg(err);
    }

    QString FFolder;
    quint16 FPortA = 0;
    quint16 FPortB = 0;
};
