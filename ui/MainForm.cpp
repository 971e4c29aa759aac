// The main window's life cycle, the rooms' construction and wiring, and the frame's faces.
#include "ui/MainForm.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/SendOptions.h"

#include "ui/Application.h"
#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "core/Kestrimo3.h"
#include "core/VersionCheck.h"
#include "ui/UiServices.h"
#include "ui/TabOrder.h"
#include "ui/WindowGeometry.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/ProgressForm.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>

// Members are initialised in the order of their declaration, and that order matters: Ui may point
// into FOwnUi, Connection takes Ui, Model and Answers, and OptionWord's default initialiser
// dereferences Connection. FOwnUi stays null when the caller passes a ui.
TMainForm::TMainForm(TUiServices *ui, QWidget *parent)
    : QMainWindow(parent), FOwnUi(ui ? nullptr : std::make_unique<TWidgetUiServices>(this)),
      Ui(ui ? ui : FOwnUi.get()), Connection(new TConnection(*this, *Ui, Model, *this, Answers, OptionWord))
{
    setObjectName(QStringLiteral("MainForm"));
    SetGeneralErrorHandler(Ui);

    ConfigTabs = new TConfigTabs(*this, *Ui, Model);
    Tables = new TTableTabs(this, *Ui, Model, *Connection, *Connection, *Connection, *this, *ConfigTabs, OptionWord,
                            Connection->Session->TimeOutTimer, N2KDeviceList, Traffic);
    Firmware = new TFirmwareUpdate(*this, *Ui, Model, *Connection, *this, *Tables, Files, Progress);
    Files = new TFileCommands(this, *Ui, Model, *Connection, *Connection, *Connection, *this, OptionWord, *Tables,
                              [this] { return Firmware->WaitsInBootloader; });
    Tools = new TNetworkTools(this, *Ui, *Connection, *Connection, *Connection, OptionWord, *Connection, *this);
    // Traffic is created further down, hence the test when the call comes; without it the window
    // goes to the right of the frame, level with its top.
    Tools->PlaceBesideMain = [this](QWidget *window) {
        if (Traffic)
            Traffic->PlaceBesideMain(window);
        else
            window->move(pos().x() + frameGeometry().width(), pos().y());
    };
    Tools->ParameterError = [this](const QByteArray &line) { ConfigTabs->ParameterError(line); };
    // The flag must be set before close(): FormClose, reached through closeEvent, hands it to
    // SaveSettings.
    Tools->ClearSettingsAndClose = [this] {
        Connection->ClearSettingsOnClose = true;
        close();
    };

    OptionEditors = new TOptionEditors(*this, *ConfigTabs, Model, *Connection, *Ui, *this, OptionWord);
    N2KEditors = new TN2KEditors(*this, *ConfigTabs, Model, *Connection, *Ui, *this);
    SendLog = new TSendLogPanel(this, *Ui, *Connection, *Connection, *this, *Files,
                                [this] { return Connection->InDrain; });
    // Received text goes to the log with its time of arrival, and only while a log is running.
    Monitor = new TMonitorPanel(this, *Connection, OptionWord, Model, [this](QByteArrayView text, qint64 arrivedMs) {
        if (SendLog->LogActive)
            SendLog->WriteLogLine(text, TSendLogPanel::ldReceived, arrivedMs);
    });
    Traffic = new TTrafficInsight(this);

    setWindowTitle(QStringLiteral("Kestrimo-3 Configuration Tool V") + GetProgramVersion());
    // The rooms must all exist by now: CreateFrame places their widgets and CreateMenu collects
    // their actions. CreateFrame also makes the tab pages, so it has to run before
    // CreateConfigTabs.
    CreateFrame();
    CreateMenu();
    ConfigTabs->CreateConfigTabs();
    OptionEditors->ConnectEditors();
    N2KEditors->ConnectN2KEditors();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    new TWindowGeometry(this);

    // Zero means no filter: FormClose sends the option word only when this is above zero.
    OptionWord.ViewFilter = 0;
    Connection->Start();

    PageControl->setCurrentIndex(0);
    ConnectFrame();
    Traffic->CreateBudgetPanel();
    // The order of the sinks is the order in which a line reaches them.
    Monitor->Register(Answers);
    Traffic->Register(Answers);
    Firmware->Register(Answers);
    Tools->Register(Answers);
    ConfigTabs->Register(Answers);
    Tables->Register(Answers);
    Diagnosis = new TDiagnosis(this);
    Diagnosis->Register(Answers);
    SendLog->PrepareOutgoing = [this](const QString &typed) { return Diagnosis->SendOptions->Prepare(typed); };
    SendLog->OutgoingSent = [this](const QByteArray &text) { Diagnosis->SendOptions->Sent(text); };
    ApplyMainTabOrder(*this);
    // No configuration has been read yet, so the groups start closed.
    EnableConfigControls(false);
}

// The rooms are children of the window and are deleted by the base class, after this body and
// after members such as Model and Answers are gone. Their pointers still hold here, but a room's
// own destructor must not use those members.
TMainForm::~TMainForm()
{
    // FormDestroy: the channel goes first; the read timer checks for it.
    Connection->NmeaReadTimer->stop();
    Connection->Session->TimeOutTimer->stop();
    Connection->Session->ABTimer->stop();
    if (Connection->Comm)
        Connection->Comm->Close();
    Connection->Device.reset();
    Connection->Comm.reset();
    if (SendLog->LogFile.isOpen())
        SendLog->LogFile.close();
    // The handler may be FOwnUi, which is destroyed right after this body.
    SetGeneralErrorHandler(nullptr);
}

// Call it once, after the constructor: a second call would make new windows and register another
// device list with Answers. Progress comes first because Tools is given it.
void TMainForm::CreateOtherWindows()
{
    Progress = new TProgress(this);
    Tools->CreateWindows(Progress);
    N2KDeviceList = new TN2KDeviceList(this);
    N2KDeviceList->Register(Answers);
}

void TMainForm::ConnectFrame()
{
    // Leaves through close(), so that closeEvent can still refuse. miExit is made by CreateMenu,
    // which must have run.
    connect(miExit, &QAction::triggered, this, [this] { close(); });

    Tables->ConnectTableTabs();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again; FormShow runs on the first only,
    // or it would hide tabs that have been opened since.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // dragEnterEvent accepts any URL, so web links are dropped here; the list may end up empty.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    SendLog->HandleDroppedFiles(paths);
}

void TMainForm::FormShow()
{
    PageControl->setTabVisible(PageControl->indexOf(ConfigTabs->tabN2K), false);
    PageControl->setTabVisible(PageControl->indexOf(Tables->tabModbus), false);
    PageControl->setTabVisible(PageControl->indexOf(Tables->tabMobAlarm), false);
    Tables->RouteGrid->SetChannels(TRouteGrid::chOutput2);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // On a refusal nothing has been shut down yet and the window carries on. Once FClosed is set
    // the question is not put again.
    if (!FClosed && !Tables->DiscardUnstoredTables()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::FormClose()
{
    if (FClosed)
        return;
    // Set before the work, so that a second close during it, or after an error, does not repeat
    // it.
    FClosed = true;
    // The capture's end and the option word both come before Device->Close(), while there is still
    // a channel to send on.
    if (Connection->CommandState == 2)
        Tables->StopRouteCapture();
    if (OptionWord.ViewFilter > 0) {
        try {
            OptionWord.SendOptionWord(); // undoes the view filter's option change on the device
        } catch (const ECommError &e) {
            // The connection may already be lost: say so, and close all the same.
            Ui->Error(e.text());
        }
    }
    Connection->Device->Close();
    Connection->SaveSettings(Connection->ClearSettingsOnClose);
    if (SendLog->LogActive)
        SendLog->CloseLog();
}

void TMainForm::EnableConfigControls(bool enable)
{
    // The send box stands in the left column, outside the configuration tabs, so it is switched
    // separately.
    ConfigTabs->EnableGroup(SendLog->gbSendNmea, enable);
    ConfigTabs->EnableConfigControls(enable);
    UpdateWindow();
}

void TMainForm::ShowDeviceIdentity()
{
    // Model can still hold the last device's identity after the channel has closed; the panels
    // then show their labels alone.
    const bool open = Connection->ChannelOpen();
    StatusPanel(0)->setText(QStringLiteral("Device: ") + (open ? Model.DeviceName : QString()));
    StatusPanel(1)->setText(QStringLiteral("Version: ") + (open ? Model.FirmwareVersion : QString()));
    StatusPanel(2)->setText(QStringLiteral("Serial: ") + (open ? Model.SerialNumber : QString()));
}
