// What the tables cannot hold of a row the multiplexer sends: named per field, and nothing for
// a row that the table holds whole, so that no whole row is ever marked.
#include "core/TableSentences.h"

#include <QTest>

// Each data row pairs one line with the texts expected for its cut fields, in field order. An
// empty list means that the row is held whole or is not stored at all.
class TestTableCuts : public QObject {
    Q_OBJECT
private slots:
    void cuts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("cuts");
        // Held whole.
        QTest::newRow("plain route") << QByteArray("$PZRTFL,R,GPRMC,01,0,21,255") << QStringList{};
        // GPRMCABCDE has exactly ten characters, the longest sentence the table holds.
        QTest::newRow("ten characters") << QByteArray("$PZRTFL,R,GPRMCABCDE,01,0,21") << QStringList{};
        // Masks are judged by value, not by length: 0FF has three digits but still fits eight
        // bits.
        QTest::newRow("masks FF, three digits") << QByteArray("$PZRTFL,R,GPRMC,0FF,5,FF,7") << QStringList{};
        QTest::newRow("divisor 255") << QByteArray("$PZRTFL,R,GPRMC,01,255,21,255") << QStringList{};
        QTest::newRow("divisor 0255") << QByteArray("$PZRTFL,R,GPRMC,01,0255,21,255") << QStringList{};
        // An empty divisor means none, so nothing of it is lost.
        QTest::newRow("divisor empty") << QByteArray("$PZRTFL,R,GPRMC,01,,21,255") << QStringList{};
        // FL turns 252 into 255, no source address, but that is not reported as a cut.
        QTest::newRow("source address 252") << QByteArray("$PZRTFL,R,GPGGA,80,0,30,252") << QStringList{};
        // The checksum must come off the last field first, or 21*3A would not read as a hex mask.
        QTest::newRow("route with checksum") << QByteArray("$PZRTFL,R,GPRMC,01,0,21*3A") << QStringList{};
        // Not stored at all: told or ignored elsewhere, not cut.
        QTest::newRow("mask no number") << QByteArray("$PZRTFL,R,GPRMC,ZZ,0,21") << QStringList{};
        QTest::newRow("empty sentence") << QByteArray("$PZRTFL,R,,01,0,21") << QStringList{};
        // Cut.
        QTest::newRow("long sentence") << QByteArray("$PZRTFL,R,GPRMCABCDEF,01,0,21,255")
                                       << QStringList{"sentence GPRMCABCDEF is kept as GPRMCABCDE"};
        // Only the low eight bits of a mask are kept: 1FF becomes FF, just as 130 becomes 30
        // below.
        QTest::newRow("input mask 1FF") << QByteArray("$PZRTFL,R,GPRMC,1FF,0,21,255")
                                        << QStringList{"input mask 1FF is kept as FF"};
        QTest::newRow("output mask 130") << QByteArray("$PZRTFL,R,GPRMC,01,0,130")
                                         << QStringList{"output mask 130 is kept as 30"};
        // A divisor is decimal and, unlike a mask, is not reduced to its low bits: 300 becomes
        // none, not 44.
        QTest::newRow("divisor 300") << QByteArray("$PZRTFL,R,GPRMC,01,300,21,255")
                                     << QStringList{"divisor 300 is kept as none"};
        // A sign makes the divisor unreadable even though the value 5 would fit.
        QTest::newRow("divisor +5") << QByteArray("$PZRTFL,R,GPRMC,01,+5,21,255")
                                    << QStringList{"divisor +5 is kept as none"};
        // One line can give several cuts. Both 100 and 200 have zero low bits, written with two
        // digits as 00.
        QTest::newRow("several fields") << QByteArray("$PZRTFL,R,GPRMCABCDEFGH,100,0,200,255")
                                        << QStringList{"sentence GPRMCABCDEFGH is kept as GPRMCABCDE",
                                                       "input mask 100 is kept as 00", "output mask 200 is kept as 00"};
        // The byte is dropped from the middle, so a short sentence can be cut too. The escape ends
        // at M only because M is no hex digit.
        QTest::newRow("character that is not sent") << QByteArray("$PZRTFL,R,GP\xE9MC,01,0,21")
                                                    << QStringList{QString::fromLatin1("sentence GP\xE9MC is kept as GPMC")};
        // Modbus and MOB.
        QTest::newRow("plain Modbus") << QByteArray("$PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINEROOMTEMP1,00")
                                      << QStringList{};
        QTest::newRow("long status is only shown") << QByteArray("$PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINE1,0123456789ABCDEF")
                                                   << QStringList{};
        // Fifteen characters are kept; this ID has sixteen, and so has the slave address in the
        // next row.
        QTest::newRow("long transducer ID") << QByteArray("$PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINEROOMTEMP12,00")
                                            << QStringList{"transducer ID ENGINEROOMTEMP12 is kept as ENGINEROOMTEMP1"};
        QTest::newRow("long slave address") << QByteArray("$PZRTMB,R,X,1234567890123456,100,H,F,,1,C,C,E,00")
                                            << QStringList{"slave address 1234567890123456 is kept as 123456789012345"};
        QTest::newRow("plain MOB") << QByteArray("$PZRTMOB,R,972123456,A") << QStringList{};
    }
    void cuts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, cuts);
        line += "\r\n"; // as the receive thread queues it
        // The prefixes are tested in turn and MOBCuts takes what is left. $PZRTMOB does not match
        // $PZRTMB, because the letter after the M differs.
        const QStringList got = line.startsWith("$PZRTFL")  ? TableAnswer::FLCuts(line)
                              : line.startsWith("$PZRTMB")  ? TableAnswer::MBCuts(line)
                                                            : TableAnswer::MOBCuts(line);
        QCOMPARE(got, cuts);
    }
};

QTEST_APPLESS_MAIN(TestTableCuts)
#include "tst_tablecuts.moc"
