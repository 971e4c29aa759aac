// The main window's table operations: answers, the buttons of the three tabs, route capture, the
// Modbus read-back and the NMEA 2000 device list.
#include "ui/MainForm.h"

#include "core/ConfigSentences.h"
#include "core/Pause.h"
#include "core/TableSentences.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/traffic/TrafficInsight.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

// The hourglass for as long as a store blocks the window, however it ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TMainForm::HandleFLAnswer(const QByteArray &line)
{
    TRouteRow row;
    QByteArray divisor;
    switch (TableAnswer::FL(line, row, &divisor)) {
    case TAnswerResult::Ignored: return;
    case TAnswerResult::ConversionFailed: ParameterError(line); return;
    case TAnswerResult::Stored: break;
    }
    // A full table drops the row without a message.
    RouteGrid->Add(row.Sentence, QString::fromLatin1(divisor), row.InputMask, row.OutputMask, row.SourceAddress,
                   true);
}

void TMainForm::HandleMBAnswer(const QByteArray &line)
{
    TModbusRow row;
    if (TableAnswer::MB(line, row) == TAnswerResult::Stored)
        ModbusGrid->Add(row);
    // Every row of a read-back shows the device is still talking.
    if (CommandState == 6)
        ModbusReadBackTimer->start(ModbusReadBackLimit);
}

void TMainForm::HandleMOBAnswer(const QByteArray &line)
{
    TMobRow row;
    if (TableAnswer::MOB(line, row) == TAnswerResult::Stored)
        MobGrid->Add(row.Mmsi, row.Alarm ? QStringLiteral("A") : QString());
}

void TMainForm::AddCapturedSentence(int channel, const QByteArray &address)
{
    const auto row = CapturedRoute(channel, address);
    if (row)
        RouteGrid->Add(row->Sentence, QString(), row->InputMask, row->OutputMask, row->SourceAddress, false);
}

void TMainForm::btnRouteCaptureClick()
{
    if (CommandState == 0) {
        // Option 12 alone: TAG blocks on, without touching the option word the window holds.
        SendSentence(ConfigCmd::OptionBit(12, 1));
        CommandState = 2;
        EnableConfigControls(false);
    } else if (CommandState == 2) {
        StopRouteCapture();
    }
}

void TMainForm::StopRouteCapture()
{
    // The whole option word puts option 12 back as the device had it.
    SendSentence(ConfigCmd::Options(Config.Options));
    CommandState = 0;
    EnableConfigControls(true);
}

void TMainForm::btnRouteAddClick()
{
    if (RouteGrid->Add(QString(), QString(), 0, 0, 0, true) < 0)
        Ui->ShowMessage(QStringLiteral("Routing table is full"));
}

void TMainForm::btnRouteDelClick() { RouteGrid->Delete(); }
void TMainForm::btnRouteClearClick() { RouteGrid->Clear(); }

void TMainForm::btnModbusAddClick()
{
    TModbusRow row;
    row.RegisterType = QStringLiteral("H");
    row.DataType = QStringLiteral("I");
    row.PDigit = QStringLiteral("0");
    if (ModbusGrid->Add(row) < 0)
        Ui->ShowMessage(QStringLiteral("Modbus table is full"));
}

void TMainForm::btnModbusDelClick() { ModbusGrid->Delete(); }
void TMainForm::btnModbusClearClick() { ModbusGrid->Clear(); }

void TMainForm::btnMobAddClick()
{
    if (MobGrid->Add(QString(), QString()) < 0)
        Ui->ShowMessage(QStringLiteral("MOB table is full"));
}

void TMainForm::btnMobDelClick() { MobGrid->Delete(); }
void TMainForm::btnMobClearClick() { MobGrid->Clear(); }

TDeviceTables TMainForm::TablesFromGrids() const
{
    TDeviceTables t;
    for (int i = 0; i < RouteGrid->Count(); ++i) {
        TRouteRow r;
        RouteGrid->Get(i, r);
        t.Routes << r;
    }
    for (int i = 0; i < ModbusGrid->Count(); ++i) {
        TModbusRow r;
        ModbusGrid->Get(i, r);
        t.Modbus << r;
    }
    for (int i = 0; i < MobGrid->Count(); ++i) {
        TMobRow r;
        MobGrid->Get(i, r);
        t.Mob << r;
    }
    return t;
}

void TMainForm::FillGridsFromTables(const TDeviceTables &tables)
{
    EmptyTables();
    // Rows beyond a table's capacity are dropped by Add without a message.
    for (const TRouteRow &r : tables.Routes)
        RouteGrid->Add(r, true);
    for (TModbusRow r : tables.Modbus) {
        r.Status.clear();
        ModbusGrid->Add(r);
    }
    for (const TMobRow &r : tables.Mob)
        MobGrid->Add(r.Mmsi, QString());
}

namespace {

// DELETE, a pause for the device to empty its table, then the rows with a short pause each.
template <typename Send> void sendStore(const QList<QByteArray> &commands, Send send)
{
    for (qsizetype i = 0; i < commands.size(); ++i) {
        send(commands[i]);
        Pause(i == 0 ? TableStoreDeletePause : TableStoreRowPause);
    }
}

} // namespace

void TMainForm::btnRouteStoreClick()
{
    TWaitCursor wait;
    const QList<TRouteRow> routes = TablesFromGrids().Routes;
    sendStore(RouteStoreCommands(routes), [this](const QByteArray &c) { SendSentence(c); });
    // What the device now holds, for the output load (a closed channel sent nothing).
    if (Traffic && ChannelOpen())
        Traffic->DeviceRoutesStored(routes);
}

void TMainForm::btnModbusStoreClick()
{
    {
        TWaitCursor wait;
        sendStore(ModbusStoreCommands(TablesFromGrids().Modbus), [this](const QByteArray &c) { SendSentence(c); });
        ModbusGrid->ClearStatus();
    }
    CommandState = 5;
    btnModbusStore->setEnabled(false);
    TimeOutTimer->start();
    // The read-back that follows in two seconds may never end: give it a limit of its own.
    ModbusReadBackTimer->start(TimeOutTimer->interval() + ModbusReadBackLimit);
}

void TMainForm::ModbusReadBackTimerTimer()
{
    if (CommandState != 5 && CommandState != 6)
        return;
    CommandState = 0;
    TimeOutTimer->stop();
    btnModbusStore->setEnabled(true);
    UpdateWindow();
    Ui->ShowMessage(QStringLiteral("The multiplexer did not send its Modbus table back.\r"
                                   "The table shows the rows received so far."));
}

void TMainForm::btnMobStoreClick()
{
    TWaitCursor wait;
    sendStore(MobStoreCommands(TablesFromGrids().Mob), [this](const QByteArray &c) { SendSentence(c); });
}

void TMainForm::btnShowN2KDevicesClick()
{
    if (N2KDeviceList)
        N2KDeviceList->ShowInformation();
}

void TMainForm::RouteGridPickSource(int row)
{
    if (!N2KDeviceList || row < 0 || row >= RouteGrid->Count())
        return;
    bool ok = false;
    const int preset = RouteGrid->Cell(row, 8).toInt(&ok);
    const auto address = N2KDeviceList->PickAddress(ok ? preset : 0);
    if (!address || row >= RouteGrid->Count())
        return;
    RouteGrid->SetCell(row, 8, QString::number(*address));
    RouteGrid->SetCell(row, 7, QStringLiteral("1"));
}
