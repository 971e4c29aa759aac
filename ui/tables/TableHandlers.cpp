// The device tables' operations: answers, the buttons of the three tabs, route capture and the
// Modbus read-back; and the window's NMEA 2000 device list button.
#include "ui/tables/TableTabs.h"

#include "ui/MainForm.h" // TTabSheet

#include "core/AnswerTable.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/OptionWord.h"
#include "core/Pause.h"
#include "core/TableSentences.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/traffic/TrafficInsight.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

namespace {

// The hourglass for as long as a store blocks the window, however it ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TTableTabs::Register(TAnswerTable &answers)
{
    // The handlers note their own result in the read's tally.
    using THandler = void (TTableTabs::*)(const QByteArray &);
    const std::pair<int, THandler> handlers[] = {
        {stFL, &TTableTabs::HandleFLAnswer},
        {stMB, &TTableTabs::HandleMBAnswer},
        {stMOB, &TTableTabs::HandleMOBAnswer}};
    for (const auto &[type, handler] : handlers)
        answers.OnAnswer(type, [this, handler](const TReceivedLine &rx) {
            (this->*handler)(rx.Line);
            return TAnswerResult::Stored;
        });
}

void TTableTabs::HandleFLAnswer(const QByteArray &line)
{
    TRouteRow row;
    QByteArray divisor;
    const TAnswerResult result = TableAnswer::FL(line, row, &divisor);
    Tally.TakeAnswer(stFL, line, result);
    if (result != TAnswerResult::Stored)
        return;
    // A full table drops the row without a message.
    if (RouteGrid->Add(row.Sentence, QString::fromLatin1(divisor), row.InputMask, row.OutputMask,
                       row.SourceAddress, true)
        == 0)
        RouteGrid->MarkRowCut(RouteGrid->Count() - 1, TableAnswer::FLCuts(line));
}

void TTableTabs::HandleMBAnswer(const QByteArray &line)
{
    TModbusRow row;
    const TAnswerResult result = TableAnswer::MB(line, row);
    // A row that did not convert is not told, but the table is no longer the device's whole.
    Model.ReadTally.Note(stMB, result);
    if (result == TAnswerResult::Stored && ModbusGrid->Add(row) == 0)
        ModbusGrid->MarkRowCut(ModbusGrid->Count() - 1, TableAnswer::MBCuts(line));
    // Every row of a read-back shows the device is still talking.
    if (States.State() == 6)
        ModbusReadBackTimer->start(ModbusReadBackLimit);
}

void TTableTabs::HandleMOBAnswer(const QByteArray &line)
{
    TMobRow row;
    const TAnswerResult result = TableAnswer::MOB(line, row);
    Model.ReadTally.Note(stMOB, result);
    if (result == TAnswerResult::Stored && MobGrid->Add(row.Mmsi, row.Alarm ? QStringLiteral("A") : QString()) == 0)
        MobGrid->MarkRowCut(MobGrid->Count() - 1, TableAnswer::MOBCuts(line));
}

void TTableTabs::AddCapturedSentence(int channel, const QByteArray &address)
{
    const auto row = CapturedRoute(channel, address);
    if (row && RouteGrid->Add(row->Sentence, QString(), row->InputMask, row->OutputMask, row->SourceAddress, false) == 0)
        RouteGrid->SetModified(true);
}

void TTableTabs::btnRouteCaptureClick()
{
    if (States.State() == 0) {
        // Option 12 alone: TAG blocks on, without touching the option word the window holds.
        Sender.SendSentence(ConfigCmd::OptionBit(OptChanTAG, 1));
        States.ForceState(2);
        Face.EnableConfigControls(false);
    } else if (States.State() == 2) {
        StopRouteCapture();
    }
}

void TTableTabs::StopRouteCapture()
{
    States.ForceState(0);
    // The whole option word puts option 12 back as the device had it, unless the view filter
    // still needs the TAG blocks; it gives the word back when it is done with them.
    if (!OptionWord.TagBlocksNeeded())
        OptionWord.SendOptionWord();
    Face.EnableConfigControls(true);
}

void TTableTabs::EmptyTables()
{
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid}) {
        grid->Clear();
        grid->SetModified(false);
    }
}

void TTableTabs::btnRouteAddClick()
{
    if (RouteGrid->Add(QString(), QString(), 0, 0, 0, true) < 0)
        Ui.ShowMessage(QStringLiteral("Routing table is full"));
    else
        RouteGrid->SetModified(true);
}

void TTableTabs::btnRouteDelClick() { RouteGrid->Delete(); }
void TTableTabs::btnRouteClearClick() { ClearByUser(RouteGrid); }

// Emptying a table by hand is an edit like any other, until "Store List".
void TTableTabs::ClearByUser(TBaseGrid *grid)
{
    if (grid->Count() > 0)
        grid->SetModified(true);
    grid->Clear();
}

void TTableTabs::btnModbusAddClick()
{
    TModbusRow row;
    row.RegisterType = QStringLiteral("H");
    row.DataType = QStringLiteral("I");
    row.PDigit = QStringLiteral("0");
    if (ModbusGrid->Add(row) < 0)
        Ui.ShowMessage(QStringLiteral("Modbus table is full"));
    else
        ModbusGrid->SetModified(true);
}

void TTableTabs::btnModbusDelClick() { ModbusGrid->Delete(); }
void TTableTabs::btnModbusClearClick() { ClearByUser(ModbusGrid); }

void TTableTabs::btnMobAddClick()
{
    if (MobGrid->Add(QString(), QString()) < 0)
        Ui.ShowMessage(QStringLiteral("MOB table is full"));
    else
        MobGrid->SetModified(true);
}

void TTableTabs::btnMobDelClick() { MobGrid->Delete(); }
void TTableTabs::btnMobClearClick() { ClearByUser(MobGrid); }

TDeviceTables TTableTabs::TablesFromGrids() const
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

void TTableTabs::FillGridsFromTables(const TDeviceTables &tables)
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
    // Rows from a file are not in the device until they are stored.
    for (TBaseGrid *grid : std::initializer_list<TBaseGrid *>{RouteGrid, ModbusGrid, MobGrid})
        grid->SetModified(grid->Count() > 0);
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

// A row too long for one line would be left out of the device's table without a word, so such
// a store sends nothing, not even DELETE, and the table stays marked as not stored.
bool storeFits(TUiServices &ui, const QList<QByteArray> &commands, const QString &table)
{
    const auto tooLong = StoreRowTooLong(commands);
    if (!tooLong)
        return true;
    ui.ShowMessage(QStringLiteral("Row %1 of %2 is longer than one sentence may be (%3 characters; at most %4).\r"
                                  "Nothing was stored.")
                       .arg(tooLong->Row)
                       .arg(table)
                       .arg(tooLong->Length)
                       .arg(MaxOutgoingLength - 3));
    return false;
}

// Rows that the read cut would go back to the device as the table shows them: said before
// anything is sent, and sent only when the user wants it.
bool cutRowsMayGo(TUiServices &ui, const TBaseGrid *grid, const QString &table)
{
    QStringList rows;
    for (int r : grid->CutRows())
        for (const QString &cut : grid->RowCuts(r))
            rows << QStringLiteral("Row %1: %2").arg(r + 1).arg(cut);
    if (rows.isEmpty())
        return true;
    return ui.AskYesNo(QStringLiteral("Values in %1 were cut when read from the multiplexer:\r%2\r"
                                      "Store List sends the table as it shows it.\r"
                                      "Do you want to store it?")
                           .arg(table, rows.join(QLatin1Char('\r'))),
                       QStringLiteral("QVL-Config-3"));
}

} // namespace

void TTableTabs::btnRouteStoreClick()
{
    const QList<TRouteRow> routes = TablesFromGrids().Routes;
    const QList<QByteArray> commands = RouteStoreCommands(routes);
    if (!storeFits(Ui, commands, QStringLiteral("the routing table"))
        || !cutRowsMayGo(Ui, RouteGrid, QStringLiteral("the routing table")))
        return;
    TWaitCursor wait;
    sendStore(commands, [this](const QByteArray &c) { Sender.SendSentence(c); });
    RouteGrid->SetModified(false);
    RouteGrid->ClearRowCuts();
    // What the device now holds, for the output load (a closed channel sent nothing).
    if (Traffic && Channel.ChannelOpen())
        Traffic->DeviceRoutesStored(routes);
}

void TTableTabs::btnModbusStoreClick()
{
    const QList<QByteArray> commands = ModbusStoreCommands(TablesFromGrids().Modbus);
    if (!storeFits(Ui, commands, QStringLiteral("the Modbus table"))
        || !cutRowsMayGo(Ui, ModbusGrid, QStringLiteral("the Modbus table")))
        return;
    {
        TWaitCursor wait;
        sendStore(commands, [this](const QByteArray &c) { Sender.SendSentence(c); });
        ModbusGrid->ClearStatus();
    }
    ModbusGrid->SetModified(false);
    ModbusGrid->ClearRowCuts();
    States.ForceState(5);
    SetModbusReadBack(true);
    TimeOutTimer->start();
    // The read-back that follows in two seconds may never end: give it a limit of its own.
    ModbusReadBackTimer->start(TimeOutTimer->interval() + ModbusReadBackLimit);
}

void TTableTabs::ModbusReadBackTimerTimer()
{
    if (States.State() != 5 && States.State() != 6)
        return;
    States.ForceState(0);
    TimeOutTimer->stop();
    SetModbusReadBack(false);
    Face.UpdateWindow();
    Ui.ShowMessage(QStringLiteral("The multiplexer did not send its Modbus table back.\r"
                                   "The table shows the rows received so far."));
}

void TTableTabs::SetModbusReadBack(bool running)
{
    ModbusGrid->setEnabled(!running);
    for (QPushButton *b : {btnModbusAdd, btnModbusClear, btnModbusStore})
        b->setEnabled(!running);
    // A row is picked for deletion anew once the table is back.
    btnModbusDel->setEnabled(false);
}

void TTableTabs::btnMobStoreClick()
{
    const QList<QByteArray> commands = MobStoreCommands(TablesFromGrids().Mob);
    if (!storeFits(Ui, commands, QStringLiteral("the AIS MOB list"))
        || !cutRowsMayGo(Ui, MobGrid, QStringLiteral("the AIS MOB list")))
        return;
    TWaitCursor wait;
    sendStore(commands, [this](const QByteArray &c) { Sender.SendSentence(c); });
    MobGrid->SetModified(false);
    MobGrid->ClearRowCuts();
}

void TTableTabs::RouteGridPickSource(int row)
{
    if (!DeviceList || row < 0 || row >= RouteGrid->Count())
        return;
    bool ok = false;
    const int preset = RouteGrid->Cell(row, 8).toInt(&ok);
    const auto address = DeviceList->PickAddress(ok ? preset : 0);
    if (!address || row >= RouteGrid->Count())
        return;
    RouteGrid->SetCell(row, 8, QString::number(*address));
    RouteGrid->SetCell(row, 7, QStringLiteral("1"));
    RouteGrid->SetModified(true);
}

bool TTableTabs::DiscardUnstoredTables()
{
    QStringList names;
    if (RouteGrid->Modified())
        names << QStringLiteral("the routing table");
    if (ModbusGrid->Modified())
        names << QStringLiteral("the Modbus table");
    if (MobGrid->Modified())
        names << QStringLiteral("the AIS MOB list");
    if (names.isEmpty())
        return true;
    const QString last = names.takeLast();
    const QString tables = names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return Ui.AskYesNo(QStringLiteral("Changes to %1 are not stored in the multiplexer.\r"
                                       "Do you want to discard them?")
                            .arg(tables),
                        QStringLiteral("QVL-Config-3"));
}

QStringList TTableTabs::CutValues() const
{
    const std::pair<const TBaseGrid *, QString> tables[] = {{RouteGrid, QStringLiteral("Routing table")},
                                                           {ModbusGrid, QStringLiteral("Modbus table")},
                                                           {MobGrid, QStringLiteral("AIS MOB list")}};
    QStringList out;
    for (const auto &[grid, name] : tables)
        for (int r : grid->CutRows())
            for (const QString &cut : grid->RowCuts(r))
                out << QStringLiteral("%1 row %2: %3").arg(name).arg(r + 1).arg(cut);
    return out;
}

void TTableTabs::ShowCutRows()
{
    const std::pair<TBaseGrid *, TTabSheet *> tables[] = {
        {RouteGrid, tabRouting}, {ModbusGrid, tabModbus}, {MobGrid, tabMobAlarm}};
    for (const auto &[grid, tab] : tables) {
        QStringList rows;
        for (int r : grid->CutRows())
            rows << QString::number(r + 1);
        const int index = Pages->indexOf(tab);
        Pages->setTabIcon(index, rows.isEmpty() ? QIcon() : Pages->style()->standardIcon(QStyle::SP_MessageBoxWarning));
        Pages->setTabToolTip(index, rows.isEmpty() ? QString()
                                                   : QStringLiteral("Rows cut when read from the multiplexer: %1.\n"
                                                                    "Point at a row to see what it sent.")
                                                         .arg(rows.join(QStringLiteral(", "))));
    }
}

void TTableTabs::ShowUnstoredTables()
{
    const struct {
        TBaseGrid *Grid;
        TTabSheet *Tab;
        QPushButton *Store;
        QString Caption;
    } tables[] = {{RouteGrid, tabRouting, btnRouteStore, QStringLiteral("Routing")},
                  {ModbusGrid, tabModbus, btnModbusStore, QStringLiteral("Modbus")},
                  {MobGrid, tabMobAlarm, btnMobStore, QStringLiteral("AIS MOB Alarm")}};
    for (const auto &t : tables) {
        const bool modified = t.Grid->Modified();
        Pages->setTabText(Pages->indexOf(t.Tab), modified ? t.Caption + QStringLiteral(" *") : t.Caption);
        t.Store->setText(modified ? QStringLiteral("Store List *") : QStringLiteral("Store List"));
        QFont font = t.Store->font();
        font.setBold(modified);
        t.Store->setFont(font);
        t.Store->setToolTip(modified ? QStringLiteral("The changes in this table are not stored in the multiplexer yet")
                                     : QString());
    }
}
