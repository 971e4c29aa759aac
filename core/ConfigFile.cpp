/*
 * Converts a device configuration and its tables to and from an INI profile, checks codes against
 * their ranges and lists the differences between two configurations. Read fills the caller's
 * structures and reports through TConfigRead, where Messages holds what the user is told and
 * Stopped marks a read that was broken off. ConfigurationValues is the one list of settings behind
 * both Write and CompareConfigurations, so its key names must match those that Read asks for. The
 * comparison works on the text that would be written and turns it into the window's words only for
 * display.
 */
#include "core/ConfigFile.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/TableSentences.h"
#include "core/VersionCheck.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace ConfigFile {
namespace {

// What the tables carry per field; longer text from a hand-edited file is cut to it.
constexpr int SentenceWidth = RouteSentenceChars;
constexpr int FieldWidth = TableFieldChars;

// The talker ID keys use these names from the third character on, so each must keep its two-letter
// "In" in front of the number.
const char *const InputNames[4] = {"In1", "In2", "In3", "In4"};
// Loops up to GatewayDeviceCount index this array, so that count must not exceed the six names.
// The names are part of the file's keys; changing one makes older files fall back to defaults.
const char *const GatewayNames[6] = {"Host", "In1", "In2", "In3", "In4", "Conv"};

QString key(const char *head, const char *tail) { return QLatin1String(head) + QLatin1String(tail); }

QString hex(quint32 value, int digits)
{
    // rightJustified pads but does not cut: hex(10, 2) gives "0A", while hex(0x1FF, 2) gives
    // "1FF".
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// A profile integer: signed decimal, or hexadecimal after "$", "0x" or "x".
bool readInteger(const QString &text, qint32 &value)
{
    // The sign comes off first, then at most one prefix, so "-$1F" is read as sign, base 16 and
    // the digits "1F". The value is set only on success.
    QString t = text;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 1);
    }
    // Catches empty input as well as a bare sign or prefix such as "-" or "$".
    if (t.isEmpty())
        return false;
    // The characters are checked here because toULongLong is more lenient: it skips surrounding
    // blanks and takes a "0x" of its own in base 16. "$0x1F" therefore fails at the "x".
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        const bool digit = u >= '0' && u <= '9';
        const bool hexLetter = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit && !(base == 16 && hexLetter))
            return false;
    }
    bool ok = false;
    // Fails only for a number beyond 64 bits, since the digits are already known to fit the base;
    // the 32-bit limits are applied below.
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (base == 16) {
        // Hexadecimal covers the whole 32-bit word, as the platform's conversion does.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        // The sign applies to the 32-bit word ("-$1" is -1); unsigned arithmetic keeps "-$80000000"
        // defined.
        const quint32 word = quint32(magnitude);
        // An unsigned word above 0x7FFFFFFF turns negative as well: "$FFFFFFFF" gives -1.
        value = qint32(negative ? 0u - word : word);
        return true;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    // Negated in 64 bits, because 2147483648 does not fit a qint32 before the sign is applied.
    value = negative ? qint32(-qlonglong(magnitude)) : qint32(magnitude);
    return true;
}

// A missing key arrives as empty text, which readInteger rejects, so missing and malformed values
// both give def without a message. The range of the value is not checked here; ValuesOutsideRanges
// does that.
qint32 readIntegerKey(const TProfileFile &f, const QString &name, qint32 def)
{
    qint32 v = 0;
    return readInteger(f.ReadString(ConfigurationSection, name, QString()), v) ? v : def;
}

// Hexadecimal of either case, 1 to 8 digits.
bool readHex(const QString &text, quint32 &value)
{
    const QByteArray latin = text.toLatin1();
    if (latin.size() != text.size())
        return false;
    return ReadHex(latin, value);
}

// Reads two hex masks in order; the first that fails stops the pair with message.
void readMaskPair(const TProfileFile &f, const QString &k1, quint32 &m1, const QString &k2, quint32 &m2,
                  const QString &message, QStringList &messages)
{
    // A mask is assigned only after its text has parsed. A bad first mask leaves both of the
    // caller's masks as they were, a bad second one leaves only m2; either way there is one
    // message for the pair. A missing key counts as "0" and clears its mask.
    quint32 v = 0;
    if (!readHex(f.ReadString(ConfigurationSection, k1, QStringLiteral("0")), v)) {
        messages << message;
        return;
    }
    m1 = v;
    if (!readHex(f.ReadString(ConfigurationSection, k2, QStringLiteral("0")), v)) {
        messages << message;
        return;
    }
    m2 = v;
}

QString tooFewFields(const QString &section, const std::pair<QString, QString> &kv)
{
    // The three texts go into one arg call, which replaces them in a single pass, so a "%2" inside
    // the user's row is not taken for a placeholder.
    return QStringLiteral("Too few fields in the row \"%1=%2\" of section [%3] of the INI file; "
                          "the configuration was not sent")
        .arg(kv.first, kv.second, section);
}

// A blank inside a field that is not quoted ends the field there and shifts every later one.
QString blankInField(const QString &section, const std::pair<QString, QString> &kv)
{
    return QStringLiteral("The row \"%1=%2\" of section [%3] of the INI file has a blank inside a field "
                          "that is not in double quotes; the configuration was not sent")
        .arg(kv.first, kv.second, section);
}

// A field longer than its table carries is cut to fit, and the user is told which.
QString cut(const QString &field, int width, const QString &section, const std::pair<QString, QString> &kv,
            TConfigRead &r)
{
    // A field of exactly width characters passes without a message.
    if (field.size() <= width)
        return field;
    r.Messages << QStringLiteral("The field \"%1\" of the row \"%2=%3\" of section [%4] of the INI file is longer "
                                 "than the %5 characters the table holds; it was cut to \"%6\"")
                      .arg(field, kv.first, kv.second, section)
                      .arg(width)
                      .arg(field.left(width));
    return field.left(width);
}

// The row's fields, or a message and a stop when they cannot be taken as they stand.
bool splitRow(const QString &section, const std::pair<QString, QString> &kv, int count, QStringList &fields,
              TConfigRead &r)
{
    // A stray blank is reported ahead of a short row, because the blank can itself be what upset
    // the field count. More than count fields are accepted, and the callers read only the first
    // count of them.
    bool blankSplit = false;
    fields = SplitTableValue(kv.second, &blankSplit);
    if (blankSplit || fields.size() < count) {
        r.Messages << (blankSplit ? blankInField(section, kv) : tooFewFields(section, kv));
        r.Stopped = true;
        return false;
    }
    return true;
}

// Routing rows; false when the read must stop.
bool readRouteSection(const TProfileFile &f, TDeviceTables &t, TConfigRead &r)
{
    for (const auto &kv : f.ReadSectionValues(RoutingSection)) {
        QStringList fields;
        if (!splitRow(RoutingSection, kv, 5, fields, r))
            return false;
        quint32 in = 0, out = 0;
        qint32 divisor = 0, source = 0;
        // An empty divisor is none; a mask wider than its byte or a divisor beyond the byte the
        // device keeps it in is as unreadable as text.
        const bool divisorOk = fields.at(2).isEmpty()
                               || (readInteger(fields.at(2), divisor) && divisor >= 0 && divisor <= 255);
        // The masks are parsed as 32-bit words, so the comparison with 0xFF must come before the
        // narrowing to quint8 below; "101" would otherwise pass as 01.
        const bool masksOk = readHex(fields.at(1), in) && in <= 0xFF && readHex(fields.at(3), out) && out <= 0xFF;
        // Unlike the divisor, the source address may not be empty: readInteger rejects empty text,
        // and the read stops.
        if (!masksOk || !divisorOk || !readInteger(fields.at(4), source)) {
            // The rows before it alone would replace the device's whole table: nothing is sent.
            r.Messages << RoutingTableError + QStringLiteral(":\r%1=%2\rThe configuration was not sent.")
                                                  .arg(kv.first, kv.second);
            r.Stopped = true;
            return false;
        }
        // Rows beyond the capacity are dropped, but the loop goes on so that they are still
        // checked: an unreadable row past the limit stops the read too. The test stands before
        // cut(), so dropped rows cause no messages about long fields.
        if (t.Routes.size() >= TDeviceTables::RouteCapacity)
            continue;
        // "GPRMC,81,2,03,300" becomes input mask 0x81 (input 1 and NMEA 2000), divisor 2, output
        // mask 0x03 and, since 300 is above 251, source 255.
        TRouteRow row;
        row.Sentence = cut(fields.at(0), SentenceWidth, RoutingSection, kv, r);
        row.InputMask = quint8(in);
        row.Divisor = quint8(divisor);
        row.OutputMask = quint8(out);
        // As in the device's own reports: anything but a real source address means none.
        row.SourceAddress = source < 0 || source > MaxDeviceInstance ? 255 : quint8(source);
        t.Routes << row;
    }
    return true;
}

bool readModbusSection(const TProfileFile &f, TDeviceTables &t, TConfigRead &r)
{
    for (const auto &kv : f.ReadSectionValues(ModbusSection)) {
        QStringList fields;
        if (!splitRow(ModbusSection, kv, 9, fields, r))
            return false;
        // As with the routes, a surplus row has passed splitRow by now and can still stop the
        // read, but it is not stored.
        if (t.Modbus.size() >= TDeviceTables::ModbusCapacity)
            continue;
        for (QString &field : fields)
            field = cut(field, FieldWidth, ModbusSection, kv, r);
        TModbusRow row;
        row.SlaveAddress = fields.at(0);
        row.RegisterAddress = fields.at(1);
        row.RegisterType = fields.at(2);
        row.DataType = fields.at(3);
        // Only an exact "R" sets the flag; other text clears it without a message.
        row.RFlag = fields.at(4) == QLatin1String("R");
        row.PDigit = fields.at(5);
        row.XdrType = fields.at(6);
        row.XdrUnits = fields.at(7);
        row.XdrId = fields.at(8);
        t.Modbus << row;
    }
    return true;
}

void readMobSection(const TProfileFile &f, TDeviceTables &t, TConfigRead &r)
{
    for (const auto &kv : f.ReadSectionValues(MobSection)) {
        // Leaving the loop is enough here, since no MOB row can stop the read and later rows need
        // no check.
        if (t.Mob.size() >= TDeviceTables::MobCapacity)
            break;
        // The whole value is the number, with no splitting into fields. The second member is not
        // kept in the file and starts as false.
        t.Mob << TMobRow{cut(kv.second, FieldWidth, MobSection, kv, r), false};
    }
}

} // namespace

// The tables are emptied before the file is examined, whereas c stays untouched when the file is
// refused. Settings are read ahead of the tables, so a bad table row leaves c filled and t holding
// the rows up to that point. Callers therefore have to look at Stopped before they use either. A
// mask that cannot be read gives a message but does not set Stopped.
TConfigRead Read(const TProfileFile &f, TDeviceConfig &c, TDeviceTables &t)
{
    TConfigRead r;
    t = TDeviceTables();
    // A notes file or any other profile would otherwise send an all-default configuration and
    // empty the device's tables.
    if (!IsConfigurationFile(f)) {
        r.Messages << QStringLiteral("%1 is no Kestrimo configuration file; nothing was sent")
                          .arg(QDir::toNativeSeparators(f.FileName));
        r.Stopped = true;
        r.NoConfiguration = true;
        return r;
    }

    c.BaudIn1 = readIntegerKey(f, QStringLiteral("Baud In1"), 0);
    c.BaudIn2 = readIntegerKey(f, QStringLiteral("Baud In2"), 0);
    c.BaudIn3 = readIntegerKey(f, QStringLiteral("Baud In3"), 0);
    c.BaudIn4Out1 = readIntegerKey(f, QStringLiteral("Baud In4/Out1"), 0);
    // Without the key, output 2 gets code 3 (38400), while the other ports get code 0 (4800).
    c.BaudOut2 = readIntegerKey(f, QStringLiteral("Baud Out2"), 3);
    c.PrioTimeout = readIntegerKey(f, QStringLiteral("Priority Timeout"), 0);
    // Input 1 uses the key "Talker ID1", without a blank. IDs longer than two characters are cut
    // silently.
    for (int i = 0; i < 4; ++i)
        c.TalkerId[i] = f.ReadString(ConfigurationSection, key("Talker ID", InputNames[i] + 2), {}).left(2);
    c.TalkerId[4] = f.ReadString(ConfigurationSection, QStringLiteral("Talker ID Conversions"), {}).left(2);

    readMaskPair(f, QStringLiteral("Route Inputs to Out1"), c.RouteOut1, QStringLiteral("Route Inputs to Out2"),
                 c.RouteOut2, RouteError, r.Messages);

    for (int i = 0; i < 4; ++i)
        c.ModeIn[i] = readIntegerKey(f, key("Mode ", InputNames[i]), 0);
    // The default is function 0 (NMEA 0183 Gateway) for gdMain and 1 (PC Gateway) for the other
    // devices.
    for (int i = 0; i < GatewayDeviceCount; ++i)
        c.DevFunc[i] = readIntegerKey(f, key("Device Function ", GatewayNames[i]), i == gdMain ? 0 : 1);
    for (int i = 0; i < GatewayDeviceCount; ++i)
        c.DevInst[i] = readIntegerKey(f, key("Device Instance ", GatewayNames[i]), 0);
    c.ModeOut1 = readIntegerKey(f, QStringLiteral("Mode Out1"), 0);
    c.ModeOut2 = readIntegerKey(f, QStringLiteral("Mode Out2"), 0);
    for (int i = 0; i < 4; ++i)
        c.PrioIn[i] = readIntegerKey(f, key("Priority ", InputNames[i]), 1);
    c.PrioN2K = readIntegerKey(f, QStringLiteral("Priority NMEA 2000"), 1);

    readMaskPair(f, QStringLiteral("Options"), c.Options, QStringLiteral("NMEA 2000 Options"), c.N2KOptions,
                 OptionsError, r.Messages);

    // A stop in the routing section skips the Modbus section as well, and a stop in either skips
    // the MOB rows.
    if (!readRouteSection(f, t, r) || !readModbusSection(f, t, r))
        return r;
    readMobSection(f, t, r);
    return r;
}

// The list has the same keys in the same order for any configuration. CompareConfigurations pairs
// two such lists by index, so an entry that is added only under some condition would break it.
QList<std::pair<QString, QString>> ConfigurationValues(const TDeviceConfig &c)
{
    QList<std::pair<QString, QString>> v;
    // For plain numbers, written in decimal; the masks go through hex() instead, because Read
    // takes them with readHex.
    auto dec = [&v](const QString &k, qint32 value) { v.append({k, QString::number(value)}); };
    dec(QStringLiteral("Baud In1"), c.BaudIn1);
    dec(QStringLiteral("Baud In2"), c.BaudIn2);
    dec(QStringLiteral("Baud In3"), c.BaudIn3);
    dec(QStringLiteral("Baud In4/Out1"), c.BaudIn4Out1);
    dec(QStringLiteral("Baud Out2"), c.BaudOut2);
    dec(QStringLiteral("Priority Timeout"), c.PrioTimeout);
    for (int i = 0; i < 4; ++i)
        v.append({key("Talker ID", InputNames[i] + 2), c.TalkerId[i]});
    v.append({QStringLiteral("Talker ID Conversions"), c.TalkerId[4]});
    v.append({QStringLiteral("Route Inputs to Out1"), hex(c.RouteOut1, 2)});
    v.append({QStringLiteral("Route Inputs to Out2"), hex(c.RouteOut2, 2)});
    for (int i = 0; i < 4; ++i)
        dec(key("Mode ", InputNames[i]), c.ModeIn[i]);
    dec(QStringLiteral("Mode Out1"), c.ModeOut1);
    dec(QStringLiteral("Mode Out2"), c.ModeOut2);
    for (int i = 0; i < GatewayDeviceCount; ++i)
        dec(key("Device Function ", GatewayNames[i]), c.DevFunc[i]);
    for (int i = 0; i < GatewayDeviceCount; ++i)
        dec(key("Device Instance ", GatewayNames[i]), c.DevInst[i]);
    for (int i = 0; i < 4; ++i)
        dec(key("Priority ", InputNames[i]), c.PrioIn[i]);
    dec(QStringLiteral("Priority NMEA 2000"), c.PrioN2K);
    // The fixed width makes equal masks equal texts, which the comparison relies on.
    v.append({QStringLiteral("Options"), hex(c.Options, 8)});
    v.append({QStringLiteral("NMEA 2000 Options"), hex(c.N2KOptions, 8)});
    return v;
}

// One of the four sections is enough. The information section does not count, so a file with
// nothing else is refused by Read.
bool IsConfigurationFile(const TProfileFile &f)
{
    for (const QString &s : {ConfigurationSection, RoutingSection, ModbusSection, MobSection})
        if (f.SectionExists(s))
            return true;
    return false;
}

QString RouteValue(const TRouteRow &row)
{
    // The order of fields is the one readRouteSection expects. For input mask 0x81, divisor 2,
    // output mask 0x03 and no source, the part after the sentence reads "81,2,03,255".
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(QuoteTableField(row.Sentence), hex(row.InputMask, 2), QString::number(row.Divisor), hex(row.OutputMask, 2),
             QString::number(row.SourceAddress));
}

QString ModbusValue(const TModbusRow &row)
{
    // A cleared flag still takes up its place as an empty field, so the row keeps the nine fields
    // that readModbusSection demands.
    QStringList fields{row.SlaveAddress, row.RegisterAddress, row.RegisterType, row.DataType,
                       row.RFlag ? QStringLiteral("R") : QString(), row.PDigit, row.XdrType, row.XdrUnits,
                       row.XdrId};
    for (QString &field : fields)
        field = QuoteTableField(field);
    return fields.join(QLatin1Char(','));
}

void Write(TProfileFile &f, const TDeviceConfig &c, const TDeviceIdentity &id, const TDeviceTables &t)
{
    // The rows are keyed R0, R1 and so on, so a shorter table written over a longer one would
    // leave the old last rows in place without this. The information section is not erased, and
    // foreign keys in it stay.
    for (const QString &s : {ConfigurationSection, RoutingSection, ModbusSection, MobSection})
        f.EraseSection(s);
    f.WriteString(InformationSection, QStringLiteral("QVL-Config"),
                  QStringLiteral("Kestrimo-3 Configuration Tool V") + GetProgramVersion());
    f.WriteString(InformationSection, QStringLiteral("Device"), id.DeviceName);
    f.WriteString(InformationSection, QStringLiteral("Firmware Version"), id.FirmwareVersion);
    f.WriteString(InformationSection, QStringLiteral("Serial Number"), id.SerialNumber);
    for (const auto &kv : ConfigurationValues(c))
        f.WriteString(ConfigurationSection, kv.first, kv.second);
    // The key only tells the rows apart; when reading, it appears in messages and nowhere else.
    for (int i = 0; i < t.Routes.size(); ++i)
        f.WriteString(RoutingSection, QStringLiteral("R%1").arg(i), RouteValue(t.Routes.at(i)));
    for (int i = 0; i < t.Modbus.size(); ++i)
        f.WriteString(ModbusSection, QStringLiteral("R%1").arg(i), ModbusValue(t.Modbus.at(i)));
    for (int i = 0; i < t.Mob.size(); ++i)
        f.WriteString(MobSection, QStringLiteral("R%1").arg(i), t.Mob.at(i).Mmsi);
}

// Reports and changes nothing. It is needed after Read, which takes any 32-bit integer for a
// setting.
QStringList ValuesOutsideRanges(const TDeviceConfig &c, const TDeviceTables &t)
{
    QStringList out;
    // last is the highest valid code, which for the list settings is the list's size less one:
    // five port speeds give 0..4.
    auto code = [&out](const QString &name, qint32 value, int last) {
        if (value < 0 || value > last)
            out << QStringLiteral("%1 %2 lies outside 0..%3").arg(name).arg(value).arg(last);
    };
    code(QStringLiteral("Baud In1"), c.BaudIn1, 4);
    code(QStringLiteral("Baud In2"), c.BaudIn2, 4);
    code(QStringLiteral("Baud In3"), c.BaudIn3, 4);
    code(QStringLiteral("Baud In4/Out1"), c.BaudIn4Out1, 4);
    code(QStringLiteral("Baud Out2"), c.BaudOut2, 5);
    code(QStringLiteral("Priority Timeout"), c.PrioTimeout, 5);
    for (int i = 0; i < 4; ++i) {
        // Code 6, SeaTalk, is valid for input 1 alone.
        code(key("Mode ", InputNames[i]), c.ModeIn[i], i == 0 ? 6 : 5);
        code(key("Priority ", InputNames[i]), c.PrioIn[i], 5);
    }
    code(QStringLiteral("Mode Out1"), c.ModeOut1, 2);
    code(QStringLiteral("Mode Out2"), c.ModeOut2, 2);
    code(QStringLiteral("Priority NMEA 2000"), c.PrioN2K, 5);
    for (int i = 0; i < GatewayDeviceCount; ++i) {
        code(key("Device Function ", GatewayNames[i]), c.DevFunc[i], 33);
        code(key("Device Instance ", GatewayNames[i]), c.DevInst[i], MaxDeviceInstance);
    }
    // readRouteSection lets a divisor through up to 255, so 100 to 255 are reported here. Rows are
    // counted from 1, which makes routing row 1 the file's key R0.
    for (int i = 0; i < t.Routes.size(); ++i)
        if (t.Routes.at(i).Divisor > 99)
            out << QStringLiteral("Divisor %1 of routing row %2 (%3) lies outside 0..99")
                       .arg(t.Routes.at(i).Divisor).arg(i + 1).arg(t.Routes.at(i).Sentence);
    return out;
}

// A missing key gives an empty text, not an error.
TDeviceIdentity ReadIdentity(const TProfileFile &f)
{
    TDeviceIdentity id;
    id.DeviceName = f.ReadString(InformationSection, QStringLiteral("Device"), {});
    id.FirmwareVersion = f.ReadString(InformationSection, QStringLiteral("Firmware Version"), {});
    id.SerialNumber = f.ReadString(InformationSection, QStringLiteral("Serial Number"), {});
    return id;
}

} // namespace ConfigFile

namespace {

// The list text of a code, with the code itself for a value outside its list.
QString codeText(const QStringList &texts, const QString &value)
{
    // With PortSpeedTexts, "3" becomes "38400", while "12" stays "12", so a value out of range
    // remains visible to the user.
    bool ok = false;
    const int code = value.toInt(&ok);
    return ok && code >= 0 && code < texts.size() ? texts.at(code) : value;
}

// A setting's value as the window shows it.
QString displayValue(const QString &k, const QString &value)
{
    // The exact names must be tested ahead of the prefixes they share. Under "Baud ", code 5 of
    // output 2 would find no text and show as "5" instead of "115200"; "Priority Timeout" precedes
    // "Priority " for the same reason. Settings without a list, such as the device instances, fall
    // through to their plain value.
    if (k == QLatin1String("Baud Out2"))
        return codeText(Out2SpeedTexts, value);
    if (k.startsWith(QLatin1String("Baud ")))
        return codeText(PortSpeedTexts, value);
    if (k == QLatin1String("Priority Timeout"))
        return codeText(PrioTimeoutTexts, value);
    if (k.startsWith(QLatin1String("Priority ")))
        return codeText(PriorityTexts, value);
    if (k.startsWith(QLatin1String("Mode In")))
        return codeText(InputModeTexts, value);
    if (k.startsWith(QLatin1String("Mode Out")))
        return codeText(HostDataModeTexts, value);
    if (k.startsWith(QLatin1String("Device Function ")))
        return codeText(DeviceFunctionTexts, value);
    if (k.startsWith(QLatin1String("Talker ID")) && value.isEmpty())
        return QStringLiteral("(none)");
    return value;
}

// The window's name of one bit of a mask setting; empty for a bit that no control shows.
QString bitName(const QString &k, int bit)
{
    if (k == QLatin1String("Options")) {
        // Bits 0 and 1 are missing from GeneralOptionBits, so they are named here before the
        // search.
        if (bit == OptModeFilterBlock)
            return QStringLiteral("No Match");
        if (bit == OptIn1SeaTalk)
            return QStringLiteral("Input 1 SeaTalk");
        for (const TOptionBit &b : GeneralOptionBits)
            if (b.Bit == bit)
                return QLatin1String(b.Caption);
    } else if (k == QLatin1String("NMEA 2000 Options")) {
        if (bit == N2KOptDBT)
            return QStringLiteral("Depth Sentence");
        // Bit 0 reads "Generate RMC"; bits 30 and 31 get the longer wording, as in "Generate
        // $QKPGN From all PGN's".
        for (const TOptionBit &b : N2KOptionBits)
            if (b.Bit == bit)
                return QLatin1String(b.Bit >= 30 ? "Generate $QKPGN %1" : "Generate %1").arg(QLatin1String(b.Caption));
    } else if (k.startsWith(QLatin1String("Route Inputs to "))) {
        // The prefix is 16 characters long, so this leaves "Out1" or "Out2".
        const QString out = k.mid(16);
        // Bits count from 0 but inputs from 1: bit 2 is "Route Input 3 to Out1".
        if (bit >= RouteBitIn1 && bit < RouteBitIn1 + 4)
            return QStringLiteral("Route Input %1 to %2").arg(bit - RouteBitIn1 + 1).arg(out);
        if (bit == RouteBitConv)
            return QStringLiteral("Route NMEA Conversions to %1").arg(out);
        if (bit == RouteBitN2K)
            return QStringLiteral("Route NMEA 2000 to %1").arg(out);
    }
    return {};
}

// What a bit's state reads as in the window.
QString bitState(const QString &k, int bit, bool on)
{
    // These two bits choose between two named alternatives, so "on" and "off" would tell the user
    // nothing.
    if (k == QLatin1String("Options") && bit == OptModeFilterBlock)
        return ModeFilterTexts.at(on ? 1 : 0);
    if (k == QLatin1String("NMEA 2000 Options") && bit == N2KOptDBT)
        return on ? QStringLiteral("DBT") : QStringLiteral("DPT");
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// Has to cover the settings that ConfigurationValues writes through hex(). A mask left out here
// would be shown as two raw hexadecimal numbers instead of bit by bit.
bool isMaskSetting(const QString &k)
{
    return k == QLatin1String("Options") || k == QLatin1String("NMEA 2000 Options") ||
           k.startsWith(QLatin1String("Route Inputs to "));
}

// A mask setting that differs, one line per bit that differs, each named as the window names it;
// bits without a control keep the mask's name and their number.
void compareMask(const QString &k, const QString &device, const QString &file, QList<TConfigDifference> &out)
{
    bool okDevice = false, okFile = false;
    const quint32 a = device.toUInt(&okDevice, 16), b = file.toUInt(&okFile, 16);
    // When either text is no hexadecimal number, the setting is reported once with both texts as
    // they stand.
    if (!okDevice || !okFile) {
        out.append({TConfigDifference::Setting, ConfigFile::ConfigurationSection, k, device, file});
        return;
    }
    // For Options 00000003 on the device and 00000009 in the file, bits 1 and 3 differ: "Input 1
    // SeaTalk" goes from on to off and "Check GPS status" from off to on.
    for (int bit = 0; bit < 32; ++bit) {
        const bool on = a & (1u << bit), want = b & (1u << bit);
        if (on == want)
            continue;
        QString name = bitName(k, bit);
        // Bit 5 of the first route mask, for example, appears as "Route Inputs to Out1 bit 5".
        if (name.isEmpty())
            name = QStringLiteral("%1 bit %2").arg(k).arg(bit);
        out.append({TConfigDifference::Setting, ConfigFile::ConfigurationSection, name, bitState(k, bit, on),
                    bitState(k, bit, want)});
    }
}

// A routing row as the grid's headings name its ticks: "GPRMC from Input 1, NMEA 2000 to Output 1,
// PC, divisor 2"; bits that no column shows keep their number.
QString routeWords(const TRouteRow &r)
{
    // The position is the bit number. Entries 0 to 3, 4 and 7 correspond to RouteBitIn1,
    // RouteBitConv and RouteBitN2K and must move with them.
    static const char *inputs[8] = {"Input 1", "Input 2", "Input 3", "Input 4", "Conversions", "Host", nullptr,
                                    "NMEA 2000"};
    static const char *outputs[8] = {"Output 1", "Output 2", "SeaTalk", nullptr, "WiFi", "PC", nullptr, nullptr};
    auto names = [](quint8 mask, const char *const *words, const char *kind) {
        QStringList list;
        // A null entry marks a bit without a column: input mask 0x40 gives "input bit 6".
        for (int bit = 0; bit < 8; ++bit)
            if (mask & (1u << bit))
                list << (words[bit] ? QLatin1String(words[bit]) : QStringLiteral("%1 bit %2").arg(QLatin1String(kind)).arg(bit));
        return list;
    };
    QStringList from = names(r.InputMask, inputs, "input");
    // The source is attached to the NMEA 2000 input, so it shows only when that bit is set: mask
    // 0x81 with source 12 reads "Input 1, NMEA 2000 source 12".
    if (r.SourceAddress != 255 && (r.InputMask & (1u << RouteBitN2K)))
        from.replaceInStrings(QStringLiteral("NMEA 2000"), QStringLiteral("NMEA 2000 source %1").arg(r.SourceAddress));
    const QStringList to = names(r.OutputMask, outputs, "output");
    QString text = QStringLiteral("%1 from %2 to %3")
                       .arg(r.Sentence, from.isEmpty() ? QStringLiteral("no input") : from.join(QStringLiteral(", ")),
                            to.isEmpty() ? QStringLiteral("no output") : to.join(QStringLiteral(", ")));
    if (r.Divisor != 0)
        text += QStringLiteral(", divisor %1").arg(r.Divisor);
    return text;
}

// One table row for the comparison: its name, the value that is compared, the text shown.
struct TKeyedRow {
    QString Name;
    // Decides whether two rows of the same name count as changed; Shown takes no part in that.
    QString Value;
    QString Shown;
};

// Rows of one table by name; a name that repeats gets a running number so that every row is
// matched once.
template <typename Row, typename NameOf, typename ValueOf, typename ShownOf>
QList<TKeyedRow> keyed(const QList<Row> &rows, NameOf nameOf, ValueOf valueOf, ShownOf shownOf)
{
    QList<TKeyedRow> out;
    QHash<QString, int> seen;
    for (const Row &row : rows) {
        QString name = nameOf(row);
        // operator[] creates a missing count as 0, so the first row keeps its plain name and the
        // second becomes "name #2". Repeated names are thus paired by their order within each
        // table.
        const int n = seen[name]++;
        if (n > 0)
            name += QStringLiteral(" #%1").arg(n + 1);
        out.append({name, valueOf(row), shownOf(row)});
    }
    return out;
}

// For tables whose compared text is also the text shown.
template <typename Row, typename NameOf, typename ValueOf>
QList<TKeyedRow> keyed(const QList<Row> &rows, NameOf nameOf, ValueOf valueOf)
{
    return keyed(rows, nameOf, valueOf, valueOf);
}

void compareRows(const QString &section, const QList<TKeyedRow> &device, const QList<TKeyedRow> &file,
                 QList<TConfigDifference> &out)
{
    // The hashes hold pointers into the two lists, which must stay alive and unchanged until the
    // function returns. The names are unique thanks to keyed(); a repeated name would overwrite
    // the earlier pointer.
    QHash<QString, const TKeyedRow *> deviceRows, fileRows;
    for (const TKeyedRow &r : device)
        deviceRows.insert(r.Name, &r);
    for (const TKeyedRow &r : file)
        fileRows.insert(r.Name, &r);
    // Removed and changed rows come out in the device's order, and added ones follow in the file's
    // order. Rows with distinct names that merely changed places give no difference.
    for (const TKeyedRow &r : device) {
        const TKeyedRow *other = fileRows.value(r.Name);
        if (!other)
            out.append({TConfigDifference::RowRemoved, section, r.Name, r.Shown, {}});
        else if (other->Value != r.Value)
            out.append({TConfigDifference::RowChanged, section, r.Name, r.Shown, other->Shown});
    }
    for (const TKeyedRow &r : file)
        if (!deviceRows.contains(r.Name))
            out.append({TConfigDifference::RowAdded, section, r.Name, {}, r.Shown});
}

} // namespace

// The arrow runs from device to file, as in "Baud In1: 4800 -> 38400". A setting is led by its own
// name, a table row by its section.
QString TConfigDifference::Text() const
{
    switch (Kind) {
    case Setting:
        return QStringLiteral("%1: %2 -> %3").arg(Name, DeviceValue, FileValue);
    case RowAdded:
        return QStringLiteral("%1: added %2").arg(Section, FileValue);
    case RowRemoved:
        return QStringLiteral("%1: removed %2").arg(Section, DeviceValue);
    case RowChanged:
        return QStringLiteral("%1: changed %2 -> %3").arg(Section, DeviceValue, FileValue);
    }
    return {};
}

// The result tells what the file would change on the device: "removed" is a row that only the
// device has, "added" one that only the file has. Settings come first, then the routing, Modbus
// and MOB rows.
QList<TConfigDifference> CompareConfigurations(const TDeviceConfig &device, const TDeviceTables &deviceTables,
                                               const TDeviceConfig &file, const TDeviceTables &fileTables)
{
    using namespace ConfigFile;
    QList<TConfigDifference> out;
    const auto a = ConfigurationValues(device);
    const auto b = ConfigurationValues(file);
    // Both lists come from ConfigurationValues, so index i is the same setting in each and one
    // length serves for both.
    for (int i = 0; i < a.size(); ++i) {
        const QString &k = a.at(i).first;
        if (a.at(i).second == b.at(i).second)
            continue;
        if (isMaskSetting(k))
            compareMask(k, a.at(i).second, b.at(i).second, out);
        else
            out.append({TConfigDifference::Setting, ConfigurationSection, k, displayValue(k, a.at(i).second),
                        displayValue(k, b.at(i).second)});
    }

    // Sentence and source address identify a route. A new mask or divisor therefore shows as a
    // changed row, but a new source address as one row removed and another added.
    auto routeName = [](const TRouteRow &r) {
        return r.SourceAddress == 255 ? r.Sentence : QStringLiteral("%1 from %2").arg(r.Sentence).arg(r.SourceAddress);
    };
    compareRows(RoutingSection, keyed(deviceTables.Routes, routeName, RouteValue, routeWords),
                keyed(fileTables.Routes, routeName, RouteValue, routeWords), out);
    // Slave address, register address and register type identify a row: "1", "100" and "H" give
    // "1/100H". A difference in the remaining fields makes it a changed row.
    auto modbusName = [](const TModbusRow &r) {
        return QStringLiteral("%1/%2%3").arg(r.SlaveAddress, r.RegisterAddress, r.RegisterType);
    };
    compareRows(ModbusSection, keyed(deviceTables.Modbus, modbusName, ModbusValue),
                keyed(fileTables.Modbus, modbusName, ModbusValue), out);
    // The number is both name and value, so an altered number shows as one row removed and one
    // added.
    auto mobName = [](const TMobRow &r) { return r.Mmsi; };
    compareRows(MobSection, keyed(deviceTables.Mob, mobName, mobName), keyed(fileTables.Mob, mobName, mobName), out);
    return out;
}
