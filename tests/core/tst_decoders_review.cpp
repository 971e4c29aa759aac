// Hostile input for the line check, the decoders, the recording reader and its statistics: what
// broken devices, odd recordings and other tools' files deliver.
#include "core/AisDecoder.h"
#include "core/LineVerdict.h"
#include "core/PgnDecoder.h"
#include "core/RecordingReader.h"
#include "core/RecordingStats.h"
#include "core/SentenceDecoder.h"

#include <QBuffer>
#include <QTest>

#include <array>

namespace {

// Runs the content through the recording reader and collects its lines in file order. The buffer
// is declared before the reader, which works on a pointer to it. If the buffer cannot be opened
// the list is empty, and the callers' size checks fail.
QList<TRecordedLine> readAll(const QByteArray &content)
{
    QBuffer buffer;
    buffer.setData(content);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    TRecordingReader reader(&buffer);
    QList<TRecordedLine> lines;
    TRecordedLine l;
    while (reader.Next(l))
        lines << l;
    return lines;
}

// Returns the value of the first field with that name. The text for a missing field differs from
// an empty value, so a check for an empty field still fails when the field is not there at all.
QString fieldValue(const QList<TDecodedField> &fields, const QString &name)
{
    for (const TDecodedField &f : fields)
        if (f.Name == name)
            return f.Value;
    return QStringLiteral("(no such field)");
}

// An armoured AIS payload of the given bits: each field {first bit, bit count, value}, the rest zero.
QByteArray aisPayload(int count, std::initializer_list<std::array<quint32, 3>> fields)
{
    // One list entry per bit, the most significant bit of a field first: {0, 6, 5} gives 0 0 0 1 0
    // 1. A field must end within count, as nothing here checks the index.
    QList<int> bits(count, 0);
    for (const auto &f : fields)
        for (quint32 i = 0; i < f[1]; ++i)
            bits[int(f[0] + i)] = (f[2] >> (f[1] - 1 - i)) & 1u;
    QByteArray payload;
    for (int i = 0; i < count; i += 6) {
        int v = 0;
        // Bits past the end count as zero. With 424 bits the 71st character holds only four real
        // ones, so the decoder has to be told of 2 fill bits; 168 bits fill 28 characters exactly.
        for (int j = 0; j < 6; ++j)
            v = v * 2 + (i + j < count ? bits[i + j] : 0);
        // The AIS alphabet leaves out the codes 88 to 95: 39 becomes 'W' (87) and 40 becomes '`'
        // (96).
        payload += char(v < 40 ? v + 48 : v + 56);
    }
    return payload;
}

// A type 1 position report, MMSI 244670166, without position, with the given time stamp.
QByteArray aisType1(quint32 timeStamp)
{
    // Positions count in 1/10000 of a minute, 600000 to the degree. Longitude 181 and latitude 91
    // are the values AIS reserves for "not available".
    return aisPayload(168, {{0, 6, 1}, {8, 30, 244670166}, {61, 28, 181 * 600000}, {89, 27, 91 * 600000}, {137, 6, timeStamp}});
}

} // namespace

// Feeds awkward input to the reader, the line check, the statistics and the decoders, and checks
// that they either give the right value or name the right reason. The recordings go through
// readAll, the AIS messages are put together bit by bit with aisPayload, and decoded fields are
// looked up by name with fieldValue. Expected texts are written out in full, so a change of
// wording in a decoder shows up here too.
class TestDecodersReview : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void rateWithTimesGoingBack_data();
    void rateWithTimesGoingBack();
    void aisPartsWithAndWithoutTimes();
    void aisTimeStamp_data();
    void aisTimeStamp();
    void aisNotAvailable_data();
    void aisNotAvailable();
    void bcdIsNoBinaryNumber();
    void unicodeText();
    void qkpgnTooLongNamesItsLimit();
    void qkpgnFieldsStrictlyHex_data();
    void qkpgnFieldsStrictlyHex();
    void backslashInSentenceCounted();
};

void TestDecodersReview::lineEnds_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray s = "$SDDBT,13.8,f,4.2,M,2.3,F*3B";
    QTest::newRow("CR LF") << s + "\r\n" + s + "\r\n" + s + "\r\n";
    // The last sentence has no line end at all and must still be delivered.
    QTest::newRow("LF") << s + "\n" + s + "\n" + s;
    QTest::newRow("CR alone") << s + "\r" + s + "\r" + s + "\r";
    QTest::newRow("mixed") << s + "\r" + s + "\r\n" + s + "\n";
    QTest::newRow("UTF-8 byte order mark") << "\xEF\xBB\xBF" + s + "\r\n" + s + "\r\n" + s + "\r\n";
    // The CR of a CR LF as the last byte of one read and the LF as the first of the next.
    QTest::newRow("CR LF across reads") << QByteArray(64 * 1024 - 1, 'x') + "\r\n" + s + "\r\n" + s + "\r\n" + s + "\r\n";
}

void TestDecodersReview::lineEnds()
{
    QFETCH(QByteArray, content);
    QList<TRecordedLine> lines = readAll(content);
    // Drops the run of x, which would otherwise count as a fourth line.
    lines.removeIf([](const TRecordedLine &l) { return l.Kind != TRecordedLine::TKind::Sentence; });
    QCOMPARE(lines.size(), 3);
    for (const TRecordedLine &l : lines) {
        // The reader hands out each sentence with CR LF, whatever ended it in the file and without
        // the byte order mark.
        QCOMPARE(l.Line, QByteArray("$SDDBT,13.8,f,4.2,M,2.3,F*3B\r\n"));
        QVERIFY(CheckLine(l.Line).Good());
    }
    // No empty line counted between the CR and the LF of one line end.
    QVERIFY(readAll(content).size() <= 4);
}

void TestDecodersReview::rateWithTimesGoingBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("rate");
    const QByteArray s = "$SDDBT,13.8,f,4.2,M,2.3,F*3B\n";
    // Once a second, one line stamped a second early.
    QTest::newRow("jitter") << "[10:00:00.000 Ser<-] " + s + "[10:00:01.000 Ser<-] " + s + "[09:59:59.000 Ser<-] " + s
            + "[10:00:02.000 Ser<-] " + s
                            << 1.0;
    // A clock set back an hour: four lines over an hour and a second.
    QTest::newRow("clock set back") << "[10:00:00.000 Ser<-] " + s + "[10:00:01.000 Ser<-] " + s + "[09:00:00.000 Ser<-] " + s
            + "[09:00:01.000 Ser<-] " + s
                                    << 3.0 / 3601.0;
    // The times run from 1418169600 to 1418169620 and the earliest is in the middle: 2 gaps over
    // 20 s.
    QTest::newRow("TAG times") << "\\c:1418169610*00\\" + s + "\\c:1418169600*00\\" + s + "\\c:1418169620*00\\" + s << 2.0 / 20.0;
}

void TestDecodersReview::rateWithTimesGoingBack()
{
    QFETCH(QByteArray, content);
    QFETCH(double, rate);
    TRecordingStats stats;
    // Lines go in as they come from the file, with their times unsorted; the statistics have to
    // cope with the order.
    for (const TRecordedLine &l : readAll(content))
        stats.Add(l.Line, l.TimeMs);
    const QList<TRecordingStats::Row> rows = stats.Rows();
    QCOMPARE(rows.size(), 1);
    // Compared with a tolerance, as 3 / 3601 has no exact binary value.
    QVERIFY2(qAbs(rows[0].Rate() - rate) < 1e-9, qPrintable(QString::number(rows[0].Rate())));
}

void TestDecodersReview::aisPartsWithAndWithoutTimes()
{
    // Another tool's file: the first part carries a TAG time, the second none.
    TRecordingStats stats;
    stats.Add("!AIVDM,2,1,0,A,53brRt4000010SG;700iE@LE8@Tp4000000000153P615t0Ht0SCkjH4jC1C,0*1E\r\n", 3600000);
    // -1 stands for a line without a time. A limit on the age of the first part must not be worked
    // out from it, or the two parts would never be joined.
    stats.Add("!AIVDM,2,2,0,A,`0000000001,2*75\r\n", -1);
    const QList<TRecordingStats::Row> rows = stats.Rows();
    QCOMPARE(rows.size(), 1);
    // Number and name appear only if both parts were put together into one message.
    QCOMPARE(rows[0].Latest, QStringLiteral("AIS 246326000 LUTGERDINA"));
}

void TestDecodersReview::aisTimeStamp_data()
{
    QTest::addColumn<quint32>("stamp");
    QTest::addColumn<QString>("value");
    // 59 is the last real second; 60 to 63 are codes with a meaning of their own and must not be
    // shown as seconds.
    QTest::newRow("59") << 59u << QStringLiteral("59");
    QTest::newRow("60") << 60u << QStringLiteral("not available");
    QTest::newRow("61") << 61u << QStringLiteral("manual input mode");
    QTest::newRow("62") << 62u << QStringLiteral("dead reckoning mode");
    QTest::newRow("63") << 63u << QStringLiteral("positioning system inoperative");
}

void TestDecodersReview::aisTimeStamp()
{
    QFETCH(quint32, stamp);
    QFETCH(QString, value);
    const TAisMessage m = DecodeAisPayload(aisType1(stamp), 0);
    QVERIFY2(m.Decoded, qPrintable(m.Why));
    QCOMPARE(m.Mmsi, 244670166u);
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("Time stamp")), value);
    // The unit goes with a number only: 59 has "s", while a text such as "not available" has none.
    for (const TDecodedField &f : m.Fields)
        if (f.Name == u"Time stamp")
            QCOMPARE(f.Unit, stamp < 60 ? QStringLiteral("s") : QString());
}

void TestDecodersReview::aisNotAvailable_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("fill");
    QTest::addColumn<QStringList>("checks"); // "field|value"
    // Type 5 as a transponder sends it before the crew entered the voyage data.
    QTest::newRow("5 defaults") << aisPayload(424, {{0, 6, 5}, {8, 30, 244123456}, {283, 5, 24}, {288, 6, 60}}) << 2
                                << QStringList{"IMO number|not available", "ETA|not available", "Draught|not available"};
    // The arrival time is spread over four fields, 7, 14, 8 and 30, which give 07-14 08:30. The
    // draught counts in tenths of a metre, so 27 is 2.7.
    QTest::newRow("5 given") << aisPayload(424, {{0, 6, 5}, {8, 30, 244123456}, {40, 30, 9074729}, {274, 4, 7}, {278, 5, 14},
                                                  {283, 5, 8}, {288, 6, 30}, {294, 8, 27}})
                             << 2 << QStringList{"IMO number|9074729", "ETA|07-14 08:30", "Draught|2.7"};
    // Year, month and day stay zero, and 24, 60 and 60 are the "not available" values of the time.
    // The decoder must not make a date of them.
    QTest::newRow("4 without time") << aisPayload(168, {{0, 6, 4}, {8, 30, 2442000}, {61, 5, 24}, {66, 6, 60}, {72, 6, 60}}) << 0
                                    << QStringList{"UTC|not available"};
    QTest::newRow("4 with time") << aisPayload(168, {{0, 6, 4}, {8, 30, 2442000}, {38, 14, 2024}, {52, 4, 12}, {56, 5, 24},
                                                     {61, 5, 23}, {66, 6, 59}, {72, 6, 58}})
                                 << 0 << QStringList{"UTC|2024-12-24 23:59:58"};
}

void TestDecodersReview::aisNotAvailable()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, fill);
    QFETCH(QStringList, checks);
    const TAisMessage m = DecodeAisPayload(payload, fill);
    QVERIFY2(m.Decoded, qPrintable(m.Why));
    // Cut at the first '|': the name is before it, and everything after it is the expected value.
    for (const QString &c : checks)
        QCOMPARE(fieldValue(m.Fields, c.section(u'|', 0, 0)), c.section(u'|', 1));
}

void TestDecodersReview::bcdIsNoBinaryNumber()
{
    // A DSC call: format, category, the address as binary-coded decimal, then the rest.
    QByteArray data = QByteArray::fromHex("6670") + QByteArray::fromHex("2441234560");
    // 0201 is a text of length 2 in encoding 1. The length includes its own byte and the encoding
    // byte, so the text is empty and takes up just these two bytes.
    data += QByteArray::fromHex("FFFF") + QByteArray(12, ' ') + QByteArray::fromHex("0201");
    data += QByteArray::fromHex("FFFFFF7FFFFFFF7FFFFFFFFF") + QByteArray::fromHex("2441234560") + QByteArray::fromHex("FFFC");
    data += QByteArray(12, ' ') + QByteArray::fromHex("FFFFFFFFFFFFFFFF");
    const TPgnMessage m = TPgnDecoder::Get().DecodePayload(129808, data);
    QVERIFY2(m.Decoded, qPrintable(m.Why));
    // Read as a binary number these bytes give no MMSI at all.
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("DSC Message Address")), QStringLiteral("24 41 23 45 60"));
    // This field comes after the text of variable length, so it is found only if the decoder steps
    // over that text by its length.
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("MMSI of Ship In Distress")), QStringLiteral("24 41 23 45 60"));
}

void TestDecodersReview::unicodeText()
{
    // Text with its length and encoding: 0 UTF-16 little-endian, 1 ASCII.
    QByteArray data = QByteArray::fromHex("0C00") + QByteArray("S\0\xFC\0d\0 \0" "1\0", 10);
    // Length 5 is the two header bytes and three letters; counting the letters alone would shift
    // the next field.
    data += QByteArray::fromHex("0501") + "Aft";
    // Only the header, so an empty text. The field must still be listed, with an empty value.
    data += QByteArray::fromHex("0200");
    const TPgnMessage m = TPgnDecoder::Get().DecodePayload(126998, data);
    QVERIFY2(m.Decoded, qPrintable(m.Why));
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("Installation Description #1")), QStringLiteral("S\u00FCd 1"));
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("Installation Description #2")), QStringLiteral("Aft"));
    QCOMPARE(fieldValue(m.Fields, QStringLiteral("Manufacturer Information")), QString());
}

void TestDecodersReview::qkpgnTooLongNamesItsLimit()
{
    // 19 characters before the data and 120 of data make 139, above the limit of 128 for this
    // sentence.
    const QByteArray qk = "$QKPGN,01F50B,0623," + QByteArray(120, 'F');
    const TLineVerdict v = CheckLine(qk);
    QCOMPARE(v.Malformed, TMalformed::TooLong);
    QVERIFY2(v.Text(qk).contains(u"128"), qPrintable(v.Text(qk)));
    // 7 + 80 = 87 characters, above the ordinary limit of 82. The two messages must each name the
    // limit that was applied.
    const QByteArray gga = "$GPGGA," + QByteArray(80, '1');
    QVERIFY(CheckLine(gga).Text(gga).contains(u"82"));
}

// Number parsers such as Qt's toUInt accept a prefix, a sign or leading blanks. The faulty fields
// keep the length of good ones, four or six characters, so a check of the length alone would let
// them through.
void TestDecodersReview::qkpgnFieldsStrictlyHex_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");
    const QString pgn = QStringLiteral("the PGN field"), attr = QStringLiteral("the attribute field");
    QTest::newRow("attribute 0x") << QByteArray("$QKPGN,01F50B,0x23,FFFE0C000001A401") << attr;
    QTest::newRow("attribute sign") << QByteArray("$QKPGN,01F50B,+623,FFFE0C000001A401") << attr;
    QTest::newRow("attribute blank") << QByteArray("$QKPGN,01F50B, 623,FFFE0C000001A401") << attr;
    QTest::newRow("PGN 0x") << QByteArray("$QKPGN,0x1F50,0623,FFFE0C000001A401") << pgn;
    QTest::newRow("PGN sign") << QByteArray("$QKPGN,+1F50B,0623,FFFE0C000001A401") << pgn;
    QTest::newRow("PGN blank") << QByteArray("$QKPGN, 1F50B,0623,FFFE0C000001A401") << pgn;
}

void TestDecodersReview::qkpgnFieldsStrictlyHex()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    TSentenceDecoder decoder;
    const TDecodedSentence d = decoder.Decode(line);
    QVERIFY(!d.Decoded());
    // The reason has to begin with the field at fault, so turning the line down for something else
    // is not enough.
    QVERIFY2(d.Why.startsWith(why), qPrintable(d.Why));
    // The well-formed line decodes: 4.20 m below the transducer, 0.5 m to the keel, source 35.
    const TDecodedSentence good = decoder.Decode("$QKPGN,01F50B,0623,FFFE0C000001A401");
    QVERIFY2(good.Decoded(), qPrintable(good.Why));
    QCOMPARE(fieldValue(good.Fields, QStringLiteral("Depth")), QStringLiteral("4.20"));
    QCOMPARE(fieldValue(good.Fields, QStringLiteral("Offset")), QStringLiteral("-0.500"));
    QCOMPARE(fieldValue(good.Fields, QStringLiteral("Range")), QStringLiteral("not available"));
    QCOMPARE(fieldValue(good.Fields, QStringLiteral("Source address")), QStringLiteral("35"));
    QCOMPARE(fieldValue(good.Fields, QStringLiteral("Priority")), QStringLiteral("6"));
}

void TestDecodersReview::backslashInSentenceCounted()
{
    // A stray '\' in the sentence, after a TAG block or without one: the line still belongs to its address.
    TRecordingStats stats;
    // The doubled backslash is a single one in the data. The checksum 00 is wrong, so the line has
    // to count as bad without being left out.
    stats.Add("$SDDBT,13.8,f,4.2\\,M,2.3,F*00\r\n", -1);
    stats.Add("\\s:K3-2*00\\$SDDBT,13.8,f,4\\.2,M,2.3,F*00\r\n", -1);
    const QList<TRecordingStats::Row> rows = stats.Rows();
    QCOMPARE(stats.NmeaLines(), quint64(2));
    // Both lines have the address SDDBT but different sources, none and the one from the TAG
    // block, so they stay in separate rows.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].Address, QByteArray("SDDBT"));
    QCOMPARE(rows[0].BadChecksum, quint64(1));
    QCOMPARE(rows[1].Address, QByteArray("SDDBT"));
    // The source s:K3-2 is shown as "In 2". It must come from the TAG block, untouched by the
    // stray backslash further on.
    QCOMPARE(rows[1].Source, QStringLiteral("In 2"));
}

QTEST_GUILESS_MAIN(TestDecodersReview)
#include "tst_decoders_review.moc"
