#pragma once

#include "core/DeviceTables.h"
#include "ui/DeviceModel.h"
#include "ui/Rooms.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TCompareDlg;
class TOptionWord;
class TRestoreDlg;
class TUiServices;

// The device tables as the file commands need them: the grids' rows, and their stores.
class IDeviceTables {
public:
    // The grids' rows as plain records and back; filling replaces the rows, nothing is sent.
    virtual TDeviceTables TablesFromGrids() const = 0;
    virtual void FillGridsFromTables(const TDeviceTables &tables) = 0;
    virtual void btnRouteStoreClick() = 0;
    virtual void btnModbusStoreClick() = 0;
    virtual void StopRouteCapture() = 0;
    // Table edits not yet stored go only when the user lets them; true when none are unstored.
    virtual bool DiscardUnstoredTables() = 0;
    // The values that the read cut, one text per value with its table and row; empty when none.
    virtual QStringList CutValues() const = 0;

protected:
    ~IDeviceTables() = default;
};

// The File menu's configuration commands: loading, saving, comparing with the device, the
// backups, and the tables as the device last reported them.
class TFileCommands : public QObject {
    Q_OBJECT
public:
    // window: the parent of the dialogs and of this object. waitsInBootloader: the device takes
    // no configuration now.
    TFileCommands(QWidget *window, TUiServices &ui, TDeviceModel &model, ILineSender &sender,
                  ICommandStates &states, IChannelInfo &channel, IWindowFace &face, TOptionWord &optionWord,
                  IDeviceTables &tables, std::function<bool()> waitsInBootloader);

    static const QString OpenDialogFilter;
    static const QString SaveDialogFilter;

    void LoadConfigFile(const QString &path);
    // A file the user chose (menu or drop): after the question about unstored table edits it
    // becomes ConfigFileName and is loaded; a "No" leaves everything as it was.
    void OpenConfigFile(const QString &path);
    // Asks about unstored table edits before a load replaces them; false also when the
    // connection went while the question waited.
    bool MayReplaceTables();
    void SaveConfigFile(const QString &path);
    void SendConfiguration();
    void miLoadConfigClick();
    void miSaveConfigClick();
    void miSaveConfigAsClick();
    void miCompareConfigClick();
    void miRestoreBackupClick();
    // Quietly keeps the configuration as read before a firmware update.
    void SaveBackupBeforeUpdate();
    // Loads a file through LoadConfigFile; a file the user chose becomes ConfigFileName, a backup
    // does not (so that "Save Configuration" never writes into the backup folder).
    void LoadChosenFile(const QString &path, bool isBackup);
    // Asks before a backup replaces the device's configuration; warns when it is another device's.
    bool ConfirmRestore(const QString &path);
    // The tables as the device last reported them (or as a load sent them): the device's side of
    // a comparison, which grid edits not yet stored do not change.
    void RememberTablesAsRead();
    // Fills the compare dialog with what path would change in the device.
    void ShowComparison(const QString &path);
    void SetConfigFileName(const QString &path);

    QString ConfigFileName;
    TDeviceTables TablesAsRead;
    QDateTime TablesReadTime;
    QPointer<TCompareDlg> CompareDlg;
    QPointer<TRestoreDlg> RestoreDlg;

    QAction *miLoadConfig = nullptr;
    QAction *miSaveConfig = nullptr;
    QAction *miSaveConfigAs = nullptr;
    QAction *miCompareConfig = nullptr;
    QAction *miRestoreBackup = nullptr;

private:
    QWidget *FWindow;
    TUiServices &Ui;
    TDeviceModel &Model;
    ILineSender &Sender;
    ICommandStates &States;
    IChannelInfo &Channel;
    IWindowFace &Face;
    TOptionWord &OptionWord;
    IDeviceTables &Tables;
    std::function<bool()> FWaitsInBootloader;
};
