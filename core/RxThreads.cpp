#include "core/RxThreads.h"

#include "core/PortAccess.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSerialPort>
#include <QTcpSocket>

namespace {
// How long one wait for received bytes lasts before the thread looks at its outbox and at a stop
// request again.
constexpr int PollMs = 10;
// In frame mode every page waits for the reply to the one before, and a frame the upload posts
// leaves only when the thread looks at its outbox: look every 100 microseconds then. The upload
// lasts seconds; a millisecond's look would add a tenth to it.
constexpr int FramePollMs = 0;
constexpr unsigned FramePauseUs = 100;
// A write may take this long before it is given up (the bytes stay buffered).
constexpr int WriteTimeoutMs = 1000;
constexpr int ConnectTimeoutMs = 5000;
// Text lines are taken from the queue every 50 ms, so reading a stream in 20 ms strides delays
// nothing that shows and saves most of the wake-ups. Frames are read at once.
constexpr int TextStrideMs = 20;
} // namespace

TRXThread::TRXThread(TComm &comm) : FComm(comm) {}

QString TRXThread::StartAndWait()
{
    std::future<QString> opened = FOpened.get_future();
    start(QThread::LowPriority);
    return opened.get();
}

void TRXThread::Post(const QByteArray &bytes)
{
    // The port belongs to the receive thread; it writes the outbox between two reads.
    std::lock_guard lock(FMutex);
    FOutbox += bytes;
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

int TRXThread::PollInterval() const
{
    return FFrameMode.load(std::memory_order_relaxed) ? FramePollMs : PollMs;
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
    std::lock_guard lock(FMutex);
    FLostError = error.isEmpty() ? QStringLiteral("Not Connected") : error;
    FOutbox.clear();
}

void TRXThread::Feed(const QByteArray &bytes)
{
    const auto push = [this](const char *line, qsizetype n) { FComm.PushLine(line, n, true); };
    for (const char c : bytes) {
        // A mode switch restarts the line assembler too; it belongs to this thread alone.
        if (FResetLine.load(std::memory_order_relaxed) && FResetLine.exchange(false))
            FLine.Reset();
        if (FFrameMode.load(std::memory_order_acquire))
            Frames.Feed(quint8(c));
        else
            FLine.Feed(&c, 1, push);
    }
}

bool TRXThread::Flush(QIODevice &device, int timeoutMs)
{
    QByteArray bytes;
    {
        std::lock_guard lock(FMutex);
        bytes.swap(FOutbox);
    }
    if (!bytes.isEmpty() && device.write(bytes) != bytes.size())
        return false;
    if (device.bytesToWrite() > 0)
        device.waitForBytesWritten(timeoutMs);
    return true;
}

void TRXThread::PauseIfEarly(const QElapsedTimer &waited, int ms)
{
    // A wait that came back early with nothing to read must not become a busy loop.
    if (InFrameMode()) {
        usleep(FramePauseUs);
        return;
    }
    const qint64 elapsed = waited.elapsed();
    if (elapsed < ms)
        msleep(unsigned(ms - elapsed));
}

TSerialThread::TSerialThread(TComm &comm, const QString &portName, qint32 speed)
    : TRXThread(comm), FPortName(portName), FSpeed(speed)
{
}

void TSerialThread::run()
{
    QSerialPort port;
    port.setPortName(FPortName);
    if (!port.open(QIODevice::ReadWrite)) {
        ReportOpen(DescribePortFailure(FPortName, port.error(), port.errorString()));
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
    ReportOpen({});

    bool lost = false;
    QElapsedTimer waited;
    while (!isInterruptionRequested()) {
        Flush(port, WriteTimeoutMs); // serial write failures are not reported
        waited.start();
        port.waitForReadyRead(PollInterval());
        const QByteArray bytes = port.readAll();
        if (!bytes.isEmpty()) {
            Feed(bytes);
            continue;
        }
        const QSerialPort::SerialPortError error = port.error();
        if (!port.isOpen() || error == QSerialPort::ResourceError || error == QSerialPort::ReadError
            || error == QSerialPort::NotOpenError) {
            // The device went away (unplugged, or the other end of a pseudo-terminal closed):
            // a hung-up port reports readable at once forever, so stop reading here.
            Lose(port.errorString());
            lost = true;
            break;
        }
        port.clearError();
        PauseIfEarly(waited, PollMs);
    }
    if (!lost)
        Flush(port, WriteTimeoutMs); // what was sent just before Close still goes out
    port.close();
}

TTCPThread::TTCPThread(TComm &comm, const QString &host, quint16 port)
    : TRXThread(comm), FHost(host), FPort(port)
{
}

void TTCPThread::run()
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
    ReportOpen({});

    QElapsedTimer waited;
    while (!isInterruptionRequested()) {
        const bool written = Flush(socket, WriteTimeoutMs);
        waited.start();
        socket.waitForReadyRead(PollInterval());
        const QByteArray bytes = socket.readAll();
        if (!bytes.isEmpty())
            Feed(bytes);
        if (!written || socket.state() != QAbstractSocket::ConnectedState) {
            // Reset or closed by the peer: stop reading; the next send reports the error.
            Lose(socket.errorString());
            socket.abort();
            return;
        }
        if (bytes.isEmpty())
            PauseIfEarly(waited, PollMs);
        else if (!InFrameMode())
            PauseIfEarly(waited, TextStrideMs);
    }
    Flush(socket, WriteTimeoutMs);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(WriteTimeoutMs);
}
