/*
 * Reads and writes a whole configuration as blocking calls. A read starts an exchange on the
 * device session, and Run moves received lines from the channel's queue into it until the session
 * is no longer busy, then takes over its error text. A write does not go through that session: it
 * sends commands straight to the channel, paced by pauses, and stops at the first send that fails.
 * Both leave their outcome in FError, which the next read or write replaces.
 */
#include "core/Session.h"

#include "core/DeviceSession.h"

#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/Pause.h"
#include "core/TableSentences.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <deque>
#include <optional>


// Rows are only ever appended here, so a snapshot used for a second read must start with empty
// tables or the rows of both reads pile up.
TAnswerResult ApplyConfigAnswer(int type, QByteArrayView line, TDeviceSnapshot &s)
{
    TDeviceConfig &c = s.Config;
    switch (type) {
    case stCF: return ConfigAnswer::CF(line, c);
    case stDR: return ConfigAnswer::DR(line, c);
    case stID: return ConfigAnswer::ID(line, c);
    case stSP: return ConfigAnswer::SP(line, c);
    case stOP: return ConfigAnswer::OP(line, c);
    case stPR: return ConfigAnswer::PR(line, c);
    case stIN: return ConfigAnswer::IN(line, c);
    case stUI: return ConfigAnswer::UI(line, c);
    case stND: return ConfigAnswer::ND(line, c);
    case stNF: return ConfigAnswer::NF(line, c);
    case stNO: return ConfigAnswer::NO(line, c);
    case stNA: return ConfigAnswer::NA(line, s.SourceAddresses);
    case stFL: {
        TRouteRow row;
        const TAnswerResult r = TableAnswer::FL(line, row);
        // A row beyond the capacity is parsed but not appended. The result is still Stored, so it
        // says that the sentence was good, not that the table grew.
        if (r == TAnswerResult::Stored && s.Tables.Routes.size() < TDeviceTables::RouteCapacity)
            s.Tables.Routes << row;
        return r;
    }
    case stMB: {
        TModbusRow row;
        const TAnswerResult r = TableAnswer::MB(line, row);
        if (r == TAnswerResult::Stored && s.Tables.Modbus.size() < TDeviceTables::ModbusCapacity)
            s.Tables.Modbus << row;
        return r;
    }
    case stMOB: {
        TMobRow row;
        const TAnswerResult r = TableAnswer::MOB(line, row);
        if (r == TAnswerResult::Stored && s.Tables.Mob.size() < TDeviceTables::MobCapacity)
            s.Tables.Mob << row;
        return r;
    }
    default: return TAnswerResult::Ignored;
    }
}

// Write sends this list and CommandTooLong checks it, so a command added here is covered by both.
QList<QByteArray> ConfigurationCommands(const TDeviceConfig &c)
{
    return {ConfigCmd::PrioTimeoutOnly(c.PrioTimeout), ConfigCmd::Speeds(c),
            ConfigCmd::InputModes(c),                 ConfigCmd::Priorities(c),
            ConfigCmd::TalkerIds(c),                  ConfigCmd::Routing(c),
            ConfigCmd::Options(c.Options),            ConfigCmd::N2KOptions(c.N2KOptions),
            ConfigCmd::DeviceFunctions(c),            ConfigCmd::DeviceInstances(c)};
}

// Write does not run this check itself, so a caller has to ask before writing. The routing and
// Modbus rows are checked whether or not they will be sent.
QString CommandTooLong(const TDeviceSnapshot &s, bool sendMob)
{
    QList<QByteArray> commands = ConfigurationCommands(s.Config);
    commands << RouteStoreCommands(s.Tables.Routes) << ModbusStoreCommands(s.Tables.Modbus);
    if (sendMob)
        commands << MobStoreCommands(s.Tables.Mob);
    // An empty frame is the sign that a command does not fit into one sentence.
    for (const QByteArray &c : commands)
        if (FrameOutgoing(c).isEmpty())
            return QStringLiteral("The command \"%1\" is longer than one sentence may be (%2 characters); "
                                  "nothing was sent")
                .arg(QString::fromLatin1(c)).arg(MaxOutgoingLength - 3);
    return {};
}

TConfigSession::TConfigSession(TComm &comm) : FComm(comm), FDevice(std::make_unique<TDeviceSession>(comm)) {}

// Defined here because the header only declares TDeviceSession, and the unique_ptr needs the
// complete type to delete it.
TConfigSession::~TConfigSession() = default;

// Turns the channel's exception into a false result with its text in FError. Success leaves FError
// as it was, which is why Write clears it first.
bool TConfigSession::Send(const QByteArray &text)
{
    try {
        FComm.SendText(text);
        return true;
    } catch (const ECommError &e) {
        FError = e.text();
        return false;
    }
}

bool TConfigSession::Run(const std::function<bool(TDeviceSession &)> &start)
{
    TDeviceSession &device = *FDevice;
    // Copied at each start, so a change to the public time-outs counts from the next exchange on.
    device.AnswerTimeout = AnswerTimeout;
    device.ReadFirstTimeout = AnswerTimeout;
    device.ReadTimeout = ReadTimeout;
    std::optional<QMetaObject::Connection> said;
    if (Progress)
        said = QObject::connect(&device, &TDeviceSession::progress, Progress);
    // Disconnects on every way out, an exception from LineSink included. FDevice outlives this
    // call, so a connection left behind would report the next exchange's progress twice.
    struct Unhook {
        std::optional<QMetaObject::Connection> &c;
        ~Unhook()
        {
            if (c)
                QObject::disconnect(*c);
        }
    } unhook{said};
    // The returned bool is not used: the loop goes by Busy() and the result by Error().
    start(device);
    // Hands the queued lines to the session until its exchange ends; whatever came after the
    // last answer goes back for the next exchange.
    auto feed = [&] {
        // The whole queue is taken in one swap, so the lock is held only briefly and LineSink and
        // HandleLine run without it.
        std::deque<TQueuedLine> lines;
        {
            QMutexLocker lock(&FComm.Lock());
            lines.swap(FComm.Queue());
        }
        while (!lines.empty() && device.Busy()) {
            QByteArray line = std::move(lines.front().Line);
            lines.pop_front();
            if (line.isEmpty())
                continue;
            // The sink gets each non-empty line before the session does, the session's own answers
            // included.
            if (LineSink)
                LineSink(line);
            device.HandleLine(line);
        }
        // The rest goes to the front, because newer lines may have been queued since the swap. If
        // A, B and C were taken, B ended the exchange and D arrived meanwhile, the queue becomes
        // C, D.
        if (!lines.empty()) {
            QMutexLocker lock(&FComm.Lock());
            auto &queue = FComm.Queue();
            queue.insert(queue.begin(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        }
    };
    while (device.Busy()) {
        // What the receive thread queued during the pause is handled before a time-out that
        // fell due meanwhile can end the exchange.
        feed();
        if (!device.Busy())
            break;
        // UDP datagrams and the session's timers come through the event loop; serial and TCP
        // lines through the receive thread.
        QCoreApplication::processEvents();
        // Feeding again before the connection test lets an answer that was already queued when
        // receiving stopped still count.
        feed();
        if (device.Busy() && FComm.Kind() != 2 && !FComm.Receiving())
            device.ConnectionLost(QStringLiteral("The connection to the multiplexer was lost"));
        // The short sleep keeps the loop from spinning; it is skipped once the exchange has ended.
        if (device.Busy())
            QThread::msleep(5);
    }
    FError = device.Error();
    return FError.isEmpty();
}

bool TConfigSession::Identify()
{
    return Run([](TDeviceSession &d) { return d.Identify(); });
}

bool TConfigSession::Read()
{
    return Run([](TDeviceSession &d) { return d.Read(); });
}

bool TConfigSession::ReadConfiguration()
{
    return Run([](TDeviceSession &d) { return d.ReadConfiguration(); });
}

// The reference points into the device session, so it must not be used after this object is gone.
const TDeviceSnapshot &TConfigSession::Snapshot() const { return FDevice->Reading().Snapshot(); }

QStringList TConfigSession::Problems() const { return FDevice->Reading().Problems(); }

QList<TRowCut> TConfigSession::Cuts() const { return FDevice->Reading().Cuts(); }

bool TConfigSession::Whole() const { return FDevice->Reading().Whole(); }

bool TConfigSession::Write(const TDeviceSnapshot &snapshot, bool sendTables, bool sendMob)
{
    FError.clear();
    if (FComm.Kind() == 0) {
        FError = QStringLiteral("Unable to open communication channel");
        return false;
    }
    if (Progress)
        Progress(QStringLiteral("Writing the configuration..."));
    // A failed send ends the write at once, and the commands already sent are not taken back.
    for (const QByteArray &command : ConfigurationCommands(snapshot.Config)) {
        if (!Send(command))
            return false;
        Pause(50);
    }
    // A table store is its DELETE command, a longer pause, then the rows with short ones.
    auto store = [&](const QList<QByteArray> &commands) {
        // Three rows make four commands, with pauses of 100, 5, 5 and 5 ms. A table without rows
        // still sends its DELETE command.
        for (qsizetype i = 0; i < commands.size(); ++i) {
            if (!Send(commands[i]))
                return false;
            Pause(i == 0 ? TableStoreDeletePause : TableStoreRowPause);
        }
        return true;
    };
    if (sendTables) {
        if (Progress)
            Progress(QStringLiteral("Writing the routing table (%1 rows)...").arg(snapshot.Tables.Routes.size()));
        if (!store(RouteStoreCommands(snapshot.Tables.Routes)))
            return false;
        // This comes on top of the short pause after the last routing row, before the DELETE
        // command of the Modbus table goes out.
        Pause(900);
        if (Progress)
            Progress(QStringLiteral("Writing the Modbus table (%1 rows)...").arg(snapshot.Tables.Modbus.size()));
        if (!store(ModbusStoreCommands(snapshot.Tables.Modbus)))
            return false;
    }
    // Independent of sendTables, so the MOB list can be sent without the other two tables.
    if (sendMob) {
        if (Progress)
            Progress(QStringLiteral("Writing the AIS MOB list (%1 entries)...").arg(snapshot.Tables.Mob.size()));
        if (!store(MobStoreCommands(snapshot.Tables.Mob)))
            return false;
    }
    return true;
}
