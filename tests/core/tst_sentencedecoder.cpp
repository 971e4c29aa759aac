/*
 * Checks TSentenceDecoder on lines whose decoding is known, and TPgnDecoder directly on recorded
 * NMEA 2000 data. Expected results come from tables written here, from sentences assembled bit by
 * bit, and from JSON files holding what other decoders made of the same input. Each table function
 * feeds rows to the test of the same name, which decodes one line and compares state, fields,
 * summary or reason. Most tests start with a fresh decoder, because it keeps unfinished AIS parts
 * between calls; tests that join parts, and the random one, share a decoder on purpose and pass
 * the time in milliseconds.
 */
#include "core/SentenceDecoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// Completes a sentence from its body. The checksum is the XOR of the body alone, without the start
// character, so '$' or '!' makes no difference to it: "HEHDT,274.07,T" gives 0x19 and ends in
// "*19".
QByteArray framed(const QByteArray &body, char start = '$')
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    // Sums below 16 have one hexadecimal digit, so they are padded to two: 5 becomes "05".
    return start + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// Builds AIS payloads bit by bit, for message layouts no recording here holds.
struct TBitWriter {
    // One entry per bit, in sending order, so the highest bit of a value comes first.
    QList<bool> Bits;
    // Appends the low len bits of v, highest first, and drops higher ones without notice: u(5, 4)
    // adds 0101. Returning the writer lets a whole message be chained in the order of its layout.
    TBitWriter &u(quint64 v, int len)
    {
        for (int i = len - 1; i >= 0; --i)
            Bits.append((v >> i) & 1u);
        return *this;
    }
    // Rounds to the nearest integer, then keeps the low len bits of its two's complement form, so
    // -1 in 28 bits is 28 ones. len must stay below 64, or the shift is undefined.
    TBitWriter &s(double v, int len) { return u(quint64(std::llround(v)) & ((quint64(1) << len) - 1), len); }
    // Writes exactly the given number of six-bit characters. Codes from 64 up are lowered by 64
    // ('N', 78, becomes 14) and codes 32 to 63 stay as they are, so a space is 32. Short text is
    // filled up with '@', which is 0; longer text is cut. Lower case has no code of its own here:
    // 'a' would come out as 33, the code of '!'.
    TBitWriter &text(const QByteArray &t, int chars)
    {
        for (int i = 0; i < chars; ++i) {
            const char c = i < t.size() ? t[i] : '@';
            u(quint8(c) >= 64 ? quint8(c) - 64 : quint8(c), 6);
        }
        return *this;
    }
    // The armoured payload and its fill bits.
    QByteArray armour(int &fill) const
    {
        // The outer remainder turns 6 into 0 when the bits already fill whole characters. With 272
        // bits, 2 are left over, so fill is 4 and the payload has 46 characters.
        fill = (6 - Bits.size() % 6) % 6;
        QByteArray out;
        for (int i = 0; i < Bits.size(); i += 6) {
            int v = 0;
            // Bits past the end read as 0; the size test comes first so that the list is not
            // indexed out of range.
            for (int j = 0; j < 6; ++j)
                v = (v << 1) | (i + j < Bits.size() && Bits[i + j]);
            // The armouring alphabet has a gap: 0 to 39 become '0' to 'W', and 40 to 63 become '`'
            // to 'w'.
            out += char(v < 40 ? v + 48 : v + 56);
        }
        return out;
    }
};

// Wraps the bits as a one-part message on channel A. The fill count goes into the last field, so
// that the decoder can drop the padding bits.
QByteArray vdm(const TBitWriter &w)
{
    int fill = 0;
    const QByteArray p = w.armour(fill);
    return framed("AIVDM,1,1,,A," + p + ',' + QByteArray::number(fill), '!');
}

// Returns the first field of that name, or null. The pointer leads into d.Fields, so d must
// outlive it; do not pass a temporary and keep the result.
const TDecodedField *field(const TDecodedSentence &d, const QString &name)
{
    for (const TDecodedField &f : d.Fields)
        if (f.Name == name)
            return &f;
    return nullptr;
}

// Reads one JSON object per line and skips blank lines and those starting with '#'. A file that
// cannot be opened gives an empty list, and a line that does not parse gives an empty object, so
// callers check the size before they trust a comparison.
QList<QJsonObject> readJsonLines(const QString &path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

// A missing field becomes NaN. Every comparison with NaN is false, so a tolerance check on it
// fails the test instead of dereferencing null. Text that is no number reads as 0.
double number(const TDecodedField *f) { return f ? f->Value.toDouble() : std::nan(""); }

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in "_data" before
// the test it is named after. Renaming one of a pair without the other leaves the test without its
// rows.
class TestSentenceDecoder : public QObject {
    Q_OBJECT
private slots:
    void sentences_data();
    void sentences();
    void refusals_data();
    void refusals();
    void backslashInText();
    void aisAgainstLibais();
    void aisAgainstAisStreamDecoder();
    void aisOtherTypes_data();
    void aisOtherTypes();
    void aisMultiPart();
    void aisBad_data();
    void aisBad();
    void pgnAgainstCanboatjs();
    void pgnCases_data();
    void pgnCases();
    void garbageNeverDecodes();
};

void TestSentenceDecoder::sentences_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("sentenceName");
    QTest::addColumn<QStringList>("checks"); // "field number|value|meaning[|name]"
    QTest::addColumn<QString>("summary");

    // Takes the body without start character and checksum and frames it with '$'. AIS rows need
    // '!' and carry their recorded checksum, so they are added directly further down.
    auto row = [](const char *name, const QByteArray &body, const char *title, QStringList checks, const char *summary) {
        QTest::newRow(name) << framed(body) << QString::fromUtf8(title) << checks << QString::fromUtf8(summary);
    };
    // Field numbers count from 1 after the address, so 1 is the time and 2 the latitude. Nothing
    // after the second bar means that the field must have no meaning text. Times and positions are
    // expected reformatted, 4807.038 as "48 07.038", while plain numbers keep their written form.
    row("GGA", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "Global Positioning System fix data",
        {"1|12:35:19 UTC|", "2|48 07.038|", "6|1|1 = GPS fix", "9|545.4|"}, "48 07.038 N 011 31.000 E");
    row("RMC", "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", "Recommended minimum specific GNSS data",
        {"2|A|A = data valid", "7|022.4|", "9|23.03.94|"}, "48 07.038 N 011 31.000 E 022.4 kn 084.4 T");
    row("GLL", "GPGLL,5421.123,N,01008.456,E,225444,A", "Geographic position, latitude and longitude",
        {"1|54 21.123|", "3|010 08.456|", "6|A|A = data valid"}, "54 21.123 N 010 08.456 E");
    row("VTG", "GPVTG,045,T,034.4,M,12.3,N,022.8,K", "Course over ground and ground speed", {"1|045|", "6|N|N = knots"},
        "12.3 kn 045 T");
    row("ZDA", "GPZDA,201530.00,04,07,2002,00,00", "Time and date", {"4|2002|"}, "2002-07-04 20:15:30.00 UTC");
    // Twelve satellite slots take fields 3 to 14, empty ones included, so PDOP is field 15.
    row("GSA", "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", "GNSS DOP and active satellites", {"2|3|3 = 3D fix", "15|2.5|"},
        "fix 3 PDOP 2.5");
    // Three leading fields and four groups of four make 19. The last group starts at 4 + 3 * 4 =
    // 16.
    row("GSV", "GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45", "GNSS satellites in view",
        {"3|08|", "16|14|", "19|45|"}, "08 satellites in view");
    // One satellite group ends at field 7, so the eighth cannot start a complete group and must be
    // read as the signal ID. The names are checked too, since a value alone would not show which
    // reading was taken.
    row("GSV with signal ID", "GPGSV,3,3,09,12,07,344,39,1", "GNSS satellites in view", {"4|12||Satellite (PRN)", "8|1||Signal ID"}, "09 satellites in view");
    row("HDG", "HCHDG,98.3,0.0,E,12.6,W", "Heading, deviation and variation", {"5|W|W = west"}, "98.3 sensor, var 12.6 W");
    row("HDT", "HEHDT,274.07,T", "Heading, true", {"1|274.07|"}, "274.07 T");
    row("HDM", "HCHDM,238.5,M", "Heading, magnetic", {"1|238.5|"}, "238.5 M");
    row("ROT", "TIROT,-3.2,A", "Rate of turn", {"2|A|A = data valid"}, "-3.2 deg/min");
    row("RSA", "IIRSA,10.5,A,,V", "Rudder sensor angle", {"4|V|V = data invalid"}, "rudder 10.5");
    row("MWV", "WIMWV,214.8,R,0.1,K,A", "Wind speed and angle", {"2|R|R = relative (apparent)", "4|K|K = km/h"},
        "0.1 K 214.8 R");
    row("MWD", "WIMWD,327.3,T,326.0,M,11.4,N,5.9,M", "Wind direction and speed", {"5|11.4|"}, "11.4 kn from 327.3 T");
    row("VWR", "IIVWR,148.,L,02.4,N,01.2,M,04.4,K", "Relative wind speed and angle", {"2|L|L = port"}, "02.4 kn 148. L");
    row("MTW", "YXMTW,17.75,C", "Water temperature", {"1|17.75|"}, "water 17.75 C");
    row("DBT", "SDDBT,13.8,f,4.2,M,2.3,F", "Depth below transducer", {"3|4.2|", "4|M|M = metres"}, "4.2 m below transducer");
    row("DPT", "SDDPT,4.2,0.5", "Depth", {"2|0.5|"}, "4.2 m below transducer");
    row("DBS", "SDDBS,15.4,f,4.7,M,2.6,F", "Depth below surface", {"3|4.7|"}, "4.7 m below surface");
    // Empty fields stay in the list with an empty value, so later numbers do not shift, and the
    // summary leaves the absent headings out.
    row("VHW", "VWVHW,,T,,M,6.7,N,12.4,K", "Water speed and heading", {"1||", "5|6.7|"}, "6.7 kn through water");
    row("VLW", "VWVLW,2.8,N,2.8,N", "Distance travelled through water", {"1|2.8|"}, "log 2.8 nm, trip 2.8 nm");
    // Fields repeat in groups of four: type, value, unit, name. Field 5 therefore is a type again
    // and 7 a unit. The summary shows the first group only.
    row("XDR", "IIXDR,C,19.52,C,TempAir,P,1.02,B,Baro", "Transducer measurements",
        {"1|C|C = temperature", "5|P|P = pressure", "7|B|B = bars", "8|Baro|"}, "TempAir 19.52 C");
    row("APB", "GPAPB,A,A,0.10,R,N,V,V,011,M,DEST,011,M,011,M", "Heading or track controller (autopilot) sentence B",
        {"4|R|R = right", "10|DEST|"}, "to DEST: steer 011 M");
    row("RMB", "GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V", "Recommended minimum navigation information",
        {"6|49 17.24|", "13|V|V = not arrived"}, "to 004: 001.3 nm 052.5 T");
    row("XTE", "GPXTE,A,A,0.67,L,N", "Cross-track error, measured", {"4|L|L = left"}, "XTE 0.67 nm steer L");
    row("BWC", "GPBWC,225444,4917.24,N,12309.57,W,051.9,T,031.6,M,001.3,N,004", "Bearing and distance to waypoint, great circle",
        {"12|004|"}, "004: 001.3 nm 051.9 T");
    row("WPL", "GPWPL,4917.16,N,12310.64,W,003", "Waypoint location", {"5|003|"}, "003 at 49 17.16 N 123 10.64 W");
    // The same letter means different things by position: 'T' in field 4 marks a true bearing, in
    // field 12 a tracked target.
    row("TTM", "RATTM,11,11.4,13.6,T,7.0,20.0,T,10.1,20.2,N,THEM,T,,123456,A", "Tracked target message",
        {"12|T|T = tracked", "15|A|A = automatic"}, "target 11: 11.4 N at 13.6 T");
    row("TLL", "RATLL,01,5421.123,N,01008.456,E,BUOY,123456.00,T,", "Target latitude and longitude", {"6|BUOY|"},
        "target 01 54 21.123 N 010 08.456 E");
    // The negative latitude and longitude in this payload must come out as S and W, without a
    // sign.
    QTest::newRow("VDM") << QByteArray("!AIVDM,1,1,,B,13F?Vv700<DJuLEtvep`iToV0<00,0*78\r\n")
                         << QStringLiteral("AIS message from other ships") << QStringList{"4|B|B = channel B (162.025 MHz)"}
                         << QStringLiteral("AIS 224651000 05 16.675 S 161 52.959 W");
    // With one part there is no sequence number, so field 3 is empty. The payload starts with 'B',
    // which is 66 - 48 = 18, the message type.
    QTest::newRow("VDO") << QByteArray("!AIVDO,1,1,,,B3`hBQh3wk?8mP=18D3Q3wv5kP06,0*5A\r\n")
                         << QStringLiteral("AIS message from own ship") << QStringList{"3||"}
                         << QStringLiteral("AIS 244060807");
    // Absent values are no error: the sentence still decodes, and the summary says so.
    row("DBT without depth", "SDDBT,,f,,M,,F", "Depth below transducer", {"3||"}, "no data");
    // A letter outside the code table does not refuse the sentence; only that field is marked, and
    // the position is still used for the summary.
    QTest::newRow("coded value unknown") << framed("GPGLL,5421.123,N,01008.456,E,225444,X") << QStringLiteral("Geographic position, latitude and longitude")
                                         << QStringList{"6|X|no known meaning"} << QStringLiteral("54 21.123 N 010 08.456 E");
}

void TestSentenceDecoder::sentences()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, sentenceName);
    QFETCH(QStringList, checks);
    QFETCH(QString, summary);
    TSentenceDecoder decoder;
    const TDecodedSentence d = decoder.Decode(line);
    // The decoder's own text is the failure message, so a refused row shows its reason in the test
    // log.
    QVERIFY2(d.Decoded(), qPrintable(d.Text()));
    QCOMPARE(d.SentenceName, sentenceName);
    QVERIFY(!d.TalkerName.isEmpty());
    for (const QString &c : checks) {
        // The split keeps empty parts, so a check with two bars yields three entries even when
        // value and meaning are empty. A fourth entry is the field name.
        const QStringList p = c.split(u'|');
        const int n = p[0].toInt();
        // Checked before the list is indexed, so a wrong number in a row fails with the row's text
        // instead of stopping the program.
        QVERIFY2(n >= 1 && n <= d.Fields.size(), qPrintable(c));
        const TDecodedField &f = d.Fields[n - 1];
        QVERIFY(!f.Name.isEmpty());
        if (p.size() > 3)
            QCOMPARE(f.Name, p[3]);
        QCOMPARE(f.Value, p[1]);
        QCOMPARE(f.Meaning, p[2]);
    }
    QCOMPARE(d.Summary, summary);
}

void TestSentenceDecoder::refusals_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    // The XOR of "HEHDT,274.07,T" is 0x19. The message must name both the written and the
    // calculated checksum.
    QTest::newRow("checksum wrong") << QByteArray("$HEHDT,274.07,T*04\r\n")
                                    << QStringLiteral("cannot be decoded: checksum wrong: *04 written, *19 expected");
    // These bodies have a right checksum, so the refusal comes from the later steps: here from the
    // number of fields, below from the sentence name.
    QTest::newRow("field count") << framed("HEHDT,274.07") << QStringLiteral("cannot be decoded: malformed: 1 fields, which HDT cannot have");
    QTest::newRow("unknown") << framed("GPBOD,1,T,2,M,A,B") << QStringLiteral("cannot be decoded: BOD is a sentence this program does not know");
    QTest::newRow("proprietary") << framed("PZRTVER,1") << QStringLiteral("cannot be decoded: PZRTVER is a proprietary sentence");
    QTest::newRow("no sentence") << QByteArray("hello\r\n") << QStringLiteral("cannot be decoded: malformed: no sentence: it must start with '$' or '!'");
}

void TestSentenceDecoder::refusals()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    TSentenceDecoder decoder;
    const TDecodedSentence d = decoder.Decode(line);
    // A refusal is whole: the fields read before the fault was found must not be handed out.
    QVERIFY(!d.Decoded());
    QVERIFY(d.Fields.isEmpty());
    QCOMPARE(d.Text(), text);
}

// A '\\' after the TAG block belongs to the sentence, as the line check reads it.
void TestSentenceDecoder::backslashInText()
{
    TSentenceDecoder decoder;
    // The TAG block lies between the first two backslashes and has its own checksum. The sentence
    // after it has none, and still must decode.
    const TDecodedSentence d = decoder.Decode("\\c:1418169601*5C\\$GPHDT,274.07,T\\\r\n");
    QVERIFY2(d.Decoded(), qPrintable(d.Text()));
    QCOMPARE(d.Fields.size(), 2);
    // The trailing backslash stays part of the last field, which makes its value an unknown code
    // instead of the 'T' of a true heading.
    QCOMPARE(d.Fields[1].Value, QStringLiteral("T\\"));
    QCOMPARE(d.Fields[1].Meaning, QStringLiteral("no known meaning"));
}

// libais's own decoding of the same recorded lines (tests/fixtures/nmea/libais__tagblock.*).
void TestSentenceDecoder::aisAgainstLibais()
{
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/nmea/libais__tagblock.nmea"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QJsonObject> expected = readJsonLines(QStringLiteral(QVL_TEST_FIXTURES "/nmea/libais__tagblock.expected.json"));
    // Fails here if the file was not found, since an empty list would otherwise surface only as a
    // puzzling count later.
    QCOMPARE(expected.size(), 4);
    // One decoder reads the whole file, because the second part of the type 5 message can only be
    // joined by the decoder that kept the first.
    TSentenceDecoder decoder;
    QList<TDecodedSentence> decoded;
    while (!f.atEnd()) {
        const TDecodedSentence d = decoder.Decode(f.readLine());
        // The first part of a message is Pending, which is allowed but not collected; Failed is
        // not allowed for any line.
        QVERIFY2(d.State != TDecodedSentence::TState::Failed, qPrintable(d.Text()));
        if (d.Decoded())
            decoded << d;
    }
    QCOMPARE(decoded.size(), expected.size());
    // The two-part type 5 completes third in the file, after its second part; libais lists it second.
    QList<QJsonObject> exp = expected;
    // Both lists are ordered by message type so that they can be compared index by index. The sort
    // must be stable: messages of equal type keep their file order, which is the only thing that
    // pairs them.
    std::stable_sort(exp.begin(), exp.end(), [](const QJsonObject &a, const QJsonObject &b) { return a["type"].toInt() < b["type"].toInt(); });
    std::stable_sort(decoded.begin(), decoded.end(), [](const TDecodedSentence &a, const TDecodedSentence &b) {
        return field(a, "Message type")->Value.toInt() < field(b, "Message type")->Value.toInt();
    });
    for (int i = 0; i < exp.size(); ++i) {
        const QJsonObject &e = exp[i];
        const TDecodedSentence &d = decoded[i];
        // MMSIs are compared as numbers, so leading zeros in the text do not matter.
        QCOMPARE(field(d, "MMSI")->Value.toLongLong(), e["mmsi"].toInteger());
        if (e["type"].toInt() == 5) {
            QCOMPARE(field(d, "Name")->Value, e["shipname"].toString());
            QCOMPARE(field(d, "Call sign")->Value, e["callsign"].toString());
            QCOMPARE(field(d, "Ship type")->Value.toInt(), e["shiptype"].toInt());
            QCOMPARE(field(d, "Dimension to bow")->Value.toInt(), e["to_bow"].toInt());
            QCOMPARE(field(d, "Dimension to stern")->Value.toInt(), e["to_stern"].toInt());
            QCOMPARE(field(d, "Dimension to port")->Value.toInt(), e["to_port"].toInt());
            QCOMPARE(field(d, "Dimension to starboard")->Value.toInt(), e["to_starboard"].toInt());
            QCOMPARE(d.Summary, QStringLiteral("AIS 219005012 ROSINANTE"));
        } else {
            // libais keeps positions as 32-bit floats.
            QVERIFY(std::fabs(number(field(d, "Latitude")) - e["lat"].toDouble()) < 1e-4);
            // Between 128 and 180 degrees neighbouring 32-bit floats lie about 0.000015 apart,
            // well inside this limit.
            QVERIFY(std::fabs(number(field(d, "Longitude")) - e["lon"].toDouble()) < 1e-4);
            // Speed and course are sent in steps of 0.1, so 0.051 allows half a step and a little
            // rounding error.
            QVERIFY(std::fabs(number(field(d, "Speed over ground")) - e["speed"].toDouble()) < 0.051);
            QVERIFY(std::fabs(number(field(d, "Course over ground")) - e["course"].toDouble()) < 0.051);
            QCOMPARE(field(d, "True heading")->Value.toInt(), e["heading"].toInt());
            QCOMPARE(field(d, "Navigational status")->Value.toInt(), e["status"].toInt());
            // Case is ignored, as the two programs may write the same status with different
            // capitals.
            QCOMPARE(field(d, "Navigational status")->Meaning.toLower(), e["status_text"].toString().toLower());
        }
    }
}

// Every AIS message of a transponder's recording, decoded by the npm package ais-stream-decoder
// (tests/fixtures/nmea/signalk__nais300-merrimac.expected.json); types this program decodes agree.
void TestSentenceDecoder::aisAgainstAisStreamDecoder()
{
    const QList<QJsonObject> expected = readJsonLines(QStringLiteral(QVL_TEST_FIXTURES "/nmea/signalk__nais300-merrimac.expected.json"));
    // Guards against a missing or cut file, with which the loop below would pass without comparing
    // anything.
    QVERIFY(expected.size() > 500);
    int compared = 0;
    for (const QJsonObject &e : expected) {
        const int type = e["type"].toInt();
        // Other types in the recording are skipped, not expected to fail.
        if (type != 1 && type != 2 && type != 3 && type != 4 && type != 5 && type != 18 && type != 24)
            continue;
        // A new decoder for each message keeps an unfinished part of one from joining the next.
        // The parts go in by order of the list, and only the result of the last one is looked at.
        TSentenceDecoder decoder;
        TDecodedSentence d;
        for (const QJsonValue &s : e["sentences"].toArray())
            d = decoder.Decode(s.toString().toLatin1() + "\r\n");
        QVERIFY2(d.Decoded(), qPrintable(d.Text()));
        QCOMPARE(field(d, "MMSI")->Value.toLongLong(), e["mmsi"].toInteger());
        // The expected data may lack a position or hold null for it; there is then no number to
        // compare with.
        if (e.contains("lat") && !e["lat"].isNull()) {
            // One unit of AIS position is 1/600000 degree, about 0.0000017, so this allows roughly
            // six units.
            QVERIFY(std::fabs(number(field(d, "Latitude")) - e["lat"].toDouble()) < 1e-5);
            QVERIFY(std::fabs(number(field(d, "Longitude")) - e["lon"].toDouble()) < 1e-5);
        }
        if (e.contains("speedOverGround") && !e["speedOverGround"].isNull())
            QVERIFY(std::fabs(number(field(d, "Speed over ground")) - e["speedOverGround"].toDouble()) < 0.051);
        if (e.contains("courseOverGround") && !e["courseOverGround"].isNull())
            QVERIFY(std::fabs(number(field(d, "Course over ground")) - e["courseOverGround"].toDouble()) < 0.051);
        // Unlike the values above, a null heading is checked: it must be shown as "not available",
        // not as a number.
        if (e.contains("heading"))
            QCOMPARE(field(d, "True heading")->Value, e["heading"].isNull() ? QStringLiteral("not available") : QString::number(e["heading"].toInt()));
        if (e.contains("navStatus"))
            QCOMPARE(field(d, "Navigational status")->Value.toInt(), e["navStatus"].toInt());
        if (type == 5) {
            QCOMPARE(field(d, "Name")->Value, e["name"].toString());
            QCOMPARE(field(d, "Call sign")->Value, e["callsign"].toString());
            QCOMPARE(field(d, "Destination")->Value, e["destination"].toString());
            QCOMPARE(field(d, "Ship type")->Value.toInt(), e["typeAndCargo"].toInt());
            QCOMPARE(field(d, "Dimension to bow")->Value.toInt(), e["dimBow"].toInt());
            QCOMPARE(field(d, "Dimension to starboard")->Value.toInt(), e["dimStarboard"].toInt());
            QVERIFY(std::fabs(number(field(d, "Draught")) - e["draught"].toDouble()) < 0.051);
        }
        ++compared;
    }
    // Shows that the type filter let enough messages through; without the count a wrong filter
    // would go unnoticed.
    QVERIFY(compared > 500);
}

void TestSentenceDecoder::aisOtherTypes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("checks"); // "field name|value"
    QTest::addColumn<QString>("summary");
    // Examples of gpsd's AIS documentation; types 4 and 24 as ais-stream-decoder 2.1.2 decodes them.
    QTest::newRow("4 base station") << QByteArray("!AIVDM,1,1,,A,403OviQuMGCqWrRO9>E6fE700@GO,0*4D\r\n")
                                    << QStringList{"MMSI|3669702", "UTC|2007-05-14 19:57:39", "Latitude|36.883767", "Longitude|-76.352362", "Position fix type|7"}
                                    << QStringLiteral("AIS 3669702 36 53.026 N 076 21.142 W");
    // Type 24 comes in two messages, each decoded by itself. Part A holds the name.
    QTest::newRow("24 A") << QByteArray("!AIVDM,1,1,,A,H42O55i18tMET00000000000000,2*6D\r\n")
                          << QStringList{"MMSI|271041815", "Part|0", "Name|PROGUY"} << QStringLiteral("AIS 271041815 PROGUY");
    // Part B has no name, so the summary is left with the MMSI alone; the decoder does not carry
    // over the name from part A.
    QTest::newRow("24 B") << QByteArray("!AIVDM,1,1,,A,H42O55lti4hhhilD3nink000?050,0*40\r\n")
                          << QStringList{"Ship type|60", "Vendor ID|1D0", "Call sign|TC6163", "Dimension to bow|0", "Dimension to stern|15",
                                         "Dimension to port|0", "Dimension to starboard|5"}
                          << QStringLiteral("AIS 271041815");
    QTest::newRow("19 extended class B") << QByteArray("!AIVDM,1,1,,B,C5N3SRgPEnJGEBT>NhWAwwo862PaLELTBJ:V00000000S0D:R220,0*0B\r\n")
                                         << QStringList{"MMSI|367059850", "Name|CAPT.J.RIMES", "Ship type|70", "Speed over ground|8.7",
                                                        "Latitude|29.543695", "Longitude|-88.810392"}
                                         << QStringLiteral("AIS 367059850 CAPT.J.RIMES");
    // The calls follow the bit layout of the message, so neither their order nor their widths may
    // change. Longitude comes before latitude, both in 1/600000 degree: 10.14 becomes 6084000. The
    // dimensions are bow, stern, port and starboard, here 3 to 6, all different so that a mix-up
    // shows. The bits add up to 272.
    TBitWriter w21;
    w21.u(21, 6).u(0, 2).u(992471234, 30).u(1, 5).text("NORTH CARDINAL", 20).u(1, 1).s(10.14 * 600000, 28)
        .s(54.352 * 600000, 27).u(3, 9).u(4, 9).u(5, 6).u(6, 6).u(1, 4).u(60, 6).u(0, 1).u(0, 8).u(0, 1).u(1, 1).u(0, 1).u(0, 1);
    QTest::newRow("21 aid to navigation") << vdm(w21)
                                          << QStringList{"MMSI|992471234", "Aid type|1", "Name|NORTH CARDINAL", "Latitude|54.352000",
                                                         "Longitude|10.140000", "Dimension to starboard|6", "Virtual aid|1"}
                                          << QStringLiteral("AIS 992471234 NORTH CARDINAL");
}

void TestSentenceDecoder::aisOtherTypes()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, checks);
    QFETCH(QString, summary);
    TSentenceDecoder decoder;
    const TDecodedSentence d = decoder.Decode(line);
    QVERIFY2(d.Decoded(), qPrintable(d.Text()));
    for (const QString &c : checks) {
        // The part before the first bar is the field name; everything after it is the value.
        const TDecodedField *f = field(d, c.section(u'|', 0, 0));
        QVERIFY2(f, qPrintable(c));
        QCOMPARE(f->Value, c.section(u'|', 1));
    }
    QCOMPARE(d.Summary, summary);
}

void TestSentenceDecoder::aisMultiPart()
{
    // Both parts agree in part count, sequence number 6 and channel A, which is what lets them
    // join. The recorded checksums belong to exactly these bytes.
    const QByteArray p1 = "!AIVDM,2,1,6,A,53@o0E000001Q0CG37U8u<Tp4q@D00000000000018330400000000000000,0*63\r\n";
    const QByteArray p2 = "!AIVDM,2,2,6,A,00000000008,2*2A\r\n";
    {
        TSentenceDecoder d;
        // The second argument is the time of arrival in milliseconds, passed in so that ageing can
        // be tested without waiting.
        const TDecodedSentence a = d.Decode(p1, 0);
        QCOMPARE(a.State, TDecodedSentence::TState::Pending);
        QCOMPARE(a.Why, QStringLiteral("part 1 of 2; waiting for the rest"));
        QVERIFY(d.Decode(p2, 100).Decoded());
        // A completed group must be removed at once, or its number could not be used again
        // cleanly.
        QCOMPARE(d.Assembler().PendingGroups(), 0);
    }
    {
        // The other channel's part does not complete it.
        TSentenceDecoder d;
        d.Decode(p1, 0);
        // Only the channel differs from p2. Both parts then wait, each in a group of its own,
        // hence two groups.
        QCOMPARE(d.Decode(framed("AIVDM,2,2,6,B,00000000008,2", '!'), 100).State, TDecodedSentence::TState::Pending);
        QCOMPARE(d.Assembler().PendingGroups(), 2);
    }
    {
        // A part older than the stale time is dropped.
        TSentenceDecoder d;
        d.Decode(p1, 0);
        // One millisecond past the limit is enough: the first part is gone, so the second waits as
        // the start of a new group.
        QCOMPARE(d.Decode(p2, TAisAssembler::StaleMs + 1).State, TDecodedSentence::TState::Pending);
    }
    {
        // First parts of many groups never complete: memory stays bounded, a late group still joins.
        TSentenceDecoder d;
        // Each sentence is part 1 of 2 and no second part follows. Odd sequence numbers go to
        // channel A and even ones to B, so number 6 appears on B only and p1, which is number 6 on
        // A, meets no leftover. When a number returns ten rounds later, its last payload digit has
        // changed.
        for (int i = 0; i < 5000; ++i)
            d.Decode(framed("AIVDM,2,1," + QByteArray::number(i % 10) + "," + (i % 2 ? "A" : "B") + ",53@o0E000001Q0CG37U8u<Tp4q@D0000000000001833040000000000000" + QByteArray::number(i % 7) + ",0", '!'), i);
        QVERIFY(d.Assembler().PendingGroups() <= TAisAssembler::MaxGroups);
        d.Decode(p1, 6000);
        QVERIFY(d.Decode(p2, 6001).Decoded());
    }
}

void TestSentenceDecoder::aisBad_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");
    // Positions count from 1: 'X' is the eighth character. Its code 88 falls into the gap between
    // 'W' (87) and '`' (96).
    QTest::newRow("bad armouring") << framed("AIVDM,1,1,,A,13F?Vv7X0<DJuLEtvep`iToV0<00,0", '!')
                                   << QStringLiteral("character 'X' at 8 is no AIS armouring");
    // 27 characters of six bits give 162; the intact payload has 28 and so 168 bits.
    QTest::newRow("too few bits") << framed("AIVDM,1,1,,A,13F?Vv700<DJuLEtvep`iToV0<0,0", '!')
                                  << QStringLiteral("message type 1 has 162 bits, but 168 to 176 are needed");
    // 32 characters give 192 bits, so surplus data is refused as well, not ignored.
    QTest::newRow("too many bits") << framed("AIVDM,1,1,,A,13F?Vv700<DJuLEtvep`iToV0<000000,0", '!')
                                   << QStringLiteral("message type 1 has 192 bits, but 168 to 176 are needed");
    QTest::newRow("fill bits") << framed("AIVDM,1,1,,A,13F?Vv700<DJuLEtvep`iToV0<00,7", '!')
                               << QStringLiteral("fill bits 7, but only 0 to 5 can be");
    // The first character '8' is 56 - 48 = 8, the message type.
    QTest::newRow("type not decoded") << framed("AIVDM,1,1,,A,83aGD7l000010COC,0", '!')
                                      << QStringLiteral("message type 8 is not one this program decodes");
    QTest::newRow("empty payload") << framed("AIVDM,1,1,,A,,0", '!') << QStringLiteral("the payload is empty");
    QTest::newRow("part 3 of 2") << framed("AIVDM,2,3,1,A,13F,0", '!') << QStringLiteral("fragment 3 of 2 cannot be");
    // The first half of a two-part message, labelled as part 1 of 1. It is judged at once instead
    // of waiting, and its 60 characters give only 360 bits.
    QTest::newRow("type 5 cut") << framed("AIVDM,1,1,6,A,53@o0E000001Q0CG37U8u<Tp4q@D00000000000018330400000000000000,0", '!')
                                << QStringLiteral("message type 5 has 360 bits, but 420 to 432 are needed");
}

void TestSentenceDecoder::aisBad()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    TSentenceDecoder decoder;
    const TDecodedSentence d = decoder.Decode(line);
    // The state must be Failed, not merely undecoded: a Pending result would promise that more
    // parts could help.
    QCOMPARE(d.State, TDecodedSentence::TState::Failed);
    QCOMPARE(d.Text(), QStringLiteral("cannot be decoded: ") + why);
}

// Recorded NMEA 2000 frames in the multiplexer's "$QKPGN" form, and what canboat's canboatjs made
// of the same frames (tests/fixtures/n2k/canboat__recorded-qkpgn.*).
void TestSentenceDecoder::pgnAgainstCanboatjs()
{
    const QList<QJsonObject> expected = readJsonLines(QStringLiteral(QVL_TEST_FIXTURES "/n2k/canboat__recorded-qkpgn.expected.json"));
    QVERIFY(expected.size() > 20);
    int values = 0, refused = 0;
    for (const QJsonObject &e : expected) {
        const QByteArray s = e["sentence"].toString().toLatin1();
        // The product records are longer than a sentence may be: the PGN decoder reads them directly.
        QList<QByteArray> fields = s.mid(1, s.indexOf('*') - 1).split(',');
        // The start character and everything from '*' on were cut off above. Dropping the address
        // leaves what the PGN decoder expects: PGN, attributes with the source address, and data.
        fields.removeFirst();
        // The lookup names address 35 only, so the same run checks a named source and sources with
        // an empty name.
        const TPgnMessage m = TPgnDecoder::Get().Decode(fields, [](int a) { return a == 35 ? QStringLiteral("Airmar") : QString(); });
        const QJsonObject fs = e["fields"].toObject();
        // Only this one reason for refusal is accepted; any other fails the check below.
        if (!m.Decoded && m.Why.contains(QStringLiteral("too short for"))) {
            // This program refuses a cut message whole; canboatjs shows what there is. It must lack
            // the field named in the reason.
            const QString missing = m.Why.section(u'"', 1, 1);
            // The field name is the text between the first two quotes, "Range" in: too short for
            // "Range" of PGN 128267.
            QVERIFY2(!missing.isEmpty() && !fs.contains(missing), qPrintable(m.Why));
            ++refused;
            continue;
        }
        QVERIFY2(m.Decoded, qPrintable(s + ' ' + m.Why));
        QCOMPARE(int(m.Pgn), e["pgn"].toInt());
        QCOMPARE(m.Source, e["src"].toInt());
        QCOMPARE(m.SourceName, m.Source == 35 ? QStringLiteral("Airmar") : QString());
        QCOMPARE(m.Description, e["description"].toString());
        // Goes through the expected fields, so this program may show further ones without failing.
        for (auto it = fs.begin(); it != fs.end(); ++it) {
            const QJsonObject x = it.value().toObject();
            if (x["type"].toString() == u"SPARE" || x["type"].toString() == u"RESERVED")
                continue; // not shown
            const TDecodedField *f = nullptr;
            // Names can occur more than once in a message; the first one is taken.
            for (const TDecodedField &g : m.Fields)
                if (g.Name == it.key() && !f)
                    f = &g;
            QVERIFY2(f, qPrintable(s + ' ' + it.key()));
            const QJsonValue v = x["value"];
            // Text together with a number means a coded value; text alone is handled in the next
            // branch.
            if (v.isString() && x.contains("number")) {
                // A lookup: the number must agree; the name where both databases spell it alike.
                QCOMPARE(f->Value.toInt(), x["number"].toInt());
                // A name need not be equal, but the expected one must at least begin with the one
                // shown here.
                if (f->Meaning != v.toString())
                    QVERIFY2(v.toString().startsWith(f->Meaning), qPrintable(it.key() + ": " + f->Meaning + " vs " + v.toString()));
            } else if (v.isString()) {
                // Plain text may turn up either as the value or as its meaning, depending on how
                // the field is stored.
                QVERIFY2(f->Value == v.toString() || f->Meaning == v.toString(),
                         qPrintable(it.key() + ": " + f->Value + " / " + f->Meaning + " vs " + v.toString()));
            } else {
                double want = v.toDouble();
                const QString unit = x["unit"].toString();
                // Half a step of the field's resolution covers rounding of the shown value; the
                // small additions absorb floating-point error.
                double tolerance = x["resolution"].toDouble() * 0.51 + 1e-9;
                // The expected values are in radians and kelvin, while this program shows degrees
                // and degrees Celsius. Scaling to degrees must scale the tolerance too: a step of
                // 0.0001 rad allows about 0.0029 degrees. The shift from kelvin leaves it
                // unchanged.
                if (unit == u"rad") {
                    want *= 180.0 / M_PI;
                    tolerance *= 180.0 / M_PI;
                } else if (unit == u"K") {
                    want -= 273.15;
                }
                QVERIFY2(std::fabs(f->Value.toDouble() - want) <= tolerance,
                         qPrintable(it.key() + ": " + f->Value + " vs " + QString::number(want)));
            }
            ++values;
        }
    }
    // Both limits keep the test meaningful: enough values were compared, and cut messages remained
    // the exception.
    QVERIFY(values > 100);
    QVERIFY(refused < 3);
}

void TestSentenceDecoder::pgnCases_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("text");
    // Water depth 4.20 m, offset 0.500 m, range 100 m, from address 35; bytes in the sentence last first.
    QTest::newRow("depth") << framed("QKPGN,01F50B,0323,0A01F4000001A401") << true
                           << QStringLiteral("Water Depth: 4.20 m, 0.500 m");
    QTest::newRow("unknown PGN") << framed("QKPGN,01FFFE,0323,0102030405060708") << false
                                 << QStringLiteral("cannot be decoded: PGN 131070 is not in the PGN database");
    // Without the leading 0A, the last byte of the message is missing. Seven bytes end before bit
    // 56, where "Range" starts.
    QTest::newRow("data too short") << framed("QKPGN,01F50B,0323,01F4000001A401") << false
                                    << QStringLiteral("cannot be decoded: the data has 7 bytes, too short for \"Range\" of PGN 128267 (8 bits from bit 56)");
    QTest::newRow("odd digits") << framed("QKPGN,01F50B,0323,0A01F4000001A401F") << false
                                << QStringLiteral("cannot be decoded: the data has an odd number (17) of hexadecimal digits");
    QTest::newRow("not hex") << framed("QKPGN,01F50B,0323,0A01F4000001A4XY") << false
                             << QStringLiteral("cannot be decoded: the data is not hexadecimal");
    // The digits are valid but only five, and the field is not padded to six.
    QTest::newRow("bad PGN field") << framed("QKPGN,1F50B,0323,0A01F4000001A401") << false
                                   << QStringLiteral("cannot be decoded: the PGN field \"1F50B\" is not six hexadecimal digits");
}

void TestSentenceDecoder::pgnCases()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, decoded);
    QFETCH(QString, text);
    TSentenceDecoder decoder;
    // Set before decoding, as the name becomes part of the source address field.
    decoder.SetNameLookup([](int a) { return a == 35 ? QStringLiteral("Airmar DST800") : QString(); });
    const TDecodedSentence d = decoder.Decode(line);
    QCOMPARE(d.Decoded(), decoded);
    // For a refused row the text column holds the whole refusal, for a decoded one the summary.
    // The checks after the return are fixed to the depth row, the only one that decodes; a further
    // decoded row would need its own.
    if (!decoded) {
        QCOMPARE(d.Text(), text);
        return;
    }
    QCOMPARE(d.Summary, text);
    QCOMPARE(field(d, "Source address")->Value, QStringLiteral("35 (Airmar DST800)"));
    QCOMPARE(field(d, "Depth")->Value, QStringLiteral("4.20"));
    QCOMPARE(field(d, "Depth")->Unit, QStringLiteral("m"));
    QCOMPARE(field(d, "Range")->Value, QStringLiteral("100"));
}

// Random bytes, and real lines with one character changed, never decode; nothing crashes.
void TestSentenceDecoder::garbageNeverDecodes()
{
    // A fixed seed gives the same lines in each run, so a failure can be repeated.
    QRandomGenerator rng(20261225);
    // One decoder takes all the lines, so parts left waiting by earlier ones are there when later
    // garbage arrives. The loop counter serves as the clock.
    TSentenceDecoder decoder;
    // Each seed must contain a '*', since the place to change is drawn from the characters before
    // it.
    const QList<QByteArray> seeds = {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
                                     "!AIVDM,1,1,,B,13F?Vv700<DJuLEtvep`iToV0<00,0*78\r\n",
                                     "!AIVDM,2,1,6,A,53@o0E000001Q0CG37U8u<Tp4q@D00000000000018330400000000000000,0*63\r\n",
                                     framed("QKPGN,01F50B,0323,0A01F4000001A401"), framed("IIXDR,C,19.52,C,TempAir,P,1.02,B,Baro")};
    // Made mostly of characters that have a role in sentences, so that the garbage gets further
    // into the parser than evenly random bytes would.
    const QByteArray alphabet = "$!\\*,.0123456789ABCDEFGPQKVMNTW:;<>?@`abcw\r\n\x01\xff";
    for (int i = 0; i < 20000; ++i) {
        QByteArray line;
        const int kind = i % 3;
        if (kind == 0) {
            line.resize(rng.bounded(200));
            for (char &c : line)
                c = char(rng.bounded(256));
        } else if (kind == 1) {
            line = (rng.bounded(2) ? "$" : "!") + QByteArray();
            for (int n = rng.bounded(120); n > 0; --n)
                line += alphabet[rng.bounded(int(alphabet.size()))];
            // Half of these carry a right checksum: the decoders then see the garbage itself.
            if (rng.bounded(2))
                line = framed(line.mid(1).replace('*', ',').replace('\r', ',').replace('\n', ','), line[0]);
        } else {
            line = seeds[rng.bounded(int(seeds.size()))];
            const int at = rng.bounded(int(line.indexOf('*')));
            char c;
            // Draws again until the byte differs; an unchanged seed would decode and fail the
            // check below. Replacing a body byte by another changes the XOR by old ^ new, which is
            // not zero, while the written checksum stays as it was.
            do
                c = char(rng.bounded(256));
            while (c == line[at]);
            line[at] = c;
        }
        const TDecodedSentence d = decoder.Decode(line, i);
        // Kind 1 is left out of both checks: with a right checksum, a random line might happen to
        // be a valid sentence. It only has to get through without a crash.
        if (kind == 2)
            QVERIFY2(!d.Decoded(), line.constData());
        if (kind == 0)
            QVERIFY2(!d.Decoded(), line.toHex().constData());
        // Whatever the kind of line, a failure must come with a reason to show.
        if (d.State == TDecodedSentence::TState::Failed)
            QVERIFY(!d.Why.isEmpty());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code for Q_OBJECT, which is needed because the class is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSentenceDecoder)
#include "tst_sentencedecoder.moc"
