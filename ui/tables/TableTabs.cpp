// The Routing, Modbus and AIS MOB tabs: their grids and buttons, and the wiring of both.
#include "ui/tables/TableTabs.h"

#include "core/ConfigCodes.h"
#include "ui/Application.h"
#include "ui/MainForm.h" // TTabSheet
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Builds the Routing, Modbus and AIS MOB tabs, ties their buttons and grids to this class's
// handlers, and sets the capture and delete buttons from the exchange state. CreateTableTabs has
// to run before ConnectTableTabs and ApplyCaptureFace, since the widget pointers both use are null
// until then. After that a click runs its handler inside Guarded, and the grids' signals lead back
// to the methods that redraw the tab captions, icons and tool tips. The time-out timer, device
// list and traffic pointers are held as references to the caller's own variables: a value set
// there later is seen here, and those variables must outlive this object.
TTableTabs::TTableTabs(QWidget *window, TUiServices &ui, TDeviceModel &model, ILineSender &sender,
                       ICommandStates &states, IChannelInfo &channel, IWindowFace &face, IAnswerTally &tally,
                       TOptionWord &optionWord, QTimer *const &timeOutTimer,
                       const QPointer<TN2KDeviceList> &deviceList, TTrafficInsight *const &traffic)
    : QObject(window), Ui(ui), Model(model), Sender(sender), States(states), Channel(channel), Face(face),
      Tally(tally), OptionWord(optionWord), TimeOutTimer(timeOutTimer), DeviceList(deviceList), Traffic(traffic)
{
    setObjectName(QStringLiteral("Tables"));
}

void TTableTabs::CreateTableTabs(QTabWidget *pages)
{
    // Kept because ShowCutRows and ShowUnstoredTables find a tab's position with indexOf at each
    // call instead of relying on the order in which the tabs are added.
    Pages = pages;
    tabRouting = named<TTabSheet>("tabRouting");
    tabModbus = named<TTabSheet>("tabModbus");
    tabMobAlarm = named<TTabSheet>("tabMobAlarm");
    // ShowUnstoredTables holds the same three captions and rewrites the tab texts from them, so a
    // caption changed only here would be lost at its next call.
    pages->addTab(tabRouting, QStringLiteral("Routing"));
    pages->addTab(tabModbus, QStringLiteral("Modbus"));
    pages->addTab(tabMobAlarm, QStringLiteral("AIS MOB Alarm"));

    // The stretch under the buttons keeps them at the top, and the one after the column keeps it
    // next to the grid when the window widens. Laying the widgets out also makes the tab their
    // parent, which then deletes them.
    auto tableTab = [](TTabSheet *tab, TBaseGrid *grid, std::initializer_list<QWidget *> buttons) {
        auto *lay = new QHBoxLayout(tab);
        lay->setContentsMargins(4, 8, 6, 6);
        lay->addWidget(grid, 0, Qt::AlignLeft | Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(4);
        for (QWidget *b : buttons)
            col->addWidget(b);
        col->addStretch();
        lay->addLayout(col);
        lay->addStretch();
    };

    RouteGrid = named<TRouteGrid>("RouteGrid", tabRouting);
    btnRouteAdd = named<QPushButton>("btnRouteAdd", QStringLiteral("Add"));
    btnRouteDel = named<QPushButton>("btnRouteDel", QStringLiteral("Delete"));
    btnRouteClear = named<QPushButton>("btnRouteClear", QStringLiteral("Clear List"));
    btnRouteStore = named<QPushButton>("btnRouteStore", QStringLiteral("Store List"));
    btnRouteCapture = named<QPushButton>("btnRouteCapture", QStringLiteral("Capture"));
    cbModeFilter = named<QComboBox>("cbModeFilter");
    cbModeFilter->addItems(ModeFilterTexts);
    auto *noMatch = named<QLabel>("lblModeFilter", QStringLiteral("No Match:"));
    tableTab(tabRouting, RouteGrid,
             {btnRouteAdd, btnRouteDel, btnRouteClear, btnRouteStore, btnRouteCapture, noMatch, cbModeFilter});
    // Each grid is handed its own Delete button. The methods of this class only ever disable these
    // buttons.
    RouteGrid->DeleteButton = btnRouteDel;

    ModbusGrid = named<TModbusGrid>("ModbusGrid", tabModbus);
    btnModbusAdd = named<QPushButton>("btnModbusAdd", QStringLiteral("Add"));
    btnModbusDel = named<QPushButton>("btnModbusDel", QStringLiteral("Delete"));
    btnModbusClear = named<QPushButton>("btnModbusClear", QStringLiteral("Clear List"));
    btnModbusStore = named<QPushButton>("btnModbusStore", QStringLiteral("Store List"));
    chbModbusError = named<QCheckBox>("chbModbusError", QStringLiteral("Enable Diagnostics"));
    tableTab(tabModbus, ModbusGrid, {btnModbusAdd, btnModbusDel, btnModbusClear, btnModbusStore, chbModbusError});
    ModbusGrid->DeleteButton = btnModbusDel;

    MobGrid = named<TMobGrid>("MobGrid", tabMobAlarm);
    btnMobAdd = named<QPushButton>("btnMobAdd", QStringLiteral("Add"));
    btnMobDel = named<QPushButton>("btnMobDel", QStringLiteral("Delete"));
    btnMobClear = named<QPushButton>("btnMobClear", QStringLiteral("Clear List"));
    btnMobStore = named<QPushButton>("btnMobStore", QStringLiteral("Store List"));
    tableTab(tabMobAlarm, MobGrid, {btnMobAdd, btnMobDel, btnMobClear, btnMobStore});
    MobGrid->DeleteButton = btnMobDel;

    for (QPushButton *b : {btnRouteDel, btnModbusDel, btnMobDel})
        b->setEnabled(false);

    // Single shot, because one timeout ends the read-back. The store starts it with the time-out's
    // interval plus ModbusReadBackLimit, so an interval of 2000 ms gives 7000 ms; each row
    // answered in state 6 then restarts it at 5000 ms.
    ModbusReadBackTimer = named<QTimer>("ModbusReadBackTimer", this);
    ModbusReadBackTimer->setSingleShot(true);
}

// Call this once: a second call would double the connections, and one click on Add would then
// append two rows.
void TTableTabs::ConnectTableTabs()
{
    // The handler pointer is copied into the connected lambda, which runs long after this helper
    // has returned.
    auto click = [this](QPushButton *b, void (TTableTabs::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    click(btnRouteAdd, &TTableTabs::btnRouteAddClick);
    click(btnRouteDel, &TTableTabs::btnRouteDelClick);
    click(btnRouteClear, &TTableTabs::btnRouteClearClick);
    click(btnRouteStore, &TTableTabs::btnRouteStoreClick);
    click(btnRouteCapture, &TTableTabs::btnRouteCaptureClick);
    click(btnModbusAdd, &TTableTabs::btnModbusAddClick);
    click(btnModbusDel, &TTableTabs::btnModbusDelClick);
    click(btnModbusClear, &TTableTabs::btnModbusClearClick);
    click(btnModbusStore, &TTableTabs::btnModbusStoreClick);
    click(btnMobAdd, &TTableTabs::btnMobAddClick);
    click(btnMobDel, &TTableTabs::btnMobDelClick);
    click(btnMobClear, &TTableTabs::btnMobClearClick);
    click(btnMobStore, &TTableTabs::btnMobStoreClick);
    connect(RouteGrid, &TRouteGrid::SourcePickRequested, this,
            [this](int row) { Guarded([this, row] { RouteGridPickSource(row); }); });
    // Whichever grid signals, the captions and Store List buttons of all three tables are redrawn
    // from their Modified flags.
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        connect(grid, &TBaseGrid::ModifiedChanged, this, [this] { ShowUnstoredTables(); });
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        connect(grid, &TBaseGrid::CutRowsChanged, this, [this] { ShowCutRows(); });
    // Said after the editor has closed, not from inside it.
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        connect(grid, &TBaseGrid::InputRefused, this, [this](const QString &why) { Ui.ShowMessage(why); },
                Qt::QueuedConnection);
    connect(ModbusReadBackTimer, &QTimer::timeout, this, [this] { Guarded([this] { ModbusReadBackTimerTimer(); }); });
}

// States other than 0 and 2 leave the buttons as they are.
void TTableTabs::ApplyCaptureFace(quint8 state)
{
    if (state == 2) {
        // The button that started the capture also stops it, so it must stay clickable while
        // btnRouteCaptureClick has the configuration controls switched off.
        btnRouteCapture->setEnabled(true);
        btnRouteCapture->setText(QStringLiteral("Stop"));
    } else if (state == 0) {
        btnRouteCapture->setText(QStringLiteral("Capture"));
        // Back at rest, a row has to be picked again before it can be deleted.
        for (QPushButton *b : {btnRouteDel, btnModbusDel, btnMobDel})
            b->setEnabled(false);
    }
}
