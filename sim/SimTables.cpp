/*
 * Keeps the tables as a device with narrow fields would: Apply() checks or shortens a row, puts it
 * in the device's form and appends it, or returns false with the tables unchanged. ModbusStatus()
 * derives the last field of a Modbus row, and ModbusReadBack() turns the stored rows into report
 * lines. DemoTables() and AddOversizedRows() fill tables directly, past the checks in Apply().
 */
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
    // The length limit also bounds the value: two digits reach at most FF, so 1FF fails.
    return ok && !s.isEmpty() && s.size() <= maxDigits;
}

// A decimal number 0..last in plain digits.
bool byteNumber(const QString &s, uint last, uint &value)
{
    if (s.isEmpty() || s.size() > 3)
        return false;
    // isDigit() also accepts digits of other scripts, which the second test turns away; signs and
    // spaces fail the first. So 007 gives 7, but +7 is refused.
    for (const QChar ch : s)
        if (!ch.isDigit() || ch.unicode() > '9')
            return false;
    value = s.toUInt();
    // An out-of-range number such as 256 is still written to value, so use it only after a true
    // result.
    return value <= last;
}

// What the device keeps of a text field: its first width characters.
QStringList cut(QStringList fields, int width)
{
    for (QString &f : fields)
        f.truncate(width);
    return fields;
}

constexpr int SentenceWidth = 10;
constexpr int FieldWidth = 15;

} // namespace

QString ModbusStatus(const QStringList &record)
{
    bool ok = false;
    const int slave = record.value(0).toInt(&ok);
    if (!ok || slave < 1 || slave > 247)
        return QStringLiteral("FC");
    // Tested before the register, so slave 99 yields FF whatever its register holds.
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
        // sentence, input mask (hex), divisor, output mask (hex), source address; the device keeps
        // the sentence's first ten characters and the numbers in a byte each, and reports them in
        // its own form.
        const QStringList row = fields(line, 2, 5);
        uint divisor = 0, source = 0;
        if (row[0].isEmpty() || !isHex(row[1], 2) || !byteNumber(row[2], 255, divisor) || !isHex(row[3], 2)
            || !byteNumber(row[4], 255, source) || tables.Routing.size() >= RoutingRows)
            return false;
        // A single digit gets a leading zero and letters become capitals: 5 is stored as 05, a0 as
        // A0.
        auto hex2 = [](const QString &h) { return QString::number(h.toUInt(nullptr, 16), 16).toUpper().rightJustified(2, u'0'); };
        tables.Routing << QStringList{row[0].left(SentenceWidth), hex2(row[1]), QString::number(divisor),
                                      hex2(row[3]), QString::number(source)};
        return true;
    }
    case stMB: {
        if (erase) {
            tables.Modbus.clear();
            return true;
        }
        if (FieldOf(line, 2) != "X" || tables.Modbus.size() >= ModbusRows)
            return false;
        QStringList row = cut(fields(line, 3, 9), FieldWidth);
        // ModbusReadBack() sends the row as it stands, so the status has to be the last of the ten
        // fields.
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
        tables.Mob << QStringList{QString::fromLatin1(FieldOf(line, 2)).left(FieldWidth), QStringLiteral("V")};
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
    // Closes the list, so an empty table still gives this one sentence.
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
    // The statuses come out as 00, 00, FF for slave 99 and 02 for register 65000.
    for (QStringList row : modbus) {
        row << ModbusStatus(row);
        t.Modbus << row;
    }
    t.Mob = {{"972123456", "A"}, {"972654321", "V"}};
    return t;
}

void AddOversizedRows(SimTables &tables)
{
    // Apply() would cut the first sentence to GPRMCABCDE and refuse the second row, whose input
    // mask has three digits.
    tables.Routing << QStringList{"GPRMCABCDEF", "01", "0", "21", "255"} << QStringList{"GPVTG", "1FF", "0", "20", "255"};
    // The last text has 16 characters, one more than FieldWidth lets through.
    QStringList modbus{"4", "200", "H", "I", "", "0", "T", "C", "ENGINEROOMTEMP12"};
    modbus << ModbusStatus(modbus);
    tables.Modbus << modbus;
}

} // namespace SimTableCommands
