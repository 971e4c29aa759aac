#pragma once

#include "core/DeviceConfig.h"
#include "core/DeviceTables.h"
#include "core/ProfileFile.h"
#include "core/Session.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The configuration file: TDeviceConfig, the device's identity and the three tables in a profile
// file. Key names, value forms and section order are an interface shared with files written by
// older versions of the tool, so they stay exactly as they are.

// The outcome of reading a file. Messages are shown in order; when Stopped is true the read ended
// at a broken table row (its message is the last one) and nothing may be sent.
struct TConfigRead {
    QStringList Messages;
    bool Stopped = false;
    // The file has none of the configuration's sections (Stopped is set as well).
    bool NoConfiguration = false;
};

namespace ConfigFile {
inline const QString InformationSection = QStringLiteral("Information");
inline const QString ConfigurationSection = QStringLiteral("Configuration");
inline const QString RoutingSection = QStringLiteral("Filter/Routing");
inline const QString ModbusSection = QStringLiteral("ModBus");
inline const QString MobSection = QStringLiteral("AIS MOB");

inline const QString RouteError = QStringLiteral("Error reading default route from INI file");
inline const QString OptionsError = QStringLiteral("Error reading options from INI file");
inline const QString RoutingTableError = QStringLiteral("Error reading routing table from INI file");

// True when the file has at least one of the sections a configuration is written in.
bool IsConfigurationFile(const TProfileFile &file);

// The values of config and tables that lie outside what the program's lists and the tables allow,
// one line each ("Divisor 200 of routing row 3 (GPRMC) lies outside 0..99"). They are written
// and sent as they are; the user is told once.
QStringList ValuesOutsideRanges(const TDeviceConfig &config, const TDeviceTables &tables);

// Reads the file's configuration into config (keys that fail to read leave their fields as they
// were) and its tables into tables (emptied first, rows beyond a table's capacity dropped).
TConfigRead Read(const TProfileFile &file, TDeviceConfig &config, TDeviceTables &tables);

// Replaces the configuration and table sections of file with these; "Information" gets its four
// keys (the identity is written for the reader, never read back), everything else in the file stays.
void Write(TProfileFile &file, const TDeviceConfig &config, const TDeviceIdentity &identity,
           const TDeviceTables &tables);

// The "Information" keys of a file, as far as they are there.
TDeviceIdentity ReadIdentity(const TProfileFile &file);

// The "Configuration" keys and their values in file form, in the order they are written.
QList<std::pair<QString, QString>> ConfigurationValues(const TDeviceConfig &config);

// Table rows in file form.
QString RouteValue(const TRouteRow &row);
QString ModbusValue(const TModbusRow &row);
} // namespace ConfigFile

// One difference between the device's configuration and a file's.
struct TConfigDifference {
    enum TKind { Setting, RowAdded, RowRemoved, RowChanged };
    TKind Kind = Setting;
    QString Section; // "Configuration" or a table section
    QString Name;    // the key of a setting, the sentence, register or MMSI of a row
    QString DeviceValue;
    QString FileValue;
    // One line for the user: "Baud In1: 4800 -> 9600", "Filter/Routing: added GPRMC,01,0,30,255".
    QString Text() const;
};

// What loading the file's configuration would change in the device's, setting by setting and row
// by row. Rows are matched by their sentence and source address, their slave and register, their
// MMSI.
QList<TConfigDifference> CompareConfigurations(const TDeviceConfig &device, const TDeviceTables &deviceTables,
                                               const TDeviceConfig &file, const TDeviceTables &fileTables);
