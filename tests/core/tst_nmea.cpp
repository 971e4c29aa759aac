/*
 * Checks the functions that take NMEA lines apart and build them: fields, sentence types, TAG
 * blocks, source codes, mask bits and outgoing framing, plus version parsing and the firmware
 * check. Most tests are tables: the _data slot declares columns, and the test slot fetches them by
 * the same names and types, then compares the results. The last test instead runs recorded lines
 * through ExtractTagBlock and GetField. The tests share no state, so they can run alone or in any
 * order.
 */
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/VersionCheck.h"

#include <QFile>
#include <QTest>

class TestNmea : public QObject {
    Q_OBJECT
private slots:
    void getField_data();
    void getField();
    void getFieldTruncatesLongFields();
    void sentenceType_data();
    void sentenceType();
    void tagBlocks_data();
    void tagBlocks();
    void tagSource_data();
    void tagSource();
    void bits();
    void framing_data();
    void framing();
    void parseVersion_data();
    void parseVersion();
    void firmwareSupported_data();
    void firmwareSupported();
    void recordedTagBlocks();
};

// Field 0 is the address without its start character. The result is the field's length, 0 for an
// empty field, -1 when the sentence has too few fields and -9 when the line itself is refused.
// With -1 the output is emptied; with -9 it keeps what it held.
void TestNmea::getField_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("field");

    // Seven characters, CR LF included, is the shortest line accepted; the next row has one fewer
    // and is refused.
    QTest::newRow("7 characters") << QByteArray("$ABCD\r\n") << 0 << 4 << QByteArray("ABCD");
    QTest::newRow("6 characters") << QByteArray("$ABC\r\n") << 0 << -9 << QByteArray("untouched");
    QTest::newRow("VER field 0") << QByteArray("$PZRTVER\r\n") << 0 << 7 << QByteArray("PZRTVER");
    QTest::newRow("VER field 1 missing") << QByteArray("$PZRTVER\r\n") << 1 << -1 << QByteArray();
    const QByteArray cf("$PZRTCF,R,,3*4A\r\n");
    QTest::newRow("CF field 1") << cf << 1 << 1 << QByteArray("R");
    QTest::newRow("CF empty field 2") << cf << 2 << 0 << QByteArray();
    // The asterisk ends the last field, so the checksum digits are not part of it and do not count
    // as field 4.
    QTest::newRow("CF field 3 before checksum") << cf << 3 << 1 << QByteArray("3");
    QTest::newRow("CF field 4 missing") << cf << 4 << -1 << QByteArray();
    // Both CR and LF must be there: this row lacks the CR, the next one the LF.
    QTest::newRow("no CR LF") << QByteArray("$GPRMC,1,2\n") << 0 << -9 << QByteArray("untouched");
    QTest::newRow("only LF at end") << QByteArray("$GPRMC,1,2\r") << 1 << -9 << QByteArray("untouched");
    QTest::newRow("no start character") << QByteArray("GPRMC,1,2\r\n") << 0 << -9 << QByteArray("untouched");
    QTest::newRow("only a TAG block") << QByteArray("\\s:KM3-1*5B\\\r\n") << 0 << -9 << QByteArray("untouched");
    // The comma inside the TAG block must not be counted: field 1 is 123, not c:12.
    QTest::newRow("fields after TAG block")
        << QByteArray("\\s:KM3-1,c:12*5B\\$GPGGA,123,4*00\r\n") << 1 << 3 << QByteArray("123");
    QTest::newRow("TAG address") << QByteArray("\\s:KM3-1*5B\\!AIVDM,1,1\r\n") << 0 << 5 << QByteArray("AIVDM");
    // Empty fields count too: AIVDM is 0, the two ones are 1 and 2, the empty field is 3, A is 4
    // and the payload is 5.
    QTest::newRow("encapsulated") << QByteArray("!AIVDM,1,1,,A,15M67F*4D\r\n") << 5 << 6 << QByteArray("15M67F");
    QTest::newRow("last field before CR") << QByteArray("$GPXTE,A,B\r\n") << 2 << 1 << QByteArray("B");
}

void TestNmea::getField()
{
    QFETCH(QByteArray, line);
    QFETCH(int, n);
    QFETCH(int, result);
    QFETCH(QByteArray, field);
    // A preset value tells an output left alone from one that was cleared.
    QByteArray out("untouched");
    QCOMPARE(GetField(line, n, out), result);
    QCOMPARE(out, field);
}

void TestNmea::getFieldTruncatesLongFields()
{
    const QByteArray longField(120, 'x');
    QByteArray out;
    // The result is the length stored after cutting, not the 120 characters that were in the line.
    QCOMPARE(GetField("$GPTXT," + longField + "\r\n", 1, out), MaxFieldLength);
    QCOMPARE(out, QByteArray(MaxFieldLength, 'x'));
}

// A type is the 1-based place of the address in ProprietarySentences, and 0 means it is not
// listed. The whole address must match, in upper case: PZRTCFQ is not taken for PZRTCF.
void TestNmea::sentenceType_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("type");
    QTest::newRow("RDY") << QByteArray("PZRTRDY") << 1;
    QTest::newRow("VER") << QByteArray("PZRTVER") << 3;
    QTest::newRow("CF") << QByteArray("PZRTCF") << 6;
    QTest::newRow("WI") << QByteArray("PZRTWI") << 13;
    QTest::newRow("MOB") << QByteArray("PZRTMOB") << 24;
    QTest::newRow("QKPGN") << QByteArray("QKPGN") << 25;
    QTest::newRow("CFQ is none") << QByteArray("PZRTCFQ") << 0;
    QTest::newRow("lower case") << QByteArray("pzrtcf") << 0;
    QTest::newRow("ordinary") << QByteArray("GPRMC") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestNmea::sentenceType()
{
    QFETCH(QByteArray, address);
    QFETCH(int, type);
    QCOMPARE(GetSentenceType(address), type);
    // Type 1 is entry 0 of the table. Type 0 has to be skipped, since 0 - 1 would become a huge
    // index.
    if (type)
        QCOMPARE(QByteArray(ProprietarySentences[size_t(type - 1)].data()), address);
}

void TestNmea::tagBlocks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("has");
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("none") << QByteArray("$GPRMC,1\r\n") << false << QByteArray();
    QTest::newRow("block") << QByteArray("\\s:KM3-2*5B\\$GPRMC,1\r\n") << true << QByteArray("\\s:KM3-2*5B\\");
    // A first backslash with no closing one still counts as a block, consisting of that single
    // character.
    QTest::newRow("single backslash") << QByteArray("\\$GPRMC\r\n") << true << QByteArray("\\");
    QTest::newRow("not at start") << QByteArray("$GP\\RMC\\\r\n") << false << QByteArray();
}

void TestNmea::tagBlocks()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, has);
    QFETCH(QByteArray, block);
    QByteArray out;
    // The output is compared only on success; its content after false is left open here.
    QCOMPARE(ExtractTagBlock(line, out), has);
    if (has)
        QCOMPARE(out, block);
}

// A digit after the dash is the code itself, so KM3-2 gives 2. Three digits after the equals sign
// give 1000 plus their value, so KM3=017 gives 1017 and the two kinds stay apart. Anything else
// gives -1, which cannot be confused with the valid code 0.
void TestNmea::tagSource_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("code");
    QTest::newRow("input 2") << QByteArray("\\s:KM3-2*5B\\") << QByteArray("KM3") << 2;
    QTest::newRow("N2K 017") << QByteArray("\\s:KM3=017*5B\\") << QByteArray("KM3") << 1017;
    QTest::newRow("one-digit address") << QByteArray("\\s:KM3=5*5B\\") << QByteArray("KM3") << -1;
    QTest::newRow("other source") << QByteArray("\\s:OTHER-2*5B\\") << QByteArray("KM3") << -1;
    QTest::newRow("no source") << QByteArray("\\c:12345*5B\\") << QByteArray("KM3") << -1;
    QTest::newRow("not a digit") << QByteArray("\\s:KM3-x*5B\\") << QByteArray("KM3") << -1;
    QTest::newRow("other parameter first") << QByteArray("\\c:1,s:KM3-0*5B\\") << QByteArray("KM3") << 0;
    // This block and the next stop where the separator or digit should come; the answer must be
    // -1, without reading past the end.
    QTest::newRow("ends after pattern") << QByteArray("s:KM3") << QByteArray("KM3") << -1;
    QTest::newRow("ends after dash") << QByteArray("s:KM3-") << QByteArray("KM3") << -1;
}

void TestNmea::tagSource()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, source);
    QFETCH(int, code);
    QCOMPARE(GetTagSource(block, source), code);
}

void TestNmea::bits()
{
    quint32 mask = 0;
    // 35 modulo 32 is 3, hence the mask 0x8.
    SetBit(mask, 35, true); // taken modulo 32
    QCOMPARE(mask, 0x8u);
    SetBit(mask, 31, true);
    QVERIFY(TestBit(mask, 31) && TestBit(mask, 3) && !TestBit(mask, 4));
    SetBit(mask, 3, false);
    QCOMPARE(mask, 0x80000000u);
}

// A dollar sign is put in front unless the text already starts with $, ! or a backslash. CR LF is
// added to all but empty or overlong text, which gives an empty result.
void TestNmea::framing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("framed");
    QTest::newRow("command") << QByteArray("PZRTVER") << QByteArray("$PZRTVER\r\n");
    QTest::newRow("with $") << QByteArray("$GPRMC,1") << QByteArray("$GPRMC,1\r\n");
    QTest::newRow("with !") << QByteArray("!AIVDM,1") << QByteArray("!AIVDM,1\r\n");
    QTest::newRow("TAG") << QByteArray("\\s:x*00\\$GP") << QByteArray("\\s:x*00\\$GP\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 97 characters plus the added $ make 98, the most allowed before CR LF. One more in the next
    // row makes 99 and is refused.
    QTest::newRow("98 characters fit") << QByteArray(97, 'A') << ("$" + QByteArray(97, 'A') + "\r\n");
    QTest::newRow("too long") << QByteArray(98, 'A') << QByteArray();
}

void TestNmea::framing()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, framed);
    QCOMPARE(FrameOutgoing(text), framed);
}

void TestNmea::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("build");
    QTest::newRow("2.4.1") << "2.4.1" << 2u << 4u << 1u;
    QTest::newRow("2.4") << "2.4" << 2u << 4u << 0u;
    // Without a dot nothing is taken as the major number, so all three parts are 0.
    QTest::newRow("3") << "3" << 0u << 0u << 0u;
    // A part that is not a number becomes 0, and the parts after it are still read.
    QTest::newRow("2.x5.1") << "2.x5.1" << 2u << 0u << 1u;
    QTest::newRow("blanks") << " 2. 10.3" << 2u << 10u << 3u;
    QTest::newRow("empty") << "" << 0u << 0u << 0u;
    // 4294967298 is 2 above the 32-bit range. It must stop at the largest value; wrapping round
    // would give 2.
    QTest::newRow("past 32 bits") << "4294967298.4" << 4294967295u << 4u << 0u;
}

void TestNmea::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(uint, build);
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments.
    QCOMPARE(ParseVersion(text), (TVersion{major, minor, build}));
}

void TestNmea::firmwareSupported_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("supported");
    QTest::newRow("2.3.9") << "2.3.9" << false;
    QTest::newRow("2.4.0") << "2.4.0" << true;
    QTest::newRow("2.10.0") << "2.10.0" << true;
    QTest::newRow("3.0.0") << "3.0.0" << true;
    QTest::newRow("1.9.0") << "1.9.0" << false;
    // Parses to 0.0.0, so it counts as too old.
    QTest::newRow("no dot") << "10" << false;
}

void TestNmea::firmwareSupported()
{
    QFETCH(QString, version);
    QFETCH(bool, supported);
    QCOMPARE(FirmwareSupported(ParseVersion(version)), supported);
}

// Real TAG-block traffic: every line with a TAG block yields it, and fields are counted from
// the sentence behind it.
void TestNmea::recordedTagBlocks()
{
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/nmea/libais__tagblock.nmea"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int lines = 0;
    while (!f.atEnd()) {
        // Whatever line ending the file has is replaced by CR LF, because GetField refuses a line
        // without it.
        QByteArray line = f.readLine().trimmed() + "\r\n";
        if (!line.startsWith('\\'))
            continue;
        ++lines;
        QByteArray block, address;
        QVERIFY(ExtractTagBlock(line, block));
        QVERIFY(block.endsWith('\\'));
        QVERIFY2(GetField(line, 0, address) > 0, line.constData());
        QVERIFY(address.startsWith("AIVD") || address.endsWith("VDM") || address.size() == 5);
    }
    // Fails if the fixture held no TAG blocks, when the loop would have checked nothing.
    QVERIFY(lines > 0);
}

QTEST_GUILESS_MAIN(TestNmea)
#include "tst_nmea.moc"
