// Saving and loading a configuration file with full tables (50 routes, 30 Modbus rows, 8 MMSIs):
// the file format alone, and the main window's SaveConfigFile and LoadConfigFile with the grids
// (the pauses of the send set to zero, as they cost no CPU). Reports CPU milliseconds per
// operation; the target is under 50 ms.
//
//   bench_configfile [repetitions]
#include "ui/Application.h"
#include "core/ConfigFile.h"
#include "core/Pause.h"
#include "ui/MainForm.h"
#include "BenchClock.h"
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "RecordingUi.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

TDeviceTables fullTables()
{
    TDeviceTables t;
    for (int i = 0; i < TDeviceTables::RouteCapacity; ++i)
        t.Routes << TRouteRow{QStringLiteral("GP%1").arg(i, 3, 10, QLatin1Char('0')), quint8(1 << (i % 6)),
                              quint8(i % 10), 0x31, quint8(i % 3 == 0 ? 35 : 255)};
    for (int i = 0; i < TDeviceTables::ModbusCapacity; ++i)
        t.Modbus << TModbusRow{QString::number(i + 1), QString::number(40001 + i), "H", "F", i % 2 == 0, "1",
                               "C", "C", QStringLiteral("ENGINE%1").arg(i), {}};
    for (int i = 0; i < TDeviceTables::MobCapacity; ++i)
        t.Mob << TMobRow{QStringLiteral("97000000%1").arg(i), false};
    return t;
}

double cpuMsPer(int repetitions, const std::function<void()> &op)
{
    op(); // warm up
    const double start = cpuSeconds();
    for (int i = 0; i < repetitions; ++i)
        op();
    return (cpuSeconds() - start) * 1000.0 / repetitions;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    SetPauseScale(0);
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
    const QString path = dir.filePath("full.ini");
    const TDeviceTables tables = fullTables();
    TDeviceConfig config;
    config.Options = 0x8001C00F;
    TDeviceIdentity id;
    id.DeviceName = QStringLiteral("Kestrimo-3");
    id.SerialNumber = QStringLiteral("K3-20417");

    const double coreSave = cpuMsPer(repetitions, [&] {
        TProfileFile f(path);
        f.Load();
        ConfigFile::Write(f, config, id, tables);
        f.Save();
    });
    const qint64 fileSize = QFileInfo(path).size();
    const double coreLoad = cpuMsPer(repetitions, [&] {
        TProfileFile f(path);
        f.Load();
        TDeviceConfig c;
        TDeviceTables t;
        ConfigFile::Read(f, c, t);
    });

    // The window connected to a bare loopback device, so that the sends of the load go out.
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    if (!ConnectToLoopback(form, device))
        qFatal("no loopback connection");
    form.Connection->DispatchSentence("$PZRTVER,2.6.1,Kestrimo-3,K3-20417,A010\r\n");
    form.Connection->DispatchSentence("$PZRTRDY\r\n");
    form.Tables->FillGridsFromTables(tables);
    const int gridRoutes = int(form.Tables->TablesFromGrids().Routes.size());
    const int windowRepetitions = qMax(1, repetitions / 10);
    const double windowSave = cpuMsPer(windowRepetitions, [&] { form.Files->SaveConfigFile(path); });
    // Reading, the grids, the window refresh and the 10 + 52 + 31 commands of the send.
    const double windowLoad = cpuMsPer(windowRepetitions, [&] { form.Files->LoadConfigFile(path); });

    std::printf("file of %lld bytes: %d routes, %d Modbus rows, %d MMSIs\n",
                static_cast<long long>(fileSize), int(tables.Routes.size()),
                int(tables.Modbus.size()), int(tables.Mob.size()));
    std::printf("core save  %7.3f ms CPU\n", coreSave);
    std::printf("core load  %7.3f ms CPU\n", coreLoad);
    std::printf("window save (SaveConfigFile) %7.3f ms CPU, grids hold %d routes\n", windowSave, gridRoutes);
    std::printf("window load (LoadConfigFile) %7.3f ms CPU\n", windowLoad);
    std::printf("target: under 50 ms each: %s\n",
                qMax(qMax(coreSave, coreLoad), qMax(windowSave, windowLoad)) < 50.0 ? "met" : "MISSED");
    return 0;
}
