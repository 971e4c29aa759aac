#pragma once

#include <QString>

#include <sys/types.h>

// A pair of connected pseudo-terminals made by socat: whatever is written to one path can be
// read from the other, like the two ends of a serial cable. socat ends with the object.
//
//     SocatPair pair;
//     QVERIFY2(pair.start(), qPrintable(pair.errorText()));
//     comm.Open(1, pair.first(), 7);   // the program's end
//     QSerialPort device(pair.second()); ...
//
// socat is started with posix_spawn rather than QProcess: a fork of the multi-threaded test
// process makes the thread sanitizer stop reporting, and the serial tests are among those that
// need it most.
class SocatPair {
public:
    SocatPair() = default;
    ~SocatPair();
    SocatPair(const SocatPair &) = delete;
    SocatPair &operator=(const SocatPair &) = delete;

    // True when socat is installed.
    static bool available();

    // Starts socat and waits until both paths are known and data flows; false on failure
    // (errorText() says why).
    bool start(int timeoutMs = 5000);
    // Ends socat at once, as when the device is unplugged: both ends hang up.
    void kill();
    bool isRunning();

    QString first() const { return FFirst; }
    QString second() const { return FSecond; }
    QString errorText() const { return FError; }

private:
    pid_t FPid = 0;
    QString FLogPath; // socat's diagnostics, where it names the two ptys
    QString FFirst;
    QString FSecond;
    QString FError;
};
