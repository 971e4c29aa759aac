#pragma once

#include "core/AnswerTable.h"
#include "core/OptionWord.h"
#include "core/ConfigSentences.h"
#include "core/DeviceConfig.h"
#include "core/DeviceTables.h"
#include "core/VersionCheck.h"
#include "ui/DeviceModel.h"
#include "ui/Rooms.h"
#include "ui/config/ConfigTabs.h"
#include "ui/config/N2KEditors.h"
#include "ui/config/OptionEditors.h"
#include "ui/connection/Connection.h"
#include "ui/file/FileCommands.h"
#include "ui/monitor/MonitorPanel.h"
#include "ui/sendlog/SendLog.h"
#include "ui/firmware/FirmwareUpdate.h"
#include "ui/tables/TableTabs.h"
#include "ui/tools/NetworkTools.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

class TComm;
class TDeviceSession;
class TKestrimo3;
class TLamp;
class TMonitorView;
class TUiServices;
class TRouteGrid;
class TModbusGrid;
class TMobGrid;
class TBaseGrid;
class TXPortListDlg;
class TAboutBox;
class TStats;
class TNetworkDlg;
class TAssignIPDlg;
class TProgress;
struct TFirmwareHeader;
class TNavDBForm;
class TN2KDeviceList;

// A page of the configuration tab control; EnableGroup treats these like group boxes.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The main window. Its member functions live in the folder of their subsystem: the frame,
// dispatcher, monitor and log in core/, the configuration tabs in config/, the tables in tables/.
class TMainForm : public QMainWindow,
                  public ILineSender,
                  public IWindowFace,
                  public IAnswerTally {
    Q_OBJECT
public:
    // ui: the message and file-dialog services; null gives the program's own message boxes.
    explicit TMainForm(TUiServices *ui = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Creates the other windows of the program, each once, in start-up order.
    void CreateOtherWindows();

    // ---- frame ----
    void FormShow();
    void FormClose();
    void EnableGroup(QWidget *container, bool enable) { ConfigTabs->EnableGroup(container, enable); }
    void EnableConfigControls(bool enable) override;
    // The status bar's device, version and serial panels.
    void ShowDeviceIdentity();
    QLabel *StatusPanel(int index) const override { return FStatusPanels[size_t(index)]; }

    // ---- dispatcher ----
    // Who takes a received line besides the exchange running; filled once by RegisterAnswers.
    TAnswerTable Answers;
    void RegisterAnswers();

    // ---- monitor (ui/monitor) ----
    TMonitorPanel *Monitor = nullptr;
    // Forwarders for the other rooms' code until it reaches the monitor itself.
    void ShowInMonitor(const QByteArray &line) { Monitor->ShowInMonitor(line); }
    TMonitorView *RXData = nullptr;     // Monitor->RXData
    QComboBox *cbViewFilter = nullptr;  // Monitor->cbViewFilter

    // ---- send box, log (ui/sendlog) ----
    TSendLogPanel *SendLog = nullptr;
    // Forwarders for the other rooms' code until it reaches the log itself.
    void FlushLog() { SendLog->FlushLog(); }
    void LogDroppedLines(quint64 count) { SendLog->LogDroppedLines(count); }
    QGroupBox *gbSendNmea = nullptr; // SendLog->gbSendNmea

    // ---- configuration (config/) ----
    void UpdateWindow() override;
    // The configuration tabs, their layout and the answers of a read (config/).
    TConfigTabs *ConfigTabs = nullptr;
    // Their editors: NMEA I/O, options and conversions; the NMEA 2000 tab.
    TOptionEditors *OptionEditors = nullptr;
    TN2KEditors *N2KEditors = nullptr;
    // Forwarders for callers outside the configuration tabs.
    void ApplyCapabilities(const QByteArray &text) { ConfigTabs->ApplyCapabilities(text); }
    void HandleCFAnswer(const QByteArray &line) { ConfigTabs->HandleCFAnswer(line); }
    void HandleDRAnswer(const QByteArray &line) { ConfigTabs->HandleDRAnswer(line); }
    void HandleIDAnswer(const QByteArray &line) { ConfigTabs->HandleIDAnswer(line); }
    void HandleSPAnswer(const QByteArray &line) { ConfigTabs->HandleSPAnswer(line); }
    void HandleOPAnswer(const QByteArray &line) { ConfigTabs->HandleOPAnswer(line); }
    void HandlePRAnswer(const QByteArray &line) { ConfigTabs->HandlePRAnswer(line); }
    void HandleINAnswer(const QByteArray &line) { ConfigTabs->HandleINAnswer(line); }
    void HandleUIAnswer(const QByteArray &line) { ConfigTabs->HandleUIAnswer(line); }
    void HandleNAAnswer(const QByteArray &line) { ConfigTabs->HandleNAAnswer(line); }
    void HandleNDAnswer(const QByteArray &line) { ConfigTabs->HandleNDAnswer(line); }
    void HandleNFAnswer(const QByteArray &line) { ConfigTabs->HandleNFAnswer(line); }
    void HandleNOAnswer(const QByteArray &line) { ConfigTabs->HandleNOAnswer(line); }
    void TakeAnswer(int type, const QByteArray &line, TAnswerResult result) override
    {
        ConfigTabs->TakeAnswer(type, line, result);
    }

    // ---- handlers of later tools, empty until their tools exist ----
    void HandleFLAnswer(const QByteArray &line) { Tables->HandleFLAnswer(line); }
    void HandleMBAnswer(const QByteArray &line) { Tables->HandleMBAnswer(line); }
    void HandleMOBAnswer(const QByteArray &line) { Tables->HandleMOBAnswer(line); }
    void HandleLDRAnswer(const QByteArray &line) { Firmware->HandleLDRAnswer(line); }
    void AddCapturedSentence(int channel, const QByteArray &address) { Tables->AddCapturedSentence(channel, address); }
    void StopRouteCapture() { Tables->StopRouteCapture(); }
    void FirmwareUpload() { Firmware->FirmwareUpload(); }
    void EmptyTables() { Tables->EmptyTables(); }

    // ---- state ----
    // The message services the window made itself when it was given none; first, for the rooms.
    std::unique_ptr<TUiServices> FOwnUi;
    TUiServices *Ui = nullptr;
    TDeviceModel Model;
    // The window's own functions still use the model's names; each goes when its code moves.
    TDeviceConfig &Config = Model.Config;
    QString &FirmwareVersion = Model.FirmwareVersion;
    QString &DeviceName = Model.DeviceName;
    QString &SerialNumber = Model.SerialNumber;
    TVersion &FirmwareVersionNumber = Model.FirmwareVersionNumber;
    quint16 &Capabilities = Model.Capabilities;
    qint32 &HostInterface = Model.HostInterface;
    bool &ConfigLoaded = Model.ConfigLoaded;
    bool &UpdatingControls = Model.UpdatingControls;
    TReadTally &ReadTally = Model.ReadTally;

    // ---- connection (ui/connection) ----
    // The channel, the drain, the send path, the host group and the device session.
    TConnection *Connection;
    // Names of the connection that the window's other parts still use here.
    bool SendSentence(const QByteArray &text) override { return Connection->SendSentence(text); }
    bool ChannelOpen() const { return Connection->ChannelOpen(); }
    QString ChannelTag() const { return Connection->ChannelTag(); }
    void ConnectionLost(const QString &error) { Connection->ConnectionLost(error); }
    void HandleVERAnswer(const QByteArray &line) { Connection->HandleVERAnswer(line); }
    void btnConnectClick() { Connection->btnConnectClick(); }
    void btnReadConfigClick() { Connection->btnReadConfigClick(); }
    void ApplyPortChoiceLayout() { Connection->ApplyPortChoiceLayout(); }
    void ApplyConnectionFace() { Connection->ApplyConnectionFace(); }
    void LinesQueued() { Connection->LinesQueued(); }
    std::unique_ptr<TComm> &Comm = Connection->Comm;
    std::unique_ptr<TKestrimo3> &Device = Connection->Device;
    quint8 &CommandState = Connection->CommandState;
    QString &PendingTimeoutMessage = Connection->Session->TimeOut.PendingTimeoutMessageRef();
    bool &LosingConnection = Connection->LosingConnection;
    bool &InDrain = Connection->InDrain;
    int &DrainPaused = Connection->DrainPaused;
    QTimer *&NmeaReadTimer = Connection->NmeaReadTimer;
    QTimer *const &TimeOutTimer = Connection->Session->TimeOutTimer;
    QGroupBox *&gbHost = Connection->gbHost;
    QComboBox *&cbBaudHost = Connection->cbBaudHost;
    QPushButton *&btnReadConfig = Connection->btnReadConfig;

    // The TAG-block option word that the view filter, a route capture and Disconnect share.
    TOptionWord OptionWord{[this](const QByteArray &text) { return SendSentence(text); }, Model.Config,
                           *Connection};
    qint32 &ViewFilter = OptionWord.ViewFilter;

    QGroupBox *ControlPanel = nullptr;
    QTabWidget *PageControl = nullptr;
    QLabel *Logo = nullptr;

    // Menu.
    QAction *miExit = nullptr;

    // Timers.

    // The other windows, created once by CreateOtherWindows.
    QPointer<TProgress> Progress;
    QPointer<TN2KDeviceList> N2KDeviceList;

    // File dialog filters, the file commands' (the log and the firmware file use them too).
    static inline const QString &OpenDialogFilter = TFileCommands::OpenDialogFilter;
    static inline const QString &SaveDialogFilter = TFileCommands::SaveDialogFilter;

    // ---- tables (ui/tables) ----
    TTableTabs *Tables = new TTableTabs(this, *Ui, Model, *Connection, *Connection, *Connection, *this, *this, OptionWord,
                                        TimeOutTimer, N2KDeviceList, Traffic);
    // Forwarders for the other rooms' code until it reaches the tables itself.
    TDeviceTables TablesFromGrids() const { return Tables->TablesFromGrids(); }
    bool DiscardUnstoredTables() { return Tables->DiscardUnstoredTables(); }
    void SetModbusReadBack(bool running) { Tables->SetModbusReadBack(running); }
    TTabSheet *&tabRouting = Tables->tabRouting;
    TTabSheet *&tabModbus = Tables->tabModbus;
    TTabSheet *&tabMobAlarm = Tables->tabMobAlarm;
    TRouteGrid *&RouteGrid = Tables->RouteGrid;
    TModbusGrid *&ModbusGrid = Tables->ModbusGrid;
    QComboBox *&cbModeFilter = Tables->cbModeFilter;
    QCheckBox *&chbModbusError = Tables->chbModbusError;

    // ---- end of tables ----

    // ---- configuration file, compare and backups (ui/file) ----
    TFileCommands *Files = nullptr;

    // ---- end of configuration file ----

    // ---- firmware update (ui/firmware) ----
    TFirmwareUpdate *Firmware = new TFirmwareUpdate(*this, *Ui, Model, *Connection, *this, *Tables, Files, Progress);
    // Forwarders for the other rooms' code until it reaches the update itself.
    void UpdateFirmware(QObject *sender) { Firmware->UpdateFirmware(sender == this ? Firmware : sender); }
    QString UpdateRefusal() const { return Firmware->UpdateRefusal(); }
    void AbandonFirmwareWait() { Firmware->AbandonFirmwareWait(); }
    void ApplyFirmwareItems() { Firmware->ApplyFirmwareItems(); }
    void FirmwareDeviceRestarted(const QByteArray &line) { Firmware->FirmwareDeviceRestarted(line); }
    bool FirmwareWaitTimedOut() { return Firmware->FirmwareWaitTimedOut(); }
    void NoteVersionAnswer(const QByteArray &line) { Firmware->NoteVersionAnswer(line); }
    void EndFirmwareUpload(bool waitForDevice) { Firmware->EndFirmwareUpload(waitForDevice); }
    void LinkLostInBootloader(const QString &error) { Firmware->LinkLostInBootloader(error); }
    const bool &FirmwareUploadSucceeded = Firmware->FirmwareUploadSucceeded;
    const bool &FirmwareUploadRunning = Firmware->FirmwareUploadRunning;
    const bool &WaitsInBootloader = Firmware->WaitsInBootloader;

    // ---- end of firmware update ----

    // ---- network module, database, statistics, about (ui/tools) ----
    TNetworkTools *Tools = nullptr;

    // ---- end of network tools ----

    // ---- traffic insight ----
    // Counters of the received traffic and the windows that show them (ui/traffic).
    class TTrafficInsight *Traffic = nullptr;
    QAction *miTrafficStats = nullptr;
    void CreateTrafficInsight();
    void miTrafficStatsClick();

    // ---- end of traffic insight ----

    // ---- diagnosis: sentence details, line tallies, recordings, send options (ui/diagnose) ----
    class TDiagnosis *Diagnosis = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateFrame();
    void CreateMenu();
    void ConnectFrame();
    void SendOptionWord() { OptionWord.SendOptionWord(); }
    bool TagBlocksNeeded() const { return OptionWord.TagBlocksNeeded(); }

    std::array<QLabel *, 5> FStatusPanels = {};
    bool FShown = false;
    bool FClosed = false;

    // Reaches the window's other parts where they still live.
    friend class TConnection;
};
