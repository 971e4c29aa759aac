/*
 * Gathers the program's main window into one class: the channel, the device object, the
 * configuration model, the log state and the controls are its members, most of them public, so
 * code outside the class can read and change them directly. Received text has handlers that take a
 * line, outgoing text has SendSentence, and timer and control events have a method each. The
 * methods share state such as CommandState, Config and UpdatingControls instead of passing it
 * along. Control pointers start null and become usable once the private Create methods have filled
 * them, so the order of construction matters.
 */
#pragma once

#include "config/DeviceConfig.h"
#include "core/VersionCheck.h"

#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

// Forward declarations are enough for members held as pointers; a source file that calls into one
// of these classes has to include its header itself.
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

// TComm, TKestrimo3 and TUiServices are held by unique_ptr below, which accepts an incomplete type
// here but needs the full one wherever it destroys the object.
class TComm;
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
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // ui: the message and file-dialog services; null gives the program's own message boxes.
    explicit TMainForm(TUiServices *ui = nullptr, QWidget *parent = nullptr);
    // Has to be defined in a source file that sees the full types behind the unique_ptr members.
    // Those members go first; child widgets still owned by the window are deleted afterwards by
    // the Qt base class, so a child's destructor must not use Comm or Device.
    ~TMainForm() override;

    // Creates the other windows of the program, each once, in start-up order.
    void CreateOtherWindows();

    // ---- frame and saved settings ----
    void FormShow();
    void FormClose();
    void SaveSettings(bool erase);
    void ReadSettings();
    // Takes the common base class, so a group box and a TTabSheet can both be passed.
    void EnableGroup(QWidget *container, bool enable);
    void EnableConfigControls(bool enable);
    void ApplyPortChoiceLayout();
    void ApplyConnectionFace();
    bool ChannelOpen() const;
    // Valid indexes are 0 to 4, with no check: a negative index turns into a huge size_t and reads
    // outside the array. The result is null while the panel has not been created.
    QLabel *StatusPanel(int index) const { return FStatusPanels[size_t(index)]; }

    // ---- dispatcher and command states ----
    void NmeaReadTimerTimer();
    // This and the event methods around it are ordinary members, not declared as slots, so connect
    // them by member pointer or lambda; the string form with SLOT() would not find them.
    void DispatchSentence(const QByteArray &line);
    void SendSentence(const QByteArray &text);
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

    // ---- monitor, send box, log ----
    void ShowInMonitor(const QByteArray &line);
    // Tells WriteLogLine which way the text went, since the text alone does not show it.
    enum TLogDirection { ldReceived, ldSent };
    void WriteLogLine(const QByteArray &text, TLogDirection direction);
    void btnClearClick();
    void chbNoScrollClick();
    // QAction::triggered carries a bool of its own, the checked state. Connected directly, that
    // value would arrive as diagnostic, so the connection has to supply the intended one.
    void miStartLogClick(bool diagnostic);
    void miStopLogClick();
    void CloseLog();
    void btnSendClick();
    void btnClrHistoryClick();
    void SendTextFile(const QString &path);
    void HandleDroppedFiles(const QStringList &paths);

    // ---- configuration (config/) ----
    void UpdateWindow();
    // The letters in the names of these handlers match the ends of addresses in
    // ProprietarySentences: VER belongs to PZRTVER, third in that list and therefore stVER = 3.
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
    void HandleSTATReport(const QByteArray &line);
    // Returns true at the end of the list.
    bool HandleDBAnswer(const QByteArray &line);
    void AddCapturedSentence(int channel, const QByteArray &address);
    void StopRouteCapture();
    void FirmwareUpload();
    void miUpdateFirmwareClick();
    void miAutomaticUpdateClick();
    void LoadConfigFile(const QString &path);
    void miLoadConfigClick();
    void miSaveConfigClick();
    void miSaveConfigAsClick();
    void miShowNavDBClick();
    void miStatsClick();
    void miNetworkSetupClick();
    void miSearchClick();
    void miAssignIPClick();
    void miAboutClick();
    void EmptyTables();

    // ---- state ----
    TUiServices *Ui = nullptr;
    // Declared before Device and so destroyed after it, because C++ destroys members in reverse
    // order. Keep this order if Device uses the channel.
    std::unique_ptr<TComm> Comm;
    std::unique_ptr<TKestrimo3> Device;
    // Held by value, which is why its header is included in full above. A reference to it stays
    // valid as long as the window does, even when its contents are replaced.
    TDeviceConfig Config;
    QString FirmwareVersion;
    QString DeviceName;
    QString SerialNumber;
    TVersion FirmwareVersionNumber;
    quint16 Capabilities = 0;
    qint32 HostInterface = 0;

    quint8 CommandState = 0;
    qint32 ViewFilter = 0;
    // Starts at -1, which is no list position, so 0 remains usable as the first one.
    qint32 AutoBaudIndex = -1;
    QString PendingTimeoutMessage;
    bool UpdatingControls = false;
    bool ControlsEnabled = false;
    bool ClearSettingsOnClose = false;

    bool LogActive = false;
    bool LogTimestamps = false;
    QString LogFileName;
    // A QFile closes itself when it is destroyed, so an open log is flushed at the latest when the
    // window goes.
    QFile LogFile;
    qint32 LogLineCount = 0;
    QString ConfigFileName;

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
    // The pages have the type TTabSheet instead of plain QWidget, so code walking through child
    // widgets can tell a page from any other container.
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
    QAction *miLoadConfig = nullptr;
    QAction *miSaveConfig = nullptr;
    QAction *miSaveConfigAs = nullptr;
    QAction *miUpdateFirmware = nullptr;
    QAction *miExit = nullptr;
    QAction *miShowNavDB = nullptr;
    QAction *miStats = nullptr;
    QMenu *miKestrimo3E = nullptr;
    QAction *miNetworkSetup = nullptr;
    QAction *miSearch = nullptr;
    QAction *miAssignIP = nullptr;
    QAction *miResetFactorySettings = nullptr;
    QAction *miAutomaticUpdate = nullptr;
    QAction *miAbout = nullptr;

    // Timers.
    QTimer *NmeaReadTimer = nullptr;
    QTimer *TimeOutTimer = nullptr;
    QTimer *ABTimer = nullptr;
    QTimer *OVTimer = nullptr;

    // The other windows, created once by CreateOtherWindows.
    QPointer<TXPortListDlg> XPortListDlg;
    QPointer<TAboutBox> AboutBox;
    QPointer<TStats> Stats;
    QPointer<TNetworkDlg> NetworkDlg;
    QPointer<TAssignIPDlg> AssignIPDlg;
    QPointer<TProgress> Progress;
    QPointer<TNavDBForm> NavDBForm;
    QPointer<TN2KDeviceList> N2KDeviceList;

    // File dialog filters.
    static const QString OpenDialogFilter;
    static const QString SaveDialogFilter;

    // ---- configuration tabs: controls and editors (config/) ----
#include "config/MainFormConfig.inc"

protected:
    // Qt calls these four. A drop reaches dropEvent only when the window accepts drops and
    // dragEnterEvent has accepted the drag.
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
    void SendOptionWord();
    QString ChannelTag() const;

    // Owns what it holds, while Ui is a plain pointer that deletes nothing.
    std::unique_ptr<TUiServices> FOwnUi;
    // The empty braces set the five pointers to null.
    std::array<QLabel *, 5> FStatusPanels = {};
    // Qt sends a show event again whenever a hidden window is shown, so the event alone does not
    // tell the first showing from a later one.
    bool FShown = false;
    bool FClosed = false;
};
