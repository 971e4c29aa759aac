#include "core/DeviceSession.h"

#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/VersionCheck.h"

#include <QTimer>

namespace {

int sentenceType(QByteArrayView line)
{
    QByteArray address;
    return GetField(line, 0, address) >= 0 ? GetSentenceType(address) : stNone;
}

const QString NoResponse = QStringLiteral("Multiplexer does not respond");

} // namespace

TDeviceSession::TDeviceSession(TComm &comm, QObject *parent) : TDeviceSession(parent) { FComm = &comm; }

TDeviceSession::TDeviceSession(QObject *parent)
    : QObject(parent), TimeOutTimer(new QTimer(this)), ABTimer(new QTimer(this)), TimeOut(*TimeOutTimer, AnswerTimeout),
      Speed(new TSpeedSearch(*ABTimer, this))
{
    TimeOutTimer->setInterval(AnswerTimeout);
    ABTimer->setInterval(SpeedStepMs);
    // A time-out of two seconds means two seconds, not up to a twentieth more or less.
    TimeOutTimer->setTimerType(Qt::PreciseTimer);
    TimeOutTimer->setSingleShot(true);
    TimeOutTimer->setObjectName(QStringLiteral("TimeOutTimer"));
    connect(TimeOutTimer, &QTimer::timeout, this, &TDeviceSession::TimeOutTimerTimer);
    ABTimer->setObjectName(QStringLiteral("ABTimer"));
    connect(ABTimer, &QTimer::timeout, Speed, &TSpeedSearch::ABTimerTimer);
    // Over an owner's send path the next speed is shown even when the query did not go out.
    Speed->Query = [this] { return Send("PZRTVER") || SendLine; };
    Speed->Leave = [this] { Enter(csIdle); };
}

void TDeviceSession::Enter(quint8 state)
{
    if (state == FState)
        return;
    FState = state;
    emit stateChanged(state);
}

bool TDeviceSession::Send(const QByteArray &text)
{
    if (SendLine)
        return SendLine(text);
    if (!FComm) {
        Fail(QStringLiteral("Unable to open communication channel"));
        return false;
    }
    try {
        FComm->SendText(text);
        return true;
    } catch (const ECommError &e) {
        Fail(e.text());
        return false;
    }
}

void TDeviceSession::Fail(const QString &error)
{
    TimeOut.StopTimeOut();
    ABTimer->stop();
    FCheckedRead = false;
    FKeepSnapshot = false;
    FError = error;
    Enter(csIdle);
    emit failed(error);
}

bool TDeviceSession::Begin()
{
    Stop();
    FError.clear();
    // An owner's own send path knows its channel and tells its failures itself.
    if (!SendLine && (!FComm || FComm->Kind() == 0)) {
        Fail(QStringLiteral("Unable to open communication channel"));
        return false;
    }
    return true;
}

void TDeviceSession::Stop()
{
    TimeOut.StopTimeOut();
    Speed->Stop();
    FCheckedRead = false;
    FKeepSnapshot = false;
    Enter(csIdle);
}

void TDeviceSession::ConnectionLost(const QString &text)
{
    if (Busy())
        Fail(text);
}

bool TDeviceSession::Identify()
{
    if (!Begin())
        return false;
    FRead.Clear();
    emit progress(QStringLiteral("Identifying the multiplexer..."));
    Enter(csIdentify);
    TimeOut.StartTimeOut(NoResponse);
    return Send("PZRTVER");
}

bool TDeviceSession::Read()
{
    if (!Identify())
        return false;
    FCheckedRead = true;
    return true;
}

bool TDeviceSession::ReadConfiguration()
{
    if (!Begin())
        return false;
    FRead.Restart();
    FKeepSnapshot = true;
    return SendConfigurationQuery();
}

bool TDeviceSession::QueryConfiguration()
{
    FKeepSnapshot = false;
    return SendConfigurationQuery();
}

bool TDeviceSession::SendConfigurationQuery()
{
    Enter(csReadConfig);
    TimeOut.Arm(NoResponse, ReadFirstTimeout, ReadTimeout);
    return Send(ConfigCmd::Query());
}

void TDeviceSession::ReadModbusTableAfterStore()
{
    if (!Begin())
        return;
    Enter(csModbusWait);
    // The device needs the time to store the rows; the wait ends in the read-back, never in a
    // message.
    TimeOut.StartTimeOut(QString());
}

bool TDeviceSession::ReadDatabase()
{
    if (!Begin())
        return false;
    Enter(csDatabaseRead);
    TimeOut.StartTimeOut(NoResponse);
    return Send("PZRTDB");
}

void TDeviceSession::StartSpeedSearch(int fromIndex)
{
    if (!Begin())
        return;
    Enter(csSpeedSearch);
    Speed->Start(fromIndex, SpeedStepMs);
}

void TDeviceSession::StartRouteCapture()
{
    if (!Begin())
        return;
    Enter(csRouteCapture);
}

void TDeviceSession::StopRouteCapture()
{
    if (FState == csRouteCapture)
        Enter(csIdle);
}

bool TDeviceSession::StartBootloaderHandOver()
{
    if (!Begin())
        return false;
    if (!Send("PZRTRESET"))
        return false;
    TimeOut.StartTimeOut(QStringLiteral("Bootloader: Initialisation failed"));
    Enter(csBootloaderWait);
    return true;
}

void TDeviceSession::AwaitRestart()
{
    FError.clear();
    Enter(csRestartWait);
    TimeOut.StartTimeOut(QStringLiteral("The firmware update failed"));
}

void TDeviceSession::TimeOutTimerTimer()
{
    if (TimeOutFilter && TimeOutFilter(FState))
        return;
    if (FState == csModbusWait) {
        TimeOut.StopTimeOut();
        emit modbusReadStarted();
        if (Send("PZRTMB"))
            Enter(csModbusRead);
        return;
    }
    // Once the device has started answering, a read has the rest of its own limit.
    if (TimeOut.Extend() || FState == csIdle)
        return;
    const QString message = TimeOut.PendingTimeoutMessage();
    const quint8 state = FState;
    Fail(message);
    emit timedOut(message, state);
}

void TDeviceSession::HandleVersion(const QByteArray &line)
{
    TimeOut.StopTimeOut();
    const TVersionAnswer answer = ParseVersionAnswer(line);
    FRead.SetIdentity({answer.FirmwareVersion, answer.DeviceName, answer.SerialNumber, answer.Capabilities});
    const bool checked = FCheckedRead;
    FCheckedRead = false;
    // The handlers see the state the answer came in; one may go on with an exchange of its own.
    emit identified(FRead.Snapshot().Identity, line);
    if (FState != csIdentify)
        return;
    Enter(csIdle);
    if (!checked)
        return;
    const TDeviceIdentity &identity = FRead.Snapshot().Identity;
    if (identity.Capabilities.size() == 4) {
        quint32 word = 0;
        if (ReadHex(identity.Capabilities, word) && (word & CapFamilyMask) != CapFamilySupported) {
            Fail(QStringLiteral("This version of QVL-Config-3 does not support\rthe connected multiplexer."));
            return;
        }
    }
    if (!FirmwareSupported(ParseVersion(identity.FirmwareVersion))) {
        Fail(QStringLiteral("The multiplexer runs old firmware (%1); update it with the window program first.")
                 .arg(identity.FirmwareVersion));
        return;
    }
    emit progress(QStringLiteral("Reading the configuration of %1 %2...").arg(identity.DeviceName, identity.SerialNumber));
    ReadConfiguration();
}

void TDeviceSession::HandleLine(const QByteArray &line)
{
    if (FState == csIdle || line.isEmpty())
        return;
    const int type = sentenceType(line);
    // From the first sentence on, a read's whole limit counts; the timer looks again when its
    // first wait runs out.
    if (type != stNone)
        TimeOut.NoteAnswer();
    switch (FState) {
    case csSpeedSearch:
        Speed->Found(line);
        break;
    case csRouteCapture:
        emit capturedLine(line);
        break;
    case csIdentify: {
        // A bare "$PZRTVER" is a query, not an answer: our own, echoed by a UDP loop.
        QByteArray firstField;
        if (type == stVER && (TakeBareVersion || GetField(line, 1, firstField) >= 0))
            HandleVersion(line);
        break;
    }
    case csReadConfig:
        if (type == stRDY) {
            TimeOut.StopTimeOut();
            FKeepSnapshot = false;
            Enter(csIdle);
            emit configurationRead();
            break;
        }
        // A read that the owner runs itself (the window's) goes to the owner's handlers alone.
        if (FKeepSnapshot) {
            const QString text = FRead.Take(type, line);
            if (!text.isEmpty())
                emit problem(text);
        }
        if (type != stNone)
            emit answerReceived(type, line);
        break;
    case csModbusRead:
        if (type == stRDY) {
            Enter(csIdle);
            emit modbusTableRead();
        } else if (type == stMB) {
            emit answerReceived(type, line);
        }
        break;
    case csDatabaseRead:
        if (type == stDB && FieldOf(line, 1) == "R") {
            QByteArray name;
            if (GetField(line, 2, name) <= 0) {
                TimeOut.StopTimeOut();
                Enter(csIdle);
                emit databaseRead();
            } else {
                emit answerReceived(type, line);
            }
        }
        break;
    case csBootloaderWait:
        if (type == stLDR) {
            // The upload runs from here; its end asks for the restart with AwaitRestart().
            TimeOut.StopTimeOut();
            emit bootloaderStarted(line);
            if (FState == csBootloaderWait)
                Enter(csRestartWait);
        }
        break;
    case csRestartWait:
        if (type == stVER) {
            TimeOut.StopTimeOut();
            emit deviceRestarted(line);
            if (FState == csRestartWait)
                Enter(csIdle);
        }
        break;
    default:
        break;
    }
}
