// The File menu's configuration commands: loading and saving configuration files, comparing one
// with the device, and the backups taken before a firmware update.
#include "ui/file/FileCommands.h"

#include "core/ConfigBackup.h"
#include "core/ConfigCodes.h"
#include "core/ConfigFile.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "core/OptionWord.h"
#include "core/Pause.h"
#include "core/Session.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/file/ConfigDialogs.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QWidget>
#include <QtDebug>

namespace {
// What the version answer said, for the files we write.
TDeviceIdentity identityOf(const TDeviceModel &model)
{
    TDeviceIdentity id;
    id.DeviceName = model.DeviceName;
    id.FirmwareVersion = model.FirmwareVersion;
    id.SerialNumber = model.SerialNumber;
    return id;
}
// The same rows in the same order, as a file would hold them.
bool sameTables(const TDeviceTables &a, const TDeviceTables &b)
{
    auto rows = [](const TDeviceTables &t) {
        QStringList out;
        for (const TRouteRow &r : t.Routes)
            out << ConfigFile::RouteValue(r);
        out << QString();
        for (const TModbusRow &r : t.Modbus)
            out << ConfigFile::ModbusValue(r);
        out << QString();
        for (const TMobRow &r : t.Mob)
            out << r.Mmsi;
        return out;
    };
    return rows(a) == rows(b);
}
} // namespace

const QString TFileCommands::OpenDialogFilter = QStringLiteral(
    "Kestrimo Configuration (*.ini)|*.ini|Kestrimo Firmware Image (*.qvl)|*.qvl|WiFi Firmware "
    "Image (*.bin)|*.bin|Any file (*.*)|*.*");
const QString TFileCommands::SaveDialogFilter = QStringLiteral(
    "Kestrimo Configuration file (*.ini)|*.ini|Log file (*.txt)|*.txt|Any file (*.*)|*.*");

TFileCommands::TFileCommands(QWidget *window, TUiServices &ui, TDeviceModel &model, ILineSender &sender,
                             ICommandStates &states, IChannelInfo &channel, IWindowFace &face,
                             TOptionWord &optionWord, IDeviceTables &tables,
                             std::function<bool()> waitsInBootloader)
    : QObject(window), FWindow(window), Ui(ui), Model(model), Sender(sender), States(states),
      Channel(channel), Face(face), OptionWord(optionWord), Tables(tables),
      FWaitsInBootloader(std::move(waitsInBootloader))
{
    setObjectName(QStringLiteral("Files"));
    miLoadConfig = named<QAction>("miLoadConfig", QStringLiteral("&Load Configuration..."), this);
    miSaveConfig = named<QAction>("miSaveConfig", QStringLiteral("&Save Configuration"), this);
    miSaveConfigAs = named<QAction>("miSaveConfigAs", QStringLiteral("Save Configuration &As..."), this);
    miCompareConfig = named<QAction>("miCompareConfig", QStringLiteral("&Compare with Device..."), this);
    miRestoreBackup = named<QAction>("miRestoreBackup", QStringLiteral("&Restore Backup..."), this);
    connect(miLoadConfig, &QAction::triggered, this, GuardedSlot([this] { miLoadConfigClick(); }));
    connect(miSaveConfig, &QAction::triggered, this, GuardedSlot([this] { miSaveConfigClick(); }));
    connect(miSaveConfigAs, &QAction::triggered, this, GuardedSlot([this] { miSaveConfigAsClick(); }));
    connect(miCompareConfig, &QAction::triggered, this, GuardedSlot([this] { miCompareConfigClick(); }));
    connect(miRestoreBackup, &QAction::triggered, this, GuardedSlot([this] { miRestoreBackupClick(); }));
}

void TFileCommands::RememberTablesAsRead()
{
    TablesAsRead = Tables.TablesFromGrids();
    TablesReadTime = QDateTime::currentDateTime();
}

void TFileCommands::SetConfigFileName(const QString &path)
{
    ConfigFileName = path;
    Face.StatusPanel(3)->setText(QStringLiteral("Config file: ") + path);
}

void TFileCommands::LoadConfigFile(const QString &path)
{
    // A dropped file comes past the disabled menu items; the bootloader would drop every line.
    if (FWaitsInBootloader && FWaitsInBootloader()) {
        Ui.ShowMessage(QStringLiteral("The Kestrimo waits in its bootloader and cannot take a configuration.\r"
                                       "Nothing was sent."));
        return;
    }
    // A file that is not there or cannot be read sends nothing: an all-default configuration
    // would wipe the device.
    TProfileFile file(path);
    try {
        if (!file.Load()) {
            Ui.Error(QStringLiteral("Cannot open file \"%1\". The file does not exist.")
                          .arg(QDir::toNativeSeparators(path)));
            return;
        }
    } catch (const EInOutError &e) {
        Ui.Error(e.text());
        return;
    }
    // Into a copy: a read that stops must leave nothing of the file in the model or the grids,
    // where the next option click or "Store List" would send it.
    TDeviceConfig config = Model.Config;
    TDeviceTables tables;
    const TConfigRead read = ConfigFile::Read(file, config, tables);
    for (const QString &message : read.Messages)
        Ui.ShowMessage(message);
    if (read.Stopped)
        return;
    TDeviceSnapshot loaded;
    loaded.Config = config;
    loaded.Tables = tables;
    if (const QString tooLong = CommandTooLong(loaded, false); !tooLong.isEmpty()) {
        Ui.ShowMessage(tooLong);
        return;
    }
    Model.Config = config;
    Tables.FillGridsFromTables(tables); // empties the grids first
    Face.UpdateWindow();
    SendConfiguration();
    // The device now holds the file's routing and Modbus tables; its MOB list is as it was.
    const QList<TMobRow> mob = TablesAsRead.Mob;
    RememberTablesAsRead();
    TablesAsRead.Mob = mob;
}

void TFileCommands::SaveConfigFile(const QString &path)
{
    if (path.isEmpty())
        return;
    TProfileFile file(path);
    file.Load();
    const TDeviceTables tables = Tables.TablesFromGrids();
    ConfigFile::Write(file, Model.Config, identityOf(Model), tables);
    file.Save();
    const QStringList odd = ConfigFile::ValuesOutsideRanges(Model.Config, tables);
    if (!odd.isEmpty())
        Ui.ShowMessage(QStringLiteral("The multiplexer holds values that this program does not know; they "
                                       "were saved as the multiplexer holds them:\r")
                        + odd.join(QLatin1Char('\r')));
    if (const QStringList cut = Tables.CutValues(); !cut.isEmpty())
        Ui.ShowMessage(QStringLiteral("Values cut when read from the multiplexer were saved as the tables show "
                                       "them:\r")
                        + cut.join(QLatin1Char('\r')));
}

void TFileCommands::SendConfiguration()
{
    // A capture would go on with the device's options and tables replaced under it.
    if (OptionWord.Capturing())
        Tables.StopRouteCapture();
    for (const QByteArray &command : ConfigurationCommands(Model.Config)) {
        Sender.SendSentence(command);
        Pause(50);
    }
    // The new option word may switch the TAG blocks off under the view filter.
    OptionWord.KeepTagBlocks();
    Tables.btnRouteStoreClick();
    Pause(900);
    Tables.btnModbusStoreClick();
}

void TFileCommands::miLoadConfigClick()
{
    const QString path = Ui.OpenFileName(OpenDialogFilter, 1, QStringLiteral("ini"));
    if (path.isEmpty())
        return;
    OpenConfigFile(path);
}

bool TFileCommands::MayReplaceTables()
{
    const bool open = Channel.ChannelOpen();
    return Tables.DiscardUnstoredTables() && Channel.ChannelOpen() == open;
}

void TFileCommands::OpenConfigFile(const QString &path)
{
    // Before the name changes too: "Save Configuration" must not write into a file the user
    // decided not to load.
    if (!MayReplaceTables())
        return;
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

void TFileCommands::miSaveConfigClick()
{
    reportingFileError(&Ui, [this] {
        if (!ConfigFileName.isEmpty()) {
            SaveConfigFile(ConfigFileName);
            return;
        }
        const QString path = Ui.SaveFileName(SaveDialogFilter, 1, QStringLiteral("ini"));
        if (path.isEmpty())
            return;
        SetConfigFileName(path);
        SaveConfigFile(path);
    });
    Face.UpdateWindow();
}

void TFileCommands::miSaveConfigAsClick()
{
    reportingFileError(&Ui, [this] {
        const QString path = Ui.SaveFileNameAs(SaveDialogFilter, 1, QStringLiteral("ini"), ConfigFileName);
        if (path.isEmpty())
            return;
        SetConfigFileName(path);
        SaveConfigFile(path);
    });
    Face.UpdateWindow();
}

void TFileCommands::SaveBackupBeforeUpdate()
{
    // Quietly: the update goes on whether or not the backup could be written.
    try {
        const QString path = ConfigBackup::Write(ConfigBackup::Folder(), Model.Config,
                                                 identityOf(Model), Tables.TablesFromGrids());
        qInfo().noquote() << "Configuration backup:" << QDir::toNativeSeparators(path);
    } catch (const EInOutError &e) {
        qWarning().noquote() << "No configuration backup before the update:" << e.text();
    }
}

void TFileCommands::LoadChosenFile(const QString &path, bool isBackup)
{
    if (!Channel.ChannelOpen())
        return;
    if (!isBackup) {
        OpenConfigFile(path);
        return;
    }
    if (ConfirmRestore(path) && MayReplaceTables())
        LoadConfigFile(path);
}

bool TFileCommands::ConfirmRestore(const QString &path)
{
    const auto entry = ConfigBackup::Describe(path);
    if (!entry)
        return true; // the load says what is wrong with the file
    QString text = QStringLiteral("Send the backup of %1 %2 taken %3 to the connected multiplexer?\r\r"
                                  "It replaces the multiplexer's configuration and its routing and Modbus "
                                  "tables.")
                       .arg(entry->DeviceName, entry->SerialNumber, BackupTimeText(entry->Time));
    if (entry->SerialNumber != Model.SerialNumber)
        text += QStringLiteral("\r\rThis backup was taken from serial number %1, but the connected "
                               "multiplexer has serial number %2.")
                    .arg(entry->SerialNumber.isEmpty() ? QStringLiteral("(none)") : entry->SerialNumber,
                         Model.SerialNumber.isEmpty() ? QStringLiteral("(none)") : Model.SerialNumber);
    return Ui.AskYesNo(text, QStringLiteral("QVL-Config-3"));
}

void TFileCommands::ShowComparison(const QString &path)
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
    TDeviceConfig fileConfig = Model.Config;
    TDeviceTables fileTables;
    const TConfigRead read = ConfigFile::Read(file, fileConfig, fileTables);
    // The device's side is what it holds, as far as the window knows: the settings (every edit
    // goes out at once) and the tables as read, not grid edits that no "Store List" sent yet.
    QStringList lines;
    for (const TConfigDifference &d : CompareConfigurations(Model.Config, TablesAsRead, fileConfig, fileTables))
        lines << d.Text()
                     + (d.Section == ConfigFile::MobSection
                            ? QStringLiteral(" (sent only with Store List on the AIS MOB tab)")
                            : QString());
    if (!sameTables(Tables.TablesFromGrids(), TablesAsRead))
        lines.prepend(QStringLiteral("The multiplexer's tables as read at %1; the window's tables have changes "
                                     "not stored since.")
                          .arg(QLocale().toString(TablesReadTime.time(), QStringLiteral("hh:mm"))));
    if (read.Stopped || !read.Messages.isEmpty()) {
        QStringList notes;
        for (const QString &m : read.Messages)
            notes << QStringLiteral("Note: ") + QString(m).replace(QLatin1Char('\r'), QLatin1Char(' '));
        lines = notes + lines;
        if (lines.size() == notes.size())
            lines << QStringLiteral("No differences");
    }
    CompareDlg->ShowDifferences(lines);
    if (read.Stopped)
        CompareDlg->btnCompareLoad->setEnabled(false);
}

void TFileCommands::miCompareConfigClick()
{
    if (!CompareDlg) {
        CompareDlg = new TCompareDlg(FWindow);
        connect(CompareDlg, &TCompareDlg::browseRequested, this, [this] {
            const QString path = Ui.OpenFileName(OpenDialogFilter, 1, QStringLiteral("ini"));
            if (path.isEmpty())
                return;
            CompareDlg->AddFile(path);
            ShowComparison(path);
        });
        connect(CompareDlg, &TCompareDlg::fileChosen, this, [this](const QString &path) { ShowComparison(path); });
        connect(CompareDlg, &TCompareDlg::loadRequested, this, [this](const QString &path) {
            const bool backup = CompareDlg->CurrentIsBackup();
            CompareDlg->accept();
            Guarded([&] { LoadChosenFile(path, backup); });
        });
    }
    CompareDlg->SetBackups(ConfigBackup::List(ConfigBackup::Folder()));
    CompareDlg->ShowProblem(QStringLiteral("Choose a file with \"Browse...\" or one of the backups above."));
    CompareDlg->open();
}

void TFileCommands::miRestoreBackupClick()
{
    if (!RestoreDlg) {
        RestoreDlg = new TRestoreDlg(FWindow);
        connect(RestoreDlg, &TRestoreDlg::restoreRequested, this, [this](const QString &path) {
            if (path.isEmpty())
                return;
            RestoreDlg->accept();
            Guarded([&] { LoadChosenFile(path, true); });
        });
        connect(RestoreDlg, &TRestoreDlg::compareRequested, this, [this](const QString &path) {
            if (path.isEmpty())
                return;
            RestoreDlg->accept();
            miCompareConfigClick();
            CompareDlg->SelectPath(path);
            ShowComparison(path);
        });
    }
    RestoreDlg->SetBackups(ConfigBackup::List(ConfigBackup::Folder()), ConfigBackup::Folder());
    RestoreDlg->open();
}
