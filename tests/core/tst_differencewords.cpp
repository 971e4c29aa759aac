// A comparison names each setting and option bit as the window does, never as a raw mask.
#include "core/ConfigFile.h"

#include <QtTest>

#include <functional>

using TChange = std::function<void(TDeviceConfig &)>;
Q_DECLARE_METATYPE(TChange)

class TestDifferenceWords : public QObject {
    Q_OBJECT
private slots:
    void settingLines_data();
    void settingLines();
};

void TestDifferenceWords::settingLines_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("option off") << TChange([](TDeviceConfig &c) { c.Options &= ~(1u << 12); })
                                << QStringList{"TAG Blocks: on -> off"};
    QTest::newRow("speed") << TChange([](TDeviceConfig &c) { c.BaudOut2 = 5; })
                           << QStringList{"Baud Out2: 57600 -> 115200"};
    QTest::newRow("two options") << TChange([](TDeviceConfig &c) { c.Options ^= (1u << 4) | (1u << 17); })
                                 << QStringList{"COG to True Heading (VTG -> HDT): off -> on",
                                                "SeaTalk depth in meters: on -> off"};
    QTest::newRow("no match") << TChange([](TDeviceConfig &c) { c.Options |= 1; })
                              << QStringList{"No Match: Default Route -> Block"};
    QTest::newRow("bit without control") << TChange([](TDeviceConfig &c) { c.Options |= 1u << 25; })
                                         << QStringList{"Options bit 25: off -> on"};
    QTest::newRow("depth sentence") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u << 8; })
                                    << QStringList{"Depth Sentence: DPT -> DBT"};
    QTest::newRow("generation") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u; })
                                << QStringList{"Generate RMC: off -> on"};
    QTest::newRow("qkpgn") << TChange([](TDeviceConfig &c) { c.N2KOptions |= 1u << 31; })
                           << QStringList{"Generate $QKPGN From all PGN's: off -> on"};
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
    TDeviceConfig file = device;
    change(file);
    QStringList texts;
    for (const TConfigDifference &d : CompareConfigurations(device, {}, file, {}))
        texts << d.Text();
    QCOMPARE(texts, lines);
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QLatin1String("Options:")) && !t.contains(QLatin1String("Route Inputs to Out")),
                 qPrintable(t));
}

QTEST_GUILESS_MAIN(TestDifferenceWords)
#include "tst_differencewords.moc"
