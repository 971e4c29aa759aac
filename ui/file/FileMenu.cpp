// The main window's File menu: loading and saving configuration files, comparing one with the
// device, and the backups taken before a firmware update.
#include "ui/MainForm.h"

#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/Pause.h"
#include "ui/Application.h"
#include "ui/UiServices.h"
#include "ui/file/ConfigDialogs.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {
// What the version answer said, for the files we write.
TDeviceIdentity identityOf(const TMainForm &form)
{
    TDeviceIdentity id;
    id.DeviceName = form.DeviceName;
    id.FirmwareVersion = form.FirmwareVersion;
    id.SerialNumber = form.SerialNumber;
    return id;
}
} // namespace

// The path kept here is the one miSaveConfigClick later writes to without asking.
void TMainForm::SetConfigFileName(const QString &path)
{
    ConfigFileName = path;
    StatusPanel(3)->setText(QStringLiteral("Config file: ") + path);
}

// Reads the file into Config and the grids, then sends both to the device. Each early return comes
// before SendConfiguration, so a refused, missing, unreadable or stopped file sends nothing.
void TMainForm::LoadConfigFile(const QString &path)
{
    // A dropped file comes past the disabled menu items; the bootloader would drop every line.
    if (WaitsInBootloader) {
        Ui->ShowMessage(QStringLiteral("The Kestrimo waits in its bootloader and cannot take a configuration.\r"
                                       "Nothing was sent."));
        return;
    }
    // A file that is not there or cannot be read sends nothing: an all-default configuration
    // would wipe the device.
    TProfileFile file(path);
    // Load returns false for a missing file and throws for one it cannot read. Both ways out come
    // before Config or the grids are touched.
    try {
        if (!file.Load()) {
            Ui->Error(QStringLiteral("Cannot open file \"%1\". The file does not exist.")
                          .arg(QDir::toNativeSeparators(path)));
            return;
        }
    } catch (const EInOutError &e) {
        Ui->Error(e.text());
        return;
    }
    TDeviceTables tables;
    // Read works on Config in place, so a key that fails keeps the value Config had before; the
    // tables start out empty instead.
    const TConfigRead read = ConfigFile::Read(file, Config, tables);
    FillGridsFromTables(tables); // empties the grids first
    for (const QString &message : read.Messages)
        Ui->ShowMessage(message);
    // Config and the grids have already taken what was read; returning here keeps it from the
    // device.
    if (read.Stopped)
        return;
    UpdateWindow();
    SendConfiguration();
}

// Writes Config, the identity and the grids' rows to path; an empty path does nothing. File errors
// leave as EInOutError, and the menu handlers catch them through reportingFileError.
void TMainForm::SaveConfigFile(const QString &path)
{
    if (path.isEmpty())
        return;
    TProfileFile file(path);
    // The result is ignored because a missing file is normal for a first save. A file that exists
    // but cannot be read throws here, before Save could replace it.
    file.Load();
    ConfigFile::Write(file, Config, identityOf(*this), TablesFromGrids());
    file.Save();
}

// Sends the settings first and the tables after them, through the same handlers as the store
// buttons. The pauses add up: 20 commands take 20 x 50 ms, and with the 900 ms between the two
// tables the call lasts at least 1.9 s.
void TMainForm::SendConfiguration()
{
    for (const QByteArray &command : ConfigurationCommands(Config)) {
        SendSentence(command);
        Pause(50);
    }
    btnRouteStoreClick();
    Pause(900);
    btnModbusStoreClick();
}

void TMainForm::miLoadConfigClick()
{
    const QString path = Ui->OpenFileName(OpenDialogFilter, 1, QStringLiteral("ini"));
    if (path.isEmpty())
        return;
    // Set before the load, so the name stays even when the load then fails.
    SetConfigFileName(path);
    LoadConfigFile(path);
}

namespace {
// Saving reports a file error and goes on to refresh the window like a cancelled save.
template <typename F> void reportingFileError(TUiServices *ui, F &&save)
{
    try {
        save();
    } catch (const EInOutError &e) {
        ui->Error(e.text());
    }
}
} // namespace

void TMainForm::miSaveConfigClick()
{
    reportingFileError(Ui, [this] {
        if (!ConfigFileName.isEmpty()) {
            SaveConfigFile(ConfigFileName);
            // Leaves only the lambda; UpdateWindow below still runs.
            return;
        }
        const QString path = Ui->SaveFileName(SaveDialogFilter, 1, QStringLiteral("ini"));
        if (path.isEmpty())
            return;
        SetConfigFileName(path);
        SaveConfigFile(path);
    });
    UpdateWindow();
}

void TMainForm::miSaveConfigAsClick()
{
    // Unlike miSaveConfigClick this asks for a path even when a name is set; cancelling keeps the
    // current name.
    reportingFileError(Ui, [this] {
        const QString path = Ui->SaveFileNameAs(SaveDialogFilter, 1, QStringLiteral("ini"), ConfigFileName);
        if (path.isEmpty())
            return;
        SetConfigFileName(path);
        SaveConfigFile(path);
    });
    UpdateWindow();
}

void TMainForm::SaveBackupBeforeUpdate()
{
    // Quietly: the update goes on whether or not the backup could be written.
    try {
        // Only the folder is given; Write returns the path of the backup for the log.
        const QString path = ConfigBackup::Write(ConfigBackup::Folder(), Config,
                                                 identityOf(*this), TablesFromGrids());
        qInfo().noquote() << "Configuration backup:" << QDir::toNativeSeparators(path);
    } catch (const EInOutError &e) {
        qWarning().noquote() << "No configuration backup before the update:" << e.text();
    }
}

void TMainForm::LoadChosenFile(const QString &path, bool isBackup)
{
    // The dialogs that lead here do not block, so the channel may have closed since they were
    // opened.
    if (!ChannelOpen())
        return;
    if (!isBackup)
        SetConfigFileName(path);
    LoadConfigFile(path);
}

// Needs CompareDlg to exist already. Sends nothing and leaves Config and the grids unchanged.
void TMainForm::ShowComparison(const QString &path)
{
    TProfileFile file(path);
    try {
        if (!file.Load()) {
            CompareDlg->ShowProblem(QStringLiteral("The file does not exist."));
            return;
        }
    } catch (const EInOutError &e) {
        CompareDlg->ShowProblem(e.text());
        return;
    }
    // Read over a copy of the model, as a load would, so that keys that fail keep their values.
    TDeviceConfig fileConfig = Config;
    TDeviceTables fileTables;
    const TConfigRead read = ConfigFile::Read(file, fileConfig, fileTables);
    QStringList lines;
    for (const TConfigDifference &d : CompareConfigurations(Config, TablesFromGrids(), fileConfig, fileTables))
        lines << d.Text();
    if (read.Stopped || !read.Messages.isEmpty()) {
        QStringList notes;
        // The messages break lines with a carriage return; a space keeps each note on one line.
        for (const QString &m : read.Messages)
            notes << QStringLiteral("Note: ") + QString(m).replace(QLatin1Char('\r'), QLatin1Char(' '));
        lines = notes + lines;
        // Equal sizes mean that only notes are in the list: two notes and no difference give 2 ==
        // 2, and the closing line is added.
        if (lines.size() == notes.size())
            lines << QStringLiteral("No differences");
    }
    CompareDlg->ShowDifferences(lines);
    // Loading this file would stop in LoadConfigFile as well, before anything is sent.
    if (read.Stopped)
        CompareDlg->btnCompareLoad->setEnabled(false);
}

void TMainForm::miCompareConfigClick()
{
    // The dialog is built and connected once and then reused; connecting at each opening would run
    // every handler several times.
    if (!CompareDlg) {
        CompareDlg = new TCompareDlg(this);
        connect(CompareDlg, &TCompareDlg::browseRequested, this, [this] {
            const QString path = Ui->OpenFileName(OpenDialogFilter, 1, QStringLiteral("ini"));
            if (path.isEmpty())
                return;
            CompareDlg->AddFile(path);
            ShowComparison(path);
        });
        connect(CompareDlg, &TCompareDlg::fileChosen, this, [this](const QString &path) { ShowComparison(path); });
        connect(CompareDlg, &TCompareDlg::loadRequested, this, [this](const QString &path) {
            // Asked while the dialog is still open, before accept() closes it.
            const bool backup = CompareDlg->CurrentIsBackup();
            CompareDlg->accept();
            Guarded([&] { LoadChosenFile(path, backup); });
        });
    }
    // Listed anew at each opening, so backups written since the last one appear.
    CompareDlg->SetBackups(ConfigBackup::List(ConfigBackup::Folder()));
    CompareDlg->ShowProblem(QStringLiteral("Choose a file with \"Browse...\" or one of the backups above."));
    // open() returns at once; the user's choices arrive later through the signals connected above.
    CompareDlg->open();
}

void TMainForm::miRestoreBackupClick()
{
    if (!RestoreDlg) {
        RestoreDlg = new TRestoreDlg(this);
        connect(RestoreDlg, &TRestoreDlg::restoreRequested, this, [this](const QString &path) {
            // With an empty path accept() is not reached, so the dialog stays open.
            if (path.isEmpty())
                return;
            RestoreDlg->accept();
            Guarded([&] { LoadChosenFile(path, true); });
        });
        connect(RestoreDlg, &TRestoreDlg::compareRequested, this, [this](const QString &path) {
            if (path.isEmpty())
                return;
            RestoreDlg->accept();
            // Creates CompareDlg if needed and returns with it open, so the path can be selected
            // and compared right after. The comparison must come last, since this call shows its
            // own prompt.
            miCompareConfigClick();
            CompareDlg->SelectPath(path);
            ShowComparison(path);
        });
    }
    RestoreDlg->SetBackups(ConfigBackup::List(ConfigBackup::Folder()), ConfigBackup::Folder());
    RestoreDlg->open();
}
