// The Routing, Modbus and AIS MOB tabs: their grids and buttons, and the wiring of both.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void TMainForm::CreateTableTabs()
{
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

    RouteGrid = named<TRouteGrid>("RouteGrid", this);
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
    RouteGrid->DeleteButton = btnRouteDel;

    ModbusGrid = named<TModbusGrid>("ModbusGrid", this);
    btnModbusAdd = named<QPushButton>("btnModbusAdd", QStringLiteral("Add"));
    btnModbusDel = named<QPushButton>("btnModbusDel", QStringLiteral("Delete"));
    btnModbusClear = named<QPushButton>("btnModbusClear", QStringLiteral("Clear List"));
    btnModbusStore = named<QPushButton>("btnModbusStore", QStringLiteral("Store List"));
    chbModbusError = named<QCheckBox>("chbModbusError", QStringLiteral("Enable Diagnostics"));
    tableTab(tabModbus, ModbusGrid, {btnModbusAdd, btnModbusDel, btnModbusClear, btnModbusStore, chbModbusError});
    ModbusGrid->DeleteButton = btnModbusDel;

    MobGrid = named<TMobGrid>("MobGrid", this);
    btnMobAdd = named<QPushButton>("btnMobAdd", QStringLiteral("Add"));
    btnMobDel = named<QPushButton>("btnMobDel", QStringLiteral("Delete"));
    btnMobClear = named<QPushButton>("btnMobClear", QStringLiteral("Clear List"));
    btnMobStore = named<QPushButton>("btnMobStore", QStringLiteral("Store List"));
    tableTab(tabMobAlarm, MobGrid, {btnMobAdd, btnMobDel, btnMobClear, btnMobStore});
    MobGrid->DeleteButton = btnMobDel;

    for (QPushButton *b : {btnRouteDel, btnModbusDel, btnMobDel})
        b->setEnabled(false);

    ModbusReadBackTimer = named<QTimer>("ModbusReadBackTimer", this);
    ModbusReadBackTimer->setSingleShot(true);
}

void TMainForm::ConnectTableTabs()
{
    auto click = [this](QPushButton *b, void (TMainForm::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    click(btnRouteAdd, &TMainForm::btnRouteAddClick);
    click(btnRouteDel, &TMainForm::btnRouteDelClick);
    click(btnRouteClear, &TMainForm::btnRouteClearClick);
    click(btnRouteStore, &TMainForm::btnRouteStoreClick);
    click(btnRouteCapture, &TMainForm::btnRouteCaptureClick);
    click(btnModbusAdd, &TMainForm::btnModbusAddClick);
    click(btnModbusDel, &TMainForm::btnModbusDelClick);
    click(btnModbusClear, &TMainForm::btnModbusClearClick);
    click(btnModbusStore, &TMainForm::btnModbusStoreClick);
    click(btnMobAdd, &TMainForm::btnMobAddClick);
    click(btnMobDel, &TMainForm::btnMobDelClick);
    click(btnMobClear, &TMainForm::btnMobClearClick);
    click(btnMobStore, &TMainForm::btnMobStoreClick);
    connect(RouteGrid, &TRouteGrid::SourcePickRequested, this,
            [this](int row) { Guarded([this, row] { RouteGridPickSource(row); }); });
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        connect(grid, &TBaseGrid::ModifiedChanged, this, [this] { ShowUnstoredTables(); });
    // Said after the editor has closed, not from inside it.
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        connect(grid, &TBaseGrid::InputRefused, this, [this](const QString &why) { Ui->ShowMessage(why); },
                Qt::QueuedConnection);
    connect(ModbusReadBackTimer, &QTimer::timeout, this, [this] { Guarded([this] { ModbusReadBackTimerTimer(); }); });
}
