/*
 * Feeds recorded bytes to the reader and checks the kind, time, number and text of each line that
 * comes out, then checks the figures the statistics gather per address and source. Content goes
 * through readAll, which wraps it in a memory buffer and calls Next until it returns false. The
 * buffer and the reader are static there, so a reader handed to a test lasts only until the next
 * readAll. The statistics take lines one by one with a time in milliseconds, either straight from
 * a test or from what the reader returned.
 */
#include "core/RecordingReader.h"
#include "core/RecordingStats.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

namespace {

// The reader stays owned by this function: a pointer given out through keep must not be deleted by
// the caller and dangles after the next call, which deletes it.
QList<TRecordedLine> readAll(const QByteArray &content, TRecordingReader **keep = nullptr)
{
    // Static because the reader keeps working on this buffer after the function returns.
    static QBuffer buffer;
    // QBuffer refuses setData while it is open, so it has to be closed from the previous call
    // first.
    buffer.close();
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    static TRecordingReader *reader = nullptr;
    delete reader;
    reader = new TRecordingReader(&buffer);
    QList<TRecordedLine> lines;
    TRecordedLine l;
    while (reader->Next(l))
        lines << l;
    if (keep)
        *keep = reader;
    return lines;
}

} // namespace

class TestRecordingReader : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void midnight();
    void longLineIsSkippedWhole();
    void binaryFile();
    void statsPerAddressAndSource();
};

void TestRecordingReader::formats_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QByteArray>("firstLine");
    using K = TRecordedLine::TKind;
    // A time of -1 stands for a line that carries no time of its own.
    QTest::newRow("plain log") << QByteArray("$GPHDT,274.07,T*03\r\n!AIVDM,1,1,,B,1,0*5C\r\n")
                               << QList<int>{int(K::Sentence), int(K::Sentence)} << QList<qint64>{-1, -1}
                               << QByteArray("$GPHDT,274.07,T*03\r\n");
    // Times count from the first timed line: 07.215 gives 0, 07.315 gives 100 and 08.000 gives
    // 785. The bracketed prefix is cut from the line, and its arrow decides between Sentence and
    // Sent.
    QTest::newRow("diagnostic log") << QByteArray("[14:03:07.215 Ser<-] $GPHDT,274.07,T*03\r\n[14:03:07.315 Ser->] $PZRTVER\r\n"
                                                  "[14:03:08.000 UDP<-] \\s:K3-1*00\\$IIMTW,12.5,C\r\n")
                                    << QList<int>{int(K::Sentence), int(K::Sent), int(K::Sentence)} << QList<qint64>{0, 100, 785}
                                    << QByteArray("$GPHDT,274.07,T*03\r\n");
    QTest::newRow("diagnostic, no channel") << QByteArray("[00:00:01.000 <-] $GPHDT,274.07,T*03\r\n")
                                            << QList<int>{int(K::Sentence)} << QList<qint64>{0} << QByteArray("$GPHDT,274.07,T*03\r\n");
    // Lines ending in a bare LF, or in nothing at the end of the file, are still handed out with
    // CR LF.
    QTest::newRow("LF only, last line without end") << QByteArray("# comment\n$GPHDT,274.07,T*03\nnoise\n$IIMTW,12.5,C")
                                                    << QList<int>{int(K::Comment), int(K::Sentence), int(K::Other), int(K::Sentence)}
                                                    << QList<qint64>{-1, -1, -1, -1} << QByteArray("# comment\r\n");
    // The c: field may hold seconds or milliseconds: ...601 to ...603 gives 2000, and the 13-digit
    // ...603500 gives 2500. Unlike the bracketed prefix, the TAG block stays in the line.
    QTest::newRow("TAG block times") << QByteArray("\\c:1418169601*00\\!AIVDM,1,1,,B,1,0*5C\r\n\\c:1418169603,s:x*00\\!AIVDM,1,1,,B,1,0*5C\r\n"
                                                   "\\c:1418169603500*00\\$GPHDT,274.07,T*03\r\n")
                                     << QList<int>{int(K::Sentence), int(K::Sentence), int(K::Sentence)} << QList<qint64>{0, 2000, 2500}
                                     << QByteArray("\\c:1418169601*00\\!AIVDM,1,1,,B,1,0*5C\r\n");
    // Without the closing backslash no time is taken from the block, yet the line still counts as
    // a sentence and is kept whole.
    QTest::newRow("TAG block without end") << QByteArray("\\c:1418169601*00!AIVDM,1,1,,B,1,0*5C\r\n")
                                           << QList<int>{int(K::Sentence)} << QList<qint64>{-1}
                                           << QByteArray("\\c:1418169601*00!AIVDM,1,1,,B,1,0*5C\r\n");
}

void TestRecordingReader::formats()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<qint64>, times);
    QFETCH(QByteArray, firstLine);
    const QList<TRecordedLine> lines = readAll(content);
    QCOMPARE(lines.size(), kinds.size());
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(int(lines[i].Kind), kinds[i]);
        QCOMPARE(lines[i].TimeMs, times[i]);
        // Numbers start at 1 and count lines of every kind, comments and noise included.
        QCOMPARE(lines[i].Number, qint64(i + 1));
        QVERIFY(lines[i].Line.endsWith("\r\n"));
    }
    QCOMPARE(lines[0].Line, firstLine);
}

void TestRecordingReader::midnight()
{
    const QList<TRecordedLine> lines = readAll("[23:59:59.500 TCP<-] $GPHDT,274.07,T*03\r\n[00:00:00.250 TCP<-] $GPHDT,274.07,T*03\r\n");
    QCOMPARE(lines.size(), 2);
    // 500 ms up to midnight plus 250 ms after it. Plain subtraction of the two clock times would
    // give -86399250.
    QCOMPARE(lines[1].TimeMs, qint64(750));
}

// A line of 1 MB is skipped to its end and counted; the lines around it are read as they are.
void TestRecordingReader::longLineIsSkippedWhole()
{
    QByteArray content = "$GPHDT,274.07,T*03\r\n$GPTXT," + QByteArray(1024 * 1024, 'A') + "\r\n$IIMTW,12.5,C\r\n";
    const QList<TRecordedLine> lines = readAll(content);
    // Exactly three lines: the rest of the long one must not come back as further pieces.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].Kind, TRecordedLine::TKind::TooLong);
    QVERIFY(lines[1].Line.isEmpty());
    QCOMPARE(lines[2].Line, QByteArray("$IIMTW,12.5,C\r\n"));
}

void TestRecordingReader::binaryFile()
{
    QByteArray content;
    // 7919 is odd, so each run of 256 bytes holds every byte value once, line feeds and zeros
    // included, and the content is the same on every run.
    for (quint32 i = 0; i < 300000; ++i)
        content += char((i * 7919u) % 256u);
    TRecordingReader *reader = nullptr;
    const QList<TRecordedLine> lines = readAll(content, &reader);
    QVERIFY(!lines.isEmpty());
    // The 2 leaves room for the CR LF, which MaxLine does not count.
    for (const TRecordedLine &l : lines)
        QVERIFY(l.Line.size() <= TRecordingReader::MaxLine + 2);
    QVERIFY(reader->BinaryLines() > 0);
    TRecordingStats stats;
    for (const TRecordedLine &l : lines)
        stats.Add(l.Line, l.TimeMs);
    QCOMPARE(stats.NmeaLines(), quint64(0));
}

void TestRecordingReader::statsPerAddressAndSource()
{
    TRecordingStats stats;
    const QByteArray dbt = "$SDDBT,13.8,f,4.2,M,2.3,F*3B\r\n";
    // Eleven lines at 0, 500, ... 5000 ms.
    for (int i = 0; i < 11; ++i)
        stats.Add(dbt, i * 500);
    stats.Add("$SDDBT,13.8,f,4.2,M,2.3,F*00\r\n", 5500);   // bad checksum
    stats.Add("$SDDBT,13.8,f,4.2,M*52\r\n", 6000);          // wrong field count
    // Same sentence and time, but each s: value makes a row of its own: K3-2 is shown as "In 2",
    // K3=035 as "NMEA 2000 (35)" without the leading zero, and an unrecognised one as it stands.
    stats.Add("\\s:K3-2*00\\$SDDBT,13.8,f,4.2,M,2.3,F*3B\r\n", 6000);
    stats.Add("\\s:K3=035*00\\$SDDBT,13.8,f,4.2,M,2.3,F*3B\r\n", 6000);
    stats.Add("\\s:rORBCOMM008*00\\$SDDBT,13.8,f,4.2,M,2.3,F*3B\r\n", 6000);
    stats.Add("garbage\r\n", 6000);
    const QList<TRecordingStats::Row> rows = stats.Rows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].Address, QByteArray("SDDBT"));
    QCOMPARE(rows[0].Source, QString());
    // 11 sound lines, the one with a bad checksum and the one with missing fields: faulty lines
    // count here as well as in their own columns.
    QCOMPARE(rows[0].Count, quint64(13));
    QCOMPARE(rows[0].BadChecksum, quint64(1));
    QCOMPARE(rows[0].Malformed, quint64(1));
    // Thirteen lines from 0 to 6000 ms have twelve gaps, and 12 / 6 s is 2.0; dividing 13 by 6
    // would give about 2.17.
    QCOMPARE(rows[0].Rate(), 2.0);
    QCOMPARE(rows[0].Latest, QStringLiteral("4.2 m below transducer"));
    QCOMPARE(rows[1].Source, QStringLiteral("In 2"));
    QCOMPARE(rows[2].Source, QStringLiteral("NMEA 2000 (35)"));
    QCOMPARE(rows[3].Source, QStringLiteral("rORBCOMM008"));
    // 13 lines without a source, 3 with one and the garbage, which adds to this total but not to
    // NmeaLines and gets no row.
    QCOMPARE(stats.Lines(), quint64(17));
    QCOMPARE(stats.NmeaLines(), quint64(16));
}

QTEST_GUILESS_MAIN(TestRecordingReader)
#include "tst_recordingreader.moc"
