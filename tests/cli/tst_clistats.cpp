// qvl-cli stats: the program itself on recordings, no device.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// ExitCode stays -1 when the program timed out or crashed, so neither the 0 nor the 1 the tests
// expect can match such a run.
struct TRun {
    int ExitCode = -1;
    QStringList Rows; // standard output, one table row a line
    QString Err;
};

// Blocks until the program ends. No event loop has to turn meanwhile, because no simulator in this
// thread answers it. A program that cannot be started also ends in the waitForFinished branch.
TRun run(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral(QVL_CLI_BINARY), {QStringLiteral("stats"), file});
    TRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        r.Err = QStringLiteral("qvl-cli did not finish");
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Skipping empty parts drops the piece after the last line end, so a run without output gives
    // an empty list, which noNmea relies on.
    r.Rows = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns the full path, or an empty string on failure, which callers must check. The file is
// closed as f goes out of scope, so the content is on disk before qvl-cli opens it. Empty content
// succeeds, since 0 bytes written equals size 0.
QString write(QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    return f.fileName();
}

} // namespace

class TestCliStats : public QObject {
    Q_OBJECT
private slots:
    void recordedTraffic();
    void diagnosticLogRates();
    void noNmea_data();
    void noNmea();
};

// A chartplotter's recording: one row per address, the values of its last sentence in words.
void TestCliStats::recordedTraffic()
{
    const TRun r = run(QStringLiteral(QVL_TEST_FIXTURES "/nmea/pyais__mixed.txt"));
    QCOMPARE(r.ExitCode, 0);
    QCOMPARE(r.Rows.value(0), QStringLiteral("Address\tSource\tCount\tRate/s\tBad checksum\tMalformed\tLatest"));
    QVERIFY(r.Rows.contains(QStringLiteral("IIMWV\t-\t1\t-\t0\t0\t000.2 N 271.0 R")));
    // A sentence with a bad checksum still counts: two PGHP lines came, one of them bad.
    QVERIFY(r.Rows.contains(QStringLiteral("PGHP\t-\t2\t-\t1\t0\tcannot be decoded: PGHP is a proprietary sentence")));
    QVERIFY(r.Rows.contains(QStringLiteral("SAVDM\tunknown\t1\t-\t0\t0\tAIS 366989380 MARE ISLAND")));
    QVERIFY2(r.Err.contains(QStringLiteral("35 lines, 21 sentences, 1 bad checksums, 3 malformed")), qPrintable(r.Err));
}

void TestCliStats::diagnosticLogRates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray log;
    // Lines come half a second apart: i = 0 gives 23:59:50.000, i = 19 gives 23:59:59.500, and i =
    // 20 would give 23:59:60.000, which the replace turns into 00:00:00.000. The expected rate is
    // 20 intervals in 10 s, 2.00; dividing all 21 lines by 10 would show 2.10.
    for (int i = 0; i < 21; ++i)
        log += QStringLiteral("[23:59:%1.%2 Ser<-] $SDDPT,4.2,0.5*54\r\n").arg(50 + i / 2, 2, 10, QLatin1Char('0'))
                   .arg(i % 2 ? 500 : 0, 3, 10, QLatin1Char('0')).replace(QStringLiteral("23:59:60"), QStringLiteral("00:00:00"))
                   .toLatin1();
    log += "[23:59:59.000 Ser->] $PZRTVER\r\n";
    const QString path = write(dir, QStringLiteral("log.txt"), log);
    QVERIFY(!path.isEmpty());
    const TRun r = run(path);
    QCOMPARE(r.ExitCode, 0);
    // Sent lines are no traffic; ten seconds of 21 lines, across midnight, are two a second.
    QCOMPARE(r.Rows, (QStringList{QStringLiteral("Address\tSource\tCount\tRate/s\tBad checksum\tMalformed\tLatest"),
                                  QStringLiteral("SDDPT\t-\t21\t2.00\t0\t0\t4.2 m below transducer")}));
}

void TestCliStats::noNmea_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray binary;
    // Repeatable noise: the unsigned product wraps at 32 bits and its top byte is kept, so the
    // bytes begin 0x00, 0x9E, 0x3C.
    for (quint32 i = 0; i < 200000; ++i)
        binary += char((i * 2654435761u) >> 24);
    QTest::newRow("binary") << binary;
    QTest::newRow("text") << QByteArray("Dear installer,\r\nthe depth shows nothing.\r\n");
    QTest::newRow("empty") << QByteArray();
    // Two megabytes of start characters without a line end: no sentence is ever completed.
    QTest::newRow("one long line") << QByteArray(2 * 1024 * 1024, '$');
}

void TestCliStats::noNmea()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = write(dir, QStringLiteral("file.bin"), content);
    QVERIFY(!path.isEmpty());
    const TRun r = run(path);
    QCOMPARE(r.ExitCode, 1);
    QVERIFY(r.Rows.isEmpty());
    QVERIFY2(r.Err.contains(QStringLiteral("no NMEA sentences")), qPrintable(r.Err));
    QCOMPARE(run(dir.filePath(QStringLiteral("missing.txt"))).ExitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliStats)
#include "tst_clistats.moc"
