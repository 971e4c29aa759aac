#include "core/Session.h"

#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/Pause.h"
#include "core/TableSentences.h"
#include "core/VersionCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <deque>

namespace {

int sentenceType(QByteArrayView line)
{
    QByteArray address;
    return GetField(line, 0, address) >= 0 ? GetSentenceType(address) : stNone;
}

QString withoutLineEnd(const QByteArray &line)
{
    QByteArray s = line;
    while (s.endsWith('\n') || s.endsWith('\r'))
        s.chop(1);
    return QString::fromLatin1(s);
}

} // namespace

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

QList<QByteArray> ConfigurationCommands(const TDeviceConfig &c)
{
    return {ConfigCmd::PrioTimeoutOnly(c.PrioTimeout), ConfigCmd::Speeds(c),
            ConfigCmd::InputModes(c),                 ConfigCmd::Priorities(c),
            ConfigCmd::TalkerIds(c),                  ConfigCmd::Routing(c),
            ConfigCmd::Options(c.Options),            ConfigCmd::N2KOptions(c.N2KOptions),
            ConfigCmd::DeviceFunctions(c),            ConfigCmd::DeviceInstances(c)};
}

QString CommandTooLong(const TDeviceSnapshot &s, bool sendMob)
{
    QList<QByteArray> commands = ConfigurationCommands(s.Config);
    commands << RouteStoreCommands(s.Tables.Routes) << ModbusStoreCommands(s.Tables.Modbus);
    if (sendMob)
        commands << MobStoreCommands(s.Tables.Mob);
    for (const QByteArray &c : commands)
        if (FrameOutgoing(c).isEmpty())
            return QStringLiteral("The command \"%1\" is longer than one sentence may be (%2 characters); "
                                  "nothing was sent")
                .arg(QString::fromLatin1(c)).arg(MaxOutgoingLength - 3);
    return {};
}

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

bool TConfigSession::WaitFor(int firstMs, int totalMs,
                             const std::function<bool(const QByteArray &)> &accept)
{
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    std::deque<TQueuedLine> lines;
    for (;;) {
        // UDP datagrams arrive through the event loop; serial and TCP through the receive thread.
        QCoreApplication::processEvents();
        {
            QMutexLocker lock(&FComm.Lock());
            lines.swap(FComm.Queue());
        }
        while (!lines.empty()) {
            QByteArray line = std::move(lines.front().Line);
            lines.pop_front();
            if (line.isEmpty())
                continue;
            if (LineSink)
                LineSink(line);
            if (sentenceType(line) != stNone)
                answered = true;
            if (accept(line)) {
                // Whatever came after the answer goes back for the next wait.
                QMutexLocker lock(&FComm.Lock());
                auto &queue = FComm.Queue();
                queue.insert(queue.begin(), std::make_move_iterator(lines.begin()),
                             std::make_move_iterator(lines.end()));
                return true;
            }
        }
        if (FComm.Kind() != 2 && !FComm.Receiving()) {
            FError = QStringLiteral("The connection to the multiplexer was lost");
            return false;
        }
        if (clock.elapsed() > (answered ? totalMs : firstMs)) {
            FError = QStringLiteral("Multiplexer does not respond");
            return false;
        }
        QThread::msleep(5);
    }
}

bool TConfigSession::Identify()
{
    FSnapshot = {};
    FProblems.clear();
    FError.clear();
    if (FComm.Kind() == 0) {
        FError = QStringLiteral("Unable to open communication channel");
        return false;
    }
    if (Progress)
        Progress(QStringLiteral("Identifying the multiplexer..."));
    if (!Send("PZRTVER"))
        return false;
    QByteArray version;
    if (!WaitFor(AnswerTimeout, AnswerTimeout, [&](const QByteArray &line) {
            // A bare "$PZRTVER" is a query, not an answer: our own, echoed by a UDP loop.
            QByteArray firstField;
            if (sentenceType(line) != stVER || GetField(line, 1, firstField) < 0)
                return false;
            version = line;
            return true;
        }))
        return false;
    const TVersionAnswer answer = ParseVersionAnswer(version);
    FSnapshot.Identity = {answer.FirmwareVersion, answer.DeviceName, answer.SerialNumber,
                          answer.Capabilities};
    return true;
}

bool TConfigSession::Read()
{
    if (!Identify())
        return false;
    const TDeviceIdentity &identity = FSnapshot.Identity;
    if (identity.Capabilities.size() == 4) {
        quint32 word = 0;
        if (ReadHex(identity.Capabilities, word) && (word & CapFamilyMask) != CapFamilySupported) {
            FError = QStringLiteral("This version of QVLConfig does not support\rthe connected multiplexer.");
            return false;
        }
    }
    if (!FirmwareSupported(ParseVersion(identity.FirmwareVersion))) {
        FError = QStringLiteral("The multiplexer runs old firmware (%1); update it with the window program first.")
                     .arg(identity.FirmwareVersion);
        return false;
    }
    if (Progress)
        Progress(QStringLiteral("Reading the configuration of %1 %2...")
                     .arg(identity.DeviceName, identity.SerialNumber));
    return ReadConfiguration();
}

bool TConfigSession::ReadConfiguration()
{
    FError.clear();
    if (FComm.Kind() == 0) {
        FError = QStringLiteral("Unable to open communication channel");
        return false;
    }
    FTally.Reset();
    if (!Send(ConfigCmd::Query()))
        return false;
    return WaitFor(AnswerTimeout, ReadTimeout, [&](const QByteArray &line) {
        const int type = sentenceType(line);
        if (type == stRDY)
            return true;
        const TAnswerResult result = ApplyConfigAnswer(type, line, FSnapshot);
        FTally.Note(type, result);
        if (result == TAnswerResult::ConversionFailed)
            FProblems << QStringLiteral("Error in received parameter:\r") + withoutLineEnd(line);
        return false;
    });
}

bool TConfigSession::Write(const TDeviceSnapshot &snapshot, bool sendTables, bool sendMob)
{
    FError.clear();
    if (FComm.Kind() == 0) {
        FError = QStringLiteral("Unable to open communication channel");
        return false;
    }
    if (Progress)
        Progress(QStringLiteral("Writing the configuration..."));
    for (const QByteArray &command : ConfigurationCommands(snapshot.Config)) {
        if (!Send(command))
            return false;
        Pause(50);
    }
    // A table store is its DELETE command, a longer pause, then the rows with short ones.
    auto store = [&](const QList<QByteArray> &commands) {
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
        Pause(900);
        if (Progress)
            Progress(QStringLiteral("Writing the Modbus table (%1 rows)...").arg(snapshot.Tables.Modbus.size()));
        if (!store(ModbusStoreCommands(snapshot.Tables.Modbus)))
            return false;
    }
    if (sendMob) {
        if (Progress)
            Progress(QStringLiteral("Writing the AIS MOB list (%1 entries)...").arg(snapshot.Tables.Mob.size()));
        if (!store(MobStoreCommands(snapshot.Tables.Mob)))
            return false;
    }
    return true;
}
