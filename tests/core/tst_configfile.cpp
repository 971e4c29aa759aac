// The profile file and the configuration-file format without any window.
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"
#include "core/VersionCheck.h"

#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Fixture for the tests that write, read, send or compare a whole configuration. Neighbouring
// fields mostly hold different numbers, so two swapped fields show up in the expected texts.
// Changing a value here means changing writtenText, sendCommands and compare, which spell the
// values out.
TDeviceConfig everyFieldSet()
{
    TDeviceConfig c;
    c.BaudIn1 = 1;
    c.BaudIn2 = 2;
    c.BaudIn3 = 3;
    c.BaudIn4Out1 = 4;
    c.BaudOut2 = 5;
    c.PrioTimeout = 2;
    c.TalkerId[0] = "GP";
    c.TalkerId[1] = "H";
    // An empty talker ID between filled ones: it must still be written as a key with no value and
    // must keep its place in the device command.
    c.TalkerId[2] = "";
    c.TalkerId[3] = "II";
    c.TalkerId[4] = "YD";
    c.RouteOut1 = 0x9F;
    // Below 0x10, so the expected text "0A" also proves that a route mask is padded to two hex
    // digits.
    c.RouteOut2 = 0x0A;
    c.ModeIn[0] = 6;
    c.ModeIn[1] = 1;
    c.ModeIn[2] = 2;
    c.ModeIn[3] = 3;
    c.ModeOut1 = 2;
    c.ModeOut2 = 1;
    c.PrioIn[0] = 5;
    c.PrioIn[1] = 0;
    c.PrioIn[2] = 3;
    c.PrioIn[3] = 4;
    c.PrioN2K = 2;
    // The highest bit is set, which catches any step that would take the options for a signed
    // 32-bit number.
    c.Options = 0x8001C00F;
    // Has five leading zeros, which the file and the device command both keep: 00000FFF.
    c.N2KOptions = 0x00000FFF;
    for (int i = 0; i < 6; ++i) {
        c.DevFunc[i] = 10 + i;
        c.DevInst[i] = 200 + i;
    }
    return c;
}

// Two rows per table, so that numbering (R0, R1) and order can be checked. A route row becomes
// name, input mask in hex, divisor, output mask in hex, source address: the second one is written
// as "HCHDG,82,5,02,35".
TDeviceTables someTables()
{
    TDeviceTables t;
    t.Routes << TRouteRow{"GPRMC", 0x01, 0, 0x21, 255} << TRouteRow{"HCHDG", 0x82, 5, 0x02, 35};
    // The fifth member is the R flag. True is written as "R", false as an empty field, and this
    // pair of rows covers both.
    t.Modbus << TModbusRow{"1", "100", "H", "F", true, "1", "C", "C", "ENGINE1", {}}
             << TModbusRow{"2", "40001", "I", "U", false, "0", "P", "B", "OILP", {}};
    t.Mob << TMobRow{"970123456", false} << TMobRow{"972000001", false};
    return t;
}

TDeviceIdentity identity(const QString &device, const QString &firmware, const QString &serial)
{
    TDeviceIdentity id;
    id.DeviceName = device;
    id.FirmwareVersion = firmware;
    id.SerialNumber = serial;
    return id;
}

// Compares by way of the values that would be written to the file, so a difference counts only if
// ConfigurationValues carries it.
bool sameConfig(const TDeviceConfig &a, const TDeviceConfig &b)
{
    return ConfigFile::ConfigurationValues(a) == ConfigFile::ConfigurationValues(b);
}

// Gives the exact content, line ends included, because the file is not opened in text mode. A file
// that can't be opened gives an empty string, so callers compare with text that is not empty.
QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A failed check here is recorded but returns only from this helper; the calling test goes on. The
// file is opened without text mode so that "\r\n" and binary bytes reach the disk unchanged.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Reads a configuration from text in memory. No file is opened: the name serves only for messages,
// and one row of readCases_data expects "notes.ini" in its text. What c and t hold before the call
// matters, since some failed reads leave old values in place.
TConfigRead readText(const QString &text, TDeviceConfig &c, TDeviceTables &t)
{
    TProfileFile f(QStringLiteral("notes.ini"));
    f.SetText(text);
    return ConfigFile::Read(f, c, t);
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot with a partner ending in
// _data once for each row of it. No slot leaves state for another: each builds its own profile,
// configuration and tables, and those that touch the disk use a temporary folder removed at the
// end of the slot. The tests go from the bare profile format through ConfigFile reading and
// writing to file errors, device commands and comparison.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void profileSemantics();
    void splitter_data();
    void splitter();
    void writtenText();
    void roundTrip();
    void missingKeys();
    void readCases_data();
    void readCases();
    void capacities();
    void saveKeepsOtherContent();
    void notText();
    void largeFile();
    void failedSaveKeepsOldFile();
    void sendCommands();
    void compare();
};

// Checks lookups first, then edits of one text, whose combined result is compared once at the end.
// A failure there can come from any of the edits, so the order of the calls belongs to the
// expected text.
void TestConfigFile::profileSemantics()
{
    TProfileFile f;
    f.SetText("; a comment\n[Other]\nx=1\n\n[configuration]\n  Baud IN1 = 2 \n; note\nLine without equals\n\n"
              "[Next]\ny=2\n");
    // Section and key names match without regard to case, and blanks around key and value are
    // dropped: "  Baud IN1 = 2 " gives "2".
    QCOMPARE(f.ReadString("CONFIGURATION", "baud in1", "d"), QString("2"));
    QCOMPARE(f.ReadString("Configuration", "Missing", "d"), QString("d"));
    // SetText replaces the whole content. A value wrapped in one pair of quotes, single or double,
    // loses them. The third value starts with a quote but does not end with one, so its quotes
    // stay and the splitter can still tell the comma inside them from the separator.
    f.SetText("[S]\nq=\"GP\"\nr='x'\nt=\"a, b\",c\n");
    QCOMPARE(f.ReadString("s", "q", {}), QString("GP"));
    QCOMPARE(f.ReadString("s", "r", {}), QString("x"));
    QCOMPARE(SplitTableValue(f.ReadString("s", "t", {})), (QStringList{"a, b", "c"}));
    f.SetText("; a comment\n[Other]\nx=1\n\n[configuration]\n  Baud IN1 = 2 \n; note\nLine without equals\n\n"
              "[Next]\ny=2\n");
    // Neither the comment nor the line without an equals sign counts as a key, yet both must
    // survive the edits below.
    QCOMPARE(f.ReadSection("Configuration"), QStringList{"Baud IN1"});
    f.WriteString("Configuration", "BAUD IN1", "3");     // in place, under the new spelling
    f.WriteString("Configuration", "Baud In2", "4");     // after the section's last line
    f.WriteString("New/Section", "k", "v");              // new section at the end
    // Removes the header, its key and the blank line after them. The comment above the first
    // header belongs to no section and stays.
    f.EraseSection("OTHER");
    // A line break cannot stand in a value: refused, and nothing is written.
    TProfileFile g;
    // Written as it stands, this value would be read back as a new [Configuration] section with
    // its own baud setting.
    QVERIFY_THROWS_EXCEPTION(EInOutError, g.WriteString("Information", "Device", "K3\r[Configuration]\nBaud In1=4"));
    QVERIFY(!g.SectionExists("Information"));
    QVERIFY(!g.SectionExists("Configuration"));
    // The text was set with "\n" line ends, and the edits keep to them. A profile that starts
    // empty uses "\r\n" instead, as writtenText shows.
    QCOMPARE(f.Text(), QString("; a comment\r\n[configuration]\r\nBAUD IN1=3\r\n; note\r\nLine without equals\r\n"
                               "Baud In2=4\r\n\r\n[Next]\r\ny=2\r\n[New/Section]\r\nk=v\r\n")
                           .replace("\r\n", "\n"));
}

// Each row gives a value and the fields expected from it. A comma always leaves a field after it,
// so "a," has two fields and "," has two empty ones, while an empty value has none.
void TestConfigFile::splitter_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "GPRMC,01,0,30,255" << QStringList{"GPRMC", "01", "0", "30", "255"};
    // Nine fields, five of them filled: empty ones keep their position, on which the ModBus rows
    // depend.
    QTest::newRow("empty middle") << "1,100,H,I,,0,,," << QStringList{"1", "100", "H", "I", "", "0", "", "", ""};
    QTest::newRow("final comma") << "a," << QStringList{"a", ""};
    QTest::newRow("lone comma") << "," << QStringList{"", ""};
    QTest::newRow("empty") << "" << QStringList{};
    // A blank outside quotes separates fields just as a comma does. ConfigFile therefore has to
    // refuse a ModBus row with such a blank, since its fields would shift.
    QTest::newRow("blank ends field") << "GP RMC,01" << QStringList{"GP", "RMC", "01"};
    // Blanks next to a comma belong to that one separator and add no empty fields.
    QTest::newRow("blanks around") << "  a ,  b  " << QStringList{"a", "b"};
    QTest::newRow("tab ends field") << "a\tb" << QStringList{"a", "b"};
    QTest::newRow("quoted") << "\"a, b\",c" << QStringList{"a, b", "c"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
    // Without a closing quote the field runs to the end of the value and takes the comma with it.
    QTest::newRow("unclosed quote") << "\"abc,d" << QStringList{"abc,d"};
}

void TestConfigFile::splitter()
{
    QFETCH(QString, value);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitTableValue(value), fields);
}

// Pins the file format byte for byte: order of sections and keys, spelling of the keys, number
// formats and line ends. Files already saved by users depend on it.
void TestConfigFile::writtenText()
{
    TProfileFile f;
    ConfigFile::Write(f, everyFieldSet(), identity("Kestrimo-3E", "2.4.0", "K3E-000123"), someTables());
    // The version comes from the program itself, so a new release does not break the test.
    const QString expected =
        "[Information]\nQVL-Config=Kestrimo-3 Configuration Tool V" + GetProgramVersion() +
        "\nDevice=Kestrimo-3E\nFirmware Version=2.4.0\nSerial Number=K3E-000123\n"
        "[Configuration]\nBaud In1=1\nBaud In2=2\nBaud In3=3\nBaud In4/Out1=4\nBaud Out2=5\nPriority Timeout=2\n"
        "Talker ID1=GP\nTalker ID2=H\nTalker ID3=\nTalker ID4=II\nTalker ID Conversions=YD\n"
        "Route Inputs to Out1=9F\nRoute Inputs to Out2=0A\n"
        "Mode In1=6\nMode In2=1\nMode In3=2\nMode In4=3\nMode Out1=2\nMode Out2=1\n"
        "Device Function Host=10\nDevice Function In1=11\nDevice Function In2=12\nDevice Function In3=13\n"
        "Device Function In4=14\nDevice Function Conv=15\n"
        "Device Instance Host=200\nDevice Instance In1=201\nDevice Instance In2=202\nDevice Instance In3=203\n"
        "Device Instance In4=204\nDevice Instance Conv=205\n"
        "Priority In1=5\nPriority In2=0\nPriority In3=3\nPriority In4=4\nPriority NMEA 2000=2\n"
        "Options=8001C00F\nNMEA 2000 Options=00000FFF\n"
        "[Filter/Routing]\nR0=GPRMC,01,0,21,255\nR1=HCHDG,82,5,02,35\n"
        "[ModBus]\nR0=1,100,H,F,R,1,C,C,ENGINE1\nR1=2,40001,I,U,,0,P,B,OILP\n"
        "[AIS MOB]\nR0=970123456\nR1=972000001\n";
    QCOMPARE(f.Text(), QString(expected).replace("\n", "\r\n"));

    // Empty tables leave their sections out.
    TProfileFile g;
    // [Configuration] is written even when everything has its default value.
    ConfigFile::Write(g, {}, {}, {});
    QVERIFY(g.SectionExists("Configuration"));
    for (const char *s : {"Filter/Routing", "ModBus", "AIS MOB"})
        QVERIFY(!g.SectionExists(s));
}

// Writes through one profile object and reads through another, so the values must have passed
// through the disk and not just through memory.
void TestConfigFile::roundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TProfileFile f(dir.filePath("boat.ini"));
    // Write changes only the text in memory; nothing reaches the disk before Save.
    ConfigFile::Write(f, everyFieldSet(), {}, someTables());
    f.Save();

    TProfileFile g(dir.filePath("boat.ini"));
    QVERIFY(g.Load());
    TDeviceConfig c;
    TDeviceTables t;
    const TConfigRead r = ConfigFile::Read(g, c, t);
    QVERIFY(r.Messages.isEmpty());
    QVERIFY(!r.Stopped);
    QVERIFY(sameConfig(c, everyFieldSet()));
    const TDeviceTables want = someTables();
    QCOMPARE(t.Routes.size(), 2);
    // Members are checked directly before the rows are compared as text, because a wrong member
    // might look right once formatted.
    QCOMPARE(t.Routes[1].SourceAddress, quint8(35));
    QCOMPARE(t.Routes[0].SourceAddress, quint8(255));
    QCOMPARE(t.Routes[1].Divisor, quint8(5));
    QCOMPARE(t.Routes[1].InputMask, quint8(0x82));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(ConfigFile::RouteValue(t.Routes[i]), ConfigFile::RouteValue(want.Routes[i]));
        QCOMPARE(ConfigFile::ModbusValue(t.Modbus[i]), ConfigFile::ModbusValue(want.Modbus[i]));
        QCOMPARE(t.Mob[i].Mmsi, want.Mob[i].Mmsi);
    }
    QVERIFY(!t.Modbus[1].RFlag);
}

// Starts from filled structures, so a default passes only if Read really stores it, and the tables
// pass only if Read empties them.
void TestConfigFile::missingKeys()
{
    TDeviceConfig c = everyFieldSet();
    TDeviceTables t = someTables();
    // The empty [Configuration] header is enough for the file to be accepted. The key in the other
    // section must not be picked up: BaudIn1 has to become 0 and not 4.
    const TConfigRead r = readText("[Configuration]\n[Something else]\nBaud In1=4\n", c, t);
    QVERIFY(r.Messages.isEmpty());
    QCOMPARE(c.BaudIn1, 0);
    // Not every default is zero. The second output baud rate falls back to 3, the priorities to 1,
    // and the device functions to 1 except for the host, which gets 0.
    QCOMPARE(c.BaudOut2, 3);
    QCOMPARE(c.PrioTimeout, 0);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c.TalkerId[i], QString());
    QCOMPARE(c.RouteOut1, 0u);
    QCOMPARE(c.DevFunc[gdMain], 0);
    for (int i = gdIn1; i <= gdConv; ++i) {
        QCOMPARE(c.DevFunc[i], 1);
        QCOMPARE(c.DevInst[i], 0);
    }
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(c.PrioIn[i], 1);
        QCOMPARE(c.ModeIn[i], 0);
    }
    QCOMPARE(c.PrioN2K, 1);
    QCOMPARE(c.Options, 0u);
    QCOMPARE(c.N2KOptions, 0u);
    QVERIFY(t.Routes.isEmpty() && t.Modbus.isEmpty() && t.Mob.isEmpty());
}

// Each row: a file, what the read reports, and one field of the result.
void TestConfigFile::readCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("stopped");
    // readCases turns this name into text. A new name needs a branch there, otherwise the result
    // stays empty.
    QTest::addColumn<QString>("probe"); // a field of the result in a short notation
    QTest::addColumn<QString>("value");
    const QString cfg = "[Configuration]\n";
    // A talker ID holds two characters; the rest is dropped without a message, unlike the table
    // fields further down.
    QTest::newRow("talker id cut") << cfg + "Talker ID1=GPX" << QStringList{} << false << "talker1" << "GP";
    QTest::newRow("baud out2 missing") << cfg + "Baud In1=2" << QStringList{} << false << "baudout2" << "3";
    QTest::newRow("dev func in2 missing") << cfg << QStringList{} << false << "devfunc2" << "1";
    QTest::newRow("decimal hex prefix") << cfg + "Baud In1=0x3" << QStringList{} << false << "baudin1" << "3";
    QTest::newRow("decimal dollar") << cfg + "Baud In1=$4" << QStringList{} << false << "baudin1" << "4";
    // An unreadable or empty decimal value falls back to the default of its key, silently. Routes
    // and options behave differently: they report an error and keep the old value.
    QTest::newRow("decimal unreadable") << cfg + "Priority In1=one" << QStringList{} << false << "prio1" << "1";
    QTest::newRow("decimal empty") << cfg + "Baud Out2=" << QStringList{} << false << "baudout2" << "3";
    QTest::newRow("hex lower case") << cfg + "Options=8001c00f" << QStringList{} << false << "options" << "8001C00F";
    // readCases presets the routes to 55 and 66. The bad first route ends the reading of routes,
    // so the valid 03 of the second is not taken either, but the baud rate is still read:
    // "55,66,2".
    QTest::newRow("route ZZ") << cfg + "Route Inputs to Out1=ZZ\nRoute Inputs to Out2=03\nBaud In1=2"
                              << QStringList{ConfigFile::RouteError} << false << "routes+baud" << "55,66,2";
    // The first route is already stored when the second fails, hence 3 next to the preset 66.
    QTest::newRow("route second bad") << cfg + "Route Inputs to Out1=03\nRoute Inputs to Out2="
                                      << QStringList{ConfigFile::RouteError} << false << "routes+baud" << "3,66,0";
    // The preset 77 stays. The error is reported but does not stop the read.
    QTest::newRow("options bad") << cfg + "Options=G\nNMEA 2000 Options=1"
                                 << QStringList{ConfigFile::OptionsError} << false << "options" << "77";
    // A table section alone makes a valid file; [Configuration] is not required. The row "no
    // configuration" below has neither and is refused.
    QTest::newRow("route row example") << "[Filter/Routing]\nR0=GPRMC,01,0,30,255" << QStringList{} << false
                                       << "routes" << "GPRMC,01,0,30,255";
    QTest::newRow("route row too many fields") << "[Filter/Routing]\nR0=GPRMC,01,0,30,255,9,9" << QStringList{}
                                               << false << "routes" << "GPRMC,01,0,30,255";
    // A source address above 255 becomes 255 without a message, whereas an out-of-range mask or
    // divisor stops the read.
    QTest::newRow("route source out of range") << "[Filter/Routing]\nR0=GPRMC,01,0,30,300" << QStringList{}
                                               << false << "routes" << "GPRMC,01,0,30,255";
    // Twelve characters are cut to ten. Cutting is reported, but the row is used and the read goes
    // on.
    QTest::newRow("route sentence cut") << "[Filter/Routing]\nR0=GPRMCXXXXXXX,01,0,30,255"
                                        << QStringList{"The field \"GPRMCXXXXXXX\" of the row \"R0=GPRMCXXXXXXX,"
                                                       "01,0,30,255\" of section [Filter/Routing] of the INI file is "
                                                       "longer than the 10 characters the table holds; it was cut to "
                                                       "\"GPRMCXXXXX\""}
                                        << false << "routes" << "GPRMCXXXXX,01,0,30,255";
    // A bad number stops everything after it. R0 is kept, R2 and the ModBus section are not read,
    // so the probe ends in "|" with nothing behind it.
    QTest::newRow("route number bad") << "[Filter/Routing]\nR0=GPRMC,01,0,30,255\nR1=GPGGA,QQ,0,30,255\n"
                                         "R2=GPGLL,01,0,30,255\n[ModBus]\nR0=1,2,H,I,,0,,,"
                                      << QStringList{ConfigFile::RoutingTableError
                                                     + ":\rR1=GPGGA,QQ,0,30,255\rThe configuration was not sent."}
                                      << true << "routes+modbus" << "GPRMC,01,0,30,255|";
    // Masks are hexadecimal, so 100 means 256, one more than a byte holds.
    QTest::newRow("route mask out of range") << "[Filter/Routing]\nR0=GPRMC,100,0,30,255"
                                             << QStringList{ConfigFile::RoutingTableError
                                                            + ":\rR0=GPRMC,100,0,30,255\rThe configuration was not sent."}
                                             << true << "routes" << "";
    // The device keeps its divisor in a byte: all of it reads back.
    QTest::newRow("route divisor 255") << "[Filter/Routing]\nR0=GPRMC,01,255,30,255" << QStringList{} << false
                                       << "routes" << "GPRMC,01,255,30,255";
    QTest::newRow("route divisor 256")
        << "[Filter/Routing]\nR0=GPRMC,01,256,30,255"
        << QStringList{ConfigFile::RoutingTableError + ":\rR0=GPRMC,01,256,30,255\rThe configuration was not sent."}
        << true << "routes" << "";
    // The sentence name contains a comma and a quote. It must come back in the same quoted form,
    // or the next read would split it differently.
    QTest::newRow("quoted sentence") << "[Filter/Routing]\nR0=\"GP,\"\"X\",01,0,30,255" << QStringList{} << false
                                     << "routes" << "\"GP,\"\"X\",01,0,30,255";
    // The splitter would make ten fields of this row, with ENGINE and 1 apart. The read stops
    // instead of storing half a name; the quoted form in the next row is accepted.
    QTest::newRow("modbus unquoted blank")
        << "[ModBus]\nR0=1,100,H,F,R,1,C,C,ENGINE 1"
        << QStringList{"The row \"R0=1,100,H,F,R,1,C,C,ENGINE 1\" of section [ModBus] of the INI file has a blank "
                       "inside a field that is not in double quotes; the configuration was not sent"}
        << true << "modbus" << "";
    QTest::newRow("modbus quoted blank") << "[ModBus]\nR0=1,100,H,F,R,1,C,C,\"ENGINE 1\"" << QStringList{} << false
                                         << "modbus" << "1,100,H,F,R,1,C,C,\"ENGINE 1\"";
    // The lowest 32-bit number. Its magnitude, 2147483648, is one too large for a positive int, so
    // negating after a conversion to int would overflow.
    QTest::newRow("negative hex") << cfg + "Baud In1=-$80000000" << QStringList{} << false << "baudin1"
                                  << "-2147483648";
    QTest::newRow("negative hex one") << cfg + "Baud In1=-$1" << QStringList{} << false << "baudin1" << "-1";
    QTest::newRow("no configuration") << "[Notes]\nBaud In1=2" << QStringList{"notes.ini is no Kestrimo configuration file; nothing was sent"}
                                      << true << "baudin1" << "0";
    // The configuration is read before the tables: the baud rate is 2, and the absent route keys
    // have replaced the presets 55 and 66 with 0. Of the table only the row before the faulty one
    // remains.
    QTest::newRow("route too few fields")
        << "[Configuration]\nBaud In1=2\n[Filter/Routing]\nR0=GPRMC,01,0,30,255\nR1=GPGGA,01,0\nR2=GPGLL,01,0,30,255"
        << QStringList{"Too few fields in the row \"R1=GPGGA,01,0\" of section [Filter/Routing] of the INI file; "
                       "the configuration was not sent"}
        << true << "routes+baud" << "GPRMC,01,0,30,255|0,0,2";
    // Eight fields where nine are needed; one more comma at the end would make the row valid. The
    // MOB section behind it is no longer read.
    QTest::newRow("modbus too few fields") << "[ModBus]\nR0=1,2,H,I,,0,,\n[AIS MOB]\nR0=970000001"
                                           << QStringList{"Too few fields in the row \"R0=1,2,H,I,,0,,\" of section "
                                                          "[ModBus] of the INI file; the configuration was not sent"}
                                           << true << "mob" << "";
    QTest::newRow("modbus r flag clear") << "[ModBus]\nR0=1,100,H,I,,0,,," << QStringList{} << false << "modbus"
                                         << "1,100,H,I,,0,,,";
    // Seventeen characters are cut to fifteen, with a message and without stopping.
    QTest::newRow("modbus field cut") << "[ModBus]\nR0=1,100,H,I,R,0,C,C,ABCDEFGHIJKLMNOPQ"
                                      << QStringList{"The field \"ABCDEFGHIJKLMNOPQ\" of the row \"R0=1,100,H,I,R,0,"
                                                     "C,C,ABCDEFGHIJKLMNOPQ\" of section [ModBus] of the INI file is "
                                                     "longer than the 15 characters the table holds; it was cut to "
                                                     "\"ABCDEFGHIJKLMNO\""}
                                      << false << "modbus" << "1,100,H,I,R,0,C,C,ABCDEFGHIJKLMNO";
    // Rows are taken in file order whatever their keys are called; the R0, R1 numbering matters
    // only for writing.
    QTest::newRow("mob keys any name") << "[AIS MOB]\nA=970000001\nB=970000002" << QStringList{} << false << "mob"
                                       << "970000001|970000002";
}

void TestConfigFile::readCases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QFETCH(bool, stopped);
    QFETCH(QString, probe);
    QFETCH(QString, value);
    TDeviceConfig c;
    // These presets differ from the default 0, so a value left alone after an error can be told
    // from one that was reset.
    c.RouteOut1 = 0x55;
    c.RouteOut2 = 0x66;
    c.Options = 0x77;
    TDeviceTables t;
    const TConfigRead r = readText(text, c, t);
    QCOMPARE(r.Messages, messages);
    QCOMPARE(r.Stopped, stopped);
    QStringList rows;
    for (const TRouteRow &row : t.Routes)
        rows << ConfigFile::RouteValue(row);
    QStringList modbus;
    for (const TModbusRow &row : t.Modbus)
        modbus << ConfigFile::ModbusValue(row);
    QStringList mob;
    for (const TMobRow &row : t.Mob)
        mob << row.Mmsi;
    // Stays empty for an unknown probe name, which would match a row that expects an empty value.
    QString got;
    if (probe == "talker1")
        got = c.TalkerId[0];
    else if (probe == "baudout2")
        got = QString::number(c.BaudOut2);
    else if (probe == "baudin1")
        got = QString::number(c.BaudIn1);
    else if (probe == "devfunc2")
        got = QString::number(c.DevFunc[gdIn2]);
    else if (probe == "prio1")
        got = QString::number(c.PrioIn[0]);
    else if (probe == "options")
        got = QString::number(c.Options, 16).toUpper();
    else if (probe == "routes+baud")
        got = (rows.isEmpty() ? QString() : rows.join('|') + '|') +
              QStringLiteral("%1,%2,%3").arg(c.RouteOut1, 0, 16).arg(c.RouteOut2, 0, 16).arg(c.BaudIn1);
    else if (probe == "routes")
        got = rows.join('|');
    else if (probe == "routes+modbus")
        got = rows.join('|') + '|' + modbus.join('|');
    else if (probe == "modbus")
        got = modbus.join('|');
    else if (probe == "mob")
        got = mob.join('|');
    QCOMPARE(got, value);
}

// Each table gets one row more than it can hold: 51, 31 and 9 for limits of 50, 30 and 8. The
// surplus is dropped from the end without a message.
void TestConfigFile::capacities()
{
    QString text = "[Filter/Routing]\n";
    for (int i = 0; i < 51; ++i)
        text += QStringLiteral("R%1=S%2,01,0,30,255\n").arg(i).arg(i);
    text += "[ModBus]\n";
    for (int i = 0; i < 31; ++i)
        text += QStringLiteral("R%1=%1,1,H,I,,0,,,\n").arg(i);
    text += "[AIS MOB]\n";
    // The index stays below ten, so each number has nine digits.
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("R%1=97000000%1\n").arg(i);
    TDeviceConfig c;
    TDeviceTables t;
    const TConfigRead r = readText(text, c, t);
    QVERIFY(r.Messages.isEmpty());
    QCOMPARE(t.Routes.size(), 50);
    // Rows S0 to S49 are kept, which shows that the first fifty win and not the last.
    QCOMPARE(t.Routes.last().Sentence, QString("S49"));
    QCOMPARE(t.Modbus.size(), 30);
    QCOMPARE(t.Mob.size(), 8);
}

// Saving over a file edited by hand. [Information] is updated key by key, so Note stays and Device
// changes in place. [Configuration] and the route table are replaced whole, so Stale and the OLD
// row vanish. Comments and foreign sections are kept.
void TestConfigFile::saveKeepsOtherContent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hand.ini");
    writeFile(path, "; written by hand\r\n[Information]\r\nNote=my boat\r\nDevice=old\r\n"
                    "[Configuration]\r\nBaud In1=4\r\nStale=1\r\n[Filter/Routing]\r\nR0=OLD,01,0,01,255\r\n"
                    "[Extra]\r\nkeep=yes\r\n");
    TProfileFile f(path);
    QVERIFY(f.Load());
    TDeviceTables t;
    t.Routes << TRouteRow{"GPRMC", 1, 0, 0x30, 255};
    ConfigFile::Write(f, {}, identity("Kestrimo-3", "2.5.1", "123"), t);
    f.Save();
    const QString text = read(path);
    QVERIFY(text.startsWith("; written by hand\r\n[Information]\r\nNote=my boat\r\nDevice=Kestrimo-3\r\n"));
    QVERIFY(text.contains("[Extra]\r\nkeep=yes\r\n"));
    QVERIFY(!text.contains("Stale"));
    QVERIFY(!text.contains("OLD"));
    QVERIFY(text.contains("[Filter/Routing]\r\nR0=GPRMC,01,0,30,255\r\n"));
    // The section must be replaced, not added a second time at the end.
    QCOMPARE(text.count("[Configuration]"), 1);
}

void TestConfigFile::notText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image.ini");
    QByteArray bytes(4096, '\0');
    // Because 7 is odd, each run of 256 bytes contains every byte value once, zero included. The
    // first two bytes, 0 and 7, form no byte-order mark.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    writeFile(path, bytes);
    TProfileFile f(path);
    try {
        f.Load();
        QFAIL("a binary file loaded");
    } catch (const EInOutError &e) {
        // The message has to name the file in the form the platform shows paths.
        QVERIFY(e.text().contains(QDir::toNativeSeparators(path)));
    }
    // UTF-16 with its byte-order mark is text, as the platform's profile functions take it.
    const QString wide = dir.filePath("wide.ini");
    const QString text = QStringLiteral("[Configuration]\r\nBaud In1=2\r\n");
    // The mark FF FE announces little-endian text, and utf16() gives the byte order of the
    // machine, so the two agree on little-endian hosts. The size counts 16-bit units, hence the
    // factor 2.
    writeFile(wide, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    TProfileFile w(wide);
    QVERIFY(w.Load());
    QCOMPARE(w.ReadString("Configuration", "Baud In1", {}), QString("2"));
    // A missing file reads as empty, without an error.
    TProfileFile missing(dir.filePath("none.ini"));
    // A missing file makes Load return false, while content that is not text makes it throw.
    // Callers can tell the two apart.
    QVERIFY(!missing.Load());
}

// About 100,000 junk lines of 102 bytes come first and the useful sections last, so a size limit
// or a shortened read would lose them. The repeated key k is no error.
void TestConfigFile::largeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.ini");
    QByteArray bytes = "[Junk]\r\n";
    const QByteArray line = "k=" + QByteArray(98, 'x') + "\r\n";
    while (bytes.size() < 10 * 1024 * 1024)
        bytes += line;
    bytes += "[Configuration]\r\nBaud In1=2\r\n[AIS MOB]\r\nR0=970000001\r\n";
    writeFile(path, bytes);
    TProfileFile f(path);
    QVERIFY(f.Load());
    TDeviceConfig c;
    TDeviceTables t;
    QVERIFY(ConfigFile::Read(f, c, t).Messages.isEmpty());
    QCOMPARE(c.BaudIn1, 2);
    QCOMPARE(t.Mob.size(), 1);
}

void TestConfigFile::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    // A folder that does not exist: the message names the file.
    TProfileFile nowhere(dir.filePath("missing/boat.ini"));
    try {
        nowhere.Save();
        QFAIL("saved into a missing folder");
    } catch (const EInOutError &e) {
        // Only the start is compared, because the reason given by the system follows and differs
        // between platforms.
        QVERIFY2(e.text().startsWith("Cannot create file \"" + QDir::toNativeSeparators(nowhere.FileName) + "\". "),
                 qPrintable(e.text()));
    }
#ifdef Q_OS_UNIX
    // A write that fails half way (file size limit, which holds even for root).
    const QString path = dir.filePath("boat.ini");
    // At 29 bytes the old file lies well below the limit of 200 set further down, while the new
    // text is longer, so the write starts and then fails.
    const QByteArray old = "[Configuration]\r\nBaud In1=1\r\n";
    writeFile(path, old);
    TProfileFile f(path);
    QVERIFY(f.Load());
    ConfigFile::Write(f, everyFieldSet(), {}, someTables());
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write return an error that Save can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        f.Save();
    } catch (const EInOutError &e) {
        failed = e.text().contains(QDir::toNativeSeparators(path));
    }
    // Restored before any check, since a failing check leaves the function and the small limit
    // would then hit the remaining tests and their output.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(failed);
    QCOMPARE(read(path).toUtf8(), old);
    // The failed save must not leave a partly written second file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"boat.ini"});
#endif
}

// Fixes both the text and the order of the commands. An empty talker ID keeps its place ("H,,II"),
// and the hex fields have the same fixed width as in the file.
void TestConfigFile::sendCommands()
{
    const QList<QByteArray> want{"PZRTCF,C,,2",
                                 "PZRTSP,C,1,2,3,4,5",
                                 "PZRTIN,C,6,1,2,3",
                                 "PZRTPR,C,5,0,3,4,2",
                                 "PZRTID,C,GP,H,,II,YD",
                                 "PZRTDR,C,9F,2,0A,1",
                                 "PZRTOP,C,8001C00F",
                                 "PZRTNO,C,00000FFF",
                                 "PZRTNF,C,10,11,12,13,14,15",
                                 "PZRTND,C,200,201,202,203,204,205"};
    QCOMPARE(ConfigurationCommands(everyFieldSet()), want);
}

// Differences are reported from the device to the file: a row only in the file is "added", one
// only on the device is "removed". Settings come first, then the tables.
void TestConfigFile::compare()
{
    TDeviceConfig device = everyFieldSet();
    TDeviceConfig file = device;
    TDeviceTables deviceTables = someTables();
    TDeviceTables fileTables = deviceTables;
    QVERIFY(CompareConfigurations(device, deviceTables, file, fileTables).isEmpty());

    file.BaudIn1 = 3;
    file.TalkerId[2] = "AB";
    // The mask goes from 0x21 (Output 1 and PC) to 0x30 (WiFi and PC). The sentence name is the
    // same on both sides, so this is one changed row and not a removal plus an addition.
    fileTables.Routes[0].OutputMask = 0x30;
    fileTables.Routes.removeAt(1);
    fileTables.Mob << TMobRow{"970999999", false};
    QStringList texts;
    for (const TConfigDifference &d : CompareConfigurations(device, deviceTables, file, fileTables))
        texts << d.Text();
    // Texts are meant for people: baud indexes 1 and 3 appear as 9600 and 38400, an empty ID as
    // "(none)". Source address and divisor are named for HCHDG, which has 35 and 5, but left out
    // for GPRMC, which has 255 and 0.
    QCOMPARE(texts, (QStringList{"Baud In1: 9600 -> 38400", "Talker ID3: (none) -> AB",
                                 "Filter/Routing: changed GPRMC from Input 1 to Output 1, PC -> GPRMC from Input 1 to "
                                 "WiFi, PC",
                                 "Filter/Routing: removed HCHDG from Input 2, NMEA 2000 source 35 to Output 2, divisor 5",
                                 "AIS MOB: added 970999999"}));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
