// Building the main window's frame: monitor, view options, connection, send box, tabs, menu.
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "ui/Named.h"
#include "ui/MainForm.h"
#include "core/ConfigCodes.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/NetworkTools.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QFont monitorFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"),
                   QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    return f;
}

} // namespace

void TMainForm::CreateFrame()
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(5, 6, 5, 2);
    outer->setSpacing(4);

    // Monitor and view options: 745 pixels of monitor leave 86 for the column beside it.
    auto *top = new QHBoxLayout;
    top->setSpacing(5);
    RXData = named<TMonitorView>("RXData");
    RXData->setFont(monitorFont());
    RXData->setFocusPolicy(Qt::ClickFocus); // not a tab stop, but takes Ctrl+C after a click
    RXData->setFixedSize(745, 214);
    top->addWidget(RXData);

    auto *view = new QVBoxLayout;
    view->setSpacing(3);
    auto *viewLabel = named<QLabel>("lblViewOptions", QStringLiteral("View Options"));
    view->addWidget(viewLabel);
    auto *sep = named<QFrame>("bvViewOptions");
    sep->setFrameShape(QFrame::HLine);
    sep->setFrameShadow(QFrame::Sunken);
    view->addWidget(sep);
    btnClear = named<QPushButton>("btnClear", QStringLiteral("Clear"));
    view->addWidget(btnClear);
    chbNoScroll = named<QCheckBox>("chbNoScroll", QStringLiteral("No Scroll"));
    view->addWidget(chbNoScroll);
    chbTAGShow = named<QCheckBox>("chbTAGShow", QStringLiteral("TAG Blocks"));
    view->addWidget(chbTAGShow);
    AddCheckBox(view, this);
    cbViewFilter = named<QComboBox>("cbViewFilter");
    cbViewFilter->addItems({QStringLiteral("All Inputs"), QStringLiteral("Input 1"),
                            QStringLiteral("Input 2"), QStringLiteral("Input 3"),
                            QStringLiteral("Input 4"), QStringLiteral("NMEA 2000"),
                            QStringLiteral("Conv.")});
    cbViewFilter->setFixedWidth(86);
    view->addWidget(cbViewFilter);
    view->addSpacing(6);
    view->addWidget(named<QLabel>("lblOverflow", QStringLiteral("Overflow")));
    auto *sep2 = named<QFrame>("bvOverflow");
    sep2->setFrameShape(QFrame::HLine);
    sep2->setFrameShadow(QFrame::Sunken);
    view->addWidget(sep2);
    ldOverflow1 = named<TLamp>("ldOverflow1");
    ldOverflow2 = named<TLamp>("ldOverflow2");
    for (auto [lamp, text] : {std::pair{ldOverflow1, "Output 1"}, std::pair{ldOverflow2, "Output 2"}}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(5);
        row->addWidget(lamp);
        row->addWidget(new QLabel(QLatin1String(text)));
        row->addStretch();
        view->addLayout(row);
    }
    // Lines the window had no room for under a flood; shown only once there are any.
    lblDroppedLines = named<QLabel>("lblDroppedLines");
    lblDroppedLines->setToolTip(QStringLiteral(
        "Data lines that arrived faster than the window could take them (configuration answers are always kept)"));
    lblDroppedLines->hide();
    view->addSpacing(6);
    view->addWidget(lblDroppedLines);
    view->addStretch();
    top->addLayout(view);
    outer->addLayout(top);

    // Connection, send box and logo on the left; the configuration tabs on the right.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);

    gbHost = named<QGroupBox>("gbHost", QStringLiteral("Kestrimo Connection"));
    auto *hostGrid = new QGridLayout(gbHost);
    hostGrid->setContentsMargins(6, 4, 6, 6);
    hostGrid->setHorizontalSpacing(4);
    hostGrid->setVerticalSpacing(3);
    hostGrid->addWidget(named<QLabel>("lbPortChoice", QStringLiteral("Port:")), 0, 0);
    cbPort = named<QComboBox>("cbPort");
    hostGrid->addWidget(cbPort, 0, 1, 1, 3);
    lbSpeed = named<QLabel>("lbSpeed", QStringLiteral("Host:"));
    hostGrid->addWidget(lbSpeed, 1, 0);
    edtMuxIP = named<QLineEdit>("edtMuxIP");
    hostGrid->addWidget(edtMuxIP, 1, 1, 1, 3);
    cbBaudHost = named<QComboBox>("cbBaudHost");
    cbBaudHost->addItems(HostSpeedTexts);
    cbBaudHost->setEnabled(false);
    cbBaudHost->hide();
    hostGrid->addWidget(cbBaudHost, 1, 1, 1, 3);
    lbPort = named<QLabel>("lbPort", QStringLiteral("Port:"));
    hostGrid->addWidget(lbPort, 2, 0);
    edtMuxPort = named<QLineEdit>("edtMuxPort", QStringLiteral("10110"));
    edtMuxPort->setMaximumWidth(60);
    hostGrid->addWidget(edtMuxPort, 2, 1);
    hostGrid->setColumnStretch(3, 1);
    btnConnect = named<QPushButton>("btnConnect", QStringLiteral("Connect"));
    btnReadConfig = named<QPushButton>("btnReadConfig", QStringLiteral("Read Configuration"));
    btnConnect->setMinimumHeight(26);
    btnReadConfig->setMinimumHeight(26);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnReadConfig);
    hostGrid->addLayout(buttons, 3, 0, 1, 4);
    left->addWidget(gbHost);

    gbSendNmea = named<QGroupBox>("gbSendNmea", QStringLiteral("Send NMEA"));
    auto *sendGrid = new QGridLayout(gbSendNmea);
    sendGrid->setContentsMargins(6, 4, 6, 6);
    sendGrid->setSpacing(3);
    cbSentence = named<QComboBox>("cbSentence");
    cbSentence->setEditable(true);
    cbSentence->setCompleter(nullptr);
    cbSentence->setInsertPolicy(QComboBox::NoInsert);
    cbSentence->setMaxCount(100);
    sendGrid->addWidget(cbSentence, 0, 0, 1, 2);
    btnSend = named<QPushButton>("btnSend", QStringLiteral("Send"));
    btnClrHistory = named<QPushButton>("btnClrHistory", QStringLiteral("Clear"));
    sendGrid->addWidget(btnSend, 1, 0);
    sendGrid->addWidget(btnClrHistory, 1, 1);
    left->addWidget(gbSendNmea);
    left->addStretch();

    Logo = named<QLabel>("Logo");
    Logo->setFixedSize(120, 41);
    Logo->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    left->addWidget(Logo);

    auto *leftBox = new QWidget;
    leftBox->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftBox->setFixedWidth(222);
    bottom->addWidget(leftBox);

    ControlPanel = named<QGroupBox>("ControlPanel");
    auto *panelLayout = new QVBoxLayout(ControlPanel);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    PageControl = named<QTabWidget>("PageControl");
    panelLayout->addWidget(PageControl);
    tabNmeaIO = named<TTabSheet>("tabNmeaIO");
    tabOptions = named<TTabSheet>("tabOptions");
    tabConversions = named<TTabSheet>("tabConversions");
    tabRouting = named<TTabSheet>("tabRouting");
    tabModbus = named<TTabSheet>("tabModbus");
    tabMobAlarm = named<TTabSheet>("tabMobAlarm");
    tabN2K = named<TTabSheet>("tabN2K");
    PageControl->addTab(tabNmeaIO, QStringLiteral("NMEA Inputs/Outputs"));
    PageControl->addTab(tabOptions, QStringLiteral("Options"));
    PageControl->addTab(tabConversions, QStringLiteral("Conversions"));
    PageControl->addTab(tabRouting, QStringLiteral("Routing"));
    PageControl->addTab(tabModbus, QStringLiteral("Modbus"));
    PageControl->addTab(tabMobAlarm, QStringLiteral("AIS MOB Alarm"));
    PageControl->addTab(tabN2K, QStringLiteral("NMEA 2000"));
    bottom->addWidget(ControlPanel, 1);
    outer->addLayout(bottom, 1);

    // Status bar: device, version, serial, configuration file, log.
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    const int widths[5] = {160, 110, 110, 320, 50};
    const char *texts[5] = {"Device:", "Version:", "Serial:", "Config file:", "Log: ---"};
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(QLatin1String(texts[i]));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        FStatusPanels[size_t(i)] = panel;
        bar->addWidget(panel, i == 4 ? 1 : 0);
    }
    setStatusBar(bar);
}

void TMainForm::CreateMenu()
{
    auto action = [this](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    miStartLog = action(file, "miStartLog", QStringLiteral("Log &NMEA..."));
    miTimedLog = action(file, "miTimedLog", QStringLiteral("Log &Diagnostic Info..."));
    miStopLog = action(file, "miStopLog", QStringLiteral("S&top Log"));
    miStopLog->setEnabled(false);
    file->addSeparator();
    for (QAction *a : {Files->miLoadConfig, Files->miSaveConfig, Files->miSaveConfigAs, Files->miCompareConfig,
                       Files->miRestoreBackup})
        file->addAction(a);
    miSep2 = file->addSeparator();
    miSep2->setObjectName(QStringLiteral("miSep2"));
    miUpdateFirmware = action(file, "miUpdateFirmware", QStringLiteral("&Update Kestrimo Firmware..."));
    file->addSeparator();
    miExit = action(file, "miExit", QStringLiteral("E&xit"));

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("miTools"));
    tools->addAction(Tools->miShowNavDB);
    tools->addAction(Tools->miStats);
    miTrafficStats = action(tools, "miTrafficStats", QStringLiteral("Sentence Statis&tics..."));
    tools->addMenu(Tools->miKestrimo3E);
    miResetFactorySettings =
        action(tools, "miResetFactorySettings", QStringLiteral("&Reset Factory Settings..."));
    tools->addSeparator();
    miAutomaticUpdate = action(tools, "miAutomaticUpdate", QStringLiteral("Automatic &Update"));
    tools->addSeparator();
    tools->addAction(Tools->miAbout);
}
