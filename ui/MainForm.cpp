// The main window's life cycle, the configuration switch and the frame's faces.
#include "ui/MainForm.h"

#include "core/ConfigSentences.h"
#include "ui/Application.h"
#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "core/Kestrimo3.h"
#include "ui/Lamp.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/About.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/Database.h"
#include "ui/tools/N2K.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/Statistics.h"
#include "ui/tools/XportList.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

QTimer *namedTimer(QObject *owner, const char *name, int period)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(period);
    return t;
}

} // namespace

TMainForm::TMainForm(TUiServices *ui, QWidget *parent)
    : QMainWindow(parent), FOwnUi(ui ? nullptr : std::make_unique<TWidgetUiServices>(this)),
      Ui(ui ? ui : FOwnUi.get()), Connection(new TConnection(*this, *Ui, Model, *this, Answers, OptionWord))
{
    setObjectName(QStringLiteral("MainForm"));
    SetGeneralErrorHandler(Ui);

    Files = new TFileCommands(this, *Ui, Model, *Connection, *Connection, *Connection, *this, OptionWord, *this,
                              [this] { return WaitsInBootloader; });
    Tools = new TNetworkTools(this, *Ui, *Connection, *Connection, *Connection, OptionWord, *Connection, *this);
    Tools->PlaceBesideMain = [this](QWidget *window) {
        if (Traffic)
            Traffic->PlaceBesideMain(window);
        else
            window->move(pos().x() + frameGeometry().width(), pos().y());
    };
    Tools->ParameterError = [this](const QByteArray &line) { ParameterError(line); };
    Tools->ClearSettingsAndClose = [this] {
        Connection->ClearSettingsOnClose = true;
        close();
    };

    setWindowTitle(QStringLiteral("Kestrimo-3 Configuration Tool V") + GetProgramVersion());
    CreateFrame();
    CreateMenu();
    CreateTableTabs();
    CreateConfigTabs();
    setFixedSize(846, 531 + menuBar()->sizeHint().height());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    OVTimer = namedTimer(this, "OVTimer", 500);

    ViewFilter = 0;
    LogActive = false;
    LogTimestamps = false;
    Connection->Start();

    PageControl->setCurrentIndex(0);
    ConnectFrame();
    CreateTrafficInsight();
    RegisterAnswers();
    EnableConfigControls(false);
}

TMainForm::~TMainForm()
{
    // FormDestroy: the channel goes first; the read timer checks for it.
    Connection->NmeaReadTimer->stop();
    Connection->Session->TimeOutTimer->stop();
    Connection->Session->ABTimer->stop();
    OVTimer->stop();
    if (Connection->Comm)
        Connection->Comm->Close();
    Connection->Device.reset();
    Connection->Comm.reset();
    if (LogFile.isOpen())
        LogFile.close();
    SetGeneralErrorHandler(nullptr);
}

void TMainForm::CreateOtherWindows()
{
    Progress = new TProgress(this);
    Tools->CreateWindows(Progress);
    N2KDeviceList = new TN2KDeviceList(this);
    N2KDeviceList->Register(Answers);
}

void TMainForm::ConnectFrame()
{
    auto slot = [](auto f) { return [f] { Guarded(f); }; };
    connect(OVTimer, &QTimer::timeout, this, slot([this] { OVTimerTimer(); }));

    connect(cbViewFilter, &QComboBox::activated, this, slot([this] { cbViewFilterChange(); }));

    connect(btnClear, &QPushButton::clicked, this, slot([this] { btnClearClick(); }));
    connect(chbNoScroll, &QCheckBox::clicked, this, slot([this] { chbNoScrollClick(); }));
    connect(btnSend, &QPushButton::clicked, this, slot([this] { btnSendClick(); }));
    connect(btnClrHistory, &QPushButton::clicked, this, slot([this] { btnClrHistoryClick(); }));
    // Enter in the send box acts as the Send button.
    connect(cbSentence->lineEdit(), &QLineEdit::returnPressed, this, slot([this] { btnSendClick(); }));

    connect(miStartLog, &QAction::triggered, this, slot([this] { miStartLogClick(false); }));
    connect(miTimedLog, &QAction::triggered, this, slot([this] { miStartLogClick(true); }));
    connect(miStopLog, &QAction::triggered, this, slot([this] { miStopLogClick(); }));
    connect(miUpdateFirmware, &QAction::triggered, this, slot([this] { miUpdateFirmwareClick(); }));
    connect(miExit, &QAction::triggered, this, [this] { close(); });
    connect(miResetFactorySettings, &QAction::triggered, this,
            slot([this] { miResetFactorySettingsClick(); }));
    connect(miAutomaticUpdate, &QAction::triggered, this, slot([this] { miAutomaticUpdateClick(); }));

    ConnectTableTabs();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    PageControl->setTabVisible(PageControl->indexOf(tabN2K), false);
    PageControl->setTabVisible(PageControl->indexOf(tabModbus), false);
    PageControl->setTabVisible(PageControl->indexOf(tabMobAlarm), false);
    RouteGrid->SetChannels(TRouteGrid::chOutput2);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FClosed && !DiscardUnstoredTables()) {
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
    FClosed = true;
    if (CommandState == 2)
        StopRouteCapture();
    if (ViewFilter > 0) {
        try {
            OptionWord.SendOptionWord(); // undoes the view filter's option change on the device
        } catch (const ECommError &e) {
            // The connection may already be lost: say so, and close all the same.
            Ui->Error(e.text());
        }
    }
    Connection->Device->Close();
    Connection->SaveSettings(Connection->ClearSettingsOnClose);
    if (LogActive)
        CloseLog();
}

void TMainForm::EnableGroup(QWidget *container, bool enable)
{
    if (!qobject_cast<QGroupBox *>(container) && !qobject_cast<TTabSheet *>(container))
        return;
    const auto children = container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        child->setEnabled(enable);
        if (enable)
            continue;
        // Clearing is no user edit: the editors only react to user signals or check
        // UpdatingControls, so nothing is sent here.
        const bool wasUpdating = UpdatingControls;
        UpdatingControls = true;
        if (auto *box = qobject_cast<QCheckBox *>(child))
            box->setChecked(false);
        else if (auto *list = qobject_cast<QComboBox *>(child)) {
            if (list->isEditable())
                list->setEditText(QString());
            list->setCurrentIndex(-1);
        } else if (auto *edit = qobject_cast<QLineEdit *>(child))
            edit->clear();
        UpdatingControls = wasUpdating;
    }
}

void TMainForm::EnableConfigControls(bool enable)
{
    ControlsEnabled = enable;
    EnableGroup(gbSendNmea, enable);
    for (QWidget *group : ConfigGroups())
        EnableGroup(group, enable);
    if (!enable) {
        for (QLineEdit *edit : TalkerIdEdits())
            edit->setPalette(QPalette());
        for (QLabel *label : SourceAddressLabels())
            label->setText(QStringLiteral("n/a"));
    }
    UpdateWindow();
}

void TMainForm::ShowDeviceIdentity()
{
    const bool open = ChannelOpen();
    StatusPanel(0)->setText(QStringLiteral("Device: ") + (open ? DeviceName : QString()));
    StatusPanel(1)->setText(QStringLiteral("Version: ") + (open ? FirmwareVersion : QString()));
    StatusPanel(2)->setText(QStringLiteral("Serial: ") + (open ? SerialNumber : QString()));
}

void TMainForm::EmptyTables()
{
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid}) {
        grid->Clear();
        grid->SetModified(false);
    }
}
