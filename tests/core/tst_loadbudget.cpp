/*
 * Feeds ComputeLoadBudget with a routing table, option bits, speeds and measured traffic, and
 * checks the characters per second each output would carry, the percentage shown and the advice
 * given. routes() and traffic() turn short texts into the input rows, so that a case fits in a
 * table. The result has output 1 at index 0 and output 2 at index 1. Load holds what is known to
 * go to an output, Uncertain what might go there because its source is unknown. Further tests
 * cover a table edited after the measurement and a table with all rows in use.
 */
#include "core/LoadBudget.h"

#include <QTest>

// Tables of cases: a routing table, a few option bits and measured rows, and what each output
// would carry.
namespace {

// "GPRMC,01,5,02,255;HCHDG,02,0,01,255": sentence, input mask (hex), divisor, output mask (hex),
// source address.
QList<TRouteRow> routes(const QString &text)
{
    // An empty text gives an empty table. A row needs all five fields, since they are read by
    // index without a check. The masks are hex but the divisor and source address are decimal:
    // "22" as output mask is 0x22.
    QList<TRouteRow> list;
    for (const QString &r : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = r.split(QLatin1Char(','));
        TRouteRow row;
        row.Sentence = f[0];
        row.InputMask = quint8(f[1].toUInt(nullptr, 16));
        row.Divisor = quint8(f[2].toUInt());
        row.OutputMask = quint8(f[3].toUInt(nullptr, 16));
        row.SourceAddress = quint8(f[4].toUInt());
        list << row;
    }
    return list;
}

// "GPRMC,1,600;PZRTOV,-2,30": address, source, characters per second of the sentence; an
// optional fourth number adds that many characters of TAG block.
QList<TTrafficRow> traffic(const QString &text)
{
    // Sources 1 to 4 are the inputs, 6 the conversions, and 1000 plus the address a NMEA 2000
    // sender, so 1012 is address 12. -1 and -2 stand for an unknown source.
    QList<TTrafficRow> list;
    for (const QString &r : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = r.split(QLatin1Char(','));
        TTrafficRow row;
        row.Address = f[0].toLatin1();
        row.Source = f[1].toInt();
        row.RateKnown = true;
        row.SentenceCharsPerSecond = f[2].toDouble();
        // The total includes the TAG block while the sentence's own part stays separate:
        // "GPRMC,1,200,40" gives 200 and 240. Rate is then 240 / 60 = 4.
        row.CharsPerSecond = row.SentenceCharsPerSecond + (f.size() > 3 ? f[3].toDouble() : 0.0);
        row.Rate = row.CharsPerSecond / 60.0;
        list << row;
    }
    return list;
}

// Puts a contributor list into one string in list order, so that one comparison checks names,
// routes and order together.
QString names(const QList<TBudgetContributor> &list)
{
    QStringList out;
    for (const TBudgetContributor &c : list)
        out << c.Name() + QStringLiteral(" (") + c.Route() + QLatin1Char(')');
    return out.join(QLatin1Char('|'));
}

} // namespace

class TestLoadBudget : public QObject {
    Q_OBJECT
private slots:
    void outputs_data();
    void outputs();
    void contributorsAndAdvice();
    void unknownSources_data();
    void unknownSources();
    void heldTable_data();
    void heldTable();
    void everyRowUsed();
};

void TestLoadBudget::outputs_data()
{
    // The route columns are the default route's input masks, used for sentences that no table row
    // names. The baud columns hold speed codes, not speeds: 0 is 4800 and 1 is 9600.
    QTest::addColumn<QString>("table");
    QTest::addColumn<uint>("options");
    QTest::addColumn<uint>("routeOut1");
    QTest::addColumn<uint>("routeOut2");
    QTest::addColumn<int>("baud1");
    QTest::addColumn<int>("baud2");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<double>("load1");
    QTest::addColumn<double>("load2");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");

    // Output 1 at 4800 baud carries 480 ch/s, output 2 at 9600 baud 960 ch/s.
    QTest::newRow("default route by source")
        << "" << 0u << 0x01u << 0x02u << 0 << 1 << "GPRMC,1,240;WIMWV,2,96;SDDPT,3,50"
        << 240.0 << 96.0 << "50 %" << "10 %";
    // Option bit 0 turns the default route off, so with an empty table nothing gets out although
    // both masks would let it.
    QTest::newRow("no match: block") << "" << 0x1u << 0x01u << 0x02u << 0 << 1
                                     << "GPRMC,1,240;WIMWV,2,96" << 0.0 << 0.0 << "0 %" << "0 %";
    // 600 / 5 is 120 ch/s, or 12.5 % of 960, shown rounded up. Output 1 gets nothing despite its
    // mask of 0xff, because a sentence named in the table does not take the default route.
    QTest::newRow("row with divisor") << "GPRMC,01,5,02,255" << 0u << 0xffu << 0u << 0 << 1
                                      << "GPRMC,1,600" << 0.0 << 120.0 << "0 %" << "13 %";
    // Output mask 22 includes the PC, so the host measured the sentence after the divisor. The 120
    // must not be divided again, which would give 24.
    QTest::newRow("divisor already in what the host got")
        << "GPRMC,01,5,22,255" << 0u << 0u << 0u << 0 << 1 << "GPRMC,1,120" << 0.0 << 120.0
        << "0 %" << "13 %";
    // Option bit 19 makes the divisor count as 1: 600 of 960 is 62.5 %, shown as 63 %.
    QTest::newRow("ignore divisor") << "GPRMC,01,5,02,255" << uint(1 << 19) << 0u << 0u << 0 << 1
                                    << "GPRMC,1,600" << 0.0 << 600.0 << "0 %" << "63 %";
    // Dividing by 0 as written would give no usable load; such a row passes everything.
    QTest::newRow("divisor 0 is none") << "GPRMC,01,0,03,255" << 0u << 0u << 0u << 0 << 1
                                       << "GPRMC,1,240" << 240.0 << 240.0 << "50 %" << "25 %";
    // The row accepts input 2 only. The 240 ch/s from input 1 are dropped and do not fall back to
    // the default route, though both masks are 0xff. What is left is 100 of 480, or 21 %.
    QTest::newRow("named row takes the sentence, from its inputs only")
        << "GPRMC,02,0,01,255" << 0u << 0xffu << 0xffu << 0 << 1 << "GPRMC,1,240;GPRMC,2,100"
        << 100.0 << 0.0 << "21 %" << "0 %";
    // Both rows accept the sentence but only the upper one counts, so output 2 stays empty. The
    // order of the table matters.
    QTest::newRow("first accepting row decides") << "GPRMC,01,0,01,255;GPRMC,01,0,02,255" << 0u
                                                 << 0u << 0u << 0 << 1 << "GPRMC,1,240" << 240.0
                                                 << 0.0 << "50 %" << "0 %";
    // Input bit 0x80 is NMEA 2000, and the last field then picks the sender: 1005 matches address
    // 5, 1012 does not. In the next row 255 accepts both, giving 200 of 480.
    QTest::newRow("NMEA 2000 source address") << "GPRMC,80,0,01,5" << 0u << 0u << 0u << 0 << 1
                                              << "GPRMC,1005,100;GPRMC,1012,100" << 100.0 << 0.0
                                              << "21 %" << "0 %";
    QTest::newRow("NMEA 2000 any source address") << "GPRMC,80,0,01,255" << 0u << 0u << 0u << 0
                                                  << 1 << "GPRMC,1005,100;GPRMC,1012,100"
                                                  << 200.0 << 0.0 << "42 %" << "0 %";
    // In the default masks 0x10 lets the conversions through and 0x80 NMEA 2000, the same bits as
    // in a row's input mask.
    QTest::newRow("conversions and NMEA 2000 on the default route")
        << "" << 0u << 0x10u << 0x80u << 0 << 1 << "GPHDT,6,48;HEHDT,1012,96" << 48.0 << 96.0
        << "10 %" << "10 %";
    // 0x34 has neither bit 0x01 nor bit 0x02 set, the two that stand for outputs 1 and 2.
    QTest::newRow("PC and W are not outputs 1 and 2") << "GPRMC,01,0,34,255" << 0u << 0u << 0u
                                                      << 0 << 1 << "GPRMC,1,240" << 0.0 << 0.0
                                                      << "0 %" << "0 %";
    // Unknown sources go to Uncertain and leave Load at 0. Together they make 240 of 480, hence
    // "up to 50 %". Output 2 has an empty mask, so no source could reach it.
    QTest::newRow("unknown sources: at most what any source could send")
        << "" << 0u << 0x04u << 0u << 0 << 1 << "SDDBT,-1,120;SDDPT,-2,120" << 0.0 << 0.0
        << "up to 50 %" << "0 %";
    // The first figure is the known part, 96 / 480; the one in brackets adds the unknown part, 216
    // / 480.
    QTest::newRow("known and unknown sources") << "" << 0u << 0x05u << 0u << 0 << 1
                                               << "GPRMC,1,96;SDDPT,-2,120" << 96.0 << 0.0
                                               << "20 % (up to 45 %)" << "0 %";
    // 0 and 9 match no input, so both rows are treated as unknown sources and not dropped: 480 of
    // 480.
    QTest::newRow("source digit without input") << "" << 0u << 0xffu << 0u << 0 << 1
                                                << "GPRMC,0,240;GPRMC,9,240" << 0.0 << 0.0
                                                << "up to 100 %" << "0 %";
    // These reports come with source -2 but must not be counted as uncertain load, even with every
    // input bit set.
    QTest::newRow("the device's own reports stay with the host")
        << "" << 0u << 0xffu << 0xffu << 0 << 1 << "PZRTOV,-2,30;PZRTSTAT,-2,40" << 0.0 << 0.0
        << "0 %" << "0 %";
    QTest::newRow("lowest speed overloaded") << "" << 0u << 0x01u << 0x01u << 0 << 0
                                             << "GPRMC,1,600" << 600.0 << 600.0 << "125 %"
                                             << "125 %";
    // Code 5 is valid for output 2 alone: 576 of 11520 ch/s is 5 %. For output 1 the load is still
    // added up, but there is no capacity to compare it with.
    QTest::newRow("115200 only on output 2") << "" << 0u << 0x01u << 0x01u << 5 << 5
                                             << "GPRMC,1,576" << 576.0 << 576.0
                                             << "unknown (no speed)" << "5 %";
    // Codes below and above the list must give a text without a percentage, and must not be used
    // to look up a speed.
    QTest::newRow("speed code out of range") << "" << 0u << 0x01u << 0x01u << -1 << 99
                                             << "GPRMC,1,576" << 576.0 << 576.0
                                             << "unknown (no speed)" << "unknown (no speed)";
    // Option bit 14 gives output 2 to Modbus: its load is 0 although the mask lets GPRMC through.
    // Output 1 at code 4 carries 576 of 5760.
    QTest::newRow("Modbus takes output 2") << "" << uint(1 << 14) << 0x01u << 0x01u << 4 << 4
                                           << "GPRMC,1,576" << 576.0 << 0.0 << "10 %"
                                           << "not in use (Modbus)";
    // Nothing measured is not the same as a load of 0: "0 %" appears only when there is traffic
    // that does not go to the output.
    QTest::newRow("no traffic yet") << "" << 0u << 0x01u << 0x01u << 0 << 0 << "" << 0.0 << 0.0
                                    << "unknown (no traffic measured)"
                                    << "unknown (no traffic measured)";
    QTest::newRow("TAG blocks on the outputs when the device adds them")
        << "" << uint(1 << 12) << 0x01u << 0u << 0 << 0 << "GPRMC,1,200,40" << 240.0 << 0.0
        << "50 %" << "0 %";
    // The view filter and route capture switch the device's option on without the window's
    // option word: the outputs carry the blocks all the same.
    QTest::newRow("TAG blocks count while this program switched them on")
        << "" << 0u << 0x01u << 0u << 0 << 0 << "GPRMC,1,200,40" << 240.0 << 0.0 << "50 %"
        << "0 %";
}

void TestLoadBudget::outputs()
{
    QFETCH(QString, table);
    QFETCH(uint, options);
    QFETCH(uint, routeOut1);
    QFETCH(uint, routeOut2);
    QFETCH(int, baud1);
    QFETCH(int, baud2);
    QFETCH(QString, rows);
    QFETCH(double, load1);
    QFETCH(double, load2);
    QFETCH(QString, text1);
    QFETCH(QString, text2);

    // MeasuredRoutes stays unset, and the table in Routes then also counts as the one in force
    // during the measurement, as the row with output mask 22 shows.
    TBudgetConfig config;
    config.Routes = routes(table);
    config.Options = options;
    config.RouteOut1 = routeOut1;
    config.RouteOut2 = routeOut2;
    config.BaudOut1 = baud1;
    config.BaudOut2 = baud2;
    const auto budget = ComputeLoadBudget(config, traffic(rows));
    QCOMPARE(budget[0].Output, 1);
    QCOMPARE(budget[1].Output, 2);
    // QCOMPARE allows doubles a small relative difference, but against 0.0 that allowance is
    // nothing: a route that is cut off must give exactly 0.
    QCOMPARE(budget[0].Load, load1);
    QCOMPARE(budget[1].Load, load2);
    QCOMPARE(BudgetPercentText(budget[0]), text1);
    QCOMPARE(BudgetPercentText(budget[1]), text2);
}

void TestLoadBudget::contributorsAndAdvice()
{
    TBudgetConfig config;
    config.Routes = routes("AIVDM,08,0,02,255;GPRMC,01,2,02,255;HEHDT,80,0,02,12");
    config.RouteOut2 = 0xff;
    config.BaudOut2 = 1; // 960 ch/s
    const auto budget = ComputeLoadBudget(
        config, traffic("AIVDM,4,700;GPRMC,1,400;HEHDT,1012,90;WIMWV,2,80;SDDPT,3,60;"
                        "GPGGA,1,50;HCHDG,2,40;SDDBT,-2,30"));
    const TOutputBudget &out2 = budget[1];
    // GPRMC counts half because of divisor 2 in its row. The 1220 ch/s are 127 % of 960, and SDDBT
    // with its unknown source stays out of the sum.
    QCOMPARE(out2.Load, 700.0 + 200 + 90 + 80 + 60 + 50 + 40);
    QCOMPARE(out2.Uncertain, 30.0);
    QCOMPARE(out2.Level(), blOver);
    // Largest first and cut off after five, so GPGGA and HCHDG are missing though they count in
    // Load. Rows are numbered from 1 in the text.
    QCOMPARE(names(out2.Top),
             QStringLiteral("AIVDM In 4 (row 1)|GPRMC In 1 (row 2)|HEHDT NMEA 2000 (12) (row 3)|"
                            "WIMWV In 2 (default route)|SDDPT In 3 (default route)"));
    // Cutting the AIS row alone brings it back within 960 ch/s.
    QCOMPARE(names(out2.Cut), QStringLiteral("AIVDM In 4 (row 1)"));
    // 9600 baud is too slow for 1220 ch/s; the next speed carries 1920.
    QCOMPARE(OutputBaud(2, out2.SuggestedBaudCode), 19200);
    QCOMPARE(BudgetAdvice(out2),
             QStringLiteral("Cut AIVDM In 4 (untick output 2 in row 1) or raise output 2 to 19200 baud."));
    // Output 1 gets nothing: every row names output 2 and the default route mask is 0.
    QCOMPARE(budget[0].Load, 0.0);
    QCOMPARE(budget[0].Level(), blNormal);
    QCOMPARE(BudgetAdvice(budget[0]), QString());
    // The device says otherwise: the estimate misses something, and says so.
    QCOMPARE(BudgetAdvice(out2, true),
             QStringLiteral("Output 2 overflowed. Cut AIVDM In 4 (untick output 2 in row 1) or raise output 2 "
                            "to 19200 baud."));
    QVERIFY(BudgetAdvice(budget[0], true)
                .startsWith(QStringLiteral("Output 1 overflowed, though nothing measured here goes to it: it "
                                           "gets sentences not seen here")));

    // Between 80 and 100 %: amber, and a speed to choose.
    config.BaudOut2 = 2; // 1920 ch/s
    // 1700 of 1920 is 89 %: high, but within capacity, so the advice names a speed and no route to
    // cut.
    const auto high = ComputeLoadBudget(config, traffic("AIVDM,4,1700"));
    QCOMPARE(high[1].Level(), blHigh);
    QCOMPARE(BudgetAdvice(high[1]), QStringLiteral("Raise output 2 to 38400 baud."));
    // Beyond what the fastest speed carries.
    const auto over = ComputeLoadBudget(config, traffic("AIVDM,4,20000"));
    // Even 115200 baud carries only 11520 ch/s, so there is no code to suggest and the advice must
    // say so.
    QCOMPARE(over[1].SuggestedBaudCode, -1);
    QCOMPARE(BudgetAdvice(over[1]),
             QStringLiteral("Cut AIVDM In 4 (untick output 2 in row 1); no speed of output 2 carries this load."));

    // The default route is cut at the input's "To Output" box.
    TBudgetConfig plain;
    // Input 1, conversions and NMEA 2000 go to output 2. The 950 ch/s would just fit into 960 at
    // 9600 baud, but that is 99 %, so the advice goes one speed further. At 4800 baud, cutting the
    // 400 leaves 550, still over 480; cutting the 300 as well leaves 250.
    plain.RouteOut2 = 0x01 | 0x10 | 0x80;
    const auto byDefault = ComputeLoadBudget(plain, traffic("GPRMC,1,400;GPHDT,6,300;HEHDT,1012,250"));
    QCOMPARE(BudgetAdvice(byDefault[1]),
             QStringLiteral("Cut GPRMC In 1 (untick \"To Output\" 2 of In 1) and "
                            "GPHDT Conv. (untick \"To Output\" 2 of NMEA Conversions), "
                            "or raise output 2 to 19200 baud."));
    // More than two to cut: the two largest by name, the rest by number.
    plain.RouteOut2 = 0x0f;
    // Seven equal loads make 700 ch/s, and three must go to get below 480. Equal loads keep the
    // order of the traffic, which decides the two that are named.
    const auto many = ComputeLoadBudget(
        plain, traffic("GPRMC,1,100;WIMWV,2,100;SDDPT,3,100;GPGGA,4,100;HCHDG,1,100;HEHDT,2,100;GPVTG,3,100"));
    QCOMPARE(many[1].Cut.size(), 3);
    QCOMPARE(BudgetAdvice(many[1]),
             QStringLiteral("Cut GPRMC In 1 (untick \"To Output\" 2 of In 1), WIMWV In 2 (untick \"To Output\" 2 "
                            "of In 2) and one more route, or raise output 2 to 9600 baud."));
    // Where room is short, fewer by name.
    QCOMPARE(BudgetAdvice(many[1], false, true, 1),
             QStringLiteral("Cut GPRMC In 1 (untick \"To Output\" 2 of In 1) and 2 more routes, or raise output 2 "
                            "to 9600 baud."));
    // The last argument limits how many routes are named; with 0 the advice gives the number
    // alone.
    QCOMPARE(BudgetAdvice(many[1], false, true, 0), QStringLiteral("Cut 3 routes or raise output 2 to 9600 baud."));
    QCOMPARE(byDefault[1].Top[2].HowToCut(2),
             QStringLiteral("untick \"To Output\" 2 of NMEA 2000"));

    // Under Modbus, output 2 has no contributors to list.
    config.Options = 1u << 14;
    // The traffic is the same as in the 89 % case, so the empty result comes from the Modbus bit
    // alone. A reported overflow does not bring advice back either.
    const auto modbus = ComputeLoadBudget(config, traffic("AIVDM,4,1700"));
    QVERIFY(modbus[1].Top.isEmpty());
    QCOMPARE(modbus[1].Load, 0.0);
    QCOMPARE(BudgetAdvice(modbus[1], true), QString());
}

void TestLoadBudget::unknownSources_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<uint>("routeOut1");
    QTest::addColumn<bool>("overflowReported");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("advice");

    // The two endings the advice can take. The first belongs to cases where unknown sources change
    // the picture, the second to an overflow that the estimate does not explain.
    const QString tag = QStringLiteral(" Sources unknown: tick \"TAG Blocks\" (Options tab) to see them.");
    const QString more = QStringLiteral("it gets sentences not seen here (made by the device, or not routed to "
                                        "the host).");
    // Output 1 at 4800 baud carries 480 ch/s.
    QTest::newRow("no source known, up to 146 %")
        << "GPRMC,-2,700" << 0x01u << false << int(blOver) << "Raise output 1 to 9600 baud." + tag;
    // The level counts the unknown part: 300 of 480 is 63 % and normal, 400 is 83 % and high.
    QTest::newRow("the unknown part makes it amber")
        << "GPRMC,1,300;SDDPT,-2,100" << 0x01u << false << int(blHigh) << "Raise output 1 to 9600 baud." + tag;
    // 600 of 480 is too much without the unknown 10, so knowing their source would change nothing
    // and the hint is left out.
    QTest::newRow("known load over anyway: no word on TAG blocks")
        << "GPRMC,1,600;SDDPT,-2,10" << 0x01u << false << int(blOver)
        << QStringLiteral("Cut GPRMC In 1 (untick \"To Output\" 1 of In 1) or raise "
                          "output 1 to 9600 baud.");
    // 200 of 480 is 42 %, a normal level. The advice therefore rests on the report alone, and
    // names both the unseen sentences and the unknown sources.
    QTest::newRow("overflow reported, sources unknown")
        << "GPRMC,-2,200" << 0x01u << true << int(blNormal)
        << "Output 1 overflowed at an estimated up to 42 %: " + more + tag;
    QTest::newRow("overflow reported, nothing measured goes there")
        << "GPRMC,1,200" << 0x00u << true << int(blNormal)
        << "Output 1 overflowed, though nothing measured here goes to it: " + more;
    QTest::newRow("overflow reported, sources known")
        << "GPRMC,1,200" << 0x01u << true << int(blNormal)
        << "Output 1 overflowed at an estimated 42 %: " + more;
}

void TestLoadBudget::unknownSources()
{
    QFETCH(QString, rows);
    QFETCH(uint, routeOut1);
    QFETCH(bool, overflowReported);
    QFETCH(int, level);
    QFETCH(QString, advice);

    TBudgetConfig config;
    config.RouteOut1 = routeOut1;
    const auto budget = ComputeLoadBudget(config, traffic(rows));
    QCOMPARE(int(budget[0].Level()), level);
    QCOMPARE(BudgetAdvice(budget[0], overflowReported), advice);
    // With nothing measured for the output the sentence must be worded differently, not quote a
    // share of 0 %.
    QVERIFY(!BudgetAdvice(budget[0], overflowReported).contains(QStringLiteral("estimated 0 %")));
    // Beside a title that names the report, the advice leaves it out.
    const QString bare = BudgetAdvice(budget[0], overflowReported, false);
    // The search is case-sensitive: "raise output 1" may stay, only the opening "Output 1
    // overflowed" has to go.
    QVERIFY(!bare.contains(QStringLiteral("Output 1")));
    QCOMPARE(bare.startsWith(QStringLiteral("Overflowed")), overflowReported);
}

void TestLoadBudget::heldTable_data()
{
    // held is the table in force while the traffic was measured, grid the edited one whose effect
    // is wanted. The old divisor must be undone only if the host got the sentence through that
    // row.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<double>("load2");

    // GPRMC measured at 120 ch/s from input 1; "22": output 2 and PC.
    QTest::newRow("same table") << "GPRMC,01,5,22,255" << "GPRMC,01,5,22,255" << 120.0;
    // 120 after divisor 5 means 600 at the input, and 600 / 2 is 300.
    QTest::newRow("divisor edited: the host got a fifth") << "GPRMC,01,5,22,255" << "GPRMC,01,2,22,255" << 300.0;
    // What counts for undoing the divisor is the PC bit in the held table, not in the edited one:
    // 120 * 5 / 5.
    QTest::newRow("PC unticked: the divisor stays") << "GPRMC,01,5,22,255" << "GPRMC,01,5,02,255" << 120.0;
    // The held row did not include the PC, so 120 is the full rate and the new divisor gives 24.
    QTest::newRow("PC ticked: the host had it whole") << "GPRMC,01,5,02,255" << "GPRMC,01,5,22,255" << 24.0;
    QTest::newRow("a new row") << "" << "GPRMC,01,4,02,255" << 30.0;
    // Without its row the sentence takes the default route, and the mask for output 2 is left
    // unset here.
    QTest::newRow("a row deleted") << "GPRMC,01,4,22,255" << "" << 0.0;
}

void TestLoadBudget::heldTable()
{
    QFETCH(QString, held);
    QFETCH(QString, grid);
    QFETCH(double, load2);

    TBudgetConfig config;
    config.BaudOut2 = 1;
    config.Routes = routes(grid);
    config.MeasuredRoutes = routes(held);
    const auto budget = ComputeLoadBudget(config, traffic("GPRMC,1,120"));
    QCOMPARE(budget[1].Load, load2);
}

void TestLoadBudget::everyRowUsed()
{
    // A full table of 50 rows, each sentence measured, both outputs at their lowest speed.
    TBudgetConfig config;
    QString rows;
    for (int i = 0; i < TDeviceTables::RouteCapacity; ++i) {
        TRouteRow row;
        // The letter repeats after 26 rows, so the two-digit number keeps the names apart: row 1
        // is GPB01, row 27 GPB27.
        row.Sentence = QStringLiteral("GP%1").arg(QChar(u'A' + i % 26)) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        row.InputMask = 0x01;
        row.Divisor = quint8(i % 3); // 0, 1 and 2
        row.OutputMask = 0x03;
        config.Routes << row;
        // The text ends with a semicolon, which traffic() skips as an empty part.
        rows += row.Sentence + QStringLiteral(",1,%1;").arg(10 + i);
    }
    const auto budget = ComputeLoadBudget(config, traffic(rows));
    // Works out the load apart from the code under test. Divisors 0 and 1 both count as 1 and
    // every third row is halved, which makes 1449 ch/s in all.
    double expected = 0;
    for (int i = 0; i < TDeviceTables::RouteCapacity; ++i)
        expected += (10.0 + i) / qMax(1, i % 3);
    for (const TOutputBudget &b : budget) {
        // Fifty divided values may be added in another order than here, so the sums are compared
        // with a tolerance.
        QVERIFY(qAbs(b.Load - expected) < 1e-6);
        QCOMPARE(b.Top.size(), BudgetContributorCount);
        // Row counts from 0, unlike the row number in the texts. The last row wins because 49 % 3
        // is 1, so its 59 ch/s stay whole.
        QCOMPARE(b.Top.first().Row, 49); // 59 ch/s, divisor 1
        QCOMPARE(b.Level(), blOver);
        double left = b.Load;
        // Cut must not stop at the few entries of Top: 1449 has to come down to 480, and with at
        // most 59 ch/s per row that takes at least 17 rows.
        for (const TBudgetContributor &c : b.Cut)
            left -= c.CharsPerSecond;
        QVERIFY(left <= b.Capacity);
    }
}

QTEST_GUILESS_MAIN(TestLoadBudget)
#include "tst_loadbudget.moc"
