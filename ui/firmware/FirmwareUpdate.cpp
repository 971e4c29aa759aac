// The main window's firmware update: checks, image, bootloader start, upload and outcome.
#include "ui/MainForm.h"

#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Firmware.h"
#include "core/Kestrimo3.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/Session.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

const QString Cancelled = QStringLiteral("The firmware update was cancelled.");
// What a device in its bootloader means for the user, and how to go on.
const QString InBootloader = QStringLiteral(
    "The Kestrimo stays in its bootloader until it is updated;\r"
    "its configuration cannot be read or changed until then.\r"
    "\"Update Kestrimo Firmware...\" or \"Automatic Update\"\r"
    "starts a new attempt.");
constexpr int UpdateSpeedIndex = 3; // 38400 baud, the bootloader's speed on a serial host port

// The progress window as the upload sees it.
class TWindowProgress : public TUploadProgress {
public:
    explicit TWindowProgress(TProgress *progress) : FProgress(progress) {}
    void SetTask(const QString &text) override
    {
        if (FProgress)
            FProgress->SetTask(text);
    }
    void SetMaximum(int maximum) override
    {
        if (FProgress)
            FProgress->SetRange(0, maximum);
    }
    void SetPosition(int position) override
    {
        if (FProgress)
            FProgress->SetPosition(position);
    }
    bool ProcessMessages() override
    {
        QCoreApplication::processEvents();
        return FProgress && FProgress->CancelRequested();
    }

private:
    QPointer<TProgress> FProgress;
};


// The speed index of a bits-per-second value, -1 for none of the list.
int SpeedIndex(qint32 baud)
{
    for (int i = 0; i <= 8; ++i)
        if (SerialSpeed(i) == baud)
            return i;
    return -1;
}

// The window's drain waits while a blocking read owns the queue. Lines that arrive meanwhile
// would start it again from the session's own event processing; so would a lost link, which the
// drain then tells once the read is over.
class TDrainPause {
public:
    explicit TDrainPause(TMainForm &form) : FForm(form)
    {
        ++FForm.DrainPaused;
        FForm.NmeaReadTimer->stop();
    }
    ~TDrainPause()
    {
        if (--FForm.DrainPaused == 0)
            FForm.LinesQueued();
    }
    TDrainPause(const TDrainPause &) = delete;
    TDrainPause &operator=(const TDrainPause &) = delete;

private:
    TMainForm &FForm;
};

// Runs a blocking exchange of the session on the window's channel. The window's drain would
// take the session's answers from the queue, so it pauses meanwhile; what the session takes
// still shows in the monitor. Never called inside a drain: the drain holds the queue's lock,
// and the receive thread could queue no answer.
template <typename F> bool WithSession(TMainForm &form, TConfigSession &session, F &&step)
{
    session.LineSink = [&form](const QByteArray &line) { form.ShowInMonitor(line); };
    const TDrainPause pause(form);
    return step();
}

// The host-speed command must have crossed the line at the old speed, and the device must have
// switched, before the port changes speed: a wait that no test may shorten.
void LineSettles() { QThread::msleep(100); }

bool ReopenSerial(TMainForm &form, int speedIndex)
{
    const QString port = form.Comm->SerialPortName();
    form.Device->Close();
    if (form.Device->Open(1, port, speedIndex) != 0)
        return true;
    form.UpdateWindow();
    QString text = QStringLiteral("Unable to open communication channel");
    if (!form.Comm->OpenError().isEmpty())
        text += QStringLiteral("\r\r") + form.Comm->OpenError();
    form.Ui->ShowMessage(text);
    return false;
}

// The device's serial host port goes to 38400 baud for the update: the host-speed command, the
// channel reopened at that speed, and a version answer to show that both ends agree. On no
// answer both go back to the former speed and nothing is updated.
bool SwitchToUpdateSpeed(TMainForm &form)
{
    // A device in its bootloader hears no host-speed command and answers no version query; its
    // bootloader talks at 38400 anyway.
    if (form.WaitsInBootloader)
        return ReopenSerial(form, UpdateSpeedIndex);
    const int former = SpeedIndex(form.Comm->SerialBaud());
    if (!form.SendSentence(ConfigCmd::HostSpeed(UpdateSpeedIndex)))
        return false;
    LineSettles();
    if (!ReopenSerial(form, UpdateSpeedIndex))
        return false;
    TConfigSession session(*form.Comm);
    if (WithSession(form, session, [&] { return session.Identify(); })) {
        if (form.FormerHostSpeed < 0)
            form.FormerHostSpeed = former;
        return true;
    }
    // Closed meanwhile (Disconnect during the wait) or lost: nothing can be switched back, and
    // the channel must not open again behind the user's back. A lost one is told by the drain.
    if (!form.ChannelOpen() || form.Comm->Lost()) {
        if (!form.ChannelOpen())
            form.Ui->ShowMessage(QStringLiteral("The connection was closed while the Kestrimo port was set to 38400 baud.\r"
                                                "Nothing was updated; the Kestrimo port may now run at 38400 baud."));
        return false;
    }
    if (former >= 0) {
        form.SendSentence(ConfigCmd::HostSpeed(former));
        LineSettles();
        ReopenSerial(form, former);
    }
    form.Ui->ShowMessage(QStringLiteral("The Kestrimo does not answer at 38400 baud.\r"
                                        "Nothing was updated."));
    return false;
}

// After the update the port goes back to the speed it had.
void RestoreHostSpeed(TMainForm &form)
{
    const int former = form.FormerHostSpeed;
    form.FormerHostSpeed = -1;
    if (former < 0 || !form.Comm || form.Comm->Kind() != 1 || former == SpeedIndex(form.Comm->SerialBaud()))
        return;
    if (!form.SendSentence(ConfigCmd::HostSpeed(former)))
        return;
    LineSettles();
    ReopenSerial(form, former);
}

// A device with old firmware has not been read: ask it for its configuration. True, with the
// configuration in the window, only when the whole of it came.
bool ReadForBackup(TMainForm &form)
{
    TConfigSession session(*form.Comm);
    if (!WithSession(form, session, [&] { return session.ReadConfiguration(); }) || !session.Whole())
        return false;
    form.Config = session.Snapshot().Config;
    form.Tables->FillGridsFromTables(session.Snapshot().Tables);
    return true;
}

QString VersionText(quint8 major, quint8 minor, quint8 build)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

} // namespace

void TMainForm::miUpdateFirmwareClick() { UpdateFirmware(miUpdateFirmware); }
void TMainForm::miAutomaticUpdateClick() { UpdateFirmware(miAutomaticUpdate); }

void TMainForm::ApplyFirmwareItems()
{
    // The window comes here after every close: a version answer over another connection is no
    // answer of the restarted device.
    if (!ChannelOpen())
        AwaitsRestartedDevice = false;
    const bool ready = ChannelOpen() && (HostInterface >= 0 || WaitsInBootloader) && CommandState != 8
        && CommandState != 9 && !FirmwarePreparing;
    miUpdateFirmware->setEnabled(ready);
    miAutomaticUpdate->setEnabled(ready);
}

qint32 TMainForm::UpdateHostInterface() const
{
    // A device in its bootloader answers no version query; the kind it told before stands.
    return HostInterface >= 0 ? HostInterface : WaitsInBootloader ? BootloaderHostInterface : -1;
}

QString TMainForm::UpdateRefusal() const
{
    const qint32 host = UpdateHostInterface();
    const quint8 kind = Comm->Kind();
    if (host < 0 && !WaitsInBootloader)
        return QStringLiteral("The Kestrimo has not told its host-port kind in a version answer,\r"
                              "so the firmware cannot be updated. Read the configuration first.");
    if (host == hiNetwork && kind != 3)
        return QStringLiteral("The Kestrimo must be set to TCP mode\rbefore updating");
    if (host == hiWiFi && kind != 1)
        return QStringLiteral("The Kestrimo firmware cannot be updated via\rWiFi. Connect via USB first before updating");
    // No bootloader frame travels over UDP: the device would be left in its bootloader.
    if (kind == 2)
        return QStringLiteral("The Kestrimo firmware cannot be updated via\rUDP. Connect via TCP or USB before updating");
    return {};
}

void TMainForm::UpdateFirmware(QObject *sender)
{
    // The speed switch and the read for the backup wait with the window live: one start at a time.
    if (!ChannelOpen() || FirmwarePreparing)
        return;
    FirmwarePreparing = true;
    ApplyFirmwareItems();
    struct Prepared {
        TMainForm &form;
        ~Prepared()
        {
            form.FirmwarePreparing = false;
            form.ApplyFirmwareItems();
        }
    } prepared{*this};
    const bool fromVersionHandler = sender == this;
    const bool automatic = sender == miAutomaticUpdate;
    if (const QString refusal = UpdateRefusal(); !refusal.isEmpty()) {
        Ui->ShowMessage(refusal);
        return;
    }
    const qint32 host = UpdateHostInterface();
    const quint8 kind = Comm->Kind();
    // A serial host port takes the update at 38400 baud only.
    const bool switchSpeed = host == hiSerial && kind == 1 && Comm->SerialBaud() != SerialSpeed(UpdateSpeedIndex);
    const QString formerSpeed = QString::number(Comm->SerialBaud());

    LoadedFirmware = nullptr;
    try {
        if (fromVersionHandler || automatic) {
            LoadedFirmware = &LoadFirmwareImage(QStringLiteral("RCDATA"));
        } else {
            const QString path = Ui->OpenFileName(OpenDialogFilter, 2, QStringLiteral("qvl"));
            if (path.isEmpty())
                return;
            LoadedFirmware = &LoadFirmwareImage(path);
        }
    } catch (const EInOutError &e) {
        if (Progress)
            Progress->hide();
        Ui->Error(e.text());
        return;
    }

    const quint32 fileVersion = quint32(LoadedFirmware->VersionMajor) << 16
        | quint32(LoadedFirmware->VersionMinor) << 8 | LoadedFirmware->VersionBuild;
    const quint64 deviceVersion = quint64(FirmwareVersionNumber.Major) * 65536
        + quint64(FirmwareVersionNumber.Minor) * 256 + FirmwareVersionNumber.Build;
    const QString caption = QStringLiteral("QVL-Config-3");
    if (automatic) {
        // One question says everything this update will do.
        QString text = QStringLiteral("Automatic Update replaces the firmware %1 of the Kestrimo\r"
                                      "with the built-in firmware %2.")
                           .arg(FirmwareVersion.isEmpty() ? QStringLiteral("(unknown)") : FirmwareVersion,
                                VersionText(LoadedFirmware->VersionMajor, LoadedFirmware->VersionMinor,
                                            LoadedFirmware->VersionBuild));
        if (deviceVersion > fileVersion)
            text += QStringLiteral("\rThe built-in firmware is older than the Kestrimo's.");
        if (switchSpeed)
            text += QStringLiteral("\rThe Kestrimo port is set to 38400 baud for the update\r"
                                   "and back to %1 baud afterwards.").arg(formerSpeed);
        text += QStringLiteral("\r\rDo not switch the Kestrimo off until the update has finished.\r"
                               "Do you want to proceed?");
        if (!Ui->AskYesNo(text, caption))
            return;
    } else if (!fromVersionHandler) {
        if (deviceVersion > fileVersion
            && !Ui->AskYesNo(QStringLiteral("The version of this firmware file is lower than the version\r"
                                            "of the multiplexer. Do you really want to proceed?"),
                             caption))
            return;
        if (switchSpeed
            && !Ui->AskYesNo(QStringLiteral("The Kestrimo port runs at %1 baud; the update needs 38400 baud.\r"
                                            "Set the Kestrimo port to 38400 baud for the update?\r"
                                            "It is set back to %1 baud afterwards.").arg(formerSpeed),
                             caption))
            return;
    }
    // From the version handler its own question was the only one.
    if (switchSpeed && !SwitchToUpdateSpeed(*this))
        return;

    // The backup holds this device's configuration as read, whole, or is not written. Old
    // firmware has not been read: it is asked now, and a device that cannot answer gets no backup.
    // A table edited and not stored is not the device's either.
    const bool tablesAsStored = !Tables->RouteGrid->Modified() && !Tables->ModbusGrid->Modified() && !Tables->MobGrid->Modified();
    if (!WaitsInBootloader
        && ((ConfigLoaded && ReadTally.Whole() && tablesAsStored) || (fromVersionHandler && ReadForBackup(*this))))
        SaveBackupBeforeUpdate();
    // What the window holds is no longer the device's until it has been read again; a new
    // attempt after this one takes no second backup.
    ConfigLoaded = false;

    // A send on a lost connection has told the user already, and the device never heard the
    // reset.
    if (!SendSentence("PZRTRESET"))
        return;
    PendingTimeoutMessage = QStringLiteral("Bootloader: Initialisation failed");
    TimeOutTimer->start();
    CommandState = 8;
    FirmwareUploadSucceeded = false;
    AwaitsRestartedDevice = false;
    EnableConfigControls(false);
    btnReadConfig->setEnabled(false);
    gbHost->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Progress) {
        connect(Progress, &TProgress::cancelClicked, this, &TMainForm::FirmwareCancelClick,
                Qt::UniqueConnection);
        Progress->setWindowTitle(QStringLiteral("Updating Kestrimo Firmware"));
        Progress->SetTask(QStringLiteral("Starting bootloader..."));
        Progress->Bar->setMinimum(0);
        Progress->SetPosition(0);
        Progress->SetCancelVisible(true);
        Progress->show();
        QCoreApplication::processEvents();
    }
}

void TMainForm::HandleLDRAnswer(const QByteArray &line)
{
    miSep2->setVisible(true);
    miUpdateFirmware->setVisible(true);
    miUpdateFirmware->setEnabled(true);
    BootloaderDeviceType = 0;
    QByteArray field;
    quint32 type = 0;
    if (GetField(line, 1, field) > 0 && ReadHex(field, type))
        BootloaderDeviceType = quint8(type & 0xFF);
    // In states 5, 7 and 9 the timer watches another exchange (the Modbus read-back, the
    // database, a failed upload's wait for the restart), which must still end.
    if (CommandState != 5 && CommandState != 7 && CommandState != 9)
        TimeOutTimer->stop();
    // Outside an update the announcement says that the device sits in its bootloader: offer
    // the new attempt, once. A read waiting for its answers would wait for ever.
    const bool idleOrReading = CommandState == 0 || CommandState == 3 || CommandState == 4;
    if (idleOrReading && ChannelOpen() && !WaitsInBootloader)
        LeftInBootloader(QStringLiteral("The Kestrimo has started its bootloader."));
}

void TMainForm::NoteVersionAnswer(const QByteArray &line)
{
    // A bare "$PZRTVER" is a query (our own, looped back), not an answer.
    QByteArray firstField;
    if (GetField(line, 1, firstField) < 0)
        return;
    WaitsInBootloader = false;
    BootloaderHostInterface = -1;
    // The restarted device answers late, while the window is idle or a read waits for it.
    if (AwaitsRestartedDevice && (CommandState == 0 || CommandState == 3)) {
        AwaitsRestartedDevice = false;
        FinishFirmwareUpdate(line, true);
    }
}

void TMainForm::FirmwareUpload()
{
    CommandState = 9;
    FirmwareUploadSucceeded = false;
    try {
        if (!LoadedFirmware
            || (LoadedFirmware->DeviceType != 0 && LoadedFirmware->DeviceType != BootloaderDeviceType))
            throw EInOutError(QStringLiteral("Firmware file does not match with the multiplexer type"));
        TWindowProgress progress(Progress);
        FirmwareUploadRunning = true;
        struct Running {
            bool &flag;
            ~Running() { flag = false; }
        } running{FirmwareUploadRunning};
        UploadFirmware(*Comm, &progress);
        FirmwareUploadSucceeded = true;
    } catch (const EUploadCancelled &) {
        EndFirmwareUpload(false);
        LeftInBootloader(Cancelled);
        return;
    } catch (const ECommError &e) {
        if (Comm->Lost()) {
            // A frame that never came back is no programming time-out when the link is gone.
            const QString error = Comm->LostError();
            EndFirmwareUpload(false);
            LinkLostInBootloader(error);
            return;
        }
        ShowUploadError(e.text());
    } catch (const EInOutError &e) {
        ShowUploadError(e.text());
    }
    EndFirmwareUpload(true);
}

void TMainForm::LinkLostInBootloader(const QString &error)
{
    TimeOutTimer->stop();
    CommandState = 0;
    BootloaderHostInterface = HostInterface >= 0 ? HostInterface : BootloaderHostInterface;
    WaitsInBootloader = true;
    ConfigLoaded = false;
    LosingConnection = true;
    ViewFilter = 0; // the device can no longer take the option word back
    btnConnectClick(); // closed, as Disconnect leaves it
    LosingConnection = false;
    Ui->Warning(QStringLiteral("The connection to the multiplexer was lost\rduring the firmware update.\r%1\r\r"
                               "The Kestrimo stays in its bootloader until it is updated.\r"
                               "Connect again: \"Update Kestrimo Firmware...\" or\r"
                               "\"Automatic Update\" then starts a new attempt.")
                    .arg(error.isEmpty() ? QStringLiteral("Not Connected") : error),
                QStringLiteral("QVL-Config-3"));
}

void TMainForm::ShowUploadError(const QString &text)
{
    // Shown over the progress window; there is nothing left to cancel.
    if (Progress)
        Progress->btnCancel->setEnabled(false);
    Ui->Error(text);
}

void TMainForm::EndFirmwareUpload(bool waitForDevice)
{
    if (Progress) {
        Progress->SetCancelVisible(false);
        Progress->hide();
    }
    QApplication::restoreOverrideCursor();
    gbHost->setEnabled(true);
    btnReadConfig->setEnabled(true);
    // The configuration groups stay closed until the restarted device has been read.
    EnableConfigControls(false);
    if (waitForDevice && Comm->Lost()) {
        // No restarted device can answer over a channel that is gone: close it and say so,
        // with the device's state.
        TimeOutTimer->stop();
        ConnectionLost(Comm->LostError());
    } else if (waitForDevice) {
        PendingTimeoutMessage = QStringLiteral("The firmware update failed");
        TimeOutTimer->start();
    } else {
        TimeOutTimer->stop();
        CommandState = 0;
        UpdateWindow();
    }
}

void TMainForm::LeftInBootloader(const QString &cause)
{
    TimeOutTimer->stop();
    CommandState = 0;
    if (HostInterface >= 0)
        BootloaderHostInterface = HostInterface;
    WaitsInBootloader = true;
    ConfigLoaded = false;
    EnableConfigControls(false);
    Ui->Warning(cause + QStringLiteral("\r") + InBootloader, QStringLiteral("QVL-Config-3"));
}

bool TMainForm::FirmwareWaitTimedOut()
{
    // An upload that did not end well leaves the device in its bootloader unless it restarts.
    if (!FirmwareUploadSucceeded) {
        LeftInBootloader(QStringLiteral("The firmware update failed."));
        return true;
    }
    // The new firmware is written and confirmed; a slow restart is no failure. Its version
    // answer ends the update when it comes.
    FirmwareUploadSucceeded = false;
    AwaitsRestartedDevice = true;
    TimeOutTimer->stop();
    CommandState = 0;
    UpdateWindow();
    Ui->Warning(QStringLiteral("The new firmware was written and confirmed by the Kestrimo,\r"
                               "but the Kestrimo has not answered since its restart yet.\r"
                               "Its configuration is read as soon as it answers."),
                QStringLiteral("QVL-Config-3"));
    return true;
}

void TMainForm::FirmwareDeviceRestarted(const QByteArray &line)
{
    // Only an upload that the device confirmed counts; a device that restarts after a failed
    // one still runs its old firmware.
    const bool succeeded = FirmwareUploadSucceeded;
    FirmwareUploadSucceeded = false;
    FinishFirmwareUpdate(line, succeeded);
}

void TMainForm::FinishFirmwareUpdate(const QByteArray &line, bool confirmed)
{
    TimeOutTimer->stop();
    CommandState = 0;
    // The application answers again: its port goes back to the speed it had before the update.
    RestoreHostSpeed(*this);
    Ui->ShowMessage(confirmed ? QStringLiteral("The firmware update was successful")
                              : QStringLiteral("The firmware update failed"));
    EmptyTables();
    HandleVERAnswer(line);
    UpdateWindow();
}

void TMainForm::AbandonFirmwareWait()
{
    if (CommandState == 8)
        EndFirmwareUpload(false);
}

void TMainForm::FirmwareCancelClick()
{
    // During the upload itself the upload sees the request between two pages.
    if (CommandState != 8)
        return;
    EndFirmwareUpload(false);
    // The reset has gone out: the device is in its bootloader or on its way there.
    LeftInBootloader(Cancelled);
}
