#pragma once

#include "core/AnswerTable.h"
#include "core/OptionWord.h"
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

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QTabWidget;

class TUiServices;
class TProgress;
class TN2KDeviceList;
class TTrafficInsight;
class TDiagnosis;

// A page of the configuration tab control; EnableGroup treats these like group boxes.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The main window: the frame, the menu, the status bar and the wiring between its rooms. Each room
// (a QObject child of the window, in a folder of its own) builds its widgets and owns its state.
class TMainForm : public QMainWindow, public IWindowFace {
    Q_OBJECT
public:
    // ui: the message and file-dialog services; null gives the program's own message boxes.
    explicit TMainForm(TUiServices *ui = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Creates the other windows of the program, each once, in start-up order.
    void CreateOtherWindows();

    void FormShow();
    void FormClose();
    void UpdateWindow() override;
    void EnableConfigControls(bool enable) override;
    // The status bar's device, version and serial panels.
    void ShowDeviceIdentity();
    QLabel *StatusPanel(int index) const override { return FStatusPanels[size_t(index)]; }

    // The message services the window made itself when it was given none; first, for the rooms.
    std::unique_ptr<TUiServices> FOwnUi;
    TUiServices *Ui = nullptr;
    TDeviceModel Model;
    // Who takes a received line besides the exchange running; each room registers its own.
    TAnswerTable Answers;

    // The channel, the drain, the send path, the host group and the device session.
    TConnection *Connection;
    // The TAG-block option word that the view filter, a route capture and Disconnect share.
    TOptionWord OptionWord{[this](const QByteArray &text) { return Connection->SendSentence(text); }, Model.Config,
                           *Connection};

    // The rooms, one pointer each.
    TMonitorPanel *Monitor = nullptr;
    TSendLogPanel *SendLog = nullptr;
    TConfigTabs *ConfigTabs = nullptr;
    TOptionEditors *OptionEditors = nullptr;
    TN2KEditors *N2KEditors = nullptr;
    TTableTabs *Tables = nullptr;
    TFileCommands *Files = nullptr;
    TFirmwareUpdate *Firmware = nullptr;
    TNetworkTools *Tools = nullptr;
    TTrafficInsight *Traffic = nullptr;
    TDiagnosis *Diagnosis = nullptr;

    // The frame.
    QGroupBox *ControlPanel = nullptr;
    QTabWidget *PageControl = nullptr;
    QLabel *Logo = nullptr;
    QAction *miExit = nullptr;

    // The other windows, created once by CreateOtherWindows.
    QPointer<TProgress> Progress;
    QPointer<TN2KDeviceList> N2KDeviceList;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateFrame();
    void CreateMenu();
    void ConnectFrame();

    std::array<QLabel *, 5> FStatusPanels = {};
    bool FShown = false;
    bool FClosed = false;
};
