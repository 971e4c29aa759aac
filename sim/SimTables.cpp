#include "sim/SimTables.h"

#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "sim/SimSentences.h"

namespace SimTableCommands {

namespace {

QStringList fields(QByteArrayView line, int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(FieldOf(line, first + i));
    return out;
}

bool isHex(const QString &s, int maxDigits)
{
    bool ok = false;
    s.toUInt(&ok, 16);
    return ok && !s.isEmpty() && s.size() <= maxDigits;
}

bool isDecimal(const QString &s)
{
    bool ok = false;
    s.toUInt(&ok, 10);
    return ok;
}

} // namespace

QString ModbusStatus(const QStringList &record)
{
    bool ok = false;
    const int slave = record.value(0).toInt(&ok);
    if (!ok || slave < 1 || slave > 247)
        return QStringLiteral("FC");
    if (slave == 99)
        return QStringLiteral("FF");
    const int reg = record.value(1).toInt(&ok);
    if (!ok || reg > 49999)
        return QStringLiteral("02");
    return QStringLiteral("00");
}

bool Apply(SimTables &tables, int type, QByteArrayView line)
{
    const bool erase = FieldOf(line, 2) == "DELETE";
    switch (type) {
    case stFL: {
        if (erase) {
            tables.Routing.clear();
            return true;
        }
        // sentence, input mask (hex), divisor, output mask (hex), source address
        const QStringList row = fields(line, 2, 5);
        if (row[0].isEmpty() || !isHex(row[1], 2) || !isDecimal(row[2]) || !isHex(row[3], 2)
            || !isDecimal(row[4]) || tables.Routing.size() >= RoutingRows)
            return false;
        tables.Routing << row;
        return true;
    }
    case stMB: {
        if (erase) {
            tables.Modbus.clear();
            return true;
        }
        if (FieldOf(line, 2) != "X" || tables.Modbus.size() >= ModbusRows)
            return false;
        QStringList row = fields(line, 3, 9);
        row << ModbusStatus(row);
        tables.Modbus << row;
        return true;
    }
    case stMOB: {
        if (erase) {
            tables.Mob.clear();
            return true;
        }
        if (tables.Mob.size() >= MobRows)
            return false;
        tables.Mob << QStringList{QString::fromLatin1(FieldOf(line, 2)), QStringLiteral("V")};
        return true;
    }
    default: return false;
    }
}

QByteArray ModbusReadBack(const SimTables &tables)
{
    QByteArray all;
    for (const QStringList &row : tables.Modbus)
        all += SimSentence("PZRTMB,R,X," + row.join(u',').toLatin1());
    all += SimSentence("PZRTRDY");
    return all;
}

SimTables DemoTables()
{
    SimTables t;
    t.Routing = {{"GPRMC", "01", "0", "21", "255"},
                 {"HCHDG", "02", "5", "02", "255"},
                 {"IIMWV", "14", "0", "33", "255"},
                 {"GPGGA", "80", "0", "30", "5"}};
    const QList<QStringList> modbus = {{"1", "100", "H", "F", "R", "1", "C", "C", "ENGINE1"},
                                       {"2", "30001", "I", "U", "", "0", "P", "B", "OILPRESS"},
                                       {"99", "10", "H", "I", "", "0", "T", "R", "TANK"},
                                       {"3", "65000", "H", "L", "R", "2", "V", "V", "BATTERY"}};
    for (QStringList row : modbus) {
        row << ModbusStatus(row);
        t.Modbus << row;
    }
    t.Mob = {{"972123456", "A"}, {"972654321", "V"}};
    return t;
}

} // namespace SimTableCommands
