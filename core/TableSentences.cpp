/*
 * Converts table rows between sentences and records. The answer parsers pick fields by position
 * and fill a row only once the sentence is accepted; the Cuts functions parse the same answer
 * again and compare what was sent with what a store would send back. The row commands pass their
 * texts through one character filter, so a value can neither add a field nor end the command. The
 * rest derives a route from a captured sentence and gives a Modbus status its text and colour. No
 * state is kept between calls.
 */
#include "core/TableSentences.h"

#include "core/Nmea.h"

namespace {

// Keeps what can travel inside one field, so that a loaded text never shifts or ends a command.
QByteArray fieldText(const QString &text, int maxChars)
{
    QByteArray out;
    for (const QChar ch : text) {
        if (!TravelsInField(ch))
            continue;
        out += char(ch.unicode());
        // The limit counts characters kept, not characters read: "A,BCD" with a limit of 3 gives
        // "ABC".
        if (out.size() == maxChars)
            break;
    }
    return out;
}

// Pads but does not cut: 5 gives "05", while 0x123 would give "123", so FLCuts masks the value to
// eight bits first.
QByteArray hex2(quint32 v) { return QByteArray::number(v, 16).toUpper().rightJustified(2, '0'); }

template <typename Row, typename F>
QList<QByteArray> store(const char *deleteCommand, const QList<Row> &rows, int capacity, F rowCommand)
{
    // The DELETE command is there even without rows, so storing an empty table empties it in the
    // device.
    QList<QByteArray> out{QByteArray(deleteCommand)};
    for (qsizetype i = 0; i < rows.size() && i < capacity; ++i)
        out << rowCommand(rows[i]);
    return out;
}

QString latin(const QByteArray &field, int maxChars) { return QString::fromLatin1(field.left(maxChars)); }

} // namespace

bool TravelsInField(QChar ch)
{
    const char16_t u = ch.unicode();
    // The upper bound leaves out 0x7F and everything beyond ASCII, which is why fieldText can
    // narrow a character to char without loss.
    return u >= 0x20 && u < 0x7F && u != ',' && u != '*' && u != '$' && u != '!' && u != '\\';
}

quint8 RouteDivisorOf(const QString &text)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    // The conversion accepts a leading plus sign, so that is refused separately: "255" gives 255,
    // while "+5" and "256" give 0.
    if (!ok || text.startsWith(u'+') || v > RouteDivisorMax)
        return 0;
    return quint8(v);
}

namespace TableAnswer {

TAnswerResult FL(QByteArrayView line, TRouteRow &row, QByteArray *divisorText)
{
    if (FieldOf(line, 1) != "R")
        return TAnswerResult::Ignored;
    const QByteArray sentence = FieldOf(line, 2);
    if (sentence.isEmpty())
        return TAnswerResult::Ignored;

    // Everything that can fail is converted into locals first, so the row is untouched when
    // ConversionFailed is returned.
    quint32 inMask = 0, outMask = 0;
    if (!ReadHex(FieldOf(line, 3), inMask) || !ReadHex(FieldOf(line, 5), outMask))
        return TAnswerResult::ConversionFailed;
    qint32 sa = 255;
    QByteArray saField;
    if (GetField(line, 6, saField) > 0) {
        if (!ReadDecimal(saField, sa))
            return TAnswerResult::ConversionFailed;
        // A number outside 0..251 does not fail the sentence; 300, for example, is stored as 255,
        // the same value as for an absent address.
        if (sa < 0 || sa > 251)
            sa = 255;
    }

    const QByteArray divisor = FieldOf(line, 4);
    qint32 div = 0;
    // Unlike a bad mask, a bad divisor does not reject the row: text that is no number, or 300,
    // becomes 0.
    if (!ReadDecimal(divisor, div) || div < 0 || div > RouteDivisorMax)
        div = 0;
    row.Sentence = latin(sentence, RouteSentenceChars);
    // Only the low eight bits are kept, so 1A0 is stored as A0; FLCuts reports the difference.
    row.InputMask = quint8(inMask);
    row.Divisor = quint8(div);
    row.OutputMask = quint8(outMask);
    row.SourceAddress = quint8(sa);
    if (divisorText)
        *divisorText = divisor;
    return TAnswerResult::Stored;
}

TAnswerResult MB(QByteArrayView line, TModbusRow &row)
{
    if (FieldOf(line, 1) != "R" || FieldOf(line, 2) != "X" || FieldOf(line, 3).isEmpty())
        return TAnswerResult::Ignored;
    auto f = [&](int n) { return latin(FieldOf(line, n), TableFieldChars); };
    row.SlaveAddress = f(3);
    row.RegisterAddress = f(4);
    row.RegisterType = f(5);
    row.DataType = f(6);
    row.RFlag = FieldOf(line, 7) == "R";
    row.PDigit = f(8);
    row.XdrType = f(9);
    row.XdrUnits = f(10);
    row.XdrId = f(11);
    // Read for display only: ModbusRowCommand does not send it back.
    row.Status = f(12);
    return TAnswerResult::Stored;
}

TAnswerResult MOB(QByteArrayView line, TMobRow &row)
{
    if (FieldOf(line, 1) != "R")
        return TAnswerResult::Ignored;
    const QByteArray mmsi = FieldOf(line, 2);
    // Only the length is tested here, not whether the characters are digits.
    if (mmsi.size() != 9)
        return TAnswerResult::Ignored;
    row.Mmsi = QString::fromLatin1(mmsi);
    row.Alarm = FieldOf(line, 3) == "A";
    return TAnswerResult::Stored;
}

namespace {

QString keptAs(const char *field, QByteArrayView sent, const QString &kept)
{
    return QStringLiteral("%1 %2 is kept as %3")
        .arg(QLatin1String(field), QString::fromLatin1(sent), kept.isEmpty() ? QStringLiteral("(empty)") : kept);
}

// A text field as a store would send it back, against what the multiplexer sent.
void noteText(QStringList &cuts, const char *field, QByteArrayView sent, int maxChars)
{
    // Cuts to length first and filters second, as a read followed by a store does. With a limit of
    // 10, "GP!RMCABCDEF" becomes "GP!RMCABCD" and then "GPRMCABCD"; the other order would keep one
    // more character.
    const QByteArray kept = fieldText(latin(sent.toByteArray(), maxChars), maxChars);
    if (kept != sent)
        cuts << keptAs(field, sent, QString::fromLatin1(kept));
}

} // namespace

QStringList FLCuts(QByteArrayView line)
{
    TRouteRow row;
    QByteArray divisor;
    // An answer that FL does not store has no row in the table, so there is nothing to report as
    // cut.
    if (FL(line, row, &divisor) != TAnswerResult::Stored)
        return {};
    QStringList cuts;
    noteText(cuts, "sentence", FieldOf(line, 2), RouteSentenceChars);
    const std::pair<const char *, int> masks[] = {{"input mask", 3}, {"output mask", 5}};
    for (const auto &[name, n] : masks) {
        quint32 mask = 0;
        const QByteArray field = FieldOf(line, n);
        if (ReadHex(field, mask) && mask > 0xFF)
            cuts << keptAs(name, field, QString::fromLatin1(hex2(mask & 0xFF)));
    }
    // The divisor stays as it came only in plain digits up to the largest; else as a store sends it.
    bool digits = !divisor.isEmpty();
    // Tests the characters themselves, because the number conversion below also takes text such as
    // "+5", which a store would not send as it came.
    for (const char ch : divisor)
        digits = digits && ch >= '0' && ch <= '9';
    bool number = false;
    const qulonglong value = divisor.toULongLong(&number);
    // An empty divisor is no cut, and neither is "007", which is plain digits within range. "300"
    // is reported as kept as none.
    if (!divisor.isEmpty() && !(digits && number && value <= RouteDivisorMax)) {
        const quint8 kept = RouteDivisorOf(QString::fromLatin1(divisor));
        cuts << keptAs("divisor", divisor, kept ? QString::number(kept) : QStringLiteral("none"));
    }
    return cuts;
}

QStringList MBCuts(QByteArrayView line)
{
    TModbusRow row;
    if (MB(line, row) != TAnswerResult::Stored)
        return {};
    // The record's fields that a store sends (the R flag is a tick, the status is only shown).
    const std::pair<int, const char *> fields[] = {{3, "slave address"}, {4, "register address"},
                                                   {5, "register type"}, {6, "data type"},
                                                   {8, "P digit"},       {9, "transducer type"},
                                                   {10, "units"},        {11, "transducer ID"}};
    QStringList cuts;
    for (const auto &[n, name] : fields)
        noteText(cuts, name, FieldOf(line, n), TableFieldChars);
    return cuts;
}

QStringList MOBCuts(QByteArrayView line)
{
    TMobRow row;
    if (MOB(line, row) != TAnswerResult::Stored)
        return {};
    QStringList cuts;
    // The MMSI is nine characters here, below the limit, so only characters that cannot travel in
    // a field lead to a report.
    noteText(cuts, "MMSI", FieldOf(line, 2), TableFieldChars);
    return cuts;
}

} // namespace TableAnswer

QByteArray RouteRowCommand(const TRouteRow &row)
{
    // Same field order as the answer that FL reads, with "C" in place of "R". A captured GPRMC
    // from channel 1 gives "PZRTFL,C,GPRMC,01,0,30,255" if its divisor is 0.
    return "PZRTFL,C," + fieldText(row.Sentence, RouteSentenceChars) + ',' + hex2(row.InputMask) + ','
        + QByteArray::number(row.Divisor) + ',' + hex2(row.OutputMask) + ','
        + QByteArray::number(row.SourceAddress);
}

QByteArray ModbusRowCommand(const TModbusRow &row)
{
    QByteArray s = "PZRTMB,C,X";
    for (const QString *f : {&row.SlaveAddress, &row.RegisterAddress, &row.RegisterType, &row.DataType}) {
        s += ',';
        s += fieldText(*f, TableFieldChars);
    }
    // Without the flag the field is sent empty rather than left out, so the four fields after it
    // keep their positions.
    s += row.RFlag ? ",R" : ",";
    for (const QString *f : {&row.PDigit, &row.XdrType, &row.XdrUnits, &row.XdrId}) {
        s += ',';
        s += fieldText(*f, TableFieldChars);
    }
    return s;
}

// The alarm mark is not part of the command.
QByteArray MobRowCommand(const TMobRow &row) { return "PZRTMOB,C," + fieldText(row.Mmsi, TableFieldChars); }

QByteArray ModbusQuery() { return "PZRTMB"; }

QList<QByteArray> RouteStoreCommands(const QList<TRouteRow> &rows)
{
    return store("PZRTFL,C,DELETE", rows, TDeviceTables::RouteCapacity, RouteRowCommand);
}

QList<QByteArray> ModbusStoreCommands(const QList<TModbusRow> &rows)
{
    return store("PZRTMB,C,DELETE", rows, TDeviceTables::ModbusCapacity, ModbusRowCommand);
}

QList<QByteArray> MobStoreCommands(const QList<TMobRow> &rows)
{
    return store("PZRTMOB,C,DELETE", rows, TDeviceTables::MobCapacity, MobRowCommand);
}

std::optional<TStoreRowTooLong> StoreRowTooLong(const QList<QByteArray> &storeCommands)
{
    // The DELETE command comes first, so a row's number is its command's index.
    for (qsizetype i = 1; i < storeCommands.size(); ++i)
        if (FrameOutgoing(storeCommands[i]).isEmpty())
            return TStoreRowTooLong{int(i), storeCommands[i].size()};
    return std::nullopt;
}

std::optional<TRouteRow> CapturedRoute(int channel, QByteArrayView addressField)
{
    if (channel < 0 || addressField.isEmpty())
        return std::nullopt;
    TRouteRow row;
    // An address shorter than five characters is taken whole.
    row.Sentence = QString::fromLatin1(addressField.first(qMin<qsizetype>(5, addressField.size())));
    row.OutputMask = CapturedOutputMask;
    if (channel >= 1000) {
        // Channel 1251 is the last one accepted, as address 251; 1252 gives no route.
        const int sa = channel - 1000;
        if (sa > 251)
            return std::nullopt;
        // Channel 8 sets this same bit, so the source address tells the two apart: here it is the
        // sender's, there 255.
        row.InputMask = 0x80;
        row.SourceAddress = quint8(sa);
    } else {
        // Channels 1..8 are input bits 0..7; bit 6 has no column, so channel 7 ticks nothing.
        if (channel >= 1 && channel <= 8 && channel != 7)
            row.InputMask = quint8(1u << (channel - 1));
        row.SourceAddress = 255;
    }
    return row;
}

TModbusStatus DescribeModbusStatus(const QString &status)
{
    if (status.isEmpty())
        return {};
    bool ok = false;
    const qulonglong v = status.toULongLong(&ok, 16);
    // The conversion tolerates signs and surrounding spaces, so these are refused by hand and the
    // text is shown as it came.
    if (!ok || status.startsWith(u'+') || status.startsWith(u'-') || status.contains(u' '))
        return {status, TStatusColour::Red};
    const QString code = QStringLiteral("E %1").arg(QString::number(v, 16).toUpper().rightJustified(2, u'0'));
    // A value wider than one byte keeps all its digits: "1A0" shows as "E 1A0".
    if (v > 0xFF)
        return {code, TStatusColour::Red};
    switch (v) {
    case 0x00: return {QStringLiteral("OK"), TStatusColour::Green};
    case 0xF0: return {QStringLiteral("?"), TStatusColour::LightGrey};
    case 0xFB: return {QStringLiteral("RCNT"), TStatusColour::Orange};
    case 0xFC: return {QStringLiteral("WSLV"), TStatusColour::Orange};
    case 0xFD: return {QStringLiteral("SIZE"), TStatusColour::Orange};
    case 0xFE: return {QStringLiteral("CRC"), TStatusColour::Red};
    case 0xFF: return {QStringLiteral("NRSP"), TStatusColour::Red};
    default: break;
    }
    // Reached by codes without a text of their own: 0x01 to 0x0B are yellow, so 0x0B shows as "E
    // 0B" on yellow and 0x0C as "E 0C" on orange.
    return {code, v <= 0x0B ? TStatusColour::Yellow : TStatusColour::Orange};
}
