#pragma once

#include "ui/DeviceModel.h"
#include "ui/Rooms.h"

#include <QObject>
#include <QPointer>

class QAction;
class TAnswerTable;
class TConfigSession;
class TFileCommands;
class TMainForm;
class TProgress;
class TTableTabs;
class TUiServices;
struct TFirmwareHeader;

// The firmware update: its checks, the image, the speed switch and the backup before it, the
// bootloader start, the upload and its outcome, and a device left in its bootloader.
class TFirmwareUpdate : public QObject {
    Q_OBJECT
public:
    // form: the channel, its drain and its exchange, the monitor and the version answer, until
    // they have rooms of their own. files and progress may still be null; they are read when needed.
    TFirmwareUpdate(TMainForm &form, TUiServices &ui, TDeviceModel &model, ICommandStates &states,
                    IWindowFace &face, TTableTabs &tables, TFileCommands *const &files,
                    const QPointer<TProgress> &progress);

    // sender: this (the version handler) or miAutomaticUpdate take the built-in image,
    // miUpdateFirmware asks for a file.
    void UpdateFirmware(QObject *sender);
    // Why no update can start over this connection; empty when one can.
    QString UpdateRefusal() const;
    qint32 UpdateHostInterface() const;
    void miUpdateFirmwareClick();
    void miAutomaticUpdateClick();
    // Cancel on the progress window while the update is waiting for the bootloader.
    void FirmwareCancelClick();
    // The channel is going away while the update waits for the bootloader: the window comes back.
    void AbandonFirmwareWait();
    // The update items: only with an open channel to a device whose host-port kind is known.
    void ApplyFirmwareItems();
    // State 9: the restarted device's version answer.
    void FirmwareDeviceRestarted(const QByteArray &line);
    // State 9 ran out; true when it was handled here (the device stays in its bootloader, or a
    // confirmed upload waits on for its restarted device).
    bool FirmwareWaitTimedOut();
    // Any version answer: the application runs, so the device is not in its bootloader.
    // The loader's and the version's reports.
    void Register(TAnswerTable &answers);
    void NoteVersionAnswer(const QByteArray &line);
    void HandleLDRAnswer(const QByteArray &line);
    // State 8: the bootloader is ready; the image goes up.
    void FirmwareUpload();
    // What follows an upload, failed or not: the window comes back, the wait for the restarted
    // device begins.
    void EndFirmwareUpload(bool waitForDevice);
    // The link broke while the device waits in its bootloader: closed, and one warning.
    void LinkLostInBootloader(const QString &error);

    // The image of the pending update; none until one has loaded.
    const TFirmwareHeader *LoadedFirmware = nullptr;
    quint8 BootloaderDeviceType = 0;
    // Set only by an upload whose CRC the device confirmed; state 9 reports success on it alone.
    bool FirmwareUploadSucceeded = false;
    // True while UploadFirmware runs; a lost connection is reported after it.
    bool FirmwareUploadRunning = false;
    // The device was left in its bootloader (a failed, cancelled or broken-off update, or its
    // announcement outside an update): its configuration cannot be changed, a new update can
    // start. Kept over a lost connection, with the host-port kind it had; a version answer ends it.
    bool WaitsInBootloader = false;
    qint32 BootloaderHostInterface = -1;
    // The host-port speed index the device had before the update switched it to 38400; -1 none.
    qint32 FormerHostSpeed = -1;
    // An update is being started (questions, speed switch, read for the backup).
    bool FirmwarePreparing = false;
    // A confirmed upload whose restarted device had not answered when state 9 ran out: its
    // version answer, later over the same connection, still ends the update. A disconnect or a
    // new update ends the wait.
    bool AwaitsRestartedDevice = false;

    QAction *miUpdateFirmware = nullptr;
    QAction *miAutomaticUpdate = nullptr;
    QAction *miSep2 = nullptr;

private:
    void ShowUploadError(const QString &text);
    // The restarted device answered: the update ends, with its outcome, the former port speed
    // and a fresh read.
    void FinishFirmwareUpdate(const QByteArray &line, bool confirmed);
    // The device stays in its bootloader: controls closed, one warning (cause, then what next).
    void LeftInBootloader(const QString &cause);
    // The device's serial host port goes to 38400 baud for the update, and back after it.
    bool SwitchToUpdateSpeed();
    void RestoreHostSpeed();
    // A device with old firmware has not been read: ask it for its configuration. True, with the
    // configuration in the window, only when the whole of it came.
    bool ReadForBackup();
    bool ReopenSerial(int speedIndex);
    // Runs a blocking exchange of the session on the window's channel, with the drain paused.
    template <typename F> bool WithSession(TConfigSession &session, F &&step);

    TMainForm &Form;
    TUiServices &Ui;
    TDeviceModel &Model;
    ICommandStates &States;
    IWindowFace &Face;
    TTableTabs &Tables;
    TFileCommands *const &Files;
    const QPointer<TProgress> &Progress;
};
