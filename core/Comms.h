#pragma once

#include "core/PortAccess.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>
#include <stdexcept>

#if defined(__SANITIZE_THREAD__)
#define QVL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVL_TSAN 1
#endif
#endif
#ifdef QVL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

class QUdpSocket;

// The error of the device link. Handlers that the program names catch exactly this.
class ECommError : public std::runtime_error {
public:
    explicit ECommError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// One bootloader frame as held in memory (not a wire format).
struct TFrameRecord {
    quint16 length = 0;
    quint8 data[1024] = {};
};

// Cuts a byte stream into sentence lines: a line starts at '$', '!' or '\', ends with LF and
// is at most 128 characters long; longer lines are dropped whole.
class TLineAssembler {
public:
    template <typename Sink> void Feed(const char *bytes, qsizetype n, Sink &&sink);
    void Reset() { State = 0; }

    quint8 State = 0; // 0 idle, 2 collecting
    quint16 Length = 0;
    char Line[129] = {};
};

// Assembles the byte-stuffed bootloader frames: 0xFE starts a frame, 0xFD ends it and 0xFF makes
// the next byte plain data. One thread feeds it, another takes the finished frame. The hand-over
// is the state byte alone: the feeder fills Frame, then sets 3, and leaves Frame alone until the
// taker has copied it and set the state back to 0.
class TFrameAssembler {
public:
    void Feed(quint8 byte);
    // True when a frame was waiting: it is copied to out and the assembler is idle again.
    bool TakeFrame(TFrameRecord &out);
    // Takes a frame that is waiting, or else sets the state to 0; true when a frame was taken.
    bool TakeFrameOrReset(TFrameRecord &out);
    void Reset() { State.store(0, std::memory_order_release); }

    std::atomic<quint8> State{0}; // 0 idle, 2 collecting, 3 frame complete, 4 after an escape byte
    quint16 Length = 0;           // feeder only
    TFrameRecord Frame;           // the last complete frame
};

// The bytes on the wire for one frame: 0xFE, the data with every byte of 0xFD or more preceded
// by 0xFF, then 0xFD. A length beyond the record's 1024 bytes is cut to 1024.
QByteArray EncodeFrame(const TFrameRecord &record);

// Bits per second for a host speed index 0..8; any other index gives 115200.
qint32 SerialSpeed(int index);

// The serial ports of the machine, sorted by the number that ends their names (COM2 before
// COM10, /dev/ttyUSB2 before /dev/ttyUSB10); names without a number follow, by text.
// The paths listed in QVL_SERIAL_PORTS (colon-separated) are offered too, since
// pseudo-terminals and other virtual ports are not enumerated. On Linux and macOS the names are
// the device paths (/dev/ttyUSB0), which is what opening a port needs there.
QStringList GetSerialPorts();
// The sort rule on its own: a strict order, by trailing number, then by text.
bool SerialPortLess(const QString &a, const QString &b);

// The lock of the received-line queue: a QRecursiveMutex that also tells the thread sanitizer
// about itself. QRecursiveMutex locks inside the Qt library, which the sanitizer cannot see, so a
// sanitized build would otherwise report every queue access as a race.
class TCommLock : public QRecursiveMutex {
public:
    void lock()
    {
        QRecursiveMutex::lock();
        Acquired();
    }
    bool tryLock(int timeout = 0)
    {
        const bool locked = QRecursiveMutex::tryLock(timeout);
        if (locked)
            Acquired();
        return locked;
    }
    bool try_lock() { return tryLock(); }
    void unlock()
    {
#ifdef QVL_TSAN
        __tsan_release(this);
#endif
        QRecursiveMutex::unlock();
    }

private:
    void Acquired()
    {
#ifdef QVL_TSAN
        __tsan_acquire(this);
#endif
    }
};

class TRXThread;

// Milliseconds of the monotonic clock that stamps received lines as they arrive.
qint64 ArrivalClockMs();

// One received line as the queue holds it.
struct TQueuedLine {
    TQueuedLine(QByteArray line, qint64 arrivedMs = ArrivalClockMs())
        : Line(std::move(line)), ArrivedMs(arrivedMs) {}
    TQueuedLine(const char *line, qsizetype n, qint64 arrivedMs = ArrivalClockMs())
        : Line(line, n), ArrivedMs(arrivedMs) {}
    QByteArray Line;           // with its CR LF
    qint64 ArrivedMs;          // ArrivalClockMs() when the receiving side assembled it
    quint64 DroppedBefore = 0; // lines the queue had no room for just before this one
};

// The one communication channel of the program: serial, UDP or TCP.
class TComm : public QObject {
    Q_OBJECT
public:
    explicit TComm(QObject *parent = nullptr);
    ~TComm() override; // closes an open channel and waits for its receive thread

    // kind 1 serial (address = port name, option = speed index), 2 UDP (address = host[:port],
    // option 1 = accept datagrams from that host only), 3 TCP (address = host[:port]).
    // Returns Kind afterwards; a serial port that cannot be opened returns 0.
    // UDP and TCP failures throw ECommError with the network error's text.
    quint8 Open(int kind, const QString &address, int option);
    // Why the last serial Open failed: the device path and what the user can do about it.
    QString OpenError() const { return FOpenError; }
    // The same failure as a kind, and the system's own text, for callers with words of their own.
    TPortFailure OpenFailure() const { return FOpenFailure; }
    QString OpenSystemText() const { return FOpenSystemText; }
    // Closes whatever is open and waits until the receive thread has ended.
    void Close();
    // Frames and sends one line; nothing happens without an open channel.
    // A TCP connection that has been lost throws ECommError.
    void SendText(const QByteArray &text);
    // A line went out through SendText() less than ms ago, on this channel (any sender: the
    // window, its device list, a text file).
    bool SentWithin(int ms) const
    {
        const qint64 sent = FLastSentMs.load(std::memory_order_relaxed);
        return sent >= 0 && ArrivalClockMs() - sent < ms;
    }
    // For this long after a line was sent an answer is due: the receive thread reads the bytes
    // as they come and the window drains the lines as they come.
    static constexpr int AnswerWindowMs = 1000;
    bool AnswerDue() const { return SentWithin(AnswerWindowMs); }

    // Frame mode runs inside a drain that holds the queue lock (the upload starts from the
    // bootloader's announcement), so nothing of it takes that lock: frames leave through the
    // receive thread's outbox, which has a mutex of its own, replies come back through the
    // assembler's atomic state byte, and a receive thread that waits for the lock with a line
    // gives the line up once frame mode has begun.
    void EnterFrameMode();
    void LeaveFrameMode();
    // Serial and TCP only; a lost TCP connection throws ECommError.
    void SendFrame(const TFrameRecord &record);
    // 3 a frame arrived (copied to record), 5 none within 2000 ms, 0 at once when not serial/TCP.
    quint8 WaitFrame(TFrameRecord &record);

    quint8 Kind() const { return FKind; }
    // The bits per second and the port name of the open serial channel (0 and "" otherwise).
    qint32 SerialBaud() const { return FKind == 1 ? FSerialBaud : 0; }
    QString SerialPortName() const { return FKind == 1 ? FSerialPort : QString(); }
    int PortNumber = 10110;
    bool OnlyFromHost = false;

    // The queue of received lines (each with its CR LF), guarded by Lock(). It holds at most
    // MaxQueuedLines lines; beyond that a data line is dropped and counted, while the device's
    // own "$PZRT" lines (TAG block or not) still find room up to MaxQueuedAnswers, far more
    // than any exchange sends, so that no flood can grow the queue without bound.
    static constexpr size_t MaxQueuedLines = 4096;
    static constexpr size_t MaxQueuedAnswers = 65536;
    TCommLock &Lock() { return FLock; }
    std::deque<TQueuedLine> &Queue() { return FQueue; }
    // Under Lock(), once the queue is empty: lines dropped after the last queued one, which no
    // queued line carries yet; the count starts again from 0.
    quint64 TakeDroppedTail();
    // Under Lock(), at the start of a drain: the next line queued sends LinesQueued again.
    void DrainStarted();
    // Any thread: a line of the device's own ("$PZRT", TAG block or not) came into the queue
    // since the last drain started. It sends LinesQueued once more even while a wake-up is
    // posted, so that an answer need not wait for the pace of a stream.
    bool AnswerQueued() const { return FAnswerQueued.load(std::memory_order_acquire); }

    // The UDP peer host text; public for the receiver.
    QString PeerHost;

    // Called for each received UDP datagram (user-interface thread).
    void UDPRead(const QByteArray &data, const QHostAddress &sender);

    // The port the UDP receiver is bound to (0 when not bound).
    quint16 LocalUdpPort() const;

    // Lines assembled since the channel was opened, and of those the lines the queue had no
    // room for (any thread may read these).
    quint64 ReceivedLines() const { return FReceived.load(std::memory_order_acquire); }
    quint64 DroppedLines() const { return FDropped.load(std::memory_order_relaxed); }

    // True while a serial or TCP receive thread is still reading: false once the port vanished
    // or the connection was lost (Kind stays until Close).
    bool Receiving() const;
    // A serial or TCP channel whose port or connection is gone, and what was said about it.
    bool Lost() const { return (FKind == 1 || FKind == 3) && !Receiving(); }
    QString LostError() const;

signals:
    // A line came into the empty queue (or the first since a drain started), or the receive
    // thread ended. Emitted by whichever thread assembled the line.
    void LinesQueued();

private:
    // Receive threads: queues the lines and then counts droppedAfter as dropped after the last
    // of them, when the lock is free at once; false otherwise, and nothing changed.
    bool TryPushLines(std::vector<TQueuedLine> &lines, quint64 &droppedAfter);
    // Under the lock, or on the user-interface thread (UDP), which takes none.
    void QueueLines(std::vector<TQueuedLine> &lines, quint64 &droppedAfter);
    void PushOne(TQueuedLine &line);
    // Whether a line finds room behind queued others (the queue's bounds above).
    static bool HasRoom(size_t queued, const TQueuedLine &line);
    void WakeConsumer();
    void WatchThread(TRXThread &thread);
    void ParseNetworkAddress(const QString &address, QString &host);
    void ReadDatagrams();
    void Post(const QByteArray &bytes);

    quint8 FKind = 0;
    qint32 FSerialBaud = 0;
    QString FSerialPort;
    QString FOpenError;
    TPortFailure FOpenFailure = TPortFailure::Other;
    QString FOpenSystemText;
    TCommLock FLock;
    std::deque<TQueuedLine> FQueue;
    quint64 FDroppedTail = 0;  // under FLock: dropped since the last queued line
    bool FWakePosted = false;  // under FLock: LinesQueued sent, no drain started since
    std::atomic<bool> FAnswerQueued{false}; // written under FLock
    std::atomic<qint64> FLastSentMs{-1};     // ArrivalClockMs() of the last SendText()
    std::atomic<quint64> FReceived{0};
    std::atomic<quint64> FDropped{0};
    QUdpSocket *FUdp = nullptr;       // the UDP receiver, user-interface thread
    TLineAssembler FUdpAssembler;
    QHostAddress FUdpPeer;            // PeerHost resolved for sending
    std::unique_ptr<TRXThread> FThread; // serial or TCP receive thread
    friend class TRXThread;
};

template <typename Sink> void TLineAssembler::Feed(const char *bytes, qsizetype n, Sink &&sink)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (State == 0) {
            if (c == '$' || c == '!' || c == '\\') {
                Line[0] = c;
                Length = 1;
                State = 2;
            }
            continue;
        }
        if (Length >= 128) { // the line is too long: drop it whole
            State = 0;
            continue;
        }
        Line[Length++] = c;
        if (c == '\n') {
            Line[Length] = 0;
            sink(Line, qsizetype(Length));
            State = 0;
        }
    }
}
