#pragma once

#include "core/Comms.h"
#include "core/PortAccess.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

class QIODevice;
class QTimer;

// The receive thread of a serial or TCP channel. It creates, owns and destroys its port inside
// run(), since QSerialPort and QTcpSocket may only be used by one thread, and runs its own event
// loop: it wakes when bytes arrive or when the user-interface thread has posted bytes to send,
// never for a clock. The outbox is plain bytes under a mutex, so that no implicitly shared
// buffer is ever used by two threads.
class TRXThread : public QThread {
public:
    explicit TRXThread(TComm &comm);

    // Starts the thread and waits until the port is open; the error text when it is not.
    QString StartAndWait();
    // Any thread: asks the thread to end; what was posted before still goes out.
    void Stop();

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

    // After wait(): what the ended thread did happens before what follows, for the thread
    // sanitizer too (QThread::wait orders them by means it cannot see).
    void Joined();

protected:
    void run() final;
    // The thread body: opens the port, serves it, closes it.
    virtual void RunPort() = 0;
    // Thread side. Serve runs the event loop with the open device until Stop or a loss;
    // opened reports the open to StartAndWait.
    void Serve(QIODevice &device);
    void ReportOpen(const QString &error);
    void Lose(const QString &error);
    void Feed(const char *bytes, qsizetype n);
    // Queues the held lines when the lock is free at once, else tries again shortly: the thread
    // goes on reading and writing while the window holds the lock.
    void Deliver();
    // Writes the outbox; false when the write failed.
    bool Flush(QIODevice &device);
    // Reads what has arrived; false when the device reported a failure.
    void ReadAll(QIODevice &device);
    bool InFrameMode() const { return FFrameMode.load(std::memory_order_relaxed); }

    TComm &FComm;

private:
    mutable std::mutex FMutex; // guards FOutbox, FWakePending, FWaker and FLostError
    std::string FOutbox;
    bool FWakePending = false;
    class TWaker;
    TWaker *FWaker = nullptr; // lives in this thread while its loop runs
    QIODevice *FDevice = nullptr; // thread side only
    QString FLostError;
    std::promise<QString> FOpened;
    bool FReported = false;
    std::atomic<bool> FFrameMode{false};
    std::atomic<bool> FResetLine{false};
    TLineAssembler FLine;
    std::vector<TQueuedLine> FLines; // lines not queued yet, in order: those of one read, or
                                     // all read while the window held the lock
    quint64 FHeldDropped = 0;        // lines with no room here, after the last held line
    QTimer *FRetry = nullptr;        // thread side: the next try while the lock is held
    std::vector<char> FReadBuffer;
};

class TSerialThread : public TRXThread {
public:
    TSerialThread(TComm &comm, const QString &portName, qint32 speed);
    // Why the port would not open, and the system's own text; read after StartAndWait failed.
    TPortFailure Failure() const { return FFailure; }
    QString SystemText() const { return FSystemText; }

protected:
    void RunPort() override;

private:
    const QString FPortName;
    const qint32 FSpeed;
    TPortFailure FFailure = TPortFailure::Other;
    QString FSystemText;
};

class TTCPThread : public TRXThread {
public:
    TTCPThread(TComm &comm, const QString &host, quint16 port);

protected:
    void RunPort() override;

private:
    const QString FHost;
    const quint16 FPort;
};
