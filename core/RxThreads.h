#pragma once

#include "core/Comms.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <future>
#include <mutex>

class QElapsedTimer;
class QIODevice;

// The receive thread of a serial or TCP channel. It creates, owns and destroys its port inside
// run(), since QSerialPort and QTcpSocket may only be used by one thread; everything the
// user-interface thread wants written goes through the outbox.
class TRXThread : public QThread {
public:
    explicit TRXThread(TComm &comm);

    // Starts the thread and waits until the port is open; the error text when it is not.
    QString StartAndWait();

    // User-interface thread: bytes for the port.
    void Post(const QByteArray &bytes);
    // Non-empty once the port or connection is gone.
    QString LostError() const;

    // User-interface thread: switch between text lines and frames. Either way both assemblers
    // start idle.
    void SetFrameMode(bool frames);

    TFrameAssembler Frames;

    // Receive-thread side: whether a finished line should stop waiting for the queue lock.
    // It should once Close asks the thread to end, and once frame mode has begun: the upload
    // runs inside a drain that holds the lock, and a thread stuck with a line could neither
    // write the upload's frames nor read the replies. Frame mode queues no lines anyway.
    static bool StopWaitingForLock();

protected:
    // Thread side.
    void ReportOpen(const QString &error);
    void Lose(const QString &error);
    void Feed(const QByteArray &bytes);
    // Writes the outbox; false when the write failed.
    bool Flush(QIODevice &device, int timeoutMs);
    void PauseIfEarly(const QElapsedTimer &waited, int ms);
    // How long one wait for received bytes may last.
    int PollInterval() const;
    bool InFrameMode() const { return FFrameMode.load(std::memory_order_relaxed); }

    TComm &FComm;

private:
    mutable std::mutex FMutex; // guards FOutbox and FLostError
    QByteArray FOutbox;
    QString FLostError;
    std::promise<QString> FOpened;
    bool FReported = false;
    std::atomic<bool> FFrameMode{false};
    std::atomic<bool> FResetLine{false};
    TLineAssembler FLine;
};

class TSerialThread : public TRXThread {
public:
    TSerialThread(TComm &comm, const QString &portName, qint32 speed);

protected:
    void run() override;

private:
    const QString FPortName;
    const qint32 FSpeed;
};

class TTCPThread : public TRXThread {
public:
    TTCPThread(TComm &comm, const QString &host, quint16 port);

protected:
    void run() override;

private:
    const QString FHost;
    const quint16 FPort;
};
