// Sentence Statistics with the line tallies: bad checksums and malformed lines per address and
// source, a faulty row in red, and the latest value of each row in a few words.
#include "QvlTest.h"
#include "RecordingUi.h"

#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/LineLedger.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QColor>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Passes ready-made sentences straight to the form's DispatchSentence(), with no device connected,
// and reads the results from the model of the statistics window. Tallies build up per address and
// source as lines arrive, and the tests call Refresh() before they read cells. The number at the
// end of the TAG source, as in KESTRIMO-2, becomes "In 2" once Config.TagSource holds the part
// before it. One test drives a TLineLedger alone and hands it the time, so that the decoding rate
// can be checked without waiting.
QByteArray tagged(const QByteArray &source, QByteArrayView body, char start = '$')
{
    return SimTagBlock(QByteArray("s:KESTRIMO") + source) + SimSentence(body, start);
}

// Puts 00 in place of the two checksum digits, or 01 if they are 00 already, so the result is
// wrong for any correct line. The rest stays as it was. The line must contain a star.
QByteArray badChecksum(QByteArray line)
{
    // The last star, because a TAG block in front carries a checksum of its own.
    const qsizetype star = line.lastIndexOf('*');
    line.replace(star + 1, 2, line.mid(star + 1, 2) == "00" ? "01" : "00");
    return line;
}

// The cells of the row of address and source ("In 1"), by column.
QVariant cell(const TTrafficStatsModel *m, const QString &address, const QString &source, int column,
              int role = Qt::DisplayRole)
{
    // Rows are found by their displayed text, so the tests do not depend on the order of the rows.
    // An empty source finds the row of lines without a TAG block.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, TTrafficStatsModel::colSentence), Qt::DisplayRole).toString() == address
            && m->data(m->index(r, TTrafficStatsModel::colSource), Qt::DisplayRole).toString() == source)
            return m->data(m->index(r, column), role);
    // A missing row yields a text that no expected value equals, so a comparison fails and says
    // why. It is still a valid QVariant, so an isValid() check needs a text check beside it.
    return QStringLiteral("<no row>");
}

} // namespace

class TestLatestValues : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void wiringFaultIsOneRedRow();
    void decodedAtMostOnceASecond();
    void clearEmptiesTallies();
};

void TestLatestValues::columns_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("malformed");
    QTest::addColumn<QString>("latest");

    // Of the three depths in feet, metres and fathoms, the metres are shown.
    QTest::newRow("depth") << QByteArrayList{tagged("-2", "SDDBT,13.8,f,4.2,M,2.3,F")} << "SDDBT" << "In 2" << "0" << "0"
                           << "4.2 m below transducer";
    // The true course and the knots are shown, not the magnetic course 048.1 or the 22.8 km/h.
    QTest::newRow("speed and course") << QByteArrayList{tagged("-1", "GPVTG,045.0,T,048.1,M,12.3,N,22.8,K,A")} << "GPVTG"
                                      << "In 1" << "0" << "0" << "12.3 kn 045.0 T";
    // Degrees are split from minutes: 5421.123 reads 54 21.123, and 01008.456 reads 010 08.456.
    QTest::newRow("position") << QByteArrayList{tagged("-1", "GPGLL,5421.123,N,01008.456,E,123519,A,A")} << "GPGLL"
                              << "In 1" << "0" << "0" << "54 21.123 N 010 08.456 E";
    // Two parts of a type 5 from SignalK's nais300-merrimac sample.
    QTest::newRow("AIS in two parts")
        << QByteArrayList{SimTagBlock("s:KESTRIMO-3") + "!AIVDM,2,1,0,A,53brRt4000010SG;700iE@LE8@Tp4000000000153P615t0Ht0SCkjH4jC1C,0*1E\r\n",
                          SimTagBlock("s:KESTRIMO-3") + "!AIVDM,2,2,0,A,`0000000001,2*75\r\n"}
        << "AIVDM" << "In 3" << "0" << "0" << "AIS 246326000 LUTGERDINA";
    // The second line would say 6.1 m. It adds to the bad checksums but must not replace the 4.2 m
    // of the good line before it.
    QTest::newRow("the latest is of the last good line")
        << QByteArrayList{tagged("-2", "SDDBT,13.8,f,4.2,M,2.3,F"), badChecksum(tagged("-2", "SDDBT,20.0,f,6.1,M,3.3,F"))}
        << "SDDBT" << "In 2" << "1" << "0" << "4.2 m below transducer";
    // Twenty fields too many for a heading, but with a correct checksum, so the line counts as
    // malformed and not as a bad checksum.
    QTest::newRow("malformed: too many fields")
        << QByteArrayList{tagged("-4", "GPHDT,045.3,T,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20")} << "GPHDT" << "In 4"
        << "0" << "1" << "";
    QTest::newRow("without TAG block") << QByteArrayList{SimSentence("HEHDT,045.3,T", '$')} << "HEHDT" << "" << "0" << "0"
                                       << "045.3 T";
}

void TestLatestValues::columns()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, address);
    QFETCH(QString, source);
    QFETCH(QString, bad);
    QFETCH(QString, malformed);
    QFETCH(QString, latest);
    TRecordingUi ui;
    TMainForm form(&ui);
    // Must match the prefix that tagged() writes, or the sources would not read as "In 1" to "In
    // 4".
    form.Model.Config.TagSource = QStringLiteral("KESTRIMO");
    for (const QByteArray &l : lines)
        form.Connection->DispatchSentence(l);
    TTrafficStatsWindow *w = form.Traffic->StatsWindow();
    w->Refresh();
    const TTrafficStatsModel *m = w->Model();
    QCOMPARE(cell(m, address, source, TTrafficStatsModel::colBadChecksum).toString(), bad);
    QCOMPARE(cell(m, address, source, TTrafficStatsModel::colMalformed).toString(), malformed);
    const QString shown = cell(m, address, source, TTrafficStatsModel::colLatest).toString();
    if (latest.isEmpty()) // only bad lines: what is wrong with them
        QVERIFY2(shown.startsWith(QStringLiteral("malformed")) || shown.startsWith(QStringLiteral("checksum")), qPrintable(shown));
    else
        QCOMPARE(shown, latest);
    QCOMPARE(m->headerData(TTrafficStatsModel::colBadChecksum, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Bad checksum"));
    QCOMPARE(m->headerData(TTrafficStatsModel::colMalformed, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Malformed"));
    QCOMPARE(m->headerData(TTrafficStatsModel::colLatest, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Latest"));
}

void TestLatestValues::wiringFaultIsOneRedRow()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KESTRIMO");
    TTrafficStatsWindow *w = form.Traffic->StatsWindow();
    // Each round sends one line from three inputs, and those from input 4 are all bad. One burst
    // therefore adds ten bad checksums to a single row.
    auto burst = [&form] {
        for (int i = 0; i < 10; ++i) {
            form.Connection->DispatchSentence(tagged("-1", "GPRMC,123519,A,5421.123,N,01008.456,E,12.3,45.0,251226,003.1,W,A"));
            form.Connection->DispatchSentence(badChecksum(tagged("-4", "IIMTW,18.5,C")));
            form.Connection->DispatchSentence(tagged("-2", "SDDBT,13.8,f,4.2,M,2.3,F"));
        }
    };
    // The first burst and refresh create the rows, so that the second refresh has existing rows to
    // update.
    burst();
    w->Refresh();
    const TTrafficStatsModel *m = w->Model();
    // More bad lines between two refreshes: the refresh tells the view, so that it repaints them.
    burst();
    // Set up after the first refresh, so that it records what the second one announces.
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    w->Refresh();
    bool told = false;
    for (const QList<QVariant> &args : changed) {
        const QModelIndex from = args[0].value<QModelIndex>(), to = args[1].value<QModelIndex>();
        // The signal gives a range of cells. It counts if its columns span the bad checksum column
        // and its first row is the IIMTW row; the sentence text is read from column 0.
        told = told || (from.column() <= TTrafficStatsModel::colBadChecksum && to.column() >= TTrafficStatsModel::colBadChecksum
                        && m->data(m->index(from.row(), 0), Qt::DisplayRole).toString() == QLatin1String("IIMTW"));
    }
    QVERIFY(told);
    int red = 0;
    // Adds one for each row whose sentence cell has a background, so the good GPRMC and SDDBT rows
    // must have none.
    for (int r = 0; r < m->rowCount(); ++r)
        red += m->data(m->index(r, TTrafficStatsModel::colSentence), Qt::BackgroundRole).isValid();
    QCOMPARE(red, 1);
    QVERIFY(cell(m, "IIMTW", "In 4", TTrafficStatsModel::colLatest, Qt::BackgroundRole).isValid());
    // Two bursts of ten: the second refresh adds to the tally and does not start it again.
    QCOMPARE(cell(m, "IIMTW", "In 4", TTrafficStatsModel::colBadChecksum).toString(), QStringLiteral("20"));
    QVERIFY(cell(m, "IIMTW", "In 4", TTrafficStatsModel::colLatest, Qt::ToolTipRole).toString().contains(QStringLiteral("checksum wrong")));
    // Position, speed and course share one cell, with the course as sent: 45.0 here, 045.0 in the
    // VTG row above.
    QCOMPARE(cell(m, "GPRMC", "In 1", TTrafficStatsModel::colLatest).toString(),
             QStringLiteral("54 21.123 N 010 08.456 E 12.3 kn 45.0 T"));
}

void TestLatestValues::decodedAtMostOnceASecond()
{
    TLineLedger ledger;
    const QByteArray dbt = SimSentence("SDDBT,13.8,f,4.2,M,2.3,F", '$');
    // Both parts carry message number 0 and channel A, by which they are put together. The ship's
    // name runs over from the first part into the second.
    const QByteArray aisPart1 = "!AIVDM,2,1,0,A,53brRt4000010SG;700iE@LE8@Tp4000000000153P615t0Ht0SCkjH4jC1C,0*1E\r\n";
    const QByteArray aisPart2 = "!AIVDM,2,2,0,A,`0000000001,2*75\r\n";
    // The integer division puts ten lines on each millisecond, from 5000 to 5099.
    for (int i = 0; i < 1000; ++i)
        ledger.Take(dbt, "SDDBT", -2, 5000 + i / 10);
    QCOMPARE(ledger.Decodes(), quint64(0)); // not at the line rate
    ledger.Refresh(5100);
    // No line has come since the refresh at 5100, so there is nothing new to decode.
    ledger.Refresh(5600);
    QCOMPARE(ledger.Decodes(), quint64(1));
    QCOMPARE(ledger.Find("SDDBT", -2)->Latest, QStringLiteral("4.2 m below transducer"));
    ledger.Take(dbt, "SDDBT", -2, 5700);
    ledger.Refresh(5800); // within the second of the last decoding
    QCOMPARE(ledger.Decodes(), quint64(1));
    // Exactly 1000 ms after the decoding at 5100, which is enough: the line taken at 5700 is
    // decoded now.
    ledger.Refresh(6100);
    QCOMPARE(ledger.Decodes(), quint64(2));
    // AIS parts are decoded as they come, so that they meet.
    ledger.Take(aisPart1, "AIVDM", -2, 6200);
    // No Refresh() follows, so the name found below can come only from decoding inside Take().
    ledger.Take(aisPart2, "AIVDM", -2, 6210);
    QCOMPARE(ledger.Find("AIVDM", -2)->Latest, QStringLiteral("AIS 246326000 LUTGERDINA"));
}

void TestLatestValues::clearEmptiesTallies()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Connection->DispatchSentence(badChecksum(SimSentence("IIMTW,18.5,C", '$')));
    TTrafficStatsWindow *w = form.Traffic->StatsWindow();
    w->Refresh();
    QCOMPARE(cell(w->Model(), "IIMTW", "", TTrafficStatsModel::colBadChecksum).toString(), QStringLiteral("1"));
    // The button is looked up by its object name, which therefore has to stay as it is.
    w->findChild<QPushButton *>(QStringLiteral("btnTrafficClear"))->click();
    // Clearing the window must also empty the ledger held by Diagnosis, or the old tallies would
    // come back with the next refresh.
    QCOMPARE(form.Diagnosis->Ledger.Size(), 0);
    // A good line brings the row back. Its count must start from 0 instead of carrying on from 1,
    // and the red must be gone with the old tally.
    form.Connection->DispatchSentence(SimSentence("IIMTW,18.5,C", '$'));
    w->Refresh();
    QCOMPARE(cell(w->Model(), "IIMTW", "", TTrafficStatsModel::colBadChecksum).toString(), QStringLiteral("0"));
    QVERIFY(!cell(w->Model(), "IIMTW", "", TTrafficStatsModel::colSentence, Qt::BackgroundRole).isValid());
}

QVL_TEST_MAIN(TestLatestValues)
#include "tst_latestvalues.moc"
