#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The device's three tables as plain records, for the file format, the session and the
// command-line tool. The window keeps its rows as grid cell text and converts through these.

// One row of the filter and routing table.
struct TRouteRow {
    QString Sentence;           // address to match, up to 10 characters carried
    quint8 InputMask = 0;       // bits 0-5 inputs, 7 NMEA 2000
    quint8 Divisor = 0;         // 0 none, else 1..99
    quint8 OutputMask = 0;      // bits 0, 1, 2, 4 ("W"), 5 ("PC")
    quint8 SourceAddress = 255; // NMEA 2000 source address, 255 for none
};

// One row of the Modbus table: every field is the cell text as the grid shows it.
struct TModbusRow {
    QString SlaveAddress;
    QString RegisterAddress;
    QString RegisterType; // "H" or "I"
    QString DataType;     // "I", "U", "L" or "F"
    bool RFlag = false;
    QString PDigit;
    QString XdrType;
    QString XdrUnits;
    QString XdrId;
    QString Status;       // not stored in files
};

// One row of the AIS MOB list.
struct TMobRow {
    QString Mmsi;       // nine digits
    bool Alarm = false; // the "AL" mark
};

struct TDeviceTables {
    QList<TRouteRow> Routes;   // at most 50
    QList<TModbusRow> Modbus;  // at most 30
    QList<TMobRow> Mob;        // at most 8
    static constexpr int RouteCapacity = 50;
    static constexpr int ModbusCapacity = 30;
    static constexpr int MobCapacity = 8;
};
