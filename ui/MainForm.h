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
                  public IDeviceTables,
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
    void HandleOVReport(const QByteArray &line);
    void OVTimerTimer();
    void cbViewFilterChange();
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

    // ---- monitor, send box, log ----
    void ShowInMonitor(const QByteArray &line);
    enum TLogDirection { ldReceived, ldSent };
    void WriteLogLine(const QByteArray &text, TLogDirection direction);
    void btnClearClick();
    void chbNoScrollClick();
    void miStartLogClick(bool diagnostic);
    void miStopLogClick();
    void CloseLog();
    // Inside a drain the log file and its status text are brought up to date once at its end.
    void FlushLog();
    void LogFailed();
    // Marks in the log where the queue had no room for count lines.
    void LogDroppedLines(quint64 count);
    // The diagnostic format's "[hh:mm:ss.zzz TagDir] ".
    QByteArray LogPrefix(TLogDirection direction) const;
    // Lines gather in LogBuffer and reach the file once per drain (at once outside a drain).
    void WriteLogBytes(const QByteArray &bytes);
    QByteArray LogBuffer;
    // The time part of LogPrefix, made once per millisecond.
    mutable QByteArray LogTimeText;
    mutable qint64 LogTimeMs = -1;
    // Repainting the status bar for every drain of a stream costs more than writing its lines:
    // under a stream the count follows at most every LogCountMs, and the last count always shows.
    void ShowLogCount();
    static constexpr int LogCountMs = 250;
    QElapsedTimer LogCountShown;
    bool LogCountDue = false;
    bool LogPending = false;
    void btnSendClick();
    void btnClrHistoryClick();
    void SendTextFile(const QString &path);
    void HandleDroppedFiles(const QStringList &paths);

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
    void HandleFLAnswer(const QByteArray &line);
    void HandleMBAnswer(const QByteArray &line);
    void HandleMOBAnswer(const QByteArray &line);
    void HandleLDRAnswer(const QByteArray &line);
    void AddCapturedSentence(int channel, const QByteArray &address);
    void StopRouteCapture() override;
    void FirmwareUpload();
    void miUpdateFirmwareClick();
    void miAutomaticUpdateClick();
    void EmptyTables();

    // ---- state ----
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

    bool LogActive = false;
    bool LogTimestamps = false;
    QString LogFileName;
    QFile LogFile;
    qint32 LogLineCount = 0;

    QIcon ConnectedGlyph;
    QIcon DisconnectedGlyph;

    // ---- the frame's controls ----
    TMonitorView *RXData = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *chbNoScroll = nullptr;
    QCheckBox *chbTAGShow = nullptr;
    QComboBox *cbViewFilter = nullptr;
    TLamp *ldOverflow1 = nullptr;
    TLamp *ldOverflow2 = nullptr;
    QGroupBox *gbHost = nullptr;
    QComboBox *cbPort = nullptr;
    QLineEdit *edtMuxIP = nullptr;
    QLineEdit *edtMuxPort = nullptr;
    QLabel *lbPort = nullptr;
    QLabel *lbSpeed = nullptr;
    QComboBox *cbBaudHost = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnReadConfig = nullptr;
    QGroupBox *gbSendNmea = nullptr;
    QComboBox *cbSentence = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnClrHistory = nullptr;
    QGroupBox *ControlPanel = nullptr;
    QTabWidget *PageControl = nullptr;
    TTabSheet *tabNmeaIO = nullptr;       // "NMEA Inputs/Outputs"
    TTabSheet *tabOptions = nullptr;      // "Options"
    TTabSheet *tabConversions = nullptr;  // "Conversions"
    TTabSheet *tabRouting = nullptr;      // "Routing"
    TTabSheet *tabModbus = nullptr;       // "Modbus"
    TTabSheet *tabMobAlarm = nullptr;     // "AIS MOB Alarm"
    TTabSheet *tabN2K = nullptr;          // "NMEA 2000"
    QLabel *Logo = nullptr;

    // Routing, Modbus and MOB tabs.
    TRouteGrid *RouteGrid = nullptr;
    TModbusGrid *ModbusGrid = nullptr;
    TMobGrid *MobGrid = nullptr;
    QPushButton *btnRouteDel = nullptr;
    QPushButton *btnRouteClear = nullptr;
    QPushButton *btnRouteStore = nullptr;
    QPushButton *btnRouteCapture = nullptr;
    QComboBox *cbModeFilter = nullptr;
    QPushButton *btnModbusDel = nullptr;
    QPushButton *btnModbusClear = nullptr;
    QPushButton *btnModbusStore = nullptr;
    QCheckBox *chbModbusError = nullptr;
    QPushButton *btnMobDel = nullptr;
    QPushButton *btnMobClear = nullptr;
    QPushButton *btnMobStore = nullptr;

    // Menu.
    QAction *miStartLog = nullptr;
    QAction *miTimedLog = nullptr;
    QAction *miStopLog = nullptr;
    QAction *miUpdateFirmware = nullptr;
    QAction *miExit = nullptr;
    QAction *miResetFactorySettings = nullptr;
    QAction *miAutomaticUpdate = nullptr;

    // Timers.
    QTimer *NmeaReadTimer = nullptr;
    QTimer *TimeOutTimer = nullptr;
    QTimer *ABTimer = nullptr;
    QTimer *OVTimer = nullptr;

    // The other windows, created once by CreateOtherWindows.
    QPointer<TProgress> Progress;
    QPointer<TN2KDeviceList> N2KDeviceList;

    // File dialog filters, the file commands' (the log and the firmware file use them too).
    static inline const QString &OpenDialogFilter = TFileCommands::OpenDialogFilter;
    static inline const QString &SaveDialogFilter = TFileCommands::SaveDialogFilter;

    // ---- tables and the NMEA 2000 device list (ui/tables) ----
    // The grids' rows as plain records and back (through the grids' Get and Add). Filling replaces
    // the rows of the copy in the window; nothing is sent.
    TDeviceTables TablesFromGrids() const override;
    void FillGridsFromTables(const TDeviceTables &tables) override;
    void btnRouteStoreClick() override;
    void btnModbusStoreClick() override;
    void btnMobStoreClick();
    void ConnectTableTabs();
    void btnRouteAddClick();
    void btnRouteDelClick();
    void btnRouteClearClick();
    void btnRouteCaptureClick();
    void btnModbusAddClick();
    void btnModbusDelClick();
    void btnModbusClearClick();
    void btnMobAddClick();
    void btnMobDelClick();
    void btnMobClearClick();
    // The source-address column's picker: the NMEA 2000 device list.
    void RouteGridPickSource(int row);
    // Ends a Modbus read-back that the device never finishes.
    void ModbusReadBackTimerTimer();
    // From a Modbus store to the end of its read-back the table is the device's to fill: an
    // edit made meanwhile would be thrown away by the read-back.
    void SetModbusReadBack(bool running);
    // Edits not yet stored: the tab and "Store List" of each table show them, and whatever would
    // throw them away asks first. True when nothing is unstored or the user lets it go.
    bool DiscardUnstoredTables();
    void ShowUnstoredTables();
    void ClearByUser(TBaseGrid *grid);
    QPushButton *btnRouteAdd = nullptr;
    QPushButton *btnModbusAdd = nullptr;
    QPushButton *btnMobAdd = nullptr;
    QTimer *ModbusReadBackTimer = nullptr;
    // Without a row or the end of the list for this long, the read-back gives up.
    static constexpr int ModbusReadBackLimit = 5000;

    // ---- end of tables ----

    // ---- configuration file, compare and backups (ui/file) ----
    TFileCommands *Files = nullptr;
    // Quietly keeps the configuration as read before a firmware update.
    void SaveBackupBeforeUpdate() { Files->SaveBackupBeforeUpdate(); }

    // ---- end of configuration file ----

    // ---- firmware update (ui/firmware) ----
    // sender: this (the version handler) or miAutomaticUpdate take the built-in image,
    // miUpdateFirmware asks for a file.
    void UpdateFirmware(QObject *sender);
    // Why no update can start over this connection; empty when one can.
    QString UpdateRefusal() const;
    qint32 UpdateHostInterface() const;
    // Cancel on the progress window while the update is waiting for the bootloader.
    void FirmwareCancelClick();
    // The channel is going away while the update waits for the bootloader: the window comes back.
    void AbandonFirmwareWait();
    // The image of the pending update; none until one has loaded.
    const TFirmwareHeader *LoadedFirmware = nullptr;
    quint8 BootloaderDeviceType = 0;
    // Set only by an upload whose CRC the device confirmed; state 9 reports success on it alone.
    bool FirmwareUploadSucceeded = false;
    // True while UploadFirmware runs; a lost connection is reported after it.
    bool FirmwareUploadRunning = false;
    QAction *miSep2 = nullptr;
    // The device was left in its bootloader (a failed, cancelled or broken-off update, or its
    // announcement outside an update): its configuration cannot be changed, a new update can
    // start. Kept over a lost connection, with the host-port kind it had; a version answer ends it.
    bool WaitsInBootloader = false;
    qint32 BootloaderHostInterface = -1;
    // The host-port speed index the device had before the update switched it to 38400; -1 none.
    qint32 FormerHostSpeed = -1;
    // An update is being started (questions, speed switch, read for the backup).
    bool FirmwarePreparing = false;
    // The update items: only with an open channel to a device whose host-port kind is known.
    void ApplyFirmwareItems();
    // State 9: the restarted device's version answer.
    void FirmwareDeviceRestarted(const QByteArray &line);
    // State 9 ran out; true when it was handled here (the device stays in its bootloader, or a
    // confirmed upload waits on for its restarted device).
    bool FirmwareWaitTimedOut();
    // A confirmed upload whose restarted device had not answered when state 9 ran out: its
    // version answer, later over the same connection, still ends the update. A disconnect or a
    // new update ends the wait.
    bool AwaitsRestartedDevice = false;
    // Any version answer: the application runs, so the device is not in its bootloader.
    void NoteVersionAnswer(const QByteArray &line);

private:
    // What follows an upload, failed or not: the window comes back, the wait for the restarted
    // device begins.
    void EndFirmwareUpload(bool waitForDevice);
    void ShowUploadError(const QString &text);
    // The restarted device answered: the update ends, with its outcome, the former port speed
    // and a fresh read.
    void FinishFirmwareUpdate(const QByteArray &line, bool confirmed);
    // The device stays in its bootloader: controls closed, one warning (cause, then what next).
    void LeftInBootloader(const QString &cause);
    // The link broke while the device waits in its bootloader: closed, and one warning.
    void LinkLostInBootloader(const QString &error);

public:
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
    // The monitor's source column for one received line: empty while the column is off and for
    // a line without TAG block.
    QString MonitorSourceText(const QByteArray &line) const;
    QCheckBox *chbSourceShow = nullptr;
    QPushButton *btnPause = nullptr;
    QLineEdit *edtFind = nullptr;
    void chbSourceShowClick();
    void btnPauseClick();
    // Find: the next (or previous) line in view that holds the text of edtFind.
    void FindNext(bool backwards = false);

    // ---- end of traffic insight ----

    // ---- diagnosis: sentence details, line tallies, recordings, send options (ui/diagnose) ----
    class TDiagnosis *Diagnosis = nullptr;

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
    void CreateTableTabs();
    void CreateConfigTabs(); // config/ConfigTabs.cpp
    void ConnectFrame();
    void SendOptionWord() { OptionWord.SendOptionWord(); }
    bool TagBlocksNeeded() const { return OptionWord.TagBlocksNeeded(); }
    // What Disconnect does: stop the capture, give the option word back, close, reset the
    // exchange and its timers, close the configuration groups.
    void CloseChannel() override;
    QString ChannelTag() const override;

    std::unique_ptr<TUiServices> FOwnUi;
    std::array<QLabel *, 5> FStatusPanels = {};
    bool FShown = false;
    bool FClosed = false;
};
