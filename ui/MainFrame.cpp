// Building the main window's frame: the rooms' parts in their places, the tabs, the status bar and the menu.
#include "ui/Artwork.h"
#include "ui/Named.h"
#include "ui/MainForm.h"
#include "ui/WindowGeometry.h"
#include "ui/tools/NetworkTools.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Holds a status panel whose text changes often (the log's count under a stream): with no
// layout of its own, a new text repaints that panel alone rather than laying out and repainting
// the whole bar.
class TPanelSlot : public QWidget {
public:
    TPanelSlot() : Panel(new QLabel(this)) {}
    QSize sizeHint() const override { return Panel->sizeHint(); }
    QSize minimumSizeHint() const override { return Panel->minimumSizeHint(); }
    QLabel *const Panel;

protected:
    void resizeEvent(QResizeEvent *) override { Panel->setGeometry(rect()); }
};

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

    // Monitor and view options; what the connection shows under the lamps follows them.
    QBoxLayout *top = Monitor->CreateMonitor();
    QVBoxLayout *view = Monitor->ViewOptions;
    QGroupBox *host = Connection->CreateHostGroup();
    view->addSpacing(6);
    view->addWidget(Connection->lblDroppedLines);
    view->addStretch();
    outer->addLayout(top, 1);

    // Connection, send box and logo on the left; the configuration tabs on the right.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);

    left->addWidget(host);

    left->addWidget(SendLog->CreateSendBox());
    left->addStretch();

    Logo = named<QLabel>("Logo");
    Logo->setFixedSize(120, 41);
    Logo->setPixmap(LogoPixmap());
    left->addWidget(Logo);

    auto *leftBox = new QWidget;
    leftBox->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftBox->setFixedWidth(222);
    bottom->addWidget(ScrollingColumn(leftBox, "sbConnection"));

    ControlPanel = named<QGroupBox>("ControlPanel");
    auto *panelLayout = new QVBoxLayout(ControlPanel);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    PageControl = named<QTabWidget>("PageControl");
    panelLayout->addWidget(ScrollingWhenSmall(PageControl, "sbPageControl"));
    ConfigTabs->tabNmeaIO = named<TTabSheet>("tabNmeaIO");
    ConfigTabs->tabOptions = named<TTabSheet>("tabOptions");
    ConfigTabs->tabConversions = named<TTabSheet>("tabConversions");
    ConfigTabs->tabN2K = named<TTabSheet>("tabN2K");
    PageControl->addTab(ConfigTabs->tabNmeaIO, QStringLiteral("NMEA Inputs/Outputs"));
    PageControl->addTab(ConfigTabs->tabOptions, QStringLiteral("Options"));
    PageControl->addTab(ConfigTabs->tabConversions, QStringLiteral("Conversions"));
    Tables->CreateTableTabs(PageControl);
    PageControl->addTab(ConfigTabs->tabN2K, QStringLiteral("NMEA 2000"));
    bottom->addWidget(ControlPanel, 1);
    outer->addLayout(bottom);

    // Status bar: device, version, serial, configuration file, log.
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    const int widths[5] = {160, 110, 110, 320, 50};
    const char *texts[5] = {"Device:", "Version:", "Serial:", "Config file:", "Log: ---"};
    for (int i = 0; i < 5; ++i) {
        auto *slot = i == 4 ? new TPanelSlot : nullptr;
        QLabel *panel = slot ? slot->Panel : new QLabel;
        panel->setText(QLatin1String(texts[i]));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        FStatusPanels[size_t(i)] = panel;
        if (slot) {
            slot->setMinimumWidth(widths[i]);
            // The log's count changes under a stream: the panel fills its own background, so
            // that the status bar and the window behind it need not paint again each time.
            panel->setAutoFillBackground(true);
        }
        bar->addWidget(slot ? static_cast<QWidget *>(slot) : panel, i == 4 ? 1 : 0);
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
    for (QAction *a : {SendLog->miStartLog, SendLog->miTimedLog, SendLog->miStopLog})
        file->addAction(a);
    file->addSeparator();
    for (QAction *a : {Files->miLoadConfig, Files->miSaveConfig, Files->miSaveConfigAs, Files->miCompareConfig,
                       Files->miRestoreBackup})
        file->addAction(a);
    file->addActions({Firmware->miSep2, Firmware->miUpdateFirmware});
    file->addSeparator();
    miExit = action(file, "miExit", QStringLiteral("E&xit"));

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("miTools"));
    tools->addAction(Tools->miShowNavDB);
    tools->addAction(Tools->miStats);
    tools->addAction(Traffic->miTrafficStats);
    tools->addMenu(Tools->miKestrimo3E);
    tools->addAction(OptionEditors->miResetFactorySettings);
    tools->addSeparator();
    tools->addAction(Firmware->miAutomaticUpdate);
    tools->addSeparator();
    tools->addAction(Tools->miAbout);
}
