// The three tables on the wire without any window: answers into records, the store sequences,
// captured routes and the Modbus status texts.
#include "core/TableSentences.h"

#include <QtTest>

// The expected results travel through data columns, which need a metatype declared at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(TAnswerResult)

namespace {

// Frames a body as a received line, with no checksum, so the rows below show only the fields.
QByteArray line(const QByteArray &body) { return '$' + body + "\r\n"; }

// Puts the whole row into one string, so that a single comparison covers all fields and a failure
// shows them together. Masks are padded to two lower-case hex digits: 1 gives 01 and 0x1F gives
// 1f.
QString dump(const TRouteRow &r)
{
    return QStringLiteral("%1 in %2 div %3 out %4 sa %5")
        .arg(r.Sentence).arg(r.InputMask, 2, 16, QChar('0')).arg(r.Divisor)
        .arg(r.OutputMask, 2, 16, QChar('0')).arg(r.SourceAddress);
}

// The bars keep empty fields visible and in place. The flag shows as R or a dash, so it cannot be
// mistaken for an empty text.
QString dump(const TModbusRow &r)
{
    return QStringList{r.SlaveAddress, r.RegisterAddress, r.RegisterType, r.DataType,
                       r.RFlag ? "R" : "-", r.PDigit, r.XdrType, r.XdrUnits, r.XdrId, r.Status}
        .join('|');
}

// The initialiser relies on the member order of TRouteRow: sentence, input mask, divisor, output
// mask, source address. 255 stands for no source address.
TRouteRow route(const char *s, quint8 in, quint8 div, quint8 out, quint8 sa = 255)
{
    return {QString::fromLatin1(s), in, div, out, sa};
}

} // namespace

// The parsing tests start from a row already filled with old values and compare the result code
// and the whole row. That shows both what was written and what was left alone. The store tests go
// the other way, from rows to the exact commands.
class TstTableSentences : public QObject {
    Q_OBJECT
private slots:
    void fl_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<TAnswerResult>("result");
        QTest::addColumn<QString>("row");
        // The row that fl() starts with. Ignored and failed answers must give exactly this back,
        // so a half-written row would show.
        const QString untouched = "OLD in ff div 9 out ff sa 9";
        QTest::newRow("no field 6") << QByteArray("PZRTFL,R,GPGGA,80,0,30") << TAnswerResult::Stored
                                    << "GPGGA in 80 div 0 out 30 sa 255";
        // From 252 up an address is no usable source: 252 is stored as 255, the same as a missing
        // field. CapturedRoute draws the line at the same place, taking 251 and refusing 252.
        QTest::newRow("sa 252 is none") << QByteArray("PZRTFL,R,GPGGA,80,0,30,252") << TAnswerResult::Stored
                                        << "GPGGA in 80 div 0 out 30 sa 255";
        // A negative number is still a number, so the row is stored with no source address. Text
        // such as 7a below fails the whole row instead.
        QTest::newRow("sa negative") << QByteArray("PZRTFL,R,GPGGA,80,0,30,-1") << TAnswerResult::Stored
                                     << "GPGGA in 80 div 0 out 30 sa 255";
        QTest::newRow("sa 7") << QByteArray("PZRTFL,R,GPGGA,80,0,30,7") << TAnswerResult::Stored
                              << "GPGGA in 80 div 0 out 30 sa 7";
        QTest::newRow("empty sa") << QByteArray("PZRTFL,R,HCHDG,02,5,02,") << TAnswerResult::Stored
                                  << "HCHDG in 02 div 5 out 02 sa 255";
        // Masks are hex in either case: 1f and 2a are read as 0x1F and 0x2A. The source address 9
        // is decimal.
        QTest::newRow("lower-case hex") << QByteArray("PZRTFL,R,GPRMC,1f,3,2a,9") << TAnswerResult::Stored
                                        << "GPRMC in 1f div 3 out 2a sa 9";
        // Twelve letters go in and ten stay. The cut does not change the result, which is still
        // Stored.
        QTest::newRow("long sentence cut to 10")
            << QByteArray("PZRTFL,R,ABCDEFGHIJKL,01,0,01") << TAnswerResult::Stored
            << "ABCDEFGHIJ in 01 div 0 out 01 sa 255";
        // Of the number fields only the divisor forgives bad text: x becomes 0, while a bad mask
        // or source address fails the row.
        QTest::newRow("divisor no number is 0") << QByteArray("PZRTFL,R,GPRMC,01,x,01") << TAnswerResult::Stored
                                                << "GPRMC in 01 div 0 out 01 sa 255";
        QTest::newRow("empty field 2") << QByteArray("PZRTFL,R") << TAnswerResult::Ignored << untouched;
        // Without a sentence there is no row to store, even though the masks and the divisor are
        // good.
        QTest::newRow("empty sentence") << QByteArray("PZRTFL,R,,01,0,01") << TAnswerResult::Ignored << untouched;
        QTest::newRow("a command") << QByteArray("PZRTFL,C,GPRMC,01,0,01") << TAnswerResult::Ignored << untouched;
        // G is no hex digit. The sentence before it was readable, but nothing of the row may be
        // stored.
        QTest::newRow("bad input mask") << QByteArray("PZRTFL,R,GPRMC,G1,0,01") << TAnswerResult::ConversionFailed
                                        << untouched;
        // A missing mask reads as empty text, which is no number. Unlike the source address, the
        // mask has no default.
        QTest::newRow("missing output mask") << QByteArray("PZRTFL,R,GPRMC,01,0")
                                             << TAnswerResult::ConversionFailed << untouched;
        // 7a would be valid hex, so this row also pins the source address as decimal.
        QTest::newRow("bad sa") << QByteArray("PZRTFL,R,GPRMC,01,0,01,7a") << TAnswerResult::ConversionFailed
                                << untouched;
    }
    void fl()
    {
        QFETCH(QByteArray, body);
        QFETCH(TAnswerResult, result);
        QFETCH(QString, row);
        // Every field starts with a value of its own, so that both an overwritten and a forgotten
        // field show in the dump.
        TRouteRow r = route("OLD", 0xFF, 9, 0xFF, 9);
        QCOMPARE(TableAnswer::FL(line(body), r), result);
        QCOMPARE(dump(r), row);
    }

    void flKeepsDivisorText()
    {
        TRouteRow r;
        QByteArray div;
        // The optional third argument receives the divisor as the text that arrived, next to the
        // number stored in the row.
        QCOMPARE(TableAnswer::FL(line("PZRTFL,R,GPRMC,01,0,01"), r, &div), TAnswerResult::Stored);
        QCOMPARE(div, QByteArray("0"));
    }

    void mb_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<TAnswerResult>("result");
        QTest::addColumn<QString>("row");
        // Ten fields, as dump joins them, all set to the marker that mb() starts with.
        const QString untouched = "o|o|o|o|R|o|o|o|o|o";
        // The X in field 2 only marks the row and is not stored; the slave address comes from
        // field 3 and the status from the last field.
        QTest::newRow("full row") << QByteArray("PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINE1,00") << TAnswerResult::Stored
                                  << "1|100|H|F|R|1|C|C|ENGINE1|00";
        // Fields past the end of the line read as empty and overwrite the old values. Nothing of
        // the previous row shines through, and the R flag is cleared.
        QTest::newRow("missing fields are empty") << QByteArray("PZRTMB,R,X,7") << TAnswerResult::Stored
                                                  << "7||||-|||||";
        // Only a capital R sets the flag; the lower-case r clears it like any other text.
        QTest::newRow("R flag other text") << QByteArray("PZRTMB,R,X,1,2,I,U,r,0,,,,FF") << TAnswerResult::Stored
                                           << "1|2|I|U|-|0||||FF";
        // Seventeen letters go in and fifteen stay, with the row still reported as Stored.
        QTest::newRow("long id cut to 15") << QByteArray("PZRTMB,R,X,1,2,H,I,,0,C,C,ABCDEFGHIJKLMNOPQ,00")
                                           << TAnswerResult::Stored << "1|2|H|I|-|0|C|C|ABCDEFGHIJKLMNO|00";
        // Field 2 must be X exactly; a text that merely starts with X does not count.
        QTest::newRow("field 2 XY") << QByteArray("PZRTMB,R,XY,1,100,H,F,R,1,C,C,ENGINE1,00")
                                    << TAnswerResult::Ignored << untouched;
        QTest::newRow("field 2 empty") << QByteArray("PZRTMB,R,,1,100") << TAnswerResult::Ignored << untouched;
        // A row needs its slave address: with field 3 empty it is ignored, although a register
        // address follows.
        QTest::newRow("field 3 empty") << QByteArray("PZRTMB,R,X,,100") << TAnswerResult::Ignored << untouched;
        QTest::newRow("a command") << QByteArray("PZRTMB,C,X,1,100") << TAnswerResult::Ignored << untouched;
    }
    void mb()
    {
        QFETCH(QByteArray, body);
        QFETCH(TAnswerResult, result);
        QFETCH(QString, row);
        // The flag starts as true so that a row without R has to clear it visibly.
        TModbusRow r{"o", "o", "o", "o", true, "o", "o", "o", "o", "o"};
        QCOMPARE(TableAnswer::MB(line(body), r), result);
        QCOMPARE(dump(r), row);
    }

    void mob_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<TAnswerResult>("result");
        QTest::addColumn<QString>("mmsi");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("alarm") << QByteArray("PZRTMOB,R,972123456,A") << TAnswerResult::Stored << "972123456" << true;
        QTest::newRow("mark V") << QByteArray("PZRTMOB,R,972123456,V") << TAnswerResult::Stored << "972123456"
                                << false;
        // A missing mark means no alarm. The record starts with the alarm set, so false here
        // proves that it was written.
        QTest::newRow("no mark") << QByteArray("PZRTMOB,R,972123456") << TAnswerResult::Stored << "972123456"
                                 << false;
        // An MMSI has exactly nine digits. Eight or ten leave the record alone, with the old text
        // and the old alarm.
        QTest::newRow("eight digits") << QByteArray("PZRTMOB,R,97212345,A") << TAnswerResult::Ignored << "old"
                                      << true;
        QTest::newRow("ten digits") << QByteArray("PZRTMOB,R,9721234567,A") << TAnswerResult::Ignored << "old"
                                    << true;
        QTest::newRow("not a report") << QByteArray("PZRTMOB,C,972123456,A") << TAnswerResult::Ignored << "old"
                                      << true;
    }
    void mob()
    {
        QFETCH(QByteArray, body);
        QFETCH(TAnswerResult, result);
        QFETCH(QString, mmsi);
        QFETCH(bool, alarm);
        TMobRow r{"old", true};
        QCOMPARE(TableAnswer::MOB(line(body), r), result);
        QCOMPARE(r.Mmsi, mmsi);
        QCOMPARE(r.Alarm, alarm);
    }

    void routeStore()
    {
        // An empty table still gives the DELETE command, so storing it is not the same as sending
        // nothing.
        QCOMPARE(RouteStoreCommands({}), QList<QByteArray>{"PZRTFL,C,DELETE"});
        // DELETE comes first, because rows sent ahead of it would be deleted too. Rows keep the
        // order of the table, masks take two hex digits, and 255 is written out even though it
        // means no source address.
        const QList<QByteArray> expected{"PZRTFL,C,DELETE", "PZRTFL,C,GPRMC,01,0,21,255", "PZRTFL,C,HCHDG,02,5,02,255",
                                         "PZRTFL,C,GPGGA,80,0,30,7"};
        QCOMPARE(RouteStoreCommands({route("GPRMC", 0x01, 0, 0x21), route("HCHDG", 0x02, 5, 0x02),
                                     route("GPGGA", 0x80, 0, 0x30, 7)}),
                 expected);
    }

    void storeFieldsCannotBreakTheCommand()
    {
        // Commas and asterisks are dropped from a field: a comma would shift the later fields and
        // an asterisk would start a checksum. So GP,R*C goes out as GPRC.
        QCOMPARE(RouteRowCommand(route("GP,R*C", 1, 0, 1)), QByteArray("PZRTFL,C,GPRC,01,0,01,255"));
        // The slave address 1,2 becomes 12 and ENG*1$ becomes ENG1. A cleared R flag leaves an
        // empty field, which keeps the later fields in place.
        TModbusRow m{"1,2", "100", "H", "I", false, "0", "C", "C", "ENG*1$", ""};
        QCOMPARE(ModbusRowCommand(m), QByteArray("PZRTMB,C,X,12,100,H,I,,0,C,C,ENG1"));
        // Nineteen digits are cut to fifteen. The row is sent without the nine-digit check that
        // answers go through.
        QCOMPARE(MobRowCommand({"9721234567890123456", false}), QByteArray("PZRTMOB,C,972123456789012"));
    }

    void storesStopAtCapacity()
    {
        // One DELETE and at most fifty rows make 51 commands; the other ten rows are not sent.
        QCOMPARE(RouteStoreCommands(QList<TRouteRow>(60, route("GPRMC", 1, 0, 1))).size(), 51);
        // DELETE and thirty rows; the 31st row is left out.
        QCOMPARE(ModbusStoreCommands(QList<TModbusRow>(31)).size(), 31);
        // DELETE and eight rows; the ninth is left out.
        QCOMPARE(MobStoreCommands(QList<TMobRow>(9)).size(), 9);
    }

    void modbusStore()
    {
        // A row with most fields still empty is stored too, with each empty field keeping its
        // comma.
        TModbusRow added{"", "", "H", "I", false, "0", "", "", "", ""};
        // The status 00 is missing from the expected command: it is reported by the multiplexer
        // and not stored there.
        TModbusRow full{"1", "100", "H", "F", true, "1", "C", "C", "ENGINE1", "00"};
        const QList<QByteArray> expected{"PZRTMB,C,DELETE", "PZRTMB,C,X,,,H,I,,0,,,",
                                         "PZRTMB,C,X,1,100,H,F,R,1,C,C,ENGINE1"};
        QCOMPARE(ModbusStoreCommands({added, full}), expected);
        QCOMPARE(ModbusQuery(), QByteArray("PZRTMB"));
    }

    void mobStore()
    {
        // The alarm is not part of the command, so the first two rows differ only in their number.
        // A row with an empty number is sent, not skipped.
        const QList<QByteArray> expected{"PZRTMOB,C,DELETE", "PZRTMOB,C,972123456", "PZRTMOB,C,972654321",
                                         "PZRTMOB,C,"};
        QCOMPARE(MobStoreCommands({{"972123456", true}, {"972654321", false}, {"", false}}), expected);
    }

    void capture_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("row"); // empty: no route
        // Input n sets bit n-1 of the mask: 1 gives 01, 2 gives 02, 5 gives 10 and 6 gives 20.
        // Each captured route starts with output mask 30 and no divisor.
        QTest::newRow("input 1") << 1 << QByteArray("GPRMC") << "GPRMC in 01 div 0 out 30 sa 255";
        // A captured address is cut to five characters, fewer than the ten that a route can hold.
        QTest::newRow("input 2 long address") << 2 << QByteArray("GPRMCX") << "GPRMC in 02 div 0 out 30 sa 255";
        QTest::newRow("C input") << 5 << QByteArray("IIMWV") << "IIMWV in 10 div 0 out 30 sa 255";
        QTest::newRow("H input") << 6 << QByteArray("IIMWV") << "IIMWV in 20 div 0 out 30 sa 255";
        // A channel outside 1 to 6 still gives a route, but with no input ticked.
        QTest::newRow("channel 0 no tick") << 0 << QByteArray("GPRMC") << "GPRMC in 00 div 0 out 30 sa 255";
        QTest::newRow("channel 7 no tick") << 7 << QByteArray("GPRMC") << "GPRMC in 00 div 0 out 30 sa 255";
        QTest::newRow("channel 9 no tick") << 9 << QByteArray("GPRMC") << "GPRMC in 00 div 0 out 30 sa 255";
        // NMEA 2000 channels are 1000 plus the source address: 1003 gives mask 80 and source
        // address 3.
        QTest::newRow("nmea 2000 sa 3") << 1003 << QByteArray("GPRMC") << "GPRMC in 80 div 0 out 30 sa 3";
        QTest::newRow("nmea 2000 sa 251") << 1251 << QByteArray("GPRMC") << "GPRMC in 80 div 0 out 30 sa 251";
        // 1251 is the last channel that gives a route; source address 252 gives none.
        QTest::newRow("nmea 2000 sa 252") << 1252 << QByteArray("GPRMC") << QString();
        QTest::newRow("no source") << -1 << QByteArray("GPRMC") << QString();
        QTest::newRow("empty address") << 1 << QByteArray() << QString();
    }
    void capture()
    {
        QFETCH(int, channel);
        QFETCH(QByteArray, address);
        QFETCH(QString, row);
        const auto r = CapturedRoute(channel, address);
        // No route compares as an empty string, which no dumped row can be.
        QCOMPARE(r ? dump(*r) : QString(), row);
    }

    void status_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        // The colour travels as an int, so the enum needs no metatype.
        QTest::addColumn<int>("colour");
        QTest::newRow("empty") << "" << "" << int(TStatusColour::Silver);
        QTest::newRow("00") << "00" << "OK" << int(TStatusColour::Green);
        QTest::newRow("01") << "01" << "E 01" << int(TStatusColour::Yellow);
        QTest::newRow("02") << "02" << "E 02" << int(TStatusColour::Yellow);
        // 0B is the last yellow code; from 0C on the colour is orange.
        QTest::newRow("0B") << "0B" << "E 0B" << int(TStatusColour::Yellow);
        QTest::newRow("0C") << "0C" << "E 0C" << int(TStatusColour::Orange);
        // The status is read as hex in either case and shown in capitals.
        QTest::newRow("ef") << "ef" << "E EF" << int(TStatusColour::Orange);
        // F0 breaks the run of orange codes: EF before it and F1 after it show their number, F0
        // only a question mark.
        QTest::newRow("F0") << "F0" << "?" << int(TStatusColour::LightGrey);
        QTest::newRow("F1") << "F1" << "E F1" << int(TStatusColour::Orange);
        QTest::newRow("FA") << "FA" << "E FA" << int(TStatusColour::Orange);
        // From FB to FF a short word replaces the number, and the last two turn red.
        QTest::newRow("FB") << "FB" << "RCNT" << int(TStatusColour::Orange);
        QTest::newRow("FC") << "FC" << "WSLV" << int(TStatusColour::Orange);
        QTest::newRow("FD") << "FD" << "SIZE" << int(TStatusColour::Orange);
        QTest::newRow("FE") << "FE" << "CRC" << int(TStatusColour::Red);
        QTest::newRow("FF") << "FF" << "NRSP" << int(TStatusColour::Red);
        // Values beyond one byte still show as a number, but in red.
        QTest::newRow("above FF") << "1A3" << "E 1A3" << int(TStatusColour::Red);
        // Text that is no hex number is shown as it came, without the E in front.
        QTest::newRow("no number") << "ZZ" << "ZZ" << int(TStatusColour::Red);
    }
    void status()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(int, colour);
        const TModbusStatus s = DescribeModbusStatus(status);
        QCOMPARE(s.Text, text);
        QCOMPARE(int(s.Colour), colour);
    }
};

QTEST_GUILESS_MAIN(TstTableSentences)
#include "tst_tablesentences.moc"
