#pragma once

#include "core/AnswerTimeout.h"
#include "core/DeviceRead.h"
#include "core/Session.h"
#include "core/SpeedSearch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class TComm;

// The exchanges with one device, without a window: which exchange runs (the command state),
// its time-out, the speed search, identification, the whole-configuration read, the table and
// database reads and the hand-over to the bootloader. It sends through the channel and takes
// the received lines from whoever drains the queue (the window's drain, or the blocking pump of
// TConfigSession); it blocks nowhere and tells its owner by signals.
class TDeviceSession : public QObject {
    Q_OBJECT
public:
    // The command states; the numbers are the ones the window has always shown and tested.
    enum TState : quint8 {
        csIdle = 0,
        csSpeedSearch = 1,   // a version query at each host speed, fastest first
        csRouteCapture = 2,  // every line with a TAG block names a route
        csIdentify = 3,      // the version query
        csReadConfig = 4,    // the configuration query, its reports up to "PZRTRDY"
        csModbusWait = 5,    // after a Modbus store, before its read-back
        csModbusRead = 6,    // the Modbus table's read-back up to "PZRTRDY"
        csDatabaseRead = 7,  // the navigation database, up to its empty entry
        csBootloaderWait = 8, // the reset sent, waiting for the bootloader's announcement
        csRestartWait = 9,   // the upload done (or not), waiting for the application's version answer
    };

    explicit TDeviceSession(TComm &comm, QObject *parent = nullptr);
    // Without a channel yet: the window makes its channel after its controls.
    explicit TDeviceSession(QObject *parent = nullptr);
    void SetChannel(TComm *comm) { FComm = comm; }

    // Milliseconds to wait for the answer of an exchange (the window's TimeOutTimer); for the
    // whole-configuration read, for its first answer and, once the device has started
    // answering, for all of it from the query on. 0 waits without end.
    int AnswerTimeout = 2000;
    int ReadFirstTimeout = 2000;
    int ReadTimeout = 10000;
    // Milliseconds between the speeds of the speed search.
    int SpeedStepMs = 200;
    // The owner's own send path (the window's logs and notices a lost link itself); without
    // one the session sends on the channel and fails the exchange on an error.
    std::function<bool(const QByteArray &)> SendLine;
    // Asked first when the time-out runs out, with the state it ran out in; true when the owner
    // has dealt with it (the window's firmware update), false for the session's own course.
    std::function<bool(quint8 state)> TimeOutFilter;

    // Identification takes a bare "$PZRTVER" too (the window's has always done so: over "UDP
    // All" its own query heard back shows a live network); otherwise that is a query, no answer.
    bool TakeBareVersion = false;

    quint8 State() const { return FState; }
    // The state byte itself, for an owner that sets the states of its own exchanges (the
    // window); such a change sends no stateChanged().
    quint8 &StateRef() { return FState; }
    bool Busy() const { return FState != csIdle; }

    // The time-out (AnswerTimeout, objectName "TimeOutTimer") and the speed search's steps
    // (SpeedStepMs, "ABTimer").
    QTimer *const TimeOutTimer;
    QTimer *const ABTimer;
    // The time-out of the running exchange, with the text it reports. An owner that sets the
    // state of an exchange itself starts it with TimeOut.StartTimeOut(message): AnswerTimeout,
    // then failed() and timedOut() with message.
    TAnswerTimeout TimeOut;
    // The speed search's index and steps; its answers come as Speed's signals.
    TSpeedSearch *const Speed;

    // The version query alone: identified() and back to idle.
    bool Identify();
    // The version query, the checks that the device is of this family and runs firmware this
    // program configures, then the whole-configuration read into Reading(): configurationRead()
    // when "PZRTRDY" came, failed() otherwise.
    bool Read();
    // The configuration query alone, for a device whose firmware Read() refuses.
    bool ReadConfiguration();
    // The configuration query of a read whose answers the owner takes itself (the window's),
    // with the same limits as ReadConfiguration() and no copy kept here.
    bool QueryConfiguration();
    // After a Modbus store: waits AnswerTimeout, then asks for the table back (modbusReadStarted(),
    // rows as answerReceived(), modbusTableRead() at "PZRTRDY").
    void ReadModbusTableAfterStore();
    // The navigation database: entries as answerReceived() until the empty one ends it.
    bool ReadDatabase();
    // From speed index fromIndex down to 0: each step sends a version query and then asks for
    // the next lower speed by Speed's speedSelected(); any line received ends the search with
    // speedFound() and that line, the last speed without one with speedSearchEnded().
    void StartSpeedSearch(int fromIndex);
    // Every line with a TAG block goes out as capturedLine() until StopRouteCapture().
    void StartRouteCapture();
    void StopRouteCapture();
    // The reset into the bootloader: bootloaderStarted() at its announcement, failed() with
    // "Bootloader: Initialisation failed" when none comes within AnswerTimeout.
    bool StartBootloaderHandOver();
    // After the upload: waits for the restarted application's version answer (deviceRestarted()),
    // failed() with "The firmware update failed" when none comes within AnswerTimeout.
    void AwaitRestart();

    // Ends whatever runs, silently (Disconnect, Cancel).
    void Stop();
    // The channel is gone: the running exchange fails with text.
    void ConnectionLost(const QString &text);
    // One received line (with its CR LF), from whoever drains the queue.
    void HandleLine(const QByteArray &line);
    // The time-out of the running exchange, as its timer calls it; public for tests.
    void TimeOutTimerTimer();

    // What the session's own reads gathered: the snapshot, the problems, whether it came whole.
    const TDeviceRead &Reading() const { return FRead; }
    QString Error() const { return FError; }

signals:
    // The device's version answer to identification or to the speed search.
    void identified(const TDeviceIdentity &identity, const QByteArray &line);
    // A configuration, table or database answer of the running read, as received.
    void answerReceived(int type, const QByteArray &line);
    // A configuration answer whose fields did not convert; what was read before it stays.
    void problem(const QString &text);
    void progress(const QString &text);
    void configurationRead();
    void modbusReadStarted();
    void modbusTableRead();
    void databaseRead();
    void capturedLine(const QByteArray &line);
    void bootloaderStarted(const QByteArray &line);
    void deviceRestarted(const QByteArray &line);
    // The running exchange ended without its answer: a time-out, a lost channel, a device this
    // program does not configure, or a send that failed.
    void failed(const QString &error);
    // The time-out ran out (after failed()) in state: what the user reads.
    void timedOut(const QString &message, quint8 state);
    void stateChanged(quint8 state);

private:
    void Enter(quint8 state);
    bool Send(const QByteArray &text);
    void Fail(const QString &error);
    void HandleVersion(const QByteArray &line);
    bool Begin();
    bool SendConfigurationQuery();

    TComm *FComm = nullptr;
    quint8 FState = csIdle;
    bool FCheckedRead = false;  // identification goes on into the whole read
    bool FKeepSnapshot = false; // the running read is the session's own, into Reading()
    TDeviceRead FRead;
    QString FError;
};
