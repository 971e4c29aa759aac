#include "core/RxThreads.h"

#include "core/PortAccess.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkProxy>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {
// A write at the end that makes no progress for this long is given up.
constexpr int WriteTimeoutMs = 1000;
constexpr int ConnectTimeoutMs = 5000;
constexpr qint64 ReadChunk = 4096;
constexpr unsigned TextStrideMs = 50;
// While the window holds the queue's lock, held lines are offered again this often.
constexpr int RetryMs = 10;

// Hands what was written to the system at once rather than at the loop's next turn: in frame
// mode every page waits for the reply to the one before.
void pushOut(QIODevice &device)
{
    if (auto *socket = qobject_cast<QAbstractSocket *>(&device))
        socket->flush();
    else if (auto *port = qobject_cast<QSerialPort *>(&device))
        port->flush();
}
// Waits until everything written has left, however long that takes at a low speed, giving up
// only when nothing more has gone for WriteTimeoutMs: closing discards what is still buffered.
void writeOut(QIODevice &device)
{
    while (device.bytesToWrite() > 0 && device.waitForBytesWritten(WriteTimeoutMs)) {
    }
}
} // namespace

TRXThread::TRXThread(TComm &comm) : FComm(comm)
{
    FReadBuffer.resize(size_t(ReadChunk));
}

QString TRXThread::StartAndWait()
{
    std::future<QString> opened = FOpened.get_future();
    start(QThread::LowPriority);
    return opened.get();
}

void TRXThread::run()
{
    RunPort();
#ifdef QVL_TSAN
    __tsan_release(this);
#endif
}

void TRXThread::Joined()
{
#ifdef QVL_TSAN
    __tsan_acquire(this);
#endif
}

// Receives the posts' wake-ups in the receive thread. Plain events rather than queued calls:
// nothing of ours is allocated by one thread and read by the other outside our own mutex.
class TRXThread::TWaker : public QObject {
public:
    static constexpr QEvent::Type Flush = QEvent::User;
    static constexpr QEvent::Type Quit = QEvent::Type(QEvent::User + 1);
    explicit TWaker(TRXThread &thread) : FThread(thread) {}
    bool event(QEvent *event) override
    {
        // The event was made under the mutex; taking it here orders that before what follows
        // for the thread sanitizer too (Qt's hand-over of posted events is invisible to it).
        { std::lock_guard lock(FThread.FMutex); }
        if (event->type() == Flush) {
            // A TCP write that fails means the connection is gone; serial write failures are
            // not reported.
            if (!FThread.Flush(*FThread.FDevice) && qobject_cast<QAbstractSocket *>(FThread.FDevice))
                FThread.Lose(FThread.FDevice->errorString());
            return true;
        }
        if (event->type() == Quit) {
            FThread.quit();
            return true;
        }
        return QObject::event(event);
    }

private:
    TRXThread &FThread;
};

void TRXThread::Stop()
{
    requestInterruption();
    // Through the waker, under the mutex: the loop's own wake-up may not be touched once the
    // thread is past its loop. A loop that has not started yet sees the request itself.
    std::lock_guard lock(FMutex);
    if (FWaker)
        QCoreApplication::postEvent(FWaker, new QEvent(TWaker::Quit));
}

void TRXThread::Post(const QByteArray &bytes)
{
    // The port belongs to the receive thread: the bytes are copied into the outbox and the
    // thread is woken (once for any number of posts) to write them.
    std::lock_guard lock(FMutex);
    if (!FLostError.isEmpty())
        return;
    FOutbox.append(bytes.constData(), size_t(bytes.size()));
    if (FWaker && !FWakePending) {
        FWakePending = true;
        QCoreApplication::postEvent(FWaker, new QEvent(TWaker::Flush));
    }
}

QString TRXThread::LostError() const
{
    std::lock_guard lock(FMutex);
    return FLostError;
}

void TRXThread::SetFrameMode(bool frames)
{
    Frames.Reset();
    FResetLine.store(true, std::memory_order_release);
    FFrameMode.store(frames, std::memory_order_release);
}

bool TRXThread::StopWaitingForLock()
{
    // Only receive threads queue lines under the lock.
    const auto *self = static_cast<const TRXThread *>(QThread::currentThread());
    return self->isInterruptionRequested() || self->FFrameMode.load(std::memory_order_acquire);
}

void TRXThread::ReportOpen(const QString &error)
{
    if (FReported)
        return;
    FReported = true;
    FOpened.set_value(error);
}

void TRXThread::Lose(const QString &error)
{
    {
        std::lock_guard lock(FMutex);
        if (!FLostError.isEmpty())
            return;
        FLostError = error.isEmpty() ? QStringLiteral("Not Connected") : error;
        FOutbox.clear();
    }
    quit();
}

void TRXThread::Feed(const char *bytes, qsizetype n)
{
    // A mode switch restarts the line assembler too; it belongs to this thread alone. The mode
    // is looked at once per read: the other thread switches it at a moment of its own anyway.
    if (FResetLine.load(std::memory_order_relaxed) && FResetLine.exchange(false))
        FLine.Reset();
    if (FFrameMode.load(std::memory_order_acquire)) {
        if (!FLines.empty() || FHeldDropped > 0)
            Deliver(); // gives up the lines held from before the upload, before its first reply
        for (qsizetype i = 0; i < n; ++i)
            Frames.Feed(quint8(bytes[i]));
        return;
    }
    // Every line of one read arrived at the same moment, and goes into the queue in one go.
    // Lines held while the window has the lock are bounded as the queue is, and dropped ones
    // are counted at their place.
    const qint64 now = ArrivalClockMs();
    FLine.Feed(bytes, n, [&](const char *line, qsizetype length) {
        TQueuedLine held(line, length, now);
        if (!TComm::HasRoom(FLines.size(), held)) {
            ++FHeldDropped;
            FComm.FDropped.fetch_add(1, std::memory_order_relaxed);
            FComm.FReceived.fetch_add(1, std::memory_order_release);
            return;
        }
        held.DroppedBefore = std::exchange(FHeldDropped, 0);
        FLines.push_back(std::move(held));
    });
    Deliver();
}

void TRXThread::Deliver()
{
    if (FLines.empty() && FHeldDropped == 0)
        return;
    if (FComm.TryPushLines(FLines, FHeldDropped))
        return;
    if (InFrameMode()) {
        // The upload runs inside the drain that holds the lock: lines from before it are
        // given up, as they would have been by a thread that waited with them.
        FComm.FReceived.fetch_add(FLines.size(), std::memory_order_release);
        FLines.clear();
        FHeldDropped = 0;
        return;
    }
    if (FRetry && !FRetry->isActive())
        FRetry->start();
}

void TRXThread::ReadAll(QIODevice &device)
{
    for (;;) {
        const qint64 n = device.read(FReadBuffer.data(), ReadChunk);
        if (n <= 0)
            return;
        Feed(FReadBuffer.data(), n);
    }
}

bool TRXThread::Flush(QIODevice &device)
{
    std::string bytes;
    {
        std::lock_guard lock(FMutex);
        FWakePending = false;
        bytes.swap(FOutbox);
    }
    if (bytes.empty())
        return true;
    if (device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    pushOut(device);
    return true;
}

void TRXThread::Serve(QIODevice &device)
{
    TWaker waker(*this); // lives in this thread: the posts' wake-ups are handled here
    FDevice = &device;
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(RetryMs);
    QObject::connect(&retry, &QTimer::timeout, &waker, [this] { Deliver(); });
    FRetry = &retry;
    QObject::connect(&device, &QIODevice::readyRead, &waker, [this, &device] {
        ReadAll(device);
        // Under a stream of text, a pause after each read lets the next one take a batch of
        // TextStrideMs, and saves most of the wake-ups. Never in frame mode, where every page
        // waits for its reply, nor while an answer is due; an idle port is not woken at all.
        if (!InFrameMode() && !isInterruptionRequested() && !FComm.AnswerDue())
            msleep(TextStrideMs);
    });
    {
        std::lock_guard lock(FMutex);
        FWaker = &waker;
        FWakePending = false;
    }
    ReportOpen({});
    if (!Flush(device))
        Lose(device.errorString());
    ReadAll(device); // what came with the open
    if (!isInterruptionRequested() && LostError().isEmpty())
        exec();
    FRetry = nullptr;
    // The port or connection is gone: what is held still goes into the queue, waiting for the
    // lock, unless Close asks this thread to end or the upload has switched it to frames.
    while ((!FLines.empty() || FHeldDropped > 0) && !StopWaitingForLock()) {
        if (FComm.FLock.tryLock(20)) {
            FComm.QueueLines(FLines, FHeldDropped);
            FComm.FLock.unlock();
        }
    }
    FComm.FReceived.fetch_add(FLines.size(), std::memory_order_release);
    FLines.clear();
    std::lock_guard lock(FMutex);
    FWaker = nullptr;
}

TSerialThread::TSerialThread(TComm &comm, const QString &portName, qint32 speed)
    : TRXThread(comm), FPortName(portName), FSpeed(speed)
{
}

void TSerialThread::RunPort()
{
    QSerialPort port;
    port.setPortName(FPortName);
    if (!port.open(QIODevice::ReadWrite)) {
        // Set before the report: the opener reads them once StartAndWait has returned.
        FFailure = ClassifyPortFailure(FPortName, port.error());
        FSystemText = port.errorString();
        ReportOpen(DescribePortFailure(FPortName, FFailure, FSystemText));
        return;
    }
    port.setBaudRate(FSpeed);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // Pseudo-terminals and some USB bridges have no modem lines; that is no reason to fail.
    port.setDataTerminalReady(false);
    port.setRequestToSend(false);
    port.clearError();
    // The device went away (unplugged, or the other end of a pseudo-terminal closed).
    // Serial write failures are not reported.
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [this, &port](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError
            || error == QSerialPort::NotOpenError)
            Lose(port.errorString());
        else if (error != QSerialPort::NoError)
            port.clearError();
    });
    Serve(port);
    if (LostError().isEmpty()) {
        Flush(port); // what was sent just before Close still goes out
        writeOut(port);
    }
    port.close();
}

TTCPThread::TTCPThread(TComm &comm, const QString &host, quint16 port)
    : TRXThread(comm), FHost(host), FPort(port)
{
}

void TTCPThread::RunPort()
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy); // the device is on the local network
    socket.connectToHost(FHost, FPort);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        const QString error = socket.errorString();
        socket.abort();
        ReportOpen(error.isEmpty() ? QStringLiteral("Unable to connect to ") + FHost : error);
        return;
    }
    // Reset or closed by the peer: stop reading; the next send reports the error.
    const auto lost = [this, &socket] {
        if (socket.state() != QAbstractSocket::ConnectedState)
            Lose(socket.errorString());
    };
    QObject::connect(&socket, &QAbstractSocket::disconnected, &socket, lost);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, lost);
    Serve(socket);
    if (!LostError().isEmpty()) {
        socket.abort();
        return;
    }
    Flush(socket);
    writeOut(socket);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(WriteTimeoutMs);
}
