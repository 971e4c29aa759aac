/*
 * Applies one table command to the simulated tables: DELETE empties the table of that type,
 * otherwise one row is appended as raw field text. A refused command returns false and leaves the
 * tables as they were.
 */
#include "sim/SimTableStore.h"

#include "core/DeviceTables.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"

namespace {

QStringList fields(const QByteArray &line, int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << QString::fromLatin1(FieldOf(line, i));
    return out;
}

} // namespace

bool ApplyTableCommand(const QByteArray &line, int type, SimTables &tables)
{
    // Field 2 is either DELETE or belongs to a new row. Erasing is handled before the capacity
    // test, so a full table can still be emptied.
    const bool erase = FieldOf(line, 2) == "DELETE";
    switch (type) {
    case stFL:
        if (erase) {
            tables.Routing.clear();
        } else {
            if (FieldOf(line, 2).isEmpty() || tables.Routing.size() >= TDeviceTables::RouteCapacity)
                return false;
            tables.Routing << fields(line, 2, 5);
        }
        return true;
    case stMB:
        if (erase) {
            tables.Modbus.clear();
        } else {
            // X only marks a row and is not stored; the nine record fields start at field 3, and
            // the status makes ten.
            if (FieldOf(line, 2) != "X" || tables.Modbus.size() >= TDeviceTables::ModbusCapacity)
                return false;
            // A new row is polled without trouble: status 00.
            tables.Modbus << fields(line, 3, 9) + QStringList{QStringLiteral("00")};
        }
        return true;
    case stMOB:
        if (erase) {
            tables.Mob.clear();
        } else {
            if (FieldOf(line, 2).isEmpty() || tables.Mob.size() >= TDeviceTables::MobCapacity)
                return false;
            tables.Mob << QStringList{QString::fromLatin1(FieldOf(line, 2)), QString()};
        }
        return true;
    default:
        return false;
    }
}
