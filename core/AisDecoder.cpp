/*
 * Turns the armoured payload of AIS sentences into named, readable fields. A message split over
 * several sentences goes through the assembler first, which keeps the open groups between calls
 * and hands back the joined payload with its fill bits once the last missing part is in. The
 * decoder then unpacks the characters into six-bit values, checks type and bit count, and has the
 * helpers read fields at fixed bit offsets and append them to the message. It keeps nothing
 * between calls; a failure empties the field list and leaves a reason.
 */
#include "core/AisDecoder.h"

#include <cmath>
#include <vector>

namespace {

// Bit 0 is the top bit of the first character, and fields run across character borders without
// alignment.
class TBits {
public:
    std::vector<quint8> B; // one 6-bit value per character
    // Six bits a character less the fill bits, so it does not exceed what B holds.
    int Count = 0;         // usable bits

    // Collects the bits most significant first. A field that runs past Count is filled up with
    // zeros, so check the message length before trusting a value.
    quint32 U(int start, int len) const
    {
        quint32 v = 0;
        for (int i = start; i < start + len; ++i)
            v = (v << 1) | bit(i);
        return v;
    }
    // Two's complement of len bits: with len 8, 0x80 reads as 128, has its top bit set and becomes
    // 128 - 256 = -128. The callers use 8, 27 and 28 bits.
    qint32 S(int start, int len) const
    {
        const quint32 u = U(start, len);
        return (u & (1u << (len - 1))) ? qint32(u) - qint32(1u << len) : qint32(u);
    }
    // 6-bit text, '@' padding and trailing blanks dropped; only whole characters within Count.
    QString Text(int start, int len) const
    {
        QString s;
        for (int i = start; i + 6 <= start + len && i + 6 <= Count; i += 6) {
            const quint32 c = U(i, 6);
            // Values 0 to 31 stand for '@', 'A' and so on, 32 to 63 for their own ASCII code: 1
            // gives 'A', 48 gives '0'.
            const char ch = c < 32 ? char(c + 64) : char(c);
            if (ch == '@')
                break;
            s += QLatin1Char(ch);
        }
        return s.trimmed();
    }

private:
    // Bit 8 is in the second character (8 / 6 = 1), shifted down by 5 - 2 = 3. The test against
    // Count keeps fill bits out of the values and the index inside B.
    quint32 bit(int i) const { return i < Count ? (B[size_t(i / 6)] >> (5 - i % 6)) & 1u : 0u; }
};

QString statusText(quint32 s)
{
    static const char *const t[] = {"under way using engine", "at anchor", "not under command", "restricted manoeuvrability",
                                    "constrained by her draught", "moored", "aground", "engaged in fishing",
                                    "under way sailing", "reserved (HSC)", "reserved (WIG)", "power-driven vessel towing astern",
                                    "power-driven vessel pushing ahead or towing alongside", "reserved", "AIS-SART, MOB-AIS or EPIRB-AIS active",
                                    "not defined"};
    // The mask keeps the index within the 16 texts.
    return QString::fromLatin1(t[s & 15]);
}

QString shipTypeText(quint32 t)
{
    if (t == 0)
        return QStringLiteral("not available");
    if (t >= 20 && t <= 29)
        return QStringLiteral("wing in ground");
    // Codes with a text of their own come first; what is left is judged by its tens digit below.
    switch (t) {
    case 30: return QStringLiteral("fishing");
    case 31: case 32: return QStringLiteral("towing");
    case 33: return QStringLiteral("dredging or underwater operations");
    case 34: return QStringLiteral("diving operations");
    case 35: return QStringLiteral("military operations");
    case 36: return QStringLiteral("sailing");
    case 37: return QStringLiteral("pleasure craft");
    case 50: return QStringLiteral("pilot vessel");
    case 51: return QStringLiteral("search and rescue vessel");
    case 52: return QStringLiteral("tug");
    case 53: return QStringLiteral("port tender");
    case 54: return QStringLiteral("anti-pollution equipment");
    case 55: return QStringLiteral("law enforcement");
    case 58: return QStringLiteral("medical transport");
    case 59: return QStringLiteral("noncombatant ship");
    default: break;
    }
    // 74 gives 7, cargo. Codes such as 38 or 57 miss the list above and end up as reserved here.
    switch (t / 10) {
    case 4: return QStringLiteral("high speed craft");
    case 6: return QStringLiteral("passenger");
    case 7: return QStringLiteral("cargo");
    case 8: return QStringLiteral("tanker");
    case 9: return QStringLiteral("other type");
    default: return QStringLiteral("reserved");
    }
}

QString epfdText(quint32 e)
{
    static const char *const t[] = {"undefined", "GPS", "GLONASS", "combined GPS/GLONASS", "Loran-C", "Chayka",
                                    "integrated navigation system", "surveyed", "Galileo"};
    // The table covers 0 to 8; 15 is answered apart, and 9 to 14 are reserved.
    return e < 9 ? QString::fromLatin1(t[e]) : (e == 15 ? QStringLiteral("internal GNSS") : QStringLiteral("reserved"));
}

// Degrees and minutes as NMEA writes them: "54 21.123 N", "010 08.456 E".
QString degMin(double deg, bool lat)
{
    const QChar hemi = lat ? (deg < 0 ? u'S' : u'N') : (deg < 0 ? u'W' : u'E');
    const double a = std::fabs(deg);
    int d = int(a);
    double m = (a - d) * 60.0;
    // The minutes are printed with three decimals, so 59.9997 would come out as 60.000. It is
    // carried instead: 10.999995 degrees gives 11 degrees 00.000.
    if (m >= 59.9995) {
        m = 0;
        ++d;
    }
    return QStringLiteral("%1 %2 %3").arg(d, lat ? 2 : 3, 10, QLatin1Char('0')).arg(m, 6, 'f', 3, QLatin1Char('0')).arg(hemi);
}

// Refers to the message being built and does not copy it, so the message must outlive it. Fields
// appear in the order of the calls.
struct TOut {
    TAisMessage &M;
    void add(const QString &name, const QString &value, const QString &unit = {}, const QString &meaning = {})
    {
        M.Fields.append({name, value, unit, meaning});
    }
    void num(const QString &name, quint32 v, const QString &unit = {}) { add(name, QString::number(v), unit); }
};

void position(const TBits &b, TOut &o, int lonAt, int latAt)
{
    // Both are in 1/10000 minute, 600000 to the degree: 32611230 is 54.35205 degrees, or 54 21.123
    // N.
    const qint32 lon = b.S(lonAt, 28), lat = b.S(latAt, 27);
    // 181 and 91 degrees are the AIS values for no position. Anything else off the globe is
    // treated alike, and the message's Position then stays empty.
    if (lon == 181 * 600000 || lat == 91 * 600000 || std::abs(lon) > 180 * 600000 || std::abs(lat) > 90 * 600000) {
        o.add(QStringLiteral("Position"), QStringLiteral("not available"));
        return;
    }
    const double la = lat / 600000.0, lo = lon / 600000.0;
    o.add(QStringLiteral("Latitude"), QString::number(la, 'f', 6), QStringLiteral("deg"), degMin(la, true));
    o.add(QStringLiteral("Longitude"), QString::number(lo, 'f', 6), QStringLiteral("deg"), degMin(lo, false));
    o.M.Position = degMin(la, true) + u' ' + degMin(lo, false);
}

void speedCourseHeading(const TBits &b, TOut &o, int sogAt, int cogAt, int hdgAt)
{
    // Speed and course come in tenths, heading in whole degrees. The top codes are no
    // measurements, so they get a text and an empty unit: speed 1022 and 1023, course from 3600,
    // heading 511.
    const quint32 sog = b.U(sogAt, 10), cog = b.U(cogAt, 12), hdg = b.U(hdgAt, 9);
    o.add(QStringLiteral("Speed over ground"), sog == 1023 ? QStringLiteral("not available")
                                                         : sog == 1022 ? QStringLiteral("102.2 or more")
                                                                       : QString::number(sog / 10.0, 'f', 1),
          sog >= 1022 ? QString() : QStringLiteral("kn"));
    o.add(QStringLiteral("Course over ground"), cog >= 3600 ? QStringLiteral("not available") : QString::number(cog / 10.0, 'f', 1),
          cog >= 3600 ? QString() : QStringLiteral("deg true"));
    o.add(QStringLiteral("True heading"), hdg == 511 ? QStringLiteral("not available") : QString::number(hdg),
          hdg == 511 ? QString() : QStringLiteral("deg"));
}

// Seconds of the UTC minute; 60 to 63 say why there is none.
void timeStamp(const TBits &b, TOut &o, int at)
{
    static const char *const why[] = {"not available", "manual input mode", "dead reckoning mode", "positioning system inoperative"};
    // Six bits end at 63, so s - 60 stays within the four reasons.
    const quint32 s = b.U(at, 6);
    if (s >= 60)
        o.add(QStringLiteral("Time stamp"), QString::fromLatin1(why[s - 60]));
    else
        o.num(QStringLiteral("Time stamp"), s, QStringLiteral("s"));
}

void dimensions(const TBits &b, TOut &o, int at)
{
    // The four distances take 30 bits together: 9 each for bow and stern (up to 511 m), 6 each for
    // port and starboard (up to 63 m).
    o.num(QStringLiteral("Dimension to bow"), b.U(at, 9), QStringLiteral("m"));
    o.num(QStringLiteral("Dimension to stern"), b.U(at + 9, 9), QStringLiteral("m"));
    o.num(QStringLiteral("Dimension to port"), b.U(at + 18, 6), QStringLiteral("m"));
    o.num(QStringLiteral("Dimension to starboard"), b.U(at + 24, 6), QStringLiteral("m"));
}

void shipType(const TBits &b, TOut &o, int at)
{
    const quint32 t = b.U(at, 8);
    o.add(QStringLiteral("Ship type"), QString::number(t), {}, shipTypeText(t));
}

// The bits a message type needs at least and may have at most (whole bytes of padding allowed).
bool bitRange(int type, int &min, int &max)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 18: min = 168; max = 176; return true;
    case 5: min = 420; max = 432; return true;
    case 19: min = 312; max = 320; return true;
    case 21: min = 272; max = 360; return true;
    // 160 bits are enough for part A, whose name ends there. Part B needs more and is checked
    // again once the part number is known.
    case 24: min = 160; max = 176; return true;
    default: return false;
    }
}

} // namespace

// Returns a message in every case: Decoded tells whether the fields may be used, Why gives the
// reason if not.
TAisMessage DecodeAisPayload(QByteArrayView payload, int fillBits)
{
    TAisMessage m;
    // Works on m by reference and returns a copy. Fields gathered so far are dropped, but a Type
    // or MMSI already read stays.
    auto fail = [&m](const QString &why) {
        m.Decoded = false;
        m.Why = why;
        m.Fields.clear();
        m.Position.clear();
        return m;
    };
    if (payload.isEmpty())
        return fail(QStringLiteral("the payload is empty"));
    // With at least one character and at most 5 fill bits, Count below cannot fall under 1.
    if (fillBits < 0 || fillBits > 5)
        return fail(QStringLiteral("fill bits %1, but only 0 to 5 can be").arg(fillBits));
    TBits b;
    b.B.reserve(size_t(payload.size()));
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const quint8 c = quint8(payload[i]);
        // The armouring has a gap: 48 to 87 stand for 0 to 39, 96 to 119 for 40 to 63.
        if (c < 48 || c > 119 || (c > 87 && c < 96))
            return fail(QStringLiteral("character '%1' at %2 is no AIS armouring").arg(QChar(c >= 0x20 && c < 0x7F ? c : u'?')).arg(i + 1));
        quint8 v = quint8(c - 48);
        // Closes that gap: character 96 gives 48, less 8 is 40; 119 gives 71, less 8 is 63.
        if (v > 40)
            v -= 8;
        b.B.push_back(v);
    }
    b.Count = int(payload.size()) * 6 - fillBits;
    // The type has to be read before the length can be judged, since the limits depend on it.
    m.Type = int(b.U(0, 6));
    int min = 0, max = 0;
    if (!bitRange(m.Type, min, max))
        return fail(QStringLiteral("message type %1 is not one this program decodes").arg(m.Type));
    // From here on the numeric fields of the types below lie within the received bits, apart from
    // type 24 part B.
    if (b.Count < min || b.Count > max)
        return fail(QStringLiteral("message type %1 has %2 bits, but %3 to %4 are needed").arg(m.Type).arg(b.Count).arg(min).arg(max));
    TOut o{m};
    m.Mmsi = b.U(8, 30);
    o.num(QStringLiteral("Message type"), quint32(m.Type));
    o.num(QStringLiteral("Repeat indicator"), b.U(6, 2));
    o.add(QStringLiteral("MMSI"), QString::number(m.Mmsi));
    switch (m.Type) {
    case 1: case 2: case 3: {
        const quint32 st = b.U(38, 4);
        o.add(QStringLiteral("Navigational status"), QString::number(st), {}, statusText(st));
        // The rate is sent as 4.733 times the square root of degrees per minute; -128 means none,
        // 127 either way means off the scale.
        const qint32 rot = b.S(42, 8);
        if (rot == -128)
            o.add(QStringLiteral("Rate of turn"), QStringLiteral("not available"));
        else if (std::abs(rot) == 127)
            o.add(QStringLiteral("Rate of turn"), rot > 0 ? QStringLiteral("more than 5 deg/30 s right") : QStringLiteral("more than 5 deg/30 s left"));
        else {
            // Squaring loses the sign, so it is put back below: 20 gives 17.9, -20 gives -17.9.
            const double r = (rot / 4.733) * (rot / 4.733);
            o.add(QStringLiteral("Rate of turn"), QString::number(rot < 0 ? -r : r, 'f', 1), QStringLiteral("deg/min"));
        }
        speedCourseHeading(b, o, 50, 116, 128);
        o.add(QStringLiteral("Position accuracy"), QString::number(b.U(60, 1)), {}, b.U(60, 1) ? QStringLiteral("high (under 10 m)") : QStringLiteral("low"));
        position(b, o, 61, 89);
        timeStamp(b, o, 137);
        break;
    }
    // UTC counts as missing only if all six parts hold their no-value codes. Otherwise the numbers
    // are printed as sent, without a range check.
    case 4: {
        // Year 0, month 0, day 0, hour 24, minute 60, second 60: a station without time.
        if (b.U(38, 14) == 0 && b.U(52, 4) == 0 && b.U(56, 5) == 0 && b.U(61, 5) == 24 && b.U(66, 6) == 60 && b.U(72, 6) == 60)
            o.add(QStringLiteral("UTC"), QStringLiteral("not available"));
        else
            o.add(QStringLiteral("UTC"), QStringLiteral("%1-%2-%3 %4:%5:%6")
                                              .arg(b.U(38, 14), 4, 10, QLatin1Char('0')).arg(b.U(52, 4), 2, 10, QLatin1Char('0'))
                                              .arg(b.U(56, 5), 2, 10, QLatin1Char('0')).arg(b.U(61, 5), 2, 10, QLatin1Char('0'))
                                              .arg(b.U(66, 6), 2, 10, QLatin1Char('0')).arg(b.U(72, 6), 2, 10, QLatin1Char('0')));
        position(b, o, 79, 107);
        o.add(QStringLiteral("Position fix type"), QString::number(b.U(134, 4)), {}, epfdText(b.U(134, 4)));
        break;
    }
    case 5: {
        o.num(QStringLiteral("AIS version"), b.U(38, 2));
        if (b.U(40, 30) == 0)
            o.add(QStringLiteral("IMO number"), QStringLiteral("not available"));
        else
            o.num(QStringLiteral("IMO number"), b.U(40, 30));
        o.add(QStringLiteral("Call sign"), b.Text(70, 42));
        m.Name = b.Text(112, 120);
        o.add(QStringLiteral("Name"), m.Name);
        shipType(b, o, 232);
        dimensions(b, o, 240);
        o.add(QStringLiteral("Position fix type"), QString::number(b.U(270, 4)), {}, epfdText(b.U(270, 4)));
        // Month 0, day 0, hour 24, minute 60: no ETA given.
        if (b.U(274, 4) == 0 && b.U(278, 5) == 0 && b.U(283, 5) == 24 && b.U(288, 6) == 60)
            o.add(QStringLiteral("ETA"), QStringLiteral("not available"));
        else
            o.add(QStringLiteral("ETA"), QStringLiteral("%1-%2 %3:%4").arg(b.U(274, 4), 2, 10, QLatin1Char('0'))
                                              .arg(b.U(278, 5), 2, 10, QLatin1Char('0')).arg(b.U(283, 5), 2, 10, QLatin1Char('0'))
                                              .arg(b.U(288, 6), 2, 10, QLatin1Char('0')), QStringLiteral("month-day hour:minute UTC"));
        // Draught is in tenths of a metre: 75 reads as 7.5 m, and eight bits end at 25.5 m.
        if (b.U(294, 8) == 0) // no draught given
            o.add(QStringLiteral("Draught"), QStringLiteral("not available"));
        else
            o.add(QStringLiteral("Draught"), QString::number(b.U(294, 8) / 10.0, 'f', 1), QStringLiteral("m"));
        // The text would end at bit 422, but 420 bits are accepted. Text takes whole characters
        // only, so such a message loses the twentieth.
        o.add(QStringLiteral("Destination"), b.Text(302, 120));
        break;
    }
    case 18: case 19: {
        // Same layout as types 1 to 3 from the speed to the time stamp, each field four bits
        // earlier: speed at 46 instead of 50.
        speedCourseHeading(b, o, 46, 112, 124);
        o.add(QStringLiteral("Position accuracy"), QString::number(b.U(56, 1)), {}, b.U(56, 1) ? QStringLiteral("high (under 10 m)") : QStringLiteral("low"));
        position(b, o, 57, 85);
        timeStamp(b, o, 133);
        // Type 19 carries on where type 18 has other bits, with name, ship type and dimensions.
        if (m.Type == 19) {
            m.Name = b.Text(143, 120);
            o.add(QStringLiteral("Name"), m.Name);
            shipType(b, o, 263);
            dimensions(b, o, 271);
            o.add(QStringLiteral("Position fix type"), QString::number(b.U(301, 4)), {}, epfdText(b.U(301, 4)));
        }
        break;
    }
    case 21: {
        o.num(QStringLiteral("Aid type"), b.U(38, 5));
        // A name over 20 characters goes on at bit 272 to the end of the message. At 272 bits the
        // second part is empty; at the limit of 360 it has 88 bits, which is 14 whole characters.
        m.Name = b.Text(43, 120) + b.Text(272, b.Count - 272);
        o.add(QStringLiteral("Name"), m.Name);
        o.add(QStringLiteral("Position accuracy"), QString::number(b.U(163, 1)), {}, b.U(163, 1) ? QStringLiteral("high (under 10 m)") : QStringLiteral("low"));
        position(b, o, 164, 192);
        dimensions(b, o, 219);
        o.add(QStringLiteral("Position fix type"), QString::number(b.U(249, 4)), {}, epfdText(b.U(249, 4)));
        o.add(QStringLiteral("Off position"), QString::number(b.U(259, 1)), {}, b.U(259, 1) ? QStringLiteral("off position") : QStringLiteral("on position"));
        o.add(QStringLiteral("Virtual aid"), QString::number(b.U(269, 1)), {}, b.U(269, 1) ? QStringLiteral("virtual") : QStringLiteral("real"));
        break;
    }
    case 24: {
        const quint32 part = b.U(38, 2);
        o.add(QStringLiteral("Part"), QString::number(part), {}, part == 0 ? QStringLiteral("A: name") : part == 1 ? QStringLiteral("B: static data") : QStringLiteral("reserved"));
        if (part == 0) {
            m.Name = b.Text(40, 120);
            o.add(QStringLiteral("Name"), m.Name);
        } else if (part == 1) {
            // The general check let 160 bits pass for part A. Without this one, the zeros read
            // past the end would pass for dimensions.
            if (b.Count < 168)
                return fail(QStringLiteral("message type 24 part B has %1 bits, but 168 are needed").arg(b.Count));
            shipType(b, o, 40);
            o.add(QStringLiteral("Vendor ID"), b.Text(48, 18));
            o.add(QStringLiteral("Call sign"), b.Text(90, 42));
            // An MMSI starting with 98 belongs to a craft of a mother ship, and the same 30 bits
            // then hold that ship's MMSI in place of the dimensions.
            if (m.Mmsi / 10000000 == 98)
                o.num(QStringLiteral("Mothership MMSI"), b.U(132, 30));
            else
                dimensions(b, o, 132);
        } else {
            return fail(QStringLiteral("message type 24 part %1 does not exist").arg(part));
        }
        break;
    }
    // Not reached, since bitRange has turned away the other types.
    default:
        break;
    }
    m.Decoded = true;
    return m;
}

// Takes the sentence's fields: 0 is the number of parts, 1 this part's number, 2 and 3 tell
// messages apart, 4 is the payload, 5 the fill bits. Payload and fillBits are set only with
// Complete, why only with Bad or Pending.
TAisAssembler::TResult TAisAssembler::Add(const QList<QByteArray> &f, qint64 nowMs, QByteArray &payload, int &fillBits, QString &why,
                                          QByteArrayView stream)
{
    bool ok1 = false, ok2 = false, ok3 = true;
    const int total = f.value(0).toInt(&ok1);
    const int number = f.value(1).toInt(&ok2);
    // An empty fill field counts as 0; ok3 starts out true so that it is not reported as a bad
    // number.
    const int fill = f.value(5).isEmpty() ? 0 : f.value(5).toInt(&ok3);
    // Also guards the group below: number - 1 is used as an index and total as a size.
    if (!ok1 || !ok2 || total < 1 || total > MaxParts || number < 1 || number > total) {
        why = QStringLiteral("fragment %1 of %2 cannot be").arg(QString::fromLatin1(f.value(1)), QString::fromLatin1(f.value(0)));
        return TResult::Bad;
    }
    if (!ok3) {
        why = QStringLiteral("fill bits \"%1\" are no number").arg(QString::fromLatin1(f.value(5)));
        return TResult::Bad;
    }
    if (total == 1) {
        payload = f.value(4);
        fillBits = fill;
        return TResult::Complete;
    }
    // Age counts from the start of the group, not from its latest part. A clock that has gone back
    // drops the group too, as its age would mean nothing. The iterator moves on within the body
    // because erase returns the next one.
    for (auto it = FGroups.begin(); it != FGroups.end();)
        it = nowMs - it->StartMs > StaleMs || nowMs < it->StartMs ? FGroups.erase(it) : std::next(it);
    // The leading line feed marks where the stream name ends. Without it, the search by ending
    // below would take "13,A,2" for "3,A,2". The total is included so that a two-part and a
    // three-part message do not mix.
    const QByteArray id = '\n' + f.value(2) + ',' + f.value(3) + ',' + QByteArray::number(total);
    const QByteArray key = stream.toByteArray() + id;
    auto it = FGroups.find(key);
    // A later part that names no stream (a TAG block group names its source on the first line
    // only) joins the latest group of its id from any stream.
    if (it == FGroups.end() && stream.isEmpty() && number != 1)
        for (auto j = FGroups.begin(); j != FGroups.end(); ++j)
            if (j.key().endsWith(id) && (it == FGroups.end() || j->StartMs >= it->StartMs))
                it = j;
    // Part 1 opens a fresh group even if the key exists, so leftovers of an earlier message with
    // the same id are not joined to it. Parts that came before part 1 go as well.
    if (it == FGroups.end() || number == 1) {
        // Only a new key makes the map grow, so only then does the oldest group have to give way.
        if (it == FGroups.end() && FGroups.size() >= MaxGroups) {
            auto oldest = FGroups.begin();
            for (auto j = FGroups.begin(); j != FGroups.end(); ++j)
                if (j->StartMs < oldest->StartMs)
                    oldest = j;
            FGroups.erase(oldest);
        }
        Group g;
        g.Total = total;
        g.StartMs = nowMs;
        g.Parts.resize(total);
        g.Have.fill(false, total);
        // Replaces a group under the same key and gives a valid iterator for the steps below.
        it = FGroups.insert(key, g);
    }
    Group &g = *it;
    // A repeated part is not counted again, or the group would seem complete with a part missing.
    // Its payload does replace the earlier copy.
    if (!g.Have[number - 1])
        ++g.Received;
    g.Have[number - 1] = true;
    g.Parts[number - 1] = f.value(4);
    // Padding sits at the end of the whole message, so the fill bits of the other parts are
    // ignored.
    if (number == total)
        g.LastFill = fill;
    if (g.Received < total) {
        why = QStringLiteral("part %1 of %2; waiting for the rest").arg(number).arg(total);
        return TResult::Pending;
    }
    payload.clear();
    // Joined by part number, whatever order they arrived in.
    for (const QByteArray &p : g.Parts)
        payload += p;
    // Has to be read before the erase, which destroys the group g refers to.
    fillBits = g.LastFill;
    FGroups.erase(it);
    return TResult::Complete;
}
