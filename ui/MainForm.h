#pragma once

#include "core/AnswerTable.h"
#include "core/OptionWord.h"
#include "core/ConfigSentences.h"
#include "core/DeviceConfig.h"
#include "core/DeviceTables.h"
#include "core/VersionCheck.h"
#include "ui/DeviceModel.h"
#include "ui/Rooms.h"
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
    void EnableGroup(QWidget *container, bool enable);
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
    void ApplyCapabilities(const QByteArray &text);
    void HandleCFAnswer(const QByteArray &line);
    void HandleDRAnswer(const QByteArray &line);
    void HandleIDAnswer(const QByteArray &line);
    void HandleSPAnswer(const QByteArray &line);
    void HandleOPAnswer(const QByteArray &line);
    void HandlePRAnswer(const QByteArray &line);
    void HandleINAnswer(const QByteArray &line);
    void HandleUIAnswer(const QByteArray &line);
    void HandleNAAnswer(const QByteArray &line);
    void HandleNDAnswer(const QByteArray &line);
    void HandleNFAnswer(const QByteArray &line);
    void HandleNOAnswer(const QByteArray &line);
    void miResetFactorySettingsClick();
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
    bool ControlsEnabled = false;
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
    TTabSheet *tabNmeaIO = nullptr;       // "NMEA Inputs/Outputs"
    TTabSheet *tabOptions = nullptr;      // "Options"
    TTabSheet *tabConversions = nullptr;  // "Conversions"
    TTabSheet *tabN2K = nullptr;          // "NMEA 2000"
    QLabel *Logo = nullptr;

    // Menu.
    QAction *miExit = nullptr;
    QAction *miResetFactorySettings = nullptr;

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

    // ---- configuration tabs: controls and editors (config/) ----
    // The configuration groups in the order EnableConfigControls treats them.
    QList<QWidget *> ConfigGroups() const;
    QList<QLineEdit *> TalkerIdEdits() const;
    QList<QLabel *> SourceAddressLabels() const;

    // ---- editors (config/OptionEditors.cpp) ----
    // General option bits: each sets its bit of Options from its box and sends the whole mask.
    void cbModeFilterChange();
    void chbRawSTClick();
    void chbPrioGPSStatusClick();
    void chbCOGtoHDTClick();
    void chbHDGConvClick();
    void chbRevHdngClick();
    void chbVTGConvClick();
    void chbVHWConvClick();
    void chbVWRtoMWVClick();
    void chbReltoTheorWindClick();
    void chbNoPinningClick();
    void chbChanTAGClick();
    void chbNmeaV15Click();
    void chbModbusClick();
    void chbModbusErrorClick();
    void chbAISMobAlarmClick();
    void chbStDepthMClick();
    void chbRevSpeedClick();
    void chbNoDivClick();
    void chbAIStoGNSSClick();
    // NMEA 2000 option bits, sent as the whole N2KOptions mask.
    void chbTxRMCClick();
    void chbTxGGAClick();
    void chbTxGLLClick();
    void chbTxVTGClick();
    void chbTxRMBClick();
    void chbTxAPBClick();
    void chbTxXTEClick();
    void chbTxZDAClick();
    void rbDepthClick();
    void chbGNSS10HzClick();
    void chbConvUnknownPGNsClick();
    void chbConvAllPGNsClick();
    // The twelve route boxes and the two host-data lists.
    void chbRouteClick();
    // The six port-speed lists; sender is the list the user changed.
    void cbBaudIOChange(QComboBox *sender);
    void cbPrioChange();
    void cbPrioTimeoutChange();
    void cbModeInChange();
    void cbDevFuncInChange();
    // Key presses in the talker-ID and device-instance fields; Enter sends the group.
    void edtTalkIDKeyPress(QLineEdit *sender, int key);
    void edtDIKeyPress(QLineEdit *sender, int key);
    void btnShowN2KDevicesClick();

    // ---- tab "NMEA Inputs/Outputs" ----
    QGroupBox *gbNMEAIn = nullptr;   // "Input Settings"
    QComboBox *cbBaudIn1 = nullptr;
    QComboBox *cbBaudIn2 = nullptr;
    QComboBox *cbBaudIn3 = nullptr;
    QComboBox *cbBaudIn4 = nullptr;
    QComboBox *cbModeIn1 = nullptr;
    QComboBox *cbModeIn2 = nullptr;
    QComboBox *cbModeIn3 = nullptr;
    QComboBox *cbModeIn4 = nullptr;
    QLineEdit *edtTalkID1 = nullptr;
    QLineEdit *edtTalkID2 = nullptr;
    QLineEdit *edtTalkID3 = nullptr;
    QLineEdit *edtTalkID4 = nullptr;
    QLineEdit *edtTalkIDConv = nullptr;
    QCheckBox *chbRouteIn1Out1 = nullptr;
    QCheckBox *chbRouteIn2Out1 = nullptr;
    QCheckBox *chbRouteIn3Out1 = nullptr;
    QCheckBox *chbRouteIn4Out1 = nullptr;
    QCheckBox *chbRouteConvOut1 = nullptr;
    QCheckBox *chbRouteN2KOut1 = nullptr;
    QCheckBox *chbRouteIn1Out2 = nullptr;
    QCheckBox *chbRouteIn2Out2 = nullptr;
    QCheckBox *chbRouteIn3Out2 = nullptr;
    QCheckBox *chbRouteIn4Out2 = nullptr;
    QCheckBox *chbRouteConvOut2 = nullptr;
    QCheckBox *chbRouteN2KOut2 = nullptr;
    QLabel *lblN2KInput = nullptr;   // "NMEA 2000:"

    QGroupBox *gbNMEAOut = nullptr;  // "Output Settings"
    QComboBox *cbBaudOut1 = nullptr;
    QComboBox *cbBaudOut2 = nullptr;
    QComboBox *cbModeOut1 = nullptr;
    QComboBox *cbModeOut2 = nullptr;
    QCheckBox *chbNmeaV15 = nullptr;
    QCheckBox *chbNoDiv = nullptr;

    QGroupBox *gbPriority = nullptr; // "Priority Control"
    QComboBox *cbPrioIn1 = nullptr;
    QComboBox *cbPrioIn2 = nullptr;
    QComboBox *cbPrioIn3 = nullptr;
    QComboBox *cbPrioIn4 = nullptr;
    QComboBox *cbPrioN2K = nullptr;
    QComboBox *cbPrioTimeout = nullptr;
    QCheckBox *chbPrioGPSStatus = nullptr;

    // ---- tab "Options" ----
    QGroupBox *gbGenOptions = nullptr; // "General Options"
    QCheckBox *chbRawST = nullptr;
    QCheckBox *chbNoPinning = nullptr;
    QCheckBox *chbChanTAG = nullptr;
    QCheckBox *chbModbus = nullptr;
    QCheckBox *chbAISMobAlarm = nullptr;
    QCheckBox *chbStDepthM = nullptr;
    QCheckBox *chbAIStoGNSS = nullptr;

    QGroupBox *gbNmeaGen = nullptr;    // "NMEA 0183 Generation"
    QCheckBox *chbTxRMC = nullptr;
    QCheckBox *chbTxGGA = nullptr;
    QCheckBox *chbTxGLL = nullptr;
    QCheckBox *chbTxVTG = nullptr;
    QCheckBox *chbGNSS10Hz = nullptr;
    QRadioButton *rbDPT = nullptr;
    QRadioButton *rbDBT = nullptr;
    QCheckBox *chbTxRMB = nullptr;
    QCheckBox *chbTxAPB = nullptr;
    QCheckBox *chbTxXTE = nullptr;
    QCheckBox *chbTxZDA = nullptr;

    // ---- tab "Conversions" ----
    QGroupBox *gbConversions = nullptr; // "NMEA 0183 Conversions"
    QCheckBox *chbCOGtoHDT = nullptr;
    QCheckBox *chbHDGConv = nullptr;
    QCheckBox *chbRevHdng = nullptr;
    QCheckBox *chbVTGConv = nullptr;
    QCheckBox *chbVHWConv = nullptr;
    QCheckBox *chbRevSpeed = nullptr;
    QCheckBox *chbVWRtoMWV = nullptr;
    QCheckBox *chbReltoTheorWind = nullptr;

    // ---- tab "NMEA 2000" ----
    QGroupBox *gbN2KOptions = nullptr;        // "Generate $QKPGN"
    QCheckBox *chbConvUnknownPGNs = nullptr;
    QCheckBox *chbConvAllPGNs = nullptr;
    QGroupBox *gbN2kDeviceSettings = nullptr; // "Device Settings"
    QComboBox *cbDevFuncHost = nullptr;
    QComboBox *cbDevFuncIn1 = nullptr;
    QComboBox *cbDevFuncIn2 = nullptr;
    QComboBox *cbDevFuncIn3 = nullptr;
    QComboBox *cbDevFuncIn4 = nullptr;
    QComboBox *cbDevFuncConv = nullptr;
    QLineEdit *edtDIHost = nullptr;
    QLineEdit *edtDIIn1 = nullptr;
    QLineEdit *edtDIIn2 = nullptr;
    QLineEdit *edtDIIn3 = nullptr;
    QLineEdit *edtDIIn4 = nullptr;
    QLineEdit *edtDIConv = nullptr;
    QLabel *lblSAHost = nullptr;
    QLabel *lblSAIn1 = nullptr;
    QLabel *lblSAIn2 = nullptr;
    QLabel *lblSAIn3 = nullptr;
    QLabel *lblSAIn4 = nullptr;
    QLabel *lblSAConv = nullptr;
    QPushButton *btnN2KDeviceList = nullptr; // "Device List"

private:
    // Route-mask bits of the boxes, in box order: inputs 1 to 4, conversions, NMEA 2000.
    static constexpr int RouteBoxBits[6] = {0, 1, 2, 3, 4, 7};
    // The controls of one kind in model order.
    std::array<QComboBox *, 4> BaudInLists() const { return {cbBaudIn1, cbBaudIn2, cbBaudIn3, cbBaudIn4}; }
    std::array<QComboBox *, 4> ModeInLists() const { return {cbModeIn1, cbModeIn2, cbModeIn3, cbModeIn4}; }
    std::array<QComboBox *, 4> PrioInLists() const { return {cbPrioIn1, cbPrioIn2, cbPrioIn3, cbPrioIn4}; }
    std::array<QCheckBox *, 6> RouteBoxesOut1() const
    {
        return {chbRouteIn1Out1, chbRouteIn2Out1, chbRouteIn3Out1, chbRouteIn4Out1, chbRouteConvOut1,
                chbRouteN2KOut1};
    }
    std::array<QCheckBox *, 6> RouteBoxesOut2() const
    {
        return {chbRouteIn1Out2, chbRouteIn2Out2, chbRouteIn3Out2, chbRouteIn4Out2, chbRouteConvOut2,
                chbRouteN2KOut2};
    }
    std::array<QComboBox *, 6> DevFuncLists() const
    {
        return {cbDevFuncHost, cbDevFuncIn1, cbDevFuncIn2, cbDevFuncIn3, cbDevFuncIn4, cbDevFuncConv};
    }
    std::array<QLineEdit *, 6> DevInstEdits() const
    {
        return {edtDIHost, edtDIIn1, edtDIIn2, edtDIIn3, edtDIIn4, edtDIConv};
    }
    void CreateNmeaIOTab();
    void CreateOptionsTab();
    void CreateConversionsTab();
    void CreateN2KTab();
    void ConnectEditors();
    // The option-bit family: box -> bit of the mask, then the whole mask goes out.
    void OptionBoxClick(QCheckBox *box);
    void N2KOptionBoxClick(QCheckBox *box);
    // UpdateWindow's capability- and option-driven layout and its filling of the controls.
    void ApplyConfigLayout();
    void FillConfigControls();
    // Reports a conversion failure of a configuration answer.
    void ParameterError(const QByteArray &line);
    // One answer of a read: counted for the read's tally, and a failed one told.
    void TakeAnswer(int type, const QByteArray &line, TAnswerResult result) override;

    // Option check boxes and their bits, as created from the code tables.
    QList<std::pair<QCheckBox *, int>> FOptionBoxes;
    QList<std::pair<QCheckBox *, int>> FN2KOptionBoxes;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateFrame();
    void CreateMenu();
    void CreateConfigTabs(); // config/ConfigTabs.cpp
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
