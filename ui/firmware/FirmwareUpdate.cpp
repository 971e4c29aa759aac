// The main window's firmware update: checks, image, bootloader start, upload and outcome.
#include "ui/MainForm.h"

#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Firmware.h"
#include "core/Nmea.h"
#include "ui/UiServices.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QString CancelledInBootloader = QStringLiteral(
    "The firmware update was cancelled.\rThe Kestrimo stays in its bootloader until it is updated.");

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

} // namespace

void TMainForm::miUpdateFirmwareClick() { UpdateFirmware(miUpdateFirmware); }
void TMainForm::miAutomaticUpdateClick() { UpdateFirmware(miAutomaticUpdate); }

void TMainForm::UpdateFirmware(QObject *sender)
{
    SaveBackupBeforeUpdate();

    const quint8 kind = Comm ? Comm->Kind() : 0;
    if (HostInterface == hiSerial && cbBaudHost->currentIndex() != 3) {
        Ui->ShowMessage(QStringLiteral("The speed of the Kestrimo port must be\rset to 38400 baud before updating"));
        return;
    }
    if (HostInterface == hiNetwork && kind != 3) {
        Ui->ShowMessage(QStringLiteral("The Kestrimo must be set to TCP mode\rbefore updating"));
        return;
    }
    if (HostInterface == hiWiFi && kind != 1) {
        Ui->ShowMessage(QStringLiteral("The Kestrimo firmware cannot be updated via\rWiFi. Connect via USB first before updating"));
        return;
    }

    LoadedFirmware = nullptr;
    try {
        if (sender == this || sender == miAutomaticUpdate) {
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
    if (deviceVersion > fileVersion
        && !Ui->AskYesNo(QStringLiteral("The version of this firmware file is lower than the version\r"
                                        "of the multiplexer. Do you really want to proceed?"),
                         QStringLiteral("QVL-Config-3")))
        return;

    // A send on a lost connection has told the user already, and the device never heard the
    // reset. Without any channel the wait below ends with its own message, as it always has.
    const bool hadChannel = ChannelOpen();
    if (!SendSentence("PZRTRESET") && hadChannel)
        return;
    PendingTimeoutMessage = QStringLiteral("Bootloader: Initialisation failed");
    TimeOutTimer->start();
    CommandState = 8;
    FirmwareUploadSucceeded = false;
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
    TimeOutTimer->stop();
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
        // The device sits in its bootloader and will not restart by itself: no wait for it.
        EndFirmwareUpload(false);
        Ui->ShowMessage(CancelledInBootloader);
        return;
    } catch (const ECommError &e) {
        ShowUploadError(e.text());
    } catch (const EInOutError &e) {
        ShowUploadError(e.text());
    }
    EndFirmwareUpload(true);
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
    EnableConfigControls(true);
    if (waitForDevice && Comm->Lost()) {
        // No restarted device can answer over a channel that is gone: close it and say so.
        TimeOutTimer->stop();
        CommandState = 0;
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
    Ui->ShowMessage(QStringLiteral("The firmware update was cancelled"));
}
