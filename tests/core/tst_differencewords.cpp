// A comparison names each setting and option bit as the window does, never as a raw mask.
#include "core/ConfigFile.h"

#include <QtTest>

#include <functional>

using TChange = std::function<void(TDeviceConfig &)>;
// QTest::addColumn and QFETCH carry their values in a QVariant, so a std::function or a routing
// row needs this declaration before it can stand in a test table.
Q_DECLARE_METATYPE(TChange)
Q_DECLARE_METATYPE(TRouteRow)

class TestDifferenceWords : public QObject {
    Q_OBJECT
private slots:
    void settingLines_data();
    void settingLines();
    void routeRows_data();
    void routeRows();
};

// A row holds an edit and the lines it must produce. The edit is applied to the file's copy of the
// base configuration that settingLines() sets up, so the "from" words here depend on that base:
// BaudOut2 4, option bits 12 and 17 set, RouteOut1 0x03.
void TestDifferenceWords::settingLines_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("option off") << TChange([](TDeviceConfig &c) { c.Options &= ~(1u << 12); })
                                << QStringList{"TAG Blocks: on -> off"};
    // The field holds an index, not a rate: 4 reads as 57600 and 5 as 115200.
    QTest::newRow("speed") << TChange([](TDeviceConfig &c) { c.BaudOut2 = 5; })
                           << QStringList{"Baud Out2: 57600 -> 115200"};
    // The XOR turns bit 4 on and bit 17, set in the base, off. One edit must give two lines, with
    // the lower bit first, since the lists are compared in order.
    QTest::newRow("two options") << TChange([](TDeviceConfig &c) { c.Options ^= (1u << 4) | (1u << 17); })
                                 << QStringList{"COG to True Heading (VTG -> HDT): off -> on",
                                                "SeaTalk depth in meters: on -> off"};
    QTest::newRow("no match") << TChange([](TDeviceConfig &c) { c.Options |= 1; })
                              << QStringList{"No Match: Default Route -> Block"};
    // A bit that has no wording of its own must still show up, under its number.
    QTest::newRow("bit without control") << TChange([](TDeviceConfig &c) { c.Options |= 1u << 25; })
                                         << QStringList{"Options bit 25: off -> on"};
    QTest::newRow("depth sentence") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u << 8; })
                                    << QStringList{"Depth Sentence: DPT -> DBT"};
    QTest::newRow("generation") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u; })
                                << QStringList{"Generate RMC: off -> on"};
    // The top bit of the 32-bit mask; the unsigned 1u keeps this shift well defined.
    QTest::newRow("qkpgn") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u << 31; })
                           << QStringList{"Generate $QKPGN From all PGN's: off -> on"};
    // The base 0x03 becomes 0x01, so bit 1 goes off, and bit 1 reads as Input 2.
    QTest::newRow("route input") << TChange([](TDeviceConfig &c) { c.RouteOut1 &= ~0x02u; })
                                 << QStringList{"Route Input 2 to Out1: on -> off"};
    QTest::newRow("route n2k") << TChange([](TDeviceConfig &c) { c.RouteOut2 |= 0x80u; })
                               << QStringList{"Route NMEA 2000 to Out2: off -> on"};
    QTest::newRow("route conversions") << TChange([](TDeviceConfig &c) { c.RouteOut2 |= 0x10u; })
                                       << QStringList{"Route NMEA Conversions to Out2: off -> on"};
}

void TestDifferenceWords::settingLines()
{
    QFETCH(TChange, change);
    QFETCH(QStringList, lines);
    TDeviceConfig device;
    device.BaudOut2 = 4;
    device.Options = (1u << 12) | (1u << 17);
    device.RouteOut1 = 0x03;
    // Copied after the base is complete, so the two sides differ by the edit alone and any
    // additional line fails the comparison.
    TDeviceConfig file = device;
    change(file);
    QStringList texts;
    for (const TConfigDifference &d : CompareConfigurations(device, {}, file, {}))
        texts << d.Text();
    QCOMPARE(texts, lines);
    // Guards against the whole mask being printed beside or in place of the named bits.
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QLatin1String("Options:")) && !t.contains(QLatin1String("Route Inputs to Out")),
                 qPrintable(t));
}

void TestDifferenceWords::routeRows_data()
{
    QTest::addColumn<TRouteRow>("device");
    QTest::addColumn<TRouteRow>("file");
    QTest::addColumn<QString>("line");
    // Output mask 0x21 is bits 0 and 5, which read as Output 1 and PC. Divisor 0 adds no words to
    // the line.
    const TRouteRow rmc{"GPRMC", 0x01, 0, 0x21, 255};
    QTest::newRow("outputs") << rmc << TRouteRow{"GPRMC", 0x01, 0, 0x03, 255}
                             << "Filter/Routing: changed GPRMC from Input 1 to Output 1, PC -> GPRMC from Input 1 "
                                "to Output 1, Output 2";
    // 0xBF sets the input bits 0 to 5 and 7, all but bit 6, and gives seven names. 0x14 is output
    // bits 2 and 4, SeaTalk and WiFi.
    QTest::newRow("every input kind") << rmc << TRouteRow{"GPRMC", 0xBF, 3, 0x14, 255}
                                      << "Filter/Routing: changed GPRMC from Input 1 to Output 1, PC -> GPRMC from "
                                         "Input 1, Input 2, Input 3, Input 4, Conversions, Host, NMEA 2000 to SeaTalk, "
                                         "WiFi, divisor 3";
    // 0x41 is input bits 0 and 6, and 0x08 is output bit 3. Bits 6 and 3 have no name and are told
    // by number.
    QTest::newRow("bits without a column") << rmc << TRouteRow{"GPRMC", 0x41, 0, 0x08, 255}
                                           << "Filter/Routing: changed GPRMC from Input 1 to Output 1, PC -> GPRMC "
                                              "from Input 1, input bit 6 to output bit 3";
    QTest::newRow("nothing ticked") << rmc << TRouteRow{"GPRMC", 0, 0, 0, 255}
                                    << "Filter/Routing: changed GPRMC from Input 1 to Output 1, PC -> GPRMC from no "
                                       "input to no output";
}

// A routing row reads as the grid's headings name its ticks; rows that differ only in a bit
// without a column still differ.
void TestDifferenceWords::routeRows()
{
    QFETCH(TRouteRow, device);
    QFETCH(TRouteRow, file);
    QFETCH(QString, line);
    TDeviceTables a, b;
    a.Routes << device;
    b.Routes << file;
    // Both configurations are defaults, so the routing row is the sole difference. The rows share
    // the name GPRMC and must come out as one changed row, not as a removal and an addition.
    const QList<TConfigDifference> d = CompareConfigurations({}, a, {}, b);
    QCOMPARE(d.size(), 1);
    QCOMPARE(d.first().Text(), line);
}

QTEST_GUILESS_MAIN(TestDifferenceWords)
#include "tst_differencewords.moc"
