/*
 * Feeds lines with chosen arrival times into the traffic counters and compares the rows read back.
 * Count and Rows both take the time as an argument, so nothing waits and every expected figure can
 * be worked out by hand. The tests cover rates over a sliding ten-second window, the grouping of
 * lines by address and source, the limit on the number of rows, a fresh start after Clear, and
 * lines that are counted late.
 */
#include "core/TrafficStats.h"

#include <QTest>

// Lines fed at given times; rates are read at a given time.
class TestTrafficStats : public QObject {
    Q_OBJECT
private slots:
    void rates_data();
    void rates();
    void keys_data();
    void keys();
    void boundedWithNoisyAddresses();
    void clearStartsAfresh();
    void lateLines_data();
    void lateLines();
};

void TestTrafficStats::rates_data()
{
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("nowMs");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("sinceLast");

    // The last of 200 lines comes at 19900, 99 ms before the reading. The ten-second window holds
    // 100 of them, hence 10 a second.
    QTest::newRow("10/s for 20 s") << 0 << 100 << 200 << 19999 << true << 10.0 << qint64(99);
    // Until ten seconds have passed the rate is taken over the time since the first line: 3 lines
    // in about 3 s, not 3 in 10 s.
    QTest::newRow("1/s for 3 s, counted from the start") << 0 << 1000 << 3 << 2999 << true << 1.0
                                                         << qint64(999);
    // The last line came at 9900. The window reaches back to about 5000 and still holds 50 lines:
    // 50 in 10 s is 5 a second.
    QTest::newRow("stopped 5 s ago") << 0 << 100 << 100 << 14999 << true << 5.0 << qint64(5099);
    // The window is empty, so the rate is a known 0. The row itself stays, with its count and the
    // time since its last line.
    QTest::newRow("stopped 20 s ago") << 0 << 100 << 100 << 29999 << true << 0.0 << qint64(20099);
    // After 600 ms the time base is too short for a rate, so it is reported as unknown, not as a
    // wild figure.
    QTest::newRow("first second: unknown") << 0 << 100 << 6 << 600 << false << 0.0 << qint64(100);
    QTest::newRow("clock not starting at 0") << 123456 << 200 << 100 << 123456 + 19999 << true
                                             << 5.0 << qint64(199);
    // All 50 lines share one time stamp. At an age of 9999 ms they are only just inside the
    // window.
    QTest::newRow("a burst in one millisecond") << 5000 << 0 << 50 << 14999 << true << 5.0
                                                << qint64(9999);
}

void TestTrafficStats::rates()
{
    QFETCH(int, firstMs);
    QFETCH(int, intervalMs);
    QFETCH(int, lines);
    QFETCH(int, nowMs);
    QFETCH(bool, known);
    QFETCH(double, rate);
    QFETCH(qint64, sinceLast);

    TTrafficStats stats;
    // 80 characters, 20 of them TAG block.
    for (int i = 0; i < lines; ++i)
        stats.Count("GPRMC", 1, 80, 20, firstMs + i * intervalMs);
    const QList<TTrafficRow> rows = stats.Rows(nowMs);
    QCOMPARE(rows.size(), 1);
    const TTrafficRow &r = rows.first();
    // The count covers all lines since the start, also those that have left the window.
    QCOMPARE(r.Count, quint64(lines));
    QCOMPARE(r.RateKnown, known);
    QCOMPARE(r.SinceLastMs, sinceLast);
    QVERIFY2(qAbs(r.Rate - rate) < 0.05, qPrintable(QString::number(r.Rate)));
    QVERIFY(qAbs(r.CharsPerSecond - 80 * r.Rate) < 0.01);
    // The sentence rate leaves out the TAG block: 80 less 20 characters gives 60 a line.
    QVERIFY(qAbs(r.SentenceCharsPerSecond - 60 * r.Rate) < 0.01);
}

void TestTrafficStats::keys_data()
{
    QTest::addColumn<QByteArrayList>("addresses");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<QStringList>("expected"); // "address text/source name/count", sorted

    // A row is kept for each pair of address and source, so three lines make two rows.
    QTest::newRow("one address, two sources")
        << QByteArrayList{"GPRMC", "GPRMC", "GPRMC"} << QList<int>{1, 2, 1}
        << QStringList{"GPRMC/In 1/2", "GPRMC/In 2/1"};
    // Sources from 1000 up are NMEA 2000 addresses, 1012 being address 12. The list is sorted as
    // text, which puts (12) before (5).
    QTest::newRow("no TAG block, unknown TAG source, NMEA 2000 addresses")
        << QByteArrayList{"HEHDT", "HEHDT", "HEHDT", "HEHDT"}
        << QList<int>{TrafficNoTag, TrafficUnknownSource, 1012, 1005}
        << QStringList{"HEHDT//1", "HEHDT/NMEA 2000 (12)/1", "HEHDT/NMEA 2000 (5)/1",
                       "HEHDT/unknown/1"};
    // Sources 0 and 9 share the text unknown but stay two rows, because the rows are split by
    // number and not by name.
    QTest::newRow("conversions and source digits we do not name")
        << QByteArrayList{"GPHDT", "GPHDT", "GPHDT"} << QList<int>{6, 0, 9}
        << QStringList{"GPHDT/Conv./1", "GPHDT/unknown/1", "GPHDT/unknown/1"};
    // Lines without an address share one row, a control character shows as a question mark, and an
    // address is cut to ten characters.
    QTest::newRow("no address, odd lengths, noise")
        << QByteArrayList{"", "", "GP", "ABCDEFGHIJKLMNOP", QByteArray("A\x01Z", 3)}
        << QList<int>{TrafficNoTag, TrafficNoTag, 3, 3, 3}
        << QStringList{"A?Z/In 3/1", "ABCDEFGHIJ/In 3/1", "GP/In 3/1", "unknown//2"};
}

void TestTrafficStats::keys()
{
    QFETCH(QByteArrayList, addresses);
    QFETCH(QList<int>, sources);
    QFETCH(QStringList, expected);

    TTrafficStats stats;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        stats.Count(addresses[i], sources[i], 30, 0, 1000 + i);
    QStringList got;
    for (const TTrafficRow &r : stats.Rows(5000))
        got << QStringLiteral("%1/%2/%3")
                   .arg(TrafficAddressText(r.Address), TrafficSourceLongName(r.Source))
                   .arg(r.Count);
    // Sorting takes the order of Rows out of the comparison.
    got.sort();
    QCOMPARE(got, expected);
    QCOMPARE(stats.TotalLines(), quint64(addresses.size()));
}

void TestTrafficStats::boundedWithNoisyAddresses()
{
    // A noisy input makes a new address with every line; the steady sentence must survive.
    TTrafficStats stats;
    for (int i = 0; i < 5000; ++i) {
        stats.Count(QByteArray::number(i, 36).toUpper(), 2, 40, 0, i);
        // Every tenth step counts the steady sentence, 500 times in all. Finding exactly 500 later
        // proves that its row was never dropped and begun again.
        if (i % 10 == 0)
            stats.Count("GPGGA", 1, 70, 0, i);
        // Tested after each step, since a table that grew too large in between could look right at
        // the end.
        QVERIFY(stats.RowCount() <= TTrafficStats::MaxKeys);
    }
    const QList<TTrafficRow> rows = stats.Rows(5000);
    QVERIFY(rows.size() >= TTrafficStats::TrimTo);
    // 5000 noisy addresses and one steady one make 5001 rows; those not there any more must all be
    // counted as dropped.
    QCOMPARE(stats.DroppedRows(), quint64(5000 + 1 - rows.size()));
    bool steady = false, newest = false;
    for (const TTrafficRow &r : rows) {
        steady |= r.Address == "GPGGA" && r.Count == 500;
        newest |= r.Address == QByteArray::number(4999, 36).toUpper();
    }
    QVERIFY(steady);
    QVERIFY(newest);
}

void TestTrafficStats::clearStartsAfresh()
{
    TTrafficStats stats;
    for (int i = 0; i < 100; ++i)
        stats.Count("SDDPT", 3, 20, 0, i * 100);
    const quint64 generation = stats.Generation();
    stats.Clear();
    QCOMPARE(stats.RowCount(), 0);
    QCOMPARE(stats.TotalLines(), quint64(0));
    // The generation must change, so that a reader can tell a cleared table from one that merely
    // has few lines.
    QVERIFY(stats.Generation() != generation);
    // The rate counts from the first line after Clear, not from the start of the old figures.
    for (int i = 0; i < 20; ++i)
        stats.Count("SDDPT", 3, 20, 0, 60000 + i * 100);
    // 20 lines in about 2 s give 10 a second. Measured from the old first line, the same lines
    // would give 2.
    const TTrafficRow r = stats.Rows(61999).first();
    QCOMPARE(r.Count, quint64(20));
    QVERIFY(qAbs(r.Rate - 10.0) < 0.01);
}

void TestTrafficStats::lateLines_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<double>("rate");
    // Lines are counted by when they arrived, which may be after newer ones were counted.
    QTest::newRow("older than the window: counted, not in the rate") << 500 << 10.0;
    // Read at 11999, the window begins at about 1999. The line at 500 is outside it; the one at
    // 9500 is the 101st inside, which gives 10.1.
    QTest::newRow("within the window: in the rate") << 9500 << 10.1;
}

void TestTrafficStats::lateLines()
{
    QFETCH(int, lateMs);
    QFETCH(double, rate);
    TTrafficStats stats;
    for (int t = 0; t < 12000; t += 100)
        stats.Count("GPRMC", 1, 70, 0, t);
    stats.Count("GPRMC", 1, 70, 0, lateMs);
    const TTrafficRow r = stats.Rows(11999).first();
    // 120 regular lines and the late one: the total includes it whether or not the rate does.
    QCOMPARE(r.Count, quint64(121));
    QVERIFY2(qAbs(r.Rate - rate) < 0.01, qPrintable(QString::number(r.Rate)));
    QCOMPARE(r.SinceLastMs, qint64(99)); // the newest line, not the late one
}

QTEST_GUILESS_MAIN(TestTrafficStats)
#include "tst_trafficstats.moc"
