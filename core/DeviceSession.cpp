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

QString withoutLineEnd(const QByteArray &line)
{
    QByteArray s = line;
    while (s.endsWith('\n') || s.endsWith('\r'))
        s.chop(1);
    return QString::fromLatin1(s);
}

const QString NoResponse = QStringLiteral("Multiplexer does not respond");

} // namespace

TDeviceSession::TDeviceSession(TComm &comm, QObject *parent) : TDeviceSession(parent) { FComm = &comm; }

TDeviceSession::TDeviceSession(QObject *parent)
    : QObject(parent), TimeOutTimer(new QTimer(this)), ABTimer(new QTimer(this))
{
    TimeOutTimer->setInterval(AnswerTimeout);
    ABTimer->setInterval(SpeedStepMs);
    // A time-out of two seconds means two seconds, not up to a twentieth more or less.
    TimeOutTimer->setTimerType(Qt::PreciseTimer);
    TimeOutTimer->setSingleShot(true);
    TimeOutTimer->setObjectName(QStringLiteral("TimeOutTimer"));
    connect(TimeOutTimer, &QTimer::timeout, this, &TDeviceSession::TimeOutTimerTimer);
    ABTimer->setObjectName(QStringLiteral("ABTimer"));
    connect(ABTimer, &QTimer::timeout, this, &TDeviceSession::ABTimerTimer);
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
    Disarm();
    ABTimer->stop();
    FCheckedRead = false;
    FKeepSnapshot = false;
    FError = error;
    Enter(csIdle);
    emit failed(error);
}

void TDeviceSession::Arm(const QString &message, int firstMs, int totalMs)
{
    FPendingMessage = message;
    FFirstMs = firstMs;
    FTotalMs = totalMs;
    FAnswered = false;
    FSince.start();
    if (firstMs > 0)
        TimeOutTimer->start(firstMs);
    else
        TimeOutTimer->stop();
}

void TDeviceSession::Disarm()
{
    TimeOutTimer->stop();
    FFirstMs = FTotalMs = 0;
}

void TDeviceSession::StartTimeOut(const QString &message) { Arm(message, AnswerTimeout, AnswerTimeout); }

void TDeviceSession::StopTimeOut() { Disarm(); }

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
    Disarm();
    ABTimer->stop();
    FSpeedIndex = -1;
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
    FSnapshot = {};
    FProblems.clear();
    emit progress(QStringLiteral("Identifying the multiplexer..."));
    Enter(csIdentify);
    Arm(NoResponse, AnswerTimeout, AnswerTimeout);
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
    const TDeviceIdentity identity = FSnapshot.Identity;
    if (!Begin())
        return false;
    FSnapshot = {};
    FSnapshot.Identity = identity;
    FProblems.clear();
    FTally.Reset();
    FKeepSnapshot = true;
    Enter(csReadConfig);
    Arm(NoResponse, ReadFirstTimeout, ReadTimeout);
    return Send(ConfigCmd::Query());
}

void TDeviceSession::ReadModbusTableAfterStore()
{
    if (!Begin())
        return;
    Enter(csModbusWait);
    // The device needs the time to store the rows; the wait ends in the read-back, never in a
    // message.
    Arm(QString(), AnswerTimeout, AnswerTimeout);
}

bool TDeviceSession::ReadDatabase()
{
    if (!Begin())
        return false;
    Enter(csDatabaseRead);
    Arm(NoResponse, AnswerTimeout, AnswerTimeout);
    return Send("PZRTDB");
}

void TDeviceSession::StartSpeedSearch(int fromIndex)
{
    if (!Begin())
        return;
    FSpeedIndex = fromIndex;
    Enter(csSpeedSearch);
    ABTimer->start(SpeedStepMs);
}

void TDeviceSession::ABTimerTimer()
{
    if (FSpeedIndex <= 0) {
        FSpeedIndex = -1;
        ABTimer->stop();
        Enter(csIdle);
        emit speedSearchEnded();
        return;
    }
    --FSpeedIndex;
    // The query goes out before the speed changes, as it always has. Over an owner's send path
    // the next speed is shown even when the query did not go out.
    if (!Send("PZRTVER") && !SendLine)
        return;
    emit speedSelected(FSpeedIndex);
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
    Arm(QStringLiteral("Bootloader: Initialisation failed"), AnswerTimeout, AnswerTimeout);
    Enter(csBootloaderWait);
    return true;
}

void TDeviceSession::AwaitRestart()
{
    FError.clear();
    Enter(csRestartWait);
    Arm(QStringLiteral("The firmware update failed"), AnswerTimeout, AnswerTimeout);
}

void TDeviceSession::TimeOutTimerTimer()
{
    if (TimeOutFilter && TimeOutFilter(FState))
        return;
    if (FState == csModbusWait) {
        Disarm();
        emit modbusReadStarted();
        if (Send("PZRTMB"))
            Enter(csModbusRead);
        return;
    }
    // Once the device has started answering, a read has the rest of its own limit.
    if (FAnswered && FTotalMs > FFirstMs) {
        const qint64 left = FTotalMs - FSince.elapsed();
        if (left > 0) {
            TimeOutTimer->start(int(left));
            return;
        }
    }
    if (FState == csIdle)
        return;
    const QString message = FPendingMessage;
    Fail(message);
    emit timedOut(message);
}

void TDeviceSession::HandleVersion(const QByteArray &line)
{
    Disarm();
    const TVersionAnswer answer = ParseVersionAnswer(line);
    FSnapshot.Identity = {answer.FirmwareVersion, answer.DeviceName, answer.SerialNumber, answer.Capabilities};
    const bool checked = FCheckedRead;
    FCheckedRead = false;
    // The handlers see the state the answer came in; one may go on with an exchange of its own.
    emit identified(FSnapshot.Identity, line);
    if (FState != csIdentify)
        return;
    Enter(csIdle);
    if (!checked)
        return;
    const TDeviceIdentity &identity = FSnapshot.Identity;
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
        FAnswered = true;
    switch (FState) {
    case csSpeedSearch: {
        const int index = FSpeedIndex;
        ABTimer->stop();
        FSpeedIndex = -1;
        Enter(csIdle);
        emit speedFound(index, line);
        break;
    }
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
            Disarm();
            FKeepSnapshot = false;
            Enter(csIdle);
            emit configurationRead();
            break;
        }
        // A read that the owner runs itself (the window's) goes to the owner's handlers alone.
        if (FKeepSnapshot) {
            const TAnswerResult result = ApplyConfigAnswer(type, line, FSnapshot);
            FTally.Note(type, result);
            if (result == TAnswerResult::ConversionFailed) {
                const QString text = QStringLiteral("Error in received parameter:\r") + withoutLineEnd(line);
                FProblems << text;
                emit problem(text);
            }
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
                Disarm();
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
            Disarm();
            emit bootloaderStarted(line);
            if (FState == csBootloaderWait)
                Enter(csRestartWait);
        }
        break;
    case csRestartWait:
        if (type == stVER) {
            Disarm();
            emit deviceRestarted(line);
            if (FState == csRestartWait)
                Enter(csIdle);
        }
        break;
    default:
        break;
    }
}
