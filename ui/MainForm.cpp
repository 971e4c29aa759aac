// The main window's life cycle, saved settings, the configuration switch and the frame's faces.
#include "ui/MainForm.h"
#include "ui/diagnose/Diagnosis.h"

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
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString SettingsOrganization = QStringLiteral("Trevandel");
const QString SettingsApplication = QStringLiteral("QVLConfig-3");

QSettings settingsKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization,
                     SettingsApplication);
}

QTimer *namedTimer(QObject *owner, const char *name, int period)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(period);
    return t;
}

} // namespace

TMainForm::TMainForm(TUiServices *ui, QWidget *parent)
    : QMainWindow(parent), Ui(ui), Session(std::make_unique<TDeviceSession>()), CommandState(Session->StateRef())
{
    setObjectName(QStringLiteral("MainForm"));
    if (!Ui) {
        FOwnUi = std::make_unique<TWidgetUiServices>(this);
        Ui = FOwnUi.get();
    }
    SetGeneralErrorHandler(Ui);

    Files = new TFileCommands(this, *Ui, Model, *this, *this, *this, *this, OptionWord, *this,
                              [this] { return WaitsInBootloader; });
    Tools = new TNetworkTools(this, *Ui, *this, *this, *this, OptionWord, *this, *this);
    Tools->PlaceBesideMain = [this](QWidget *window) {
        if (Traffic)
            Traffic->PlaceBesideMain(window);
        else
            window->move(pos().x() + frameGeometry().width(), pos().y());
    };
    Tools->ParameterError = [this](const QByteArray &line) { ParameterError(line); };
    Tools->ClearSettingsAndClose = [this] {
        ClearSettingsOnClose = true;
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

    // Started by the channel when lines arrive, not by a clock.
    NmeaReadTimer = namedTimer(this, "NmeaReadTimer", DrainDelayMs);
    NmeaReadTimer->setSingleShot(true);
    TimeOutTimer = namedTimer(this, "TimeOutTimer", 2000);
    ABTimer = namedTimer(this, "ABTimer", 200);
    OVTimer = namedTimer(this, "OVTimer", 500);

    cbBaudHost->setCurrentIndex(-1);
    cbPort->setCurrentIndex(-1);
    ViewFilter = 0;
    LogActive = false;
    LogTimestamps = false;

    Comm = std::make_unique<TComm>();
    Device = std::make_unique<TKestrimo3>(Comm.get());
    Session->SetChannel(Comm.get());

    cbPort->addItems(GetSerialPorts());
    cbPort->insertItem(0, QStringLiteral("UDP All"));
    cbPort->insertItem(1, QStringLiteral("UDP"));
    cbPort->insertItem(2, QStringLiteral("TCP"));
    cbPort->setCurrentIndex(-1);
    ReadSettings();

    ConnectedGlyph = QIcon(QStringLiteral(":/CONN_ON.png"));
    DisconnectedGlyph = QIcon(QStringLiteral(":/CONN_OFF.png"));
    btnConnect->setIcon(DisconnectedGlyph);

    PageControl->setCurrentIndex(0);
    ConnectFrame();
    CreateTrafficInsight();
    RegisterAnswers();
    Diagnosis = new TDiagnosis(this);
    Diagnosis->Register(Answers);
    EnableConfigControls(false);
}

TMainForm::~TMainForm()
{
    // FormDestroy: the channel goes first; the read timer checks for it.
    NmeaReadTimer->stop();
    TimeOutTimer->stop();
    ABTimer->stop();
    OVTimer->stop();
    if (Comm)
        Comm->Close();
    Device.reset();
    Comm.reset();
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
    connect(NmeaReadTimer, &QTimer::timeout, this, slot([this] { NmeaReadTimerTimer(); }));
    connect(Comm.get(), &TComm::LinesQueued, this, &TMainForm::LinesQueued);
    ConnectDeviceSession();
    connect(TimeOutTimer, &QTimer::timeout, this, slot([this] { TimeOutTimerTimer(); }));
    connect(ABTimer, &QTimer::timeout, this, slot([this] { ABTimerTimer(); }));
    connect(OVTimer, &QTimer::timeout, this, slot([this] { OVTimerTimer(); }));

    connect(btnConnect, &QPushButton::clicked, this, slot([this] { btnConnectClick(); }));
    connect(btnReadConfig, &QPushButton::clicked, this, slot([this] {
                // The connection may be lost while the question waits.
                if (DiscardUnstoredTables() && ChannelOpen())
                    btnReadConfigClick();
            }));
    connect(cbPort, &QComboBox::activated, this, slot([this] { cbPortChange(); }));
    connect(cbBaudHost, &QComboBox::activated, this, slot([this] { cbBaudHostChange(); }));
    connect(edtMuxIP, &QLineEdit::textChanged, this, slot([this] { edtMuxIPChange(); }));
    connect(edtMuxPort, &QLineEdit::textChanged, this, slot([this] { edtMuxIPChange(); }));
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

void TMainForm::ReadSettings()
{
    QSettings s = settingsKey();
    // One guarded block: the first value that is missing or of the wrong type ends it silently,
    // and the values after it keep their defaults.
    auto readInt = [&s](const char *name, int &value) {
        const QVariant v = s.value(QLatin1String(name));
        bool ok = false;
        value = v.isValid() ? v.toInt(&ok) : 0;
        return ok;
    };
    auto readString = [&s](const char *name, QString &value) {
        const QVariant v = s.value(QLatin1String(name));
        if (!v.isValid() || (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray))
            return false;
        value = v.toString();
        return true;
    };
    auto select = [](QComboBox *box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    int baud = -1, port = -1;
    QString ip, netPort;
    if (readInt("BaudRate", baud)) {
        select(cbBaudHost, baud);
        if (readInt("Port", port)) {
            select(cbPort, port);
            if (readString("IP", ip)) {
                edtMuxIP->setText(ip);
                if (readString("NetPort", netPort))
                    edtMuxPort->setText(netPort);
            }
        }
    }
    if (edtMuxPort->text().isEmpty())
        edtMuxPort->setText(QStringLiteral("10110"));
}

void TMainForm::SaveSettings(bool erase)
{
    QSettings s = settingsKey();
    if (erase) {
        s.clear();
        s.sync();
        return;
    }
    s.setValue(QStringLiteral("BaudRate"), cbBaudHost->currentIndex());
    s.setValue(QStringLiteral("Port"), cbPort->currentIndex());
    s.setValue(QStringLiteral("IP"), edtMuxIP->text());
    s.setValue(QStringLiteral("NetPort"), edtMuxPort->text());
    s.sync();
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
    Device->Close();
    SaveSettings(ClearSettingsOnClose);
    if (LogActive)
        CloseLog();
}

void TMainForm::cbPortChange()
{
    // The list reports a pick even when it did not change: keep the connection then.
    if (ChannelOpen() && cbPort->currentIndex() == OpenPortChoice)
        return;
    // Kept only while there is still a connection to keep: it may be lost while the question waits.
    if (ChannelOpen() && !DiscardUnstoredTables() && ChannelOpen()) {
        cbPort->setCurrentIndex(OpenPortChoice);
        return;
    }
    if (ChannelOpen())
        CloseChannel();
    else
        Device->Close();
    EnableConfigControls(false);
    UpdateWindow();
    cbBaudHost->setEnabled(true);
    SaveSettings(false);
}

void TMainForm::edtMuxIPChange()
{
    const int choice = cbPort->currentIndex();
    if (choice >= 0 && choice <= 2)
        btnConnect->setEnabled(!edtMuxIP->text().isEmpty());
}

bool TMainForm::ChannelOpen() const { return Comm && Comm->Kind() != 0; }

void TMainForm::StartTimeOut(const QString &message)
{
    PendingTimeoutMessage = message;
    TimeOutTimer->start();
}

void TMainForm::StopTimeOut() { TimeOutTimer->stop(); }

QString TMainForm::HostAddress() const { return edtMuxIP->text(); }

void TMainForm::SetHostAddress(const QString &address) { edtMuxIP->setText(address); }

void TMainForm::SetHostPort(const QString &port) { edtMuxPort->setText(port); }

void TMainForm::SetPortChoice(int choice) { cbPort->setCurrentIndex(choice); }

void TMainForm::CloseDevice() { Device->Close(); }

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

void TMainForm::ApplyPortChoiceLayout()
{
    const int choice = cbPort->currentIndex();
    if (choice < 0) {
        btnConnect->setEnabled(false);
        return;
    }
    const bool network = choice <= 2;
    lbSpeed->setText(network ? QStringLiteral("Host:") : QStringLiteral("Speed:"));
    lbSpeed->setVisible(network);
    lbPort->setVisible(network);
    edtMuxIP->setVisible(network);
    edtMuxPort->setVisible(network);
    cbBaudHost->setVisible(false);
    Tools->miKestrimo3E->menuAction()->setVisible(network);
    btnConnect->setEnabled(network ? !edtMuxIP->text().isEmpty() : true);
}

void TMainForm::ApplyConnectionFace()
{
    const bool open = ChannelOpen();
    if (!open)
        EmptyTables();
    btnConnect->setText(open ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    btnConnect->setIcon(open ? ConnectedGlyph : DisconnectedGlyph);
    edtMuxIP->setEnabled(!open);
    edtMuxPort->setEnabled(!open);
    btnReadConfig->setEnabled(open);
    for (QAction *a : {Files->miLoadConfig, Files->miSaveConfig, Files->miSaveConfigAs, Files->miCompareConfig,
                       Files->miRestoreBackup,
                       miResetFactorySettings, Tools->miShowNavDB, Tools->miStats})
        a->setEnabled(open);
    // A device in its bootloader takes no configuration.
    for (QAction *a : {Files->miLoadConfig, Files->miRestoreBackup, miResetFactorySettings})
        a->setEnabled(open && !WaitsInBootloader);
    ApplyFirmwareItems();
    if (open)
        EnableGroup(gbSendNmea, true);
    ShowDeviceIdentity();
    if (open) {
        cbViewFilter->setEnabled(true);
        // Dropped files need an open channel: text files are sent, configurations loaded into it.
        setAcceptDrops(true);
    } else {
        cbViewFilter->setCurrentIndex(0);
        cbViewFilter->setEnabled(false);
        setAcceptDrops(false);
    }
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
