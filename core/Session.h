#pragma once

#include "core/ConfigSentences.h"
#include "core/DeviceConfig.h"
#include "core/DeviceTables.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TComm;
class TDeviceSession;

// What the device says about itself in its version answer.
struct TDeviceIdentity {
    QString FirmwareVersion;
    QString DeviceName;
    QString SerialNumber;
    QByteArray Capabilities; // four hexadecimal digits, or whatever the device sent
};

// One whole configuration as read from a device or a file.
struct TDeviceSnapshot {
    TDeviceIdentity Identity;
    TDeviceConfig Config;
    TDeviceTables Tables;
    std::array<QString, 6> SourceAddresses; // the NA report's texts; not part of a file
};

// The configuration answers of one read, applied to a snapshot by sentence type. The window's
// answer handlers and the session below use the same rules: a field that does not convert stops
// its sentence, and what was read before it stays.
TAnswerResult ApplyConfigAnswer(int type, QByteArrayView line, TDeviceSnapshot &snapshot);

// A table row that a read kept with less than the device sent: its table (stFL, stMB, stMOB),
// its index in the snapshot's table, and what was cut, one text per field.
struct TRowCut {
    int Type = 0;
    int Row = 0;
    QStringList Cuts;
};

// The commands that write a configuration back, in the order in which a loaded file sends them:
// time-out, speeds, input modes, priorities, talker IDs, routing, options, NMEA 2000 options,
// device functions, device instances. The tables' stores follow them.
QList<QByteArray> ConfigurationCommands(const TDeviceConfig &c);

// The first command of a whole write (configuration, routing and Modbus tables, and the MOB list
// when sendMob) that is too long for one sentence line, as a message; empty when all fit. A row
// that long would be left out of its table without a word, so nothing is sent then.
QString CommandTooLong(const TDeviceSnapshot &snapshot, bool sendMob);

// Reads and writes a whole configuration over an open channel, blocking: the reads are the
// device session's (TDeviceSession) run by a pump of its own, the writes the change commands
// with their pauses. Each call blocks until it is done or its wait runs out; received lines
// that are not its own (live data) are passed to LineSink when set, and lines after the last
// answer stay queued for whoever drains the channel next.
class TConfigSession {
public:
    explicit TConfigSession(TComm &comm);
    ~TConfigSession();

    // Milliseconds to wait for the first answer of each step.
    int AnswerTimeout = 2000;
    // Milliseconds to wait for the rest of a read once the device has started answering.
    int ReadTimeout = 10000;

    // Progress texts for a person ("Reading configuration..."), and every line received.
    std::function<void(const QString &)> Progress;
    std::function<void(const QByteArray &)> LineSink;

    // True when the whole configuration arrived; Error() says why not. Answers with fields that
    // do not convert are kept in Problems and do not fail the read.
    bool Read();
    // The two halves of Read without its checks: the version query alone (the identity goes into
    // Snapshot()), and the configuration query alone, for a device whose firmware Read refuses.
    bool Identify();
    bool ReadConfiguration();
    // Sends the configuration and, when given, the routing and Modbus tables (the MOB list is
    // sent only when sendMob is true). Returns false with Error() when the channel fails.
    bool Write(const TDeviceSnapshot &snapshot, bool sendTables = true, bool sendMob = false);

    const TDeviceSnapshot &Snapshot() const;
    QString Error() const { return FError; }
    QStringList Problems() const;
    // The rows of the last read that the tables could not hold whole.
    QList<TRowCut> Cuts() const;
    // The last ReadConfiguration brought every group, and nothing in it failed to convert.
    bool Whole() const;

private:
    // Starts an exchange of the device session and feeds it the received lines until it ends.
    bool Run(const std::function<bool(TDeviceSession &)> &start);
    bool Send(const QByteArray &text);

    TComm &FComm;
    std::unique_ptr<TDeviceSession> FDevice;
    QString FError;
};
