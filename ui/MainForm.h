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
                  public IAnswerTally,
                  public IChannelInfo,
                  public ICommandStates,
                  public IHostControls {
    Q_OBJECT
public:
    // ui: the message and file-dialog services; null gives the program's own message boxes.
    explicit TMainForm(TUiServices *ui = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Creates the other windows of the program, each once, in start-up order.
    void CreateOtherWindows();

    // ---- frame and saved settings ----
    void FormShow();
    void FormClose();
    void SaveSettings(bool erase);
    void ReadSettings();
    void EnableGroup(QWidget *container, bool enable) { ConfigTabs->EnableGroup(container, enable); }
    void EnableConfigControls(bool enable) override;
    void ApplyPortChoiceLayout();
    void ApplyConnectionFace();
    // The status bar's device, version and serial panels.
    void ShowDeviceIdentity();
    bool ChannelOpen() const override;
    QLabel *StatusPanel(int index) const override { return FStatusPanels[size_t(index)]; }
    int PortChoice() const override { return OpenPortChoice; }
    TComm *Channel() const override { return Comm.get(); }

    // ---- dispatcher and command states ----
    void NmeaReadTimerTimer();
    // arrivedMs: when the line was received (ArrivalClockMs); without it, now.
    void DispatchSentence(const QByteArray &line);
    void DispatchSentence(const QByteArray &line, qint64 arrivedMs);
    // Who takes a received line besides the exchange running; filled once by RegisterAnswers.
    TAnswerTable Answers;
    void RegisterAnswers();
    // False when nothing went out: no channel, or the connection was found lost.
    bool SendSentence(const QByteArray &text) override;
    quint8 State() const override { return CommandState; }
    void ForceState(quint8 state) override { CommandState = state; }
    void StartTimeOut(const QString &message) override;
    void StopTimeOut() override;
    // The device session's answers to the handlers of the running exchange.
    void ConnectDeviceSession();
    void btnConnectClick();
    void btnReadConfigClick();
    void StartAutoBaud();
    void ABTimerTimer();
    void TimeOutTimerTimer();
    void cbPortChange();
    void edtMuxIPChange();
    // A serial or TCP channel whose port or connection went away: closed face and a message.
    void ConnectionLost(const QString &error);
    void ShowDroppedLines();
    // A line that comes after a pause is drained at once; under a stream drains follow each
    // other at this distance, so that the window repaints for a batch rather than a line.
    static constexpr int DrainDelayMs = 50;
    void LinesQueued();
    QElapsedTimer LastDrain;
    static constexpr int DrainBudgetMs = 40;
    bool InDrain = false;
    // Above zero while a blocking read of the device owns the queue: no drain runs meanwhile.
    int DrainPaused = 0;
    bool LosingConnection = false;
    quint64 ShownDroppedLines = 0;
    QLabel *lblDroppedLines = nullptr; // lines the queue had no room for, under the lamps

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
    void HandleVERAnswer(const QByteArray &line);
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
    void cbBaudHostChange();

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
    std::unique_ptr<TComm> Comm;
    std::unique_ptr<TKestrimo3> Device;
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

    // The TAG-block option word that the view filter, a route capture and Disconnect share.
    TOptionWord OptionWord{[this](const QByteArray &text) { return SendSentence(text); }, Model.Config,
                           *this};
    qint32 &ViewFilter = OptionWord.ViewFilter;

    // The command states live in the device session; the window sets those of its exchanges.
    std::unique_ptr<TDeviceSession> Session;
    quint8 &CommandState;
    // The port choice of the open channel; re-picking it keeps the connection.
    int OpenPortChoice = -1;
    qint32 AutoBaudIndex = -1;
    QString PendingTimeoutMessage;
    bool ClearSettingsOnClose = false;

    QIcon ConnectedGlyph;
    QIcon DisconnectedGlyph;

    // ---- the frame's controls ----
    QGroupBox *gbHost = nullptr;
    QComboBox *cbPort = nullptr;
    QLineEdit *edtMuxIP = nullptr;
    QLineEdit *edtMuxPort = nullptr;
    QLabel *lbPort = nullptr;
    QLabel *lbSpeed = nullptr;
    QComboBox *cbBaudHost = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnReadConfig = nullptr;
    QGroupBox *ControlPanel = nullptr;
    QTabWidget *PageControl = nullptr;
    QLabel *Logo = nullptr;

    // Menu.
    QAction *miExit = nullptr;

    // Timers.
    QTimer *NmeaReadTimer = nullptr;
    QTimer *TimeOutTimer = nullptr;
    QTimer *ABTimer = nullptr;

    // The other windows, created once by CreateOtherWindows.
    QPointer<TProgress> Progress;
    QPointer<TN2KDeviceList> N2KDeviceList;

    // File dialog filters, the file commands' (the log and the firmware file use them too).
    static inline const QString &OpenDialogFilter = TFileCommands::OpenDialogFilter;
    static inline const QString &SaveDialogFilter = TFileCommands::SaveDialogFilter;

    // ---- tables (ui/tables) ----
    TTableTabs *Tables = new TTableTabs(this, *Ui, Model, *this, *this, *this, *this, *this, OptionWord,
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
    TFirmwareUpdate *Firmware = new TFirmwareUpdate(*this, *Ui, Model, *this, *this, *Tables, Files, Progress);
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
    QString HostAddress() const override;
    void SetHostAddress(const QString &address) override;
    void SetHostPort(const QString &port) override;
    void SetPortChoice(int choice) override;
    void CloseDevice() override;

    // ---- end of network tools ----

    // ---- traffic insight ----
    // Counters of the received traffic and the windows that show them (ui/traffic).
    class TTrafficInsight *Traffic = nullptr;
    QAction *miTrafficStats = nullptr;
    void CreateTrafficInsight();
    void miTrafficStatsClick();

    // ---- end of traffic insight ----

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
    // What Disconnect does: stop the capture, give the option word back, close, reset the
    // exchange and its timers, close the configuration groups.
    void CloseChannel() override;
    QString ChannelTag() const override;

    std::array<QLabel *, 5> FStatusPanels = {};
    bool FShown = false;
    bool FClosed = false;
};
