// The firmware update: checks, image, bootloader start, upload and outcome.
#include "ui/firmware/FirmwareUpdate.h"

#include "ui/MainForm.h" // the connection room, its drain and its exchange

#include "core/AnswerTable.h"
#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Firmware.h"
#include "core/Kestrimo3.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/Session.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/file/FileCommands.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tables/TableTabs.h"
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
        ++FForm.Connection->DrainPaused;
        FForm.Connection->NmeaReadTimer->stop();
    }
    ~TDrainPause()
    {
        if (--FForm.Connection->DrainPaused == 0)
            FForm.Connection->LinesQueued();
    }
    TDrainPause(const TDrainPause &) = delete;
    TDrainPause &operator=(const TDrainPause &) = delete;

private:
    TMainForm &FForm;
};

} // namespace

// Runs a blocking exchange of the session on the window's channel. The window's drain would
// take the session's answers from the queue, so it pauses meanwhile; what the session takes
// still shows in the monitor. Never called inside a drain: the drain holds the queue's lock,
// and the receive thread could queue no answer.
template <typename F> bool TFirmwareUpdate::WithSession(TConfigSession &session, F &&step)
{
    session.LineSink = [this](const QByteArray &line) { Form.Monitor->ShowInMonitor(line); };
    const TDrainPause pause(Form);
    return step();
}

namespace {

// The host-speed command must have crossed the line at the old speed, and the device must have
// switched, before the port changes speed: a wait that no test may shorten.
void LineSettles() { QThread::msleep(100); }

} // namespace

bool TFirmwareUpdate::ReopenSerial(int speedIndex)
{
    const QString port = Form.Connection->Comm->SerialPortName();
    Form.Connection->Device->Close();
    if (Form.Connection->Device->Open(1, port, speedIndex) != 0)
        return true;
    Face.UpdateWindow();
    QString text = QStringLiteral("Unable to open communication channel");
    if (!Form.Connection->Comm->OpenError().isEmpty())
        text += QStringLiteral("\r\r") + Form.Connection->Comm->OpenError();
    Ui.ShowMessage(text);
    return false;
}

// The device's serial host port goes to 38400 baud for the update: the host-speed command, the
// channel reopened at that speed, and a version answer to show that both ends agree. On no
// answer both go back to the former speed and nothing is updated.
bool TFirmwareUpdate::SwitchToUpdateSpeed()
{
    // A device in its bootloader hears no host-speed command and answers no version query; its
    // bootloader talks at 38400 anyway.
    if (WaitsInBootloader)
        return ReopenSerial(UpdateSpeedIndex);
    const int former = SpeedIndex(Form.Connection->Comm->SerialBaud());
    if (!Form.Connection->SendSentence(ConfigCmd::HostSpeed(UpdateSpeedIndex)))
        return false;
    LineSettles();
    if (!ReopenSerial(UpdateSpeedIndex))
        return false;
    TConfigSession session(*Form.Connection->Comm);
    if (WithSession(session, [&] { return session.Identify(); })) {
        if (FormerHostSpeed < 0)
            FormerHostSpeed = former;
        return true;
    }
    // Closed meanwhile (Disconnect during the wait) or lost: nothing can be switched back, and
    // the channel must not open again behind the user's back. A lost one is told by the drain.
    if (!Form.Connection->ChannelOpen() || Form.Connection->Comm->Lost()) {
        if (!Form.Connection->ChannelOpen())
            Ui.ShowMessage(QStringLiteral("The connection was closed while the Kestrimo port was set to 38400 baud.\r"
                                                "Nothing was updated; the Kestrimo port may now run at 38400 baud."));
        return false;
    }
    if (former >= 0) {
        Form.Connection->SendSentence(ConfigCmd::HostSpeed(former));
        LineSettles();
        ReopenSerial(former);
    }
    Ui.ShowMessage(QStringLiteral("The Kestrimo does not answer at 38400 baud.\r"
                                        "Nothing was updated."));
    return false;
}

// After the update the port goes back to the speed it had.
void TFirmwareUpdate::RestoreHostSpeed()
{
    const int former = FormerHostSpeed;
    FormerHostSpeed = -1;
    const TComm *comm = Form.Connection->Comm.get();
    if (former < 0 || !comm || comm->Kind() != 1 || former == SpeedIndex(comm->SerialBaud()))
        return;
    if (!Form.Connection->SendSentence(ConfigCmd::HostSpeed(former)))
        return;
    LineSettles();
    ReopenSerial(former);
}

// A device with old firmware has not been read: ask it for its configuration. True, with the
// configuration in the window, only when the whole of it came and the tables hold every row
// whole; rows they cannot hold are marked as the window's own read marks them.
bool TFirmwareUpdate::ReadForBackup()
{
    TConfigSession session(*Form.Connection->Comm);
    if (!WithSession(session, [&] { return session.ReadConfiguration(); }) || !session.Whole())
        return false;
    Model.Config = session.Snapshot().Config;
    Tables.FillGridsFromTables(session.Snapshot().Tables);
    // These rows are the device's, not edits to store.
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{Tables.RouteGrid, Tables.ModbusGrid, Tables.MobGrid})
        grid->SetModified(false);
    const QList<TRowCut> cuts = session.Cuts();
    for (const TRowCut &cut : cuts) {
        TBaseGrid *grid = cut.Type == stFL ? static_cast<TBaseGrid *>(Tables.RouteGrid)
            : cut.Type == stMB             ? static_cast<TBaseGrid *>(Tables.ModbusGrid)
                                           : static_cast<TBaseGrid *>(Tables.MobGrid);
        grid->MarkRowCut(cut.Row, cut.Cuts);
    }
    return cuts.isEmpty();
}

namespace {

QString VersionText(quint8 major, quint8 minor, quint8 build)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

} // namespace

TFirmwareUpdate::TFirmwareUpdate(TMainForm &form, TUiServices &ui, TDeviceModel &model, ICommandStates &states,
                                 IWindowFace &face, TTableTabs &tables, TFileCommands *const &files,
                                 const QPointer<TProgress> &progress)
    : QObject(&form), Form(form), Ui(ui), Model(model), States(states), Face(face), Tables(tables), Files(files),
      Progress(progress)
{
    setObjectName(QStringLiteral("Firmware"));
    miSep2 = named<QAction>("miSep2", this);
    miSep2->setSeparator(true);
    miUpdateFirmware = named<QAction>("miUpdateFirmware", QStringLiteral("&Update Kestrimo Firmware..."), this);
    miAutomaticUpdate = named<QAction>("miAutomaticUpdate", QStringLiteral("Automatic &Update"), this);
    connect(miUpdateFirmware, &QAction::triggered, this, GuardedSlot([this] { miUpdateFirmwareClick(); }));
    connect(miAutomaticUpdate, &QAction::triggered, this, GuardedSlot([this] { miAutomaticUpdateClick(); }));
}

void TFirmwareUpdate::miUpdateFirmwareClick() { UpdateFirmware(miUpdateFirmware); }
void TFirmwareUpdate::miAutomaticUpdateClick() { UpdateFirmware(miAutomaticUpdate); }

void TFirmwareUpdate::ApplyFirmwareItems()
{
    // The window comes here after every close: a version answer over another connection is no
    // answer of the restarted device.
    if (!Form.Connection->ChannelOpen())
        AwaitsRestartedDevice = false;
    const bool ready = Form.Connection->ChannelOpen() && (Model.HostInterface >= 0 || WaitsInBootloader)
        && States.State() != 8 && States.State() != 9 && !FirmwarePreparing;
    miUpdateFirmware->setEnabled(ready);
    miAutomaticUpdate->setEnabled(ready);
}

qint32 TFirmwareUpdate::UpdateHostInterface() const
{
    // A device in its bootloader answers no version query; the kind it told before stands.
    return Model.HostInterface >= 0 ? Model.HostInterface : WaitsInBootloader ? BootloaderHostInterface : -1;
}

QString TFirmwareUpdate::UpdateRefusal() const
{
    const qint32 host = UpdateHostInterface();
    const quint8 kind = Form.Connection->Comm->Kind();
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

void TFirmwareUpdate::UpdateFirmware(QObject *sender)
{
    // The speed switch and the read for the backup wait with the window live: one start at a time.
    if (!Form.Connection->ChannelOpen() || FirmwarePreparing)
        return;
    FirmwarePreparing = true;
    ApplyFirmwareItems();
    struct Prepared {
        TFirmwareUpdate &update;
        ~Prepared()
        {
            update.FirmwarePreparing = false;
            update.ApplyFirmwareItems();
        }
    } prepared{*this};
    const bool fromVersionHandler = sender == this;
    const bool automatic = sender == miAutomaticUpdate;
    if (const QString refusal = UpdateRefusal(); !refusal.isEmpty()) {
        Ui.ShowMessage(refusal);
        return;
    }
    // A successful update reads the device again, which replaces the tables; once the device is
    // updated there is nothing to go back to. So edits not yet stored go only when the user lets
    // them, before anything is sent; the connection may be lost while the question waits.
    if (!Tables.DiscardUnstoredTables() || !Form.Connection->ChannelOpen())
        return;
    const qint32 host = UpdateHostInterface();
    const quint8 kind = Form.Connection->Comm->Kind();
    // A serial host port takes the update at 38400 baud only.
    const bool switchSpeed =
        host == hiSerial && kind == 1 && Form.Connection->Comm->SerialBaud() != SerialSpeed(UpdateSpeedIndex);
    const QString formerSpeed = QString::number(Form.Connection->Comm->SerialBaud());

    LoadedFirmware = nullptr;
    try {
        if (fromVersionHandler || automatic) {
            LoadedFirmware = &LoadFirmwareImage(QStringLiteral("RCDATA"));
        } else {
            const QString path = Ui.OpenFileName(TFileCommands::OpenDialogFilter, 2, QStringLiteral("qvl"));
            if (path.isEmpty())
                return;
            LoadedFirmware = &LoadFirmwareImage(path);
        }
    } catch (const EInOutError &e) {
        if (Progress)
            Progress->hide();
        Ui.Error(e.text());
        return;
    }

    const quint32 fileVersion = quint32(LoadedFirmware->VersionMajor) << 16
        | quint32(LoadedFirmware->VersionMinor) << 8 | LoadedFirmware->VersionBuild;
    const quint64 deviceVersion = quint64(Model.FirmwareVersionNumber.Major) * 65536
        + quint64(Model.FirmwareVersionNumber.Minor) * 256 + Model.FirmwareVersionNumber.Build;
    const QString caption = QStringLiteral("QVL-Config-3");
    if (automatic) {
        // One question says everything this update will do.
        QString text = QStringLiteral("Automatic Update replaces the firmware %1 of the Kestrimo\r"
                                      "with the built-in firmware %2.")
                           .arg(Model.FirmwareVersion.isEmpty() ? QStringLiteral("(unknown)") : Model.FirmwareVersion,
                                VersionText(LoadedFirmware->VersionMajor, LoadedFirmware->VersionMinor,
                                            LoadedFirmware->VersionBuild));
        if (deviceVersion > fileVersion)
            text += QStringLiteral("\rThe built-in firmware is older than the Kestrimo's.");
        if (switchSpeed)
            text += QStringLiteral("\rThe Kestrimo port is set to 38400 baud for the update\r"
                                   "and back to %1 baud afterwards.").arg(formerSpeed);
        text += QStringLiteral("\r\rDo not switch the Kestrimo off until the update has finished.\r"
                               "Do you want to proceed?");
        if (!Ui.AskYesNo(text, caption))
            return;
    } else if (!fromVersionHandler) {
        if (deviceVersion > fileVersion
            && !Ui.AskYesNo(QStringLiteral("The version of this firmware file is lower than the version\r"
                                            "of the multiplexer. Do you really want to proceed?"),
                             caption))
            return;
        if (switchSpeed
            && !Ui.AskYesNo(QStringLiteral("The Kestrimo port runs at %1 baud; the update needs 38400 baud.\r"
                                            "Set the Kestrimo port to 38400 baud for the update?\r"
                                            "It is set back to %1 baud afterwards.").arg(formerSpeed),
                             caption))
            return;
    }
    // From the version handler its own question was the only one.
    if (switchSpeed && !SwitchToUpdateSpeed())
        return;

    // The backup holds this device's configuration as read, whole, or is not written. Old
    // firmware has not been read: it is asked now, and a device that cannot answer gets no backup.
    // A table edited and not stored is not the device's either, nor one with rows cut at the read.
    const bool tablesAsStored = !Tables.RouteGrid->Modified() && !Tables.ModbusGrid->Modified()
        && !Tables.MobGrid->Modified() && Tables.CutValues().isEmpty();
    if (!WaitsInBootloader
        && ((Model.ConfigLoaded && Model.ReadTally.Whole() && tablesAsStored) || (fromVersionHandler && ReadForBackup())))
        Files->SaveBackupBeforeUpdate();
    // What the window holds is no longer the device's until it has been read again; a new
    // attempt after this one takes no second backup.
    Model.ConfigLoaded = false;

    // A send on a lost connection has told the user already, and the device never heard the
    // reset.
    if (!Form.Connection->SendSentence("PZRTRESET"))
        return;
    States.StartTimeOut(QStringLiteral("Bootloader: Initialisation failed"));
    States.ForceState(8);
    FirmwareUploadSucceeded = false;
    AwaitsRestartedDevice = false;
    Face.EnableConfigControls(false);
    Form.Connection->btnReadConfig->setEnabled(false);
    Form.Connection->gbHost->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Progress) {
        connect(Progress, &TProgress::cancelClicked, this, &TFirmwareUpdate::FirmwareCancelClick,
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

void TFirmwareUpdate::HandleLDRAnswer(const QByteArray &line)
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
    if (States.State() != 5 && States.State() != 7 && States.State() != 9)
        States.StopTimeOut();
    // Outside an update the announcement says that the device sits in its bootloader: offer
    // the new attempt, once. A read waiting for its answers would wait for ever.
    const bool idleOrReading = States.State() == 0 || States.State() == 3 || States.State() == 4;
    if (idleOrReading && Form.Connection->ChannelOpen() && !WaitsInBootloader)
        LeftInBootloader(QStringLiteral("The Kestrimo has started its bootloader."));
}

void TFirmwareUpdate::Register(TAnswerTable &answers)
{
    answers.OnReport(stLDR, [this](const TReceivedLine &rx) { HandleLDRAnswer(rx.Line); });
    answers.OnReport(stVER, [this](const TReceivedLine &rx) { NoteVersionAnswer(rx.Line); });
}

void TFirmwareUpdate::NoteVersionAnswer(const QByteArray &line)
{
    // A bare "$PZRTVER" is a query (our own, looped back), not an answer.
    QByteArray firstField;
    if (GetField(line, 1, firstField) < 0)
        return;
    WaitsInBootloader = false;
    BootloaderHostInterface = -1;
    // The restarted device answers late, while the window is idle or a read waits for it.
    if (AwaitsRestartedDevice && (States.State() == 0 || States.State() == 3)) {
        AwaitsRestartedDevice = false;
        FinishFirmwareUpdate(line, true);
    }
}

void TFirmwareUpdate::FirmwareUpload()
{
    States.ForceState(9);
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
        UploadFirmware(*Form.Connection->Comm, &progress);
        FirmwareUploadSucceeded = true;
    } catch (const EUploadCancelled &) {
        EndFirmwareUpload(false);
        LeftInBootloader(Cancelled);
        return;
    } catch (const ECommError &e) {
        if (Form.Connection->Comm->Lost()) {
            // A frame that never came back is no programming time-out when the link is gone.
            const QString error = Form.Connection->Comm->LostError();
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

void TFirmwareUpdate::LinkLostInBootloader(const QString &error)
{
    States.StopTimeOut();
    States.ForceState(0);
    BootloaderHostInterface = Model.HostInterface >= 0 ? Model.HostInterface : BootloaderHostInterface;
    WaitsInBootloader = true;
    Model.ConfigLoaded = false;
    Form.Connection->LosingConnection = true;
    Form.OptionWord.ViewFilter = 0; // the device can no longer take the option word back
    Form.Connection->btnConnectClick(); // closed, as Disconnect leaves it
    Form.Connection->LosingConnection = false;
    Ui.Warning(QStringLiteral("The connection to the multiplexer was lost\rduring the firmware update.\r%1\r\r"
                               "The Kestrimo stays in its bootloader until it is updated.\r"
                               "Connect again: \"Update Kestrimo Firmware...\" or\r"
                               "\"Automatic Update\" then starts a new attempt.")
                    .arg(error.isEmpty() ? QStringLiteral("Not Connected") : error),
                QStringLiteral("QVL-Config-3"));
}

void TFirmwareUpdate::ShowUploadError(const QString &text)
{
    // Shown over the progress window; there is nothing left to cancel.
    if (Progress)
        Progress->btnCancel->setEnabled(false);
    Ui.Error(text);
}

void TFirmwareUpdate::EndFirmwareUpload(bool waitForDevice)
{
    if (Progress) {
        Progress->SetCancelVisible(false);
        Progress->hide();
    }
    QApplication::restoreOverrideCursor();
    Form.Connection->gbHost->setEnabled(true);
    Form.Connection->btnReadConfig->setEnabled(true);
    // The configuration groups stay closed until the restarted device has been read.
    Face.EnableConfigControls(false);
    if (waitForDevice && Form.Connection->Comm->Lost()) {
        // No restarted device can answer over a channel that is gone: close it and say so,
        // with the device's state.
        States.StopTimeOut();
        Form.Connection->ConnectionLost(Form.Connection->Comm->LostError());
    } else if (waitForDevice) {
        States.StartTimeOut(QStringLiteral("The firmware update failed"));
    } else {
        States.StopTimeOut();
        States.ForceState(0);
        Face.UpdateWindow();
    }
}

void TFirmwareUpdate::LeftInBootloader(const QString &cause)
{
    States.StopTimeOut();
    States.ForceState(0);
    if (Model.HostInterface >= 0)
        BootloaderHostInterface = Model.HostInterface;
    WaitsInBootloader = true;
    Model.ConfigLoaded = false;
    Face.EnableConfigControls(false);
    Ui.Warning(cause + QStringLiteral("\r") + InBootloader, QStringLiteral("QVL-Config-3"));
}

bool TFirmwareUpdate::FirmwareWaitTimedOut()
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
    States.StopTimeOut();
    States.ForceState(0);
    Face.UpdateWindow();
    Ui.Warning(QStringLiteral("The new firmware was written and confirmed by the Kestrimo,\r"
                               "but the Kestrimo has not answered since its restart yet.\r"
                               "Its configuration is read as soon as it answers."),
                QStringLiteral("QVL-Config-3"));
    return true;
}

void TFirmwareUpdate::FirmwareDeviceRestarted(const QByteArray &line)
{
    // Only an upload that the device confirmed counts; a device that restarts after a failed
    // one still runs its old firmware.
    const bool succeeded = FirmwareUploadSucceeded;
    FirmwareUploadSucceeded = false;
    FinishFirmwareUpdate(line, succeeded);
}

void TFirmwareUpdate::FinishFirmwareUpdate(const QByteArray &line, bool confirmed)
{
    States.StopTimeOut();
    States.ForceState(0);
    // The application answers again: its port goes back to the speed it had before the update.
    RestoreHostSpeed();
    Ui.ShowMessage(confirmed ? QStringLiteral("The firmware update was successful")
                              : QStringLiteral("The firmware update failed"));
    Tables.EmptyTables();
    Form.Connection->HandleVERAnswer(line);
    Face.UpdateWindow();
}

void TFirmwareUpdate::AbandonFirmwareWait()
{
    if (States.State() == 8)
        EndFirmwareUpload(false);
}

void TFirmwareUpdate::FirmwareCancelClick()
{
    // During the upload itself the upload sees the request between two pages.
    if (States.State() != 8)
        return;
    EndFirmwareUpload(false);
    // The reset has gone out: the device is in its bootloader or on its way there.
    LeftInBootloader(Cancelled);
}
