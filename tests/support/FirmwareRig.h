#pragma once

// A main window connected to the simulator on its own thread, for the firmware update tests
// (the upload blocks the window's thread).

#include "FormFixture.h"
#include "RecordingUi.h"
#include "SimThread.h"

#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/Firmware.h"
#include "core/ProfileFile.h"
#include "core/Kestrimo3.h"
#include "sim/SimBootloader.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using SimSetup = std::function<void(KestrimoSim &)>;
Q_DECLARE_METATYPE(SimSetup)


inline const QString Success = QStringLiteral("The firmware update was successful");
inline const QString Failed = QStringLiteral("The firmware update failed");
inline const QString NoHostKind = QStringLiteral("The Kestrimo has not told its host-port kind in a version answer,\r"
                                          "so the firmware cannot be updated. Read the configuration first.");
inline const QString InBootloader = QStringLiteral(
    "The Kestrimo stays in its bootloader until it is updated;\r"
    "its configuration cannot be read or changed until then.\r"
    "\"Update Kestrimo Firmware...\" or \"Automatic Update\"\r"
    "starts a new attempt.");
inline const QString FailedInBootloader = QStringLiteral("The firmware update failed.\r") + InBootloader;
inline const QString CancelledInBootloader = QStringLiteral("The firmware update was cancelled.\r") + InBootloader;

// A main window with its other windows, connected to the simulator and done reading.
struct Rig {
    TRecordingUi ui;
    TSimThread sim;
    std::unique_ptr<TMainForm> form;

    // serial: over the simulator's pseudo-terminal; else over loopback TCP.
    bool connect(bool serial, const SimSetup &setup = {})
    {
        // As new as the built-in image, so that no version question comes up unasked.
        sim.run([](KestrimoSim &s) { s.identity().FirmwareVersion = QStringLiteral("2.4.0"); });
        if (setup)
            sim.run(setup);
        if (serial) {
            const QString pty = sim.run([](KestrimoSim &s) { return s.startPty(); });
            qputenv("QVL_SERIAL_PORTS", pty.toLocal8Bit());
            form = std::make_unique<TMainForm>(&ui);
            qunsetenv("QVL_SERIAL_PORTS");
            form->CreateOtherWindows();
            form->Connection->cbPort->setCurrentIndex(form->Connection->cbPort->findText(pty));
            form->Connection->btnConnectClick();
            Pty = pty;
        } else {
            const quint16 port = sim.run([](KestrimoSim &s) { return s.startTcp(); });
            form = std::make_unique<TMainForm>(&ui);
            form->CreateOtherWindows();
            ConnectNetwork(*form, 2, port);
        }
        if (!form->Connection->ChannelOpen()
            || !QTest::qWaitFor([this] { return form->Connection->CommandState == 0 && form->ConfigTabs->ControlsEnabled; }, 5000))
            return false;
        // A serial channel already at 38400, as the update needs it: no switch to offer.
        if (serial && at38400) {
            form->Connection->Device->Close();
            if (form->Connection->Device->Open(1, Pty, 3) != 1)
                return false;
        }
        return true;
    }
    QString Pty;
    bool at38400 = true;
    // "Automatic Update" from the menu, its one question answered with Yes.
    void automatic()
    {
        ui.Answers.enqueue(true);
        form->Firmware->miAutomaticUpdate->trigger();
    }
    // The messages shown, questions left out.
    QStringList shown() const
    {
        QStringList t;
        for (const auto &m : ui.Messages)
            if (m.Kind != QLatin1String("question") && m.Kind != QLatin1String("open"))
                t << m.Text;
        return t;
    }
    QStringList questions() const
    {
        QStringList t;
        for (const auto &m : ui.Messages)
            if (m.Kind == QLatin1String("question"))
                t << m.Text;
        return t;
    }
    QStringList received()
    {
        return sim.run([](KestrimoSim &s) { return s.received(); });
    }
    bool resetSent() { return received().contains(QStringLiteral("$PZRTRESET")); }
    // Waits until n messages have been shown (or 6 s, past the 2 s time-outs).
    bool waitMessages(int n)
    {
        return QTest::qWaitFor([&] { return shown().size() >= n; }, 6000);
    }
};

inline QString WriteImage(const QTemporaryDir &dir, quint8 major, quint8 minor, quint8 build, quint32 deviceType)
{
    TFirmwareHeader h;
    h.VersionMajor = major;
    h.VersionMinor = minor;
    h.VersionBuild = build;
    h.DeviceType = deviceType;
    const QString path = dir.filePath(QStringLiteral("fw-%1-%2-%3-%4.qvl").arg(major).arg(minor).arg(build).arg(deviceType));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(MakeFirmwareImage(h, StandInImageData(major, minor, build, 20 * 512)));
    return path;
}

// The backups in the data folder the test set for itself.
inline QList<TBackupEntry> Backups() { return ConfigBackup::List(ConfigBackup::Folder()); }

// The configuration held by a backup file.
inline TDeviceConfig BackupConfig(const TBackupEntry &entry)
{
    TProfileFile file(entry.Path);
    file.Load();
    TDeviceConfig config;
    TDeviceTables tables;
    ConfigFile::Read(file, config, tables);
    return config;
}
