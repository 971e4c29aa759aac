#pragma once

#include "core/DeviceTables.h"
#include "ui/DeviceModel.h"
#include "ui/Rooms.h"
#include "ui/file/FileCommands.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class TAnswerTable;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
class TBaseGrid;
class TMobGrid;
class TModbusGrid;
class TN2KDeviceList;
class TOptionWord;
class TRouteGrid;
class TTabSheet;
class TTrafficInsight;
class TUiServices;

// The Routing, Modbus and AIS MOB tabs: their grids and buttons, the table answers of a read,
// the stores, the route capture and the Modbus read-back.
class TTableTabs : public QObject, public IDeviceTables {
    Q_OBJECT
public:
    // window: the parent of this object. timeOutTimer: the exchange's time-out, whose interval
    // the Modbus read-back waits first. deviceList and traffic may still be null; they are read
    // when needed.
    TTableTabs(QWidget *window, TUiServices &ui, TDeviceModel &model, ILineSender &sender, ICommandStates &states,
               IChannelInfo &channel, IWindowFace &face, IAnswerTally &tally, TOptionWord &optionWord,
               QTimer *const &timeOutTimer, const QPointer<TN2KDeviceList> &deviceList,
               TTrafficInsight *const &traffic);

    // Builds the three tabs and adds them to pages, in this order.
    void CreateTableTabs(QTabWidget *pages);
    void ConnectTableTabs();

    // The grids' rows as plain records and back (through the grids' Get and Add). Filling replaces
    // the rows of the copy in the window; nothing is sent.
    TDeviceTables TablesFromGrids() const override;
    void FillGridsFromTables(const TDeviceTables &tables) override;
    void EmptyTables();

    // The answers of the three tables' reads.
    void Register(TAnswerTable &answers);
    void HandleFLAnswer(const QByteArray &line);
    void HandleMBAnswer(const QByteArray &line);
    void HandleMOBAnswer(const QByteArray &line);
    void AddCapturedSentence(int channel, const QByteArray &address);
    void StopRouteCapture() override;
    // The capture button and the delete buttons as the exchange leaves them (0 none, 2 capture).
    void ApplyCaptureFace(quint8 state);

    void btnRouteAddClick();
    void btnRouteDelClick();
    void btnRouteClearClick();
    void btnRouteStoreClick() override;
    void btnRouteCaptureClick();
    void btnModbusAddClick();
    void btnModbusDelClick();
    void btnModbusClearClick();
    void btnModbusStoreClick() override;
    void btnMobAddClick();
    void btnMobDelClick();
    void btnMobClearClick();
    void btnMobStoreClick();
    // The source-address column's picker: the NMEA 2000 device list.
    void RouteGridPickSource(int row);
    // Ends a Modbus read-back that the device never finishes.
    void ModbusReadBackTimerTimer();
    // From a Modbus store to the end of its read-back the table is the device's to fill: an
    // edit made meanwhile would be thrown away by the read-back.
    void SetModbusReadBack(bool running);
    // Edits not yet stored: the tab and "Store List" of each table show them, and whatever would
    // throw them away asks first. True when nothing is unstored or the user lets it go.
    bool DiscardUnstoredTables() override;
    void ShowUnstoredTables();
    // Rows the read cut: the table's tab carries a warning sign and names them.
    void ShowCutRows();
    QStringList CutValues() const override;
    void ClearByUser(TBaseGrid *grid);

    TTabSheet *tabRouting = nullptr;  // "Routing"
    TTabSheet *tabModbus = nullptr;   // "Modbus"
    TTabSheet *tabMobAlarm = nullptr; // "AIS MOB Alarm"
    TRouteGrid *RouteGrid = nullptr;
    TModbusGrid *ModbusGrid = nullptr;
    TMobGrid *MobGrid = nullptr;
    QPushButton *btnRouteAdd = nullptr;
    QPushButton *btnRouteDel = nullptr;
    QPushButton *btnRouteClear = nullptr;
    QPushButton *btnRouteStore = nullptr;
    QPushButton *btnRouteCapture = nullptr;
    QComboBox *cbModeFilter = nullptr;
    QPushButton *btnModbusAdd = nullptr;
    QPushButton *btnModbusDel = nullptr;
    QPushButton *btnModbusClear = nullptr;
    QPushButton *btnModbusStore = nullptr;
    QCheckBox *chbModbusError = nullptr;
    QPushButton *btnMobAdd = nullptr;
    QPushButton *btnMobDel = nullptr;
    QPushButton *btnMobClear = nullptr;
    QPushButton *btnMobStore = nullptr;
    QTimer *ModbusReadBackTimer = nullptr;
    // Without a row or the end of the list for this long, the read-back gives up.
    static constexpr int ModbusReadBackLimit = 5000;

private:
    TUiServices &Ui;
    TDeviceModel &Model;
    ILineSender &Sender;
    ICommandStates &States;
    IChannelInfo &Channel;
    IWindowFace &Face;
    IAnswerTally &Tally;
    TOptionWord &OptionWord;
    QTimer *const &TimeOutTimer;
    const QPointer<TN2KDeviceList> &DeviceList;
    TTrafficInsight *const &Traffic;
    QTabWidget *Pages = nullptr;
};
