#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// What the simulated device says about itself in its version answer.
struct SimIdentity {
    QString FirmwareVersion = QStringLiteral("2.6.1");
    QString DeviceName = QStringLiteral("Kestrimo-3");
    QString SerialNumber = QStringLiteral("K3-20417");
    // Family 101 (supported), NMEA 2000 interface present, host kind 0 (serial).
    quint16 Capabilities = 0xA010;
    // false: the version answer ends after the serial number.
    bool SendCapabilities = true;
    // Sent verbatim instead of the four hex digits of Capabilities (for broken words such as
    // "G013" or "A0130").
    std::optional<QString> CapabilityText;

    bool hasN2K() const { return Capabilities & 0x0010; }
};

// The device's whole configuration, field by field as its reports carry it.
struct SimConfig {
    int BaudHost = 3; // host-port speed code 0..9 (CF field 2), 38400 from the factory
    int BaudIn1 = 0;
    int BaudIn2 = 0;
    int BaudIn3 = 0;
    int BaudIn4Out1 = 3; // AIS receivers talk at 38400
    int BaudOut2 = 0;
    int PrioTimeout = 1;
    std::array<QString, 5> TalkerId; // inputs 1..4, conversions; empty = keep the talker
    QString TagSource = QStringLiteral("KM3");
    quint32 RouteOut1 = 0x9F; // inputs 1..4, conversions, NMEA 2000
    quint32 RouteOut2 = 0x9F;
    std::array<int, 4> ModeIn = {0, 0, 0, 0};
    int ModeOut1 = 0;
    int ModeOut2 = 0;
    std::array<int, 4> PrioIn = {0, 0, 0, 0};
    int PrioN2K = 0;
    quint32 Options = 0;
    quint32 N2KOptions = 0x0000008B; // RMC, GGA, VTG, ZDA generated from NMEA 2000
    // Gateway devices: main, inputs 1..4, conversions.
    std::array<int, 6> DevFunc = {1, 0, 0, 0, 0, 0};
    std::array<int, 6> DevInst = {0, 1, 2, 3, 4, 5};
    // Source addresses on the NMEA 2000 network as decimal text, "-" when none is held.
    std::array<QString, 6> N2KAddress = {QStringLiteral("35"), QStringLiteral("36"),
                                         QStringLiteral("37"), QStringLiteral("38"),
                                         QStringLiteral("39"), QStringLiteral("40")};
};

// The three tables, each row as the raw field texts of its report.
struct SimTables {
    QList<QStringList> Routing; // FL fields 2..: sentence, input mask, divisor, output mask, source
    QList<QStringList> Modbus;  // MB fields 3..: record fields 1..10
    QList<QStringList> Mob;     // MOB fields 2..: MMSI, mark
};

// How one configuration report goes wrong on purpose.
enum class ReportFault {
    None,
    Omit,       // not sent at all
    NonNumeric, // its first numeric field is no number
    Short,      // its last field is missing
    NotR,       // field 1 is "X" instead of "R"
};

// Misbehaviour on purpose, for the error paths of the program.
struct SimFaults {
    bool Silent = false; // never answers; the data stream goes on
    // > 0: the link behaves as at a wrong speed (nothing goes out, commands are lost) until the
    // n-th version query arrives; from that query on everything works.
    int AnswerNth = 0;
    bool MalformedStream = false; // garbage, overlong, cut and doubly started lines now and then
    int AnswerDelayMs = 0;
    // Keyed by report type: "CF" .. "NO", "FL", "MB", "MOB", "RDY".
    QHash<QString, ReportFault> Reports;
};
