#include "core/Comms.h"

#include "core/Nmea.h"
#include "core/RxThreads.h"

#include <algorithm>
#include <chrono>

#include <QElapsedTimer>
#include <QHostInfo>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSerialPortInfo>
#include <QThread>
#include <QUdpSocket>

#include <string_view>

namespace {
constexpr int DefaultNetPort = 10110;
constexpr int FrameWaitMs = 2000;
constexpr qint64 MaxDatagram = 8192;
} // namespace

qint64 ArrivalClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- frames ----

void TFrameAssembler::Feed(quint8 byte)
{
    const auto append = [this](quint8 b) {
        if (Length < sizeof Frame.data)
            Frame.data[Length++] = b;
    };
    switch (State.load(std::memory_order_acquire)) {
    case 0:
        if (byte == 0xFE) {
            Length = 0;
            State.store(2, std::memory_order_release);
        }
        break;
    case 2:
        if (byte == 0xFD) {
            if (Length > 0) {
                Frame.length = Length;
                State.store(3, std::memory_order_release);
            } else {
                State.store(0, std::memory_order_release);
            }
        } else if (byte == 0xFE) {
            Length = 0;
        } else if (byte == 0xFF) {
            State.store(4, std::memory_order_release);
        } else {
            append(byte);
        }
        break;
    case 4:
        append(byte);
        State.store(2, std::memory_order_release);
        break;
    default: // 3: the frame waits for its taker
        break;
    }
}

bool TFrameAssembler::TakeFrame(TFrameRecord &out)
{
    if (State.load(std::memory_order_acquire) != 3)
        return false;
    out = Frame;
    State.store(0, std::memory_order_release);
    return true;
}

bool TFrameAssembler::TakeFrameOrReset(TFrameRecord &out)
{
    quint8 state = State.load(std::memory_order_acquire);
    for (;;) {
        if (state == 3) {
            out = Frame;
            State.store(0, std::memory_order_release);
            return true;
        }
        // Only a frame that completes meanwhile makes this fail; it is then taken above.
        if (State.compare_exchange_weak(state, 0, std::memory_order_acq_rel))
            return false;
    }
}

QByteArray EncodeFrame(const TFrameRecord &record)
{
    const int length = qMin<int>(record.length, sizeof record.data);
    QByteArray out;
    out.reserve(2 * length + 2);
    out += char(0xFE);
    for (int i = 0; i < length; ++i) {
        const quint8 b = record.data[i];
        if (b >= 0xFD)
            out += char(0xFF);
        out += char(b);
    }
    out += char(0xFD);
    return out;
}

// ---- serial ports ----

qint32 SerialSpeed(int index)
{
    static constexpr qint32 speeds[] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    if (index < 0 || index >= int(std::size(speeds)))
        return 115200;
    return speeds[index];
}

namespace {

// The number that ends a port name ("COM12", "/dev/ttyUSB10"), -1 when there is none.
qint64 trailingNumber(const QString &name)
{
    qsizetype start = name.size();
    while (start > 0 && name[start - 1].isDigit() && name[start - 1].unicode() < 128)
        --start;
    if (start == name.size() || name.size() - start > 9)
        return -1;
    return name.mid(start).toLongLong();
}

} // namespace

bool SerialPortLess(const QString &a, const QString &b)
{
    const qint64 numberA = trailingNumber(a);
    const qint64 numberB = trailingNumber(b);
    if ((numberA >= 0) != (numberB >= 0))
        return numberA >= 0; // numbered ports first
    if (numberA != numberB)
        return numberA < numberB;
    return a < b;
}

QStringList GetSerialPorts()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation(); // the bare name (ttyUSB0) cannot be opened as it stands
#endif
    }
    names << qEnvironmentVariable("QVL_SERIAL_PORTS").split(u':', Qt::SkipEmptyParts);
    names.removeDuplicates();
    std::stable_sort(names.begin(), names.end(), SerialPortLess);
    return names;
}

// ---- the channel ----

TComm::TComm(QObject *parent) : QObject(parent), FUdp(new QUdpSocket(this))
{
    FUdp->setObjectName(QStringLiteral("UDPServer"));
    FUdp->setProxy(QNetworkProxy::NoProxy); // the device is on the local network, never behind a proxy
    connect(FUdp, &QUdpSocket::readyRead, this, &TComm::ReadDatagrams);
}

TComm::~TComm()
{
    Close();
}

void TComm::ParseNetworkAddress(const QString &address, QString &host)
{
    PortNumber = DefaultNetPort;
    host = address;
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0)
        return;
    const QString portText = address.mid(colon + 1, 255);
    bool ok = false;
    const int port = portText.toInt(&ok, 10);
    // Port 0 would bind a random port and send to a port nobody listens on.
    if (!ok || port < 1 || port > 65535)
        throw ECommError(QStringLiteral("'%1' is not a valid port number").arg(portText));
    PortNumber = port;
    host = address.left(colon);
}

quint8 TComm::Open(int kind, const QString &address, int option)
{
    if (FKind != 0)
        Close();
    {
        // Lines still queued from the channel before are not this channel's: the window drains
        // them before it opens another, and whatever is left goes.
        QMutexLocker lock(&FLock);
        FQueue.clear();
        FDroppedTail = 0;
        FWakePosted = false;
        FAnswerQueued.store(false, std::memory_order_relaxed);
    }
    FLastSentMs.store(-1, std::memory_order_relaxed);
    FReceived.store(0, std::memory_order_relaxed);
    FDropped.store(0, std::memory_order_relaxed);
    FOpenFailure = TPortFailure::Other;
    FOpenSystemText.clear();
    switch (kind) {
    case 1: {
        if (address.isEmpty())
            return 0;
        auto thread = std::make_unique<TSerialThread>(*this, address, SerialSpeed(option));
        WatchThread(*thread);
        FOpenError = thread->StartAndWait();
        if (!FOpenError.isEmpty()) {
            thread->wait();
            thread->Joined();
            FOpenFailure = thread->Failure();
            FOpenSystemText = thread->SystemText();
            return 0; // the caller says "Unable to open communication channel", then FOpenError
        }
        FThread = std::move(thread);
        FKind = 1;
        FSerialBaud = SerialSpeed(option);
        FSerialPort = address;
        return FKind;
    }
    case 2: {
        QString host;
        ParseNetworkAddress(address, host);
        FUdpAssembler.Reset();
        FUdpPeer.clear();
        // Exclusive: another program on the port would otherwise share the datagrams with us.
        if (!FUdp->bind(QHostAddress::AnyIPv4, quint16(PortNumber), QAbstractSocket::DontShareAddress)) {
            const QString error = FUdp->errorString();
            FUdp->close();
            throw ECommError(error);
        }
        PeerHost = host;
        OnlyFromHost = option == 1;
        FKind = 2;
        return FKind;
    }
    case 3: {
        QString host;
        ParseNetworkAddress(address, host);
        auto thread = std::make_unique<TTCPThread>(*this, host, quint16(PortNumber));
        WatchThread(*thread);
        const QString error = thread->StartAndWait();
        if (!error.isEmpty()) {
            thread->wait();
            thread->Joined();
            throw ECommError(error);
        }
        FThread = std::move(thread);
        FKind = 3;
        return FKind;
    }
    default:
        return 0;
    }
}

void TComm::Close()
{
    if (FThread) {
        // Wait for the thread: it uses this object's queue and lock until it ends.
        FThread->Stop();
        FThread->wait();
        FThread->Joined();
        FThread.reset();
    }
    if (FKind == 2)
        FUdp->close();
    FKind = 0;
}

void TComm::WatchThread(TRXThread &thread)
{
    // A port or connection that is lost ends its thread; the consumer hears of it as of a line.
    connect(&thread, &QThread::finished, this, &TComm::LinesQueued, Qt::QueuedConnection);
}

bool TComm::Receiving() const
{
    return FThread && FThread->isRunning();
}

QString TComm::LostError() const
{
    return FThread ? FThread->LostError() : QString();
}

void TComm::Post(const QByteArray &bytes)
{
    switch (FKind) {
    case 1:
        FThread->Post(bytes);
        break;
    case 2:
        if (FUdpPeer.isNull() && !FUdpPeer.setAddress(PeerHost)) {
            const QList<QHostAddress> addresses = QHostInfo::fromName(PeerHost).addresses();
            for (const QHostAddress &a : addresses) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    FUdpPeer = a;
                    break;
                }
            }
        }
        if (!FUdpPeer.isNull()) // UDP send failures are not reported
            FUdp->writeDatagram(bytes, FUdpPeer, quint16(PortNumber));
        break;
    case 3: {
        const QString lost = FThread->LostError();
        if (!lost.isEmpty())
            throw ECommError(lost);
        FThread->Post(bytes);
        break;
    }
    default:
        break;
    }
}

void TComm::SendText(const QByteArray &text)
{
    const QByteArray line = FrameOutgoing(text);
    if (line.isEmpty())
        return;
    FLastSentMs.store(ArrivalClockMs(), std::memory_order_relaxed);
    Post(line);
}

void TComm::EnterFrameMode()
{
    if ((FKind == 1 || FKind == 3) && FThread)
        FThread->SetFrameMode(true);
}

void TComm::LeaveFrameMode()
{
    if ((FKind == 1 || FKind == 3) && FThread)
        FThread->SetFrameMode(false);
}

void TComm::SendFrame(const TFrameRecord &record)
{
    if (FKind == 1 || FKind == 3)
        Post(EncodeFrame(record));
}

quint8 TComm::WaitFrame(TFrameRecord &record)
{
    if ((FKind != 1 && FKind != 3) || !FThread)
        return 0;
    TFrameAssembler &frames = FThread->Frames;
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(FrameWaitMs)) {
        if (frames.TakeFrame(record))
            return 3;
        if (!FThread->isRunning())
            break; // the port or connection is gone: nothing more can come
        QThread::usleep(100); // the upload waits here for every page; a millisecond adds up
    }
    return frames.TakeFrameOrReset(record) ? 3 : 5;
}

void TComm::ReadDatagrams()
{
    while (FUdp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FUdp->receiveDatagram(MaxDatagram);
        if (!datagram.isValid())
            break;
        UDPRead(datagram.data(), datagram.senderAddress());
    }
}

void TComm::UDPRead(const QByteArray &data, const QHostAddress &sender)
{
    // Exact text comparison: a host given by name never matches the sender's address.
    if (OnlyFromHost && sender.toString() != PeerHost)
        return;
    // Only the user-interface thread touches the queue here, so no lock is taken.
    const qint64 now = ArrivalClockMs();
    std::vector<TQueuedLine> lines;
    FUdpAssembler.Feed(data.constData(), data.size(),
                       [&](const char *line, qsizetype n) { lines.emplace_back(line, n, now); });
    quint64 none = 0;
    QueueLines(lines, none);
}

quint16 TComm::LocalUdpPort() const
{
    return FUdp->state() == QAbstractSocket::BoundState ? FUdp->localPort() : 0;
}

namespace {

// The device's own sentences: configuration answers and reports, after any TAG block.
bool IsDeviceLine(const char *line, qsizetype n)
{
    const std::string_view text(line, size_t(n));
    const size_t lastTag = text.rfind('\\');
    const std::string_view rest = lastTag == std::string_view::npos ? text : text.substr(lastTag + 1);
    return rest.substr(0, 5) == "$PZRT";
}

} // namespace

bool TComm::HasRoom(size_t queued, const TQueuedLine &line)
{
    return queued < MaxQueuedLines
        || (queued < MaxQueuedAnswers && IsDeviceLine(line.Line.constData(), line.Line.size()));
}

void TComm::PushOne(TQueuedLine &line)
{
    // Lines the receiving side had no room for just before this one.
    FDroppedTail += line.DroppedBefore;
    if (!HasRoom(FQueue.size(), line)) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
        ++FDroppedTail;
        return;
    }
    // The line takes the count of those dropped just before it, so that the log can mark the place.
    line.DroppedBefore = FDroppedTail;
    FDroppedTail = 0;
    const bool wasEmpty = FQueue.empty();
    const bool answer = IsDeviceLine(line.Line.constData(), line.Line.size());
    FQueue.push_back(std::move(line));
    if (answer && !FAnswerQueued.load(std::memory_order_relaxed)) {
        // The device's own line is waited for: the consumer is told again, to drain it at once.
        FAnswerQueued.store(true, std::memory_order_release);
        WakeConsumer();
        return;
    }
    if (wasEmpty || !FWakePosted)
        WakeConsumer();
}

void TComm::WakeConsumer()
{
    FWakePosted = true;
    emit LinesQueued(); // queued to the user-interface thread when a receive thread sends it
}

void TComm::DrainStarted()
{
    FWakePosted = false;
    FAnswerQueued.store(false, std::memory_order_relaxed);
}

quint64 TComm::TakeDroppedTail()
{
    const quint64 dropped = FDroppedTail;
    FDroppedTail = 0;
    return dropped;
}

void TComm::QueueLines(std::vector<TQueuedLine> &lines, quint64 &droppedAfter)
{
    // Counted once they are queued (or dropped): whoever sees the count finds them there.
    const size_t count = lines.size();
    for (TQueuedLine &line : lines)
        PushOne(line);
    lines.clear();
    FDroppedTail += droppedAfter;
    droppedAfter = 0;
    FReceived.fetch_add(count, std::memory_order_release);
}

bool TComm::TryPushLines(std::vector<TQueuedLine> &lines, quint64 &droppedAfter)
{
    if (!FLock.tryLock())
        return false;
    QueueLines(lines, droppedAfter);
    FLock.unlock();
    return true;
}
