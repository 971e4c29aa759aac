#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A pair of connected pseudo-terminals made by socat: whatever is written to one path can be
// read from the other, like the two ends of a serial cable. socat ends with the object.
//
//     SocatPair pair;
//     QVERIFY2(pair.start(), qPrintable(pair.errorText()));
//     comm.Open(1, pair.first(), 7);   // the program's end
//     QSerialPort device(pair.second()); ...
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
    bool isRunning() const;

    QString first() const { return FFirst; }
    QString second() const { return FSecond; }
    QString errorText() const { return FError; }

private:
    QProcess FProcess;
    QString FFirst;
    QString FSecond;
    QString FError;
};
