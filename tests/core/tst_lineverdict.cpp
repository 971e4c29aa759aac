/*
 * Runs CheckLine over NMEA lines with a known fault or none, and compares the checksum state, the
 * kind of malformation and the checksum worked out. Qt Test calls a _data slot first, then runs
 * the slot of the same name once per row, so the column names and the QFETCH names must agree.
 * framed() gives a line a matching checksum, so that a row can show another fault alone. A second
 * table checks the words made from a verdict, and recorded logs show that lines from instruments
 * pass.
 */
#include "core/LineVerdict.h"

#include <QFile>
#include <QTest>

namespace {

// "$" + body + "*hh" with the right checksum.
QByteArray framed(const QByteArray &body, char start = '$')
{
    // The sum is the XOR of the body alone, without the start character and the star. It is padded
    // to two digits, so a sum of 3 is written *03. No CR LF is added, which matters to the length
    // rows.
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return start + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

} // namespace

class TestLineVerdict : public QObject {
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void text_data();
    void text();
    void recordedTrafficIsGood();
};

void TestLineVerdict::verdict_data()
{
    // The two enums travel as int, so they need no meta type of their own. An expected value of -1
    // means that the row does not compare the sum.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("checksum");
    QTest::addColumn<int>("malformed");
    QTest::addColumn<int>("expected");

    using C = TChecksum;
    using M = TMalformed;
    const QByteArray gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    QTest::newRow("right") << gga + "\r\n" << int(C::Right) << int(M::None) << 0x47;
    QTest::newRow("right without CR LF") << gga << int(C::Right) << int(M::None) << 0x47;
    QTest::newRow("right, lower-case hex") << framed("GPHDT,274.07,T").toLower().replace("$gphdt", "$GPHDT").replace(",t*", ",T*")
                                           << int(C::Right) << int(M::None) << 0x03;
    QTest::newRow("wrong, expected kept") << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n")
                                          << int(C::Wrong) << int(M::None) << 0x47;
    // 4 and 5 differ in their lowest bit only, so the XOR moves from 0x47 to 0x46 while the line
    // still says *47.
    QTest::newRow("a changed digit") << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.5,M,46.9,M,,*47\r\n")
                                     << int(C::Wrong) << int(M::None) << 0x46;
    // Without a checksum field the sum is worked out all the same, and the line still counts as
    // good.
    QTest::newRow("missing") << QByteArray("$IIMTW,12.5,C\r\n") << int(C::Missing) << int(M::None) << 0x15;
    // A checksum field that is not exactly two hex digits is reported twice: as a wrong checksum
    // and as a malformed field.
    QTest::newRow("one hex digit") << QByteArray("$IIMTW,12.5,C*3\r\n") << int(C::Wrong) << int(M::ChecksumField) << 0x15;
    QTest::newRow("three hex digits") << QByteArray("$IIMTW,12.5,C*3AB\r\n") << int(C::Wrong) << int(M::ChecksumField) << 0x15;
    QTest::newRow("not hex") << QByteArray("$IIMTW,12.5,C*G1\r\n") << int(C::Wrong) << int(M::ChecksumField) << 0x15;
    // The checksum is taken over the odd byte too and stays right, so only the malformation marks
    // the line.
    QTest::newRow("control byte") << framed("IIMTW,12\x01.5,C") << int(C::Right) << int(M::Unprintable) << -1;
    QTest::newRow("8-bit byte") << framed("IIMTW,12\xB0.5,C") << int(C::Right) << int(M::Unprintable) << -1;
    // The limit counts CR LF even where the line has none: 1 + 6 + 70 + 3 is 80 characters, and 82
    // with the line end. The next row has one more.
    QTest::newRow("82 characters") << framed("GPTXT," + QByteArray(70, 'A')) << int(C::Right) << int(M::None) << -1;
    QTest::newRow("83 characters") << framed("GPTXT," + QByteArray(71, 'A')) << int(C::Right) << int(M::TooLong) << -1;
    // The multiplexer's NMEA 2000 messages may be as long as a received line (128 with CR LF).
    QTest::newRow("QKPGN of 128") << framed("QKPGN,01F805,0323," + QByteArray(104, '0')) << int(C::Right) << int(M::None) << -1;
    // The fixed part is 18 characters, so 1 + 18 + 105 + 3 is 127, and 129 with CR LF.
    QTest::newRow("QKPGN of 129") << framed("QKPGN,01F805,0323," + QByteArray(105, '0')) << int(C::Right) << int(M::TooLong) << -1;
    // The block's sum is not 00: the 90 equal characters cancel out in pairs and leave 's' XOR
    // ':', which is 0x49. The sentence behind the block keeps its own verdict, right with 0x47.
    QTest::newRow("long TAG block, short sentence")
        << "\\s:" + QByteArray(90, 'x') + "*00\\" + gga << int(C::Right) << int(M::TagChecksum) << 0x47;
    // Block and sentence together have more than 100 characters and still pass, so the limit of 82
    // does not apply to their total.
    QTest::newRow("TAG block right") << QByteArray("\\s:rORBCOMM104,q:u,c:1418172113,T:2014-12-10 00.41.53*55\\!AIVDM,1,1,,B,13F?Vv700<DJuLEtvep`iToV0<00,0*78")
                                     << int(C::Right) << int(M::None) << 0x78;
    // With no closing backslash the sentence is not looked for: its *5C is not read and the
    // checksum counts as missing.
    QTest::newRow("TAG block without end") << QByteArray("\\s:r3669961,c:1241544035*4A!AIVDM,1,1,,B,1,0*5C\r\n") << int(C::Missing)
                                           << int(M::TagWithoutEnd) << -1;
    QTest::newRow("no start") << QByteArray("GPGGA,1*00\r\n") << int(C::Missing) << int(M::NoSentence) << -1;
    QTest::newRow("empty") << QByteArray("\r\n") << int(C::Missing) << int(M::NoSentence) << -1;
    // A right GGA ends in two empty fields, which count. Here both are gone; the next row has one
    // too many.
    QTest::newRow("GGA 13 fields") << framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M") << int(C::Right)
                                   << int(M::FieldCount) << -1;
    QTest::newRow("GGA 15 fields") << framed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,") << int(C::Right)
                                   << int(M::FieldCount) << -1;
    QTest::newRow("RMC 11 to 13 fields") << framed("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")
                                         << int(C::Right) << int(M::None) << -1;
    // Three leading fields, then four per satellite: 3 + 4 fits, and so does one more for the
    // signal id, but 3 + 2 does not.
    QTest::newRow("GSV one satellite") << framed("GPGSV,1,1,01,12,40,083,46") << int(C::Right) << int(M::None) << -1;
    QTest::newRow("GSV with signal id") << framed("GPGSV,1,1,01,12,40,083,46,1") << int(C::Right) << int(M::None) << -1;
    QTest::newRow("GSV half a satellite") << framed("GPGSV,1,1,01,12,40") << int(C::Right) << int(M::FieldCount) << -1;
    // Fields come in groups of four, so 8 pass and 5 do not.
    QTest::newRow("XDR two groups") << framed("IIXDR,C,19.5,C,AIR,P,1.02,B,BARO") << int(C::Right) << int(M::None) << -1;
    QTest::newRow("XDR broken group") << framed("IIXDR,C,19.5,C,AIR,P") << int(C::Right) << int(M::FieldCount) << -1;
    // Recorded from a real instrument: MWV without its status field.
    QTest::newRow("numeric talker, MWV of 4") << QByteArray("$02MWV,327.6,R,1.89,N*62") << int(C::Right) << int(M::None) << 0x62;
    QTest::newRow("MWV of 6") << framed("IIMWV,327.6,R,1.89,N,A,1") << int(C::Right) << int(M::FieldCount) << -1;
    QTest::newRow("unknown sentence any count") << framed("GPXYZ,1,2,3") << int(C::Right) << int(M::None) << -1;
    QTest::newRow("proprietary any count") << framed("PZRTVER,1") << int(C::Right) << int(M::None) << -1;
    QTest::newRow("VDM 6 fields") << QByteArray("!AIVDM,1,1,,A,13HOI:0P0000VOHLCnHQKwvL05Ip,0*23") << int(C::Right)
                                  << int(M::None) << 0x23;
    QTest::newRow("VDM 5 fields") << framed("AIVDM,1,1,,A,13HOI:0P0000VOHLCnHQKwvL05Ip", '!') << int(C::Right)
                                  << int(M::FieldCount) << -1;
}

void TestLineVerdict::verdict()
{
    QFETCH(QByteArray, line);
    QFETCH(int, checksum);
    QFETCH(int, malformed);
    QFETCH(int, expected);
    const TLineVerdict v = CheckLine(line);
    QCOMPARE(int(v.Checksum), checksum);
    QCOMPARE(int(v.Malformed), malformed);
    // Rows with -1 leave the sum to framed(), where a Right verdict already shows that both sums
    // agree.
    if (expected >= 0)
        QCOMPARE(int(v.Expected), expected);
    // A missing checksum alone does not spoil a line; a wrong one or any malformation does.
    QCOMPARE(v.Good(), checksum != int(TChecksum::Wrong) && malformed == int(TMalformed::None));
}

void TestLineVerdict::text_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("good") << QByteArray("$GPHDT,274.07,T*03\r\n") << QString();
    QTest::newRow("no checksum is no fault") << QByteArray("$GPHDT,274.07,T\r\n") << QString();
    QTest::newRow("wrong") << QByteArray("$GPHDT,274.07,T*04\r\n") << QStringLiteral("checksum wrong: *04 written, *03 expected");
    // Fields are counted after the address, so this line has one.
    QTest::newRow("field count") << framed("GPHDT,274.07") << QStringLiteral("malformed: 1 fields, which HDT cannot have");
    // 0x7f lies within 7 bits but is a control character, so the printable range ends at 0x7e.
    QTest::newRow("unprintable") << QByteArray("$GPHDT,27\x7F.07,T\r\n")
                                 << QStringLiteral("malformed: character 0x7f is not printable ASCII");
    QTest::newRow("TAG without end") << QByteArray("\\c:1234$GPHDT,274.07,T*03\r\n") << QStringLiteral("malformed: TAG block without end");
}

void TestLineVerdict::text()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    // Both calls get the same line, because the message speaks of what stands in it, such as the
    // *04 written.
    QCOMPARE(CheckLine(line).Text(line), text);
}

// Real traffic from instruments passes without a mark; the files' own broken lines are caught.
void TestLineVerdict::recordedTrafficIsGood()
{
    // A failed check leaves the slot at once, so the first bad line ends the test and the message
    // names it.
    for (const char *name : {"nmea/gpsd__bundg_zeus_9.log", "nmea/libais__tagblock.nmea"}) {
        QFile f(QStringLiteral(QVL_TEST_FIXTURES "/") + QLatin1String(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        int lines = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            // Comment lines in the logs start with # in the first column; they and blank lines are
            // no traffic.
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            ++lines;
            const TLineVerdict v = CheckLine(line);
            QVERIFY2(v.Good(), qPrintable(QString::fromLatin1(line) + v.Text(line)));
            // Stricter than Good(), which would also accept a line without a checksum.
            QCOMPARE(v.Checksum, TChecksum::Right);
        }
        // Guards against a log that is empty or holds only comments, which would pass without one
        // check.
        QVERIFY(lines > 4);
    }
}

QTEST_GUILESS_MAIN(TestLineVerdict)
#include "tst_lineverdict.moc"
