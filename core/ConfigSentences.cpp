/*
 * Turns a device configuration into the comma-separated bodies of PZRT commands and reads the
 * device's answers back into the same model. The builders in ConfigCmd put "C" in field 1 when
 * they set something, while the parsers in ConfigAnswer accept only lines with "R" there and
 * ignore the rest. Numbers are converted by ReadDecimal and ReadHex, which leave their target
 * alone on failure. The parser results can be fed to TReadTally, which tells whether a read
 * covered every configuration group without a conversion failure.
 */
#include "core/ConfigSentences.h"

#include "core/Nmea.h"
#include "core/Nmeadefs.h"

#include <limits>

namespace {

// Codes are int32 in the model but unsigned on the wire. A negative code (a stray answer or a
// hand-edited file) would otherwise go out as a ten-digit number the device cannot use; 0 is the
// first entry of every list.
QByteArray dec(qint32 code) { return QByteArray::number(code < 0 ? 0u : quint32(code)); }

// Pads with zeros on the left but never cuts: with minDigits 2, 5 becomes "05" and 0x1FF stays
// "1FF".
QByteArray hex(quint32 value, int minDigits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(minDigits, '0');
}

QByteArray hexCode(qint32 code, int minDigits) { return hex(code < 0 ? 0u : quint32(code), minDigits); }

// At most two characters, and none that would end the field or the sentence early: a stray ',' would
// shift every later talker ID in the device.
QByteArray talkerId(const QString &id)
{
    QByteArray out;
    for (const QChar ch : id) {
        const char16_t u = ch.unicode();
        // The filter runs before the length limit, so "G,PS" gives "GP" rather than "G". It also
        // keeps only printable ASCII, which makes the narrowing to char below lossless.
        if (u <= 0x20 || u >= 0x7F || u == ',' || u == '*' || u == '$' || u == '!' || u == '\\')
            continue;
        out += char(u);
        if (out.size() == 2)
            break;
    }
    return out;
}

// Puts a comma before every field, even an empty one, so positions hold: an empty second talker ID
// gives "PZRTID,C,GP,,II" and the third stays third. The result has no leading '$' and no
// checksum.
QByteArray join(const char *head, std::initializer_list<QByteArray> fields)
{
    QByteArray s = head;
    for (const QByteArray &f : fields) {
        s += ',';
        s += f;
    }
    return s;
}

// Field 1 separates a report from other sentences of the same type, such as a "C" command; the
// data starts at field 2.
bool isReport(QByteArrayView line) { return FieldOf(line, 1) == "R"; }

// Reads fields first.. in order into the int32 targets; stops at the first that does not convert.
template <size_t N>
TAnswerResult readDecimals(QByteArrayView line, int first, const std::array<qint32 *, N> &targets)
{
    // Targets before the failing field already hold their new values, so after ConversionFailed
    // the configuration may be a mix of old and new.
    for (size_t i = 0; i < N; ++i)
        if (!ReadDecimal(FieldOf(line, first + int(i)), *targets[i]))
            return TAnswerResult::ConversionFailed;
    return TAnswerResult::Stored;
}

TAnswerResult readMask(QByteArrayView line, quint32 &mask)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    return ReadHex(FieldOf(line, 2), mask) ? TAnswerResult::Stored : TAnswerResult::ConversionFailed;
}

template <size_t N>
TAnswerResult readDecimalReport(QByteArrayView line, const std::array<qint32 *, N> &targets)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    return readDecimals(line, 2, targets);
}

// Builds the pointer list from a whole array field, so the number of fields read follows the
// array's declared size. Resizing the array changes what the parser expects.
template <size_t N>
std::array<qint32 *, N> each(qint32 (&a)[N])
{
    std::array<qint32 *, N> p;
    for (size_t i = 0; i < N; ++i)
        p[i] = &a[i];
    return p;
}

} // namespace

namespace ConfigCmd {

QByteArray Query() { return "PZRTCFQ"; }

QByteArray HostSpeed(int code) { return "PZRTCF,C," + dec(code); }

// The time-out editor's form: host speed code 3 (38400) travels along in field 2.

QByteArray PrioTimeoutOnly(int code) { return "PZRTCF,C,," + dec(code); }

QByteArray Routing(const TDeviceConfig &c)
{
    return join("PZRTDR,C",
                {hex(c.RouteOut1, 2), hexCode(c.ModeOut1, 1), hex(c.RouteOut2, 2), hexCode(c.ModeOut2, 1)});
}

QByteArray TalkerIds(const TDeviceConfig &c)
{
    return join("PZRTID,C", {talkerId(c.TalkerId[0]), talkerId(c.TalkerId[1]), talkerId(c.TalkerId[2]),
                             talkerId(c.TalkerId[3]), talkerId(c.TalkerId[4])});
}

// The field order must match the target list in ConfigAnswer::SP, or a configuration read and sent
// back would swap its speeds.
QByteArray Speeds(const TDeviceConfig &c)
{
    return join("PZRTSP,C",
                {dec(c.BaudIn1), dec(c.BaudIn2), dec(c.BaudIn3), dec(c.BaudIn4Out1), dec(c.BaudOut2)});
}

QByteArray Options(quint32 mask) { return "PZRTOP,C," + hex(mask, 8); }

// Changes a single option with a bit number and a value in decimal, where Options sends the whole
// mask as eight hex digits: bit 5 set to 1 gives "PZRTOP,C,5,1".
QByteArray OptionBit(unsigned bit, unsigned value)
{
    return join("PZRTOP,C", {QByteArray::number(bit), QByteArray::number(value)});
}

QByteArray Priorities(const TDeviceConfig &c)
{
    return join("PZRTPR,C",
                {dec(c.PrioIn[0]), dec(c.PrioIn[1]), dec(c.PrioIn[2]), dec(c.PrioIn[3]), dec(c.PrioN2K)});
}

QByteArray InputModes(const TDeviceConfig &c)
{
    return join("PZRTIN,C", {dec(c.ModeIn[0]), dec(c.ModeIn[1]), dec(c.ModeIn[2]), dec(c.ModeIn[3])});
}

QByteArray DeviceInstances(const TDeviceConfig &c)
{
    return join("PZRTND,C", {dec(c.DevInst[0]), dec(c.DevInst[1]), dec(c.DevInst[2]), dec(c.DevInst[3]),
                             dec(c.DevInst[4]), dec(c.DevInst[5])});
}

QByteArray DeviceFunctions(const TDeviceConfig &c)
{
    return join("PZRTNF,C", {dec(c.DevFunc[0]), dec(c.DevFunc[1]), dec(c.DevFunc[2]), dec(c.DevFunc[3]),
                             dec(c.DevFunc[4]), dec(c.DevFunc[5])});
}

QByteArray N2KOptions(quint32 mask) { return "PZRTNO,C," + hex(mask, 8); }

QByteArray ResetFactory() { return "PZRTRESET,1"; }

} // namespace ConfigCmd

// Accepts an optional sign followed by digits only; an empty field, a lone sign, a blank or a
// value outside the qint32 range returns false. The target is written only at the very end, so a
// failed read keeps the old value.
bool ReadDecimal(QByteArrayView field, qint32 &value)
{
    qsizetype i = 0;
    const bool negative = !field.isEmpty() && field[0] == '-';
    if (!field.isEmpty() && (field[0] == '-' || field[0] == '+'))
        ++i;
    if (i == field.size())
        return false;
    // Accumulate the magnitude in 64 bits; ten digits cannot overflow it, more are out of range anyway.
    qint64 v = 0;
    for (; i < field.size(); ++i) {
        const char ch = field[i];
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
        // The bound is one above the largest qint32 because the sign is not applied yet:
        // 2147483648 must pass here for -2147483648 to be readable. Without a minus, the check
        // after the loop rejects it. Testing at each digit also keeps a very long field from
        // overflowing v.
        if (v > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(v);
    return true;
}

bool ReadHex(QByteArrayView field, quint32 &value)
{
    // Eight digits fill 32 bits exactly; a ninth would push the first one out of the shift below.
    if (field.isEmpty() || field.size() > 8)
        return false;
    quint32 v = 0;
    for (const char ch : field) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up four bits: "1A" goes from 1 to 16 + 10 = 26.
        v = (v << 4) | quint32(d);
    }
    value = v;
    return true;
}

bool OverflowMask(QByteArrayView line, quint32 &mask)
{
    QByteArray field;
    return GetField(line, 1, field) > 0 && ReadHex(field, mask);
}

namespace ConfigAnswer {

TAnswerResult CF(QByteArrayView line, TDeviceConfig &c)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    // Only the time-out is taken; anything but a single character means "no time-out code" (0).
    const QByteArray f = FieldOf(line, 3);
    // An empty field therefore counts as a valid answer and resets the time-out, whereas a single
    // character that is no digit is a failure and leaves the old code in place.
    if (f.size() != 1) {
        c.PrioTimeout = 0;
        return TAnswerResult::Stored;
    }
    return ReadDecimal(f, c.PrioTimeout) ? TAnswerResult::Stored : TAnswerResult::ConversionFailed;
}

TAnswerResult DR(QByteArrayView line, TDeviceConfig &c)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    // The && chain stops at the first field that fails; the fields before it are already stored
    // and the ones after it keep their old values.
    const bool ok = ReadHex(FieldOf(line, 2), c.RouteOut1) && ReadDecimal(FieldOf(line, 3), c.ModeOut1)
        && ReadHex(FieldOf(line, 4), c.RouteOut2) && ReadDecimal(FieldOf(line, 5), c.ModeOut2);
    return ok ? TAnswerResult::Stored : TAnswerResult::ConversionFailed;
}

TAnswerResult ID(QByteArrayView line, TDeviceConfig &c)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    for (int i = 0; i < 5; ++i)
        c.TalkerId[i] = QString::fromLatin1(FieldOf(line, 2 + i).left(2));
    return TAnswerResult::Stored;
}

TAnswerResult SP(QByteArrayView line, TDeviceConfig &c)
{
    return readDecimalReport<5>(line, {&c.BaudIn1, &c.BaudIn2, &c.BaudIn3, &c.BaudIn4Out1, &c.BaudOut2});
}

TAnswerResult OP(QByteArrayView line, TDeviceConfig &c) { return readMask(line, c.Options); }

TAnswerResult PR(QByteArrayView line, TDeviceConfig &c)
{
    return readDecimalReport<5>(line, {&c.PrioIn[0], &c.PrioIn[1], &c.PrioIn[2], &c.PrioIn[3], &c.PrioN2K});
}

TAnswerResult IN(QByteArrayView line, TDeviceConfig &c) { return readDecimalReport(line, each(c.ModeIn)); }

TAnswerResult UI(QByteArrayView line, TDeviceConfig &c)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    // A longer identifier could never match a TAG block; keep the one we have.
    const QByteArray f = FieldOf(line, 2);
    // Too long an identifier still ends in Stored, so it does not make the whole read count as
    // failed.
    if (f.size() <= 11)
        c.TagSource = QString::fromLatin1(f);
    return TAnswerResult::Stored;
}

TAnswerResult ND(QByteArrayView line, TDeviceConfig &c) { return readDecimalReport(line, each(c.DevInst)); }

TAnswerResult NF(QByteArrayView line, TDeviceConfig &c) { return readDecimalReport(line, each(c.DevFunc)); }

TAnswerResult NO(QByteArrayView line, TDeviceConfig &c) { return readMask(line, c.N2KOptions); }

// The labels go into the caller's array, not into TDeviceConfig. A field holding just "-" is shown
// as "n/a".
TAnswerResult NA(QByteArrayView line, std::array<QString, 6> &labels)
{
    if (!isReport(line))
        return TAnswerResult::Ignored;
    for (int i = 0; i < 6; ++i) {
        const QByteArray f = FieldOf(line, 2 + i);
        labels[size_t(i)] = f == "-" ? QStringLiteral("n/a") : QString::fromLatin1(f);
    }
    return TAnswerResult::Stored;
}

} // namespace ConfigAnswer

namespace {
// The groups a complete read must contain. Both groupBit and Whole work from this list, so adding
// a type here makes Whole wait for its answer too. The type numbers serve as bit positions in a
// quint32 and must be distinct and below 32.
constexpr int ConfigGroupTypes[] = {stCF, stDR, stID, stSP, stOP, stPR, stIN, stUI, stNA, stND, stNF, stNO};

quint32 groupBit(int type)
{
    for (int t : ConfigGroupTypes)
        if (t == type)
            return quint32(1) << type;
    // Types outside the list give no bit, so noting a stored answer of another kind changes
    // nothing.
    return 0;
}
} // namespace

// Ignored answers leave no trace, and a group stored twice sets the same bit again. A failure
// sticks: a later good answer of the same type does not clear it here.
void TReadTally::Note(int sentenceType, TAnswerResult result)
{
    if (result == TAnswerResult::ConversionFailed)
        FFailed = true;
    else if (result == TAnswerResult::Stored)
        FGroups |= groupBit(sentenceType);
}

// The order of the answers does not matter, only that each listed group was stored at least once
// and nothing failed to convert.
bool TReadTally::Whole() const
{
    quint32 all = 0;
    for (int t : ConfigGroupTypes)
        all |= groupBit(t);
    return !FFailed && FGroups == all;
}

// There is no "R" marker to check in this answer: the data begins at field 1, and the caller must
// already know that the line is a version answer.
TVersionAnswer ParseVersionAnswer(QByteArrayView line)
{
    TVersionAnswer v;
    v.FirmwareVersion = QString::fromLatin1(FieldOf(line, 1));
    v.DeviceName = QString::fromLatin1(FieldOf(line, 2));
    v.SerialNumber = QString::fromLatin1(FieldOf(line, 3));
    v.Capabilities = FieldOf(line, 4);
    return v;
}
