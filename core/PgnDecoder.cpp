/*
 * Turns one NMEA 2000 message into named, readable values by walking its payload bit by bit along
 * a field layout read from a tab-separated resource. The constructor loads layouts and lookup
 * tables once; after that the shared instance is only read. Decode checks the three hexadecimal
 * text fields, puts the payload in bus order and passes it to DecodePayload, then adds the
 * addressing. DecodePayload chooses among the definitions that share a PGN and leaves the bit walk
 * to decodeWith. Failures come back as a message with Decoded false and the reason in Why.
 */
#include "core/PgnDecoder.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Rounds through a definition's repeating fields beyond this limit are left out without an error.
constexpr int MaxRepeats = 64;
constexpr double DegreesPerRadian = 57.29577951308232;

// Collects bits from the lowest of each byte upwards, the first one becoming bit 0 of the result:
// start 4, len 8 over the bytes 50 03 gives 0x35. There is no range check, so the caller must keep
// start + len inside d and len at 64 or less.
quint64 bitsAt(const QByteArray &d, int start, int len)
{
    quint64 v = 0;
    for (int i = 0; i < len; ++i) {
        const int b = start + i;
        if ((quint8(d[b / 8]) >> (b % 8)) & 1u)
            v |= quint64(1) << i;
    }
    return v;
}

int decimalsFor(double resolution)
{
    if (resolution <= 0 || resolution >= 1)
        return 0;
    // One decimal for each power of ten below 1: 0.01 gives 2, 0.005 gives ceil(2.3) = 3. The 1e-9
    // keeps rounding noise in the logarithm from turning an exact 2 into 3.
    return qBound(0, int(std::ceil(-std::log10(resolution) - 1e-9)), 9);
}

QString latin(const QByteArray &d, int from, int len)
{
    QString s;
    for (int i = from; i < from + len && i < d.size(); ++i) {
        const quint8 c = quint8(d[i]);
        // Zero, 0xFF and "@" (the AIS filler character) count as padding, so the text ends at the
        // first of them.
        if (c == 0 || c == 0xFF || c == '@')
            break;
        s += c >= 0x20 && c < 0x7F ? QChar(c) : QChar(u'?');
    }
    return s.trimmed();
}

QString utf16(const QByteArray &d, int from, int len)
{
    QString s;
    // Both bytes of a unit must lie inside the field and the data; an odd last byte is dropped.
    for (int i = from; i + 1 < from + len && i + 1 < d.size(); i += 2) {
        const char16_t c = char16_t(quint8(d[i]) | quint8(d[i + 1]) << 8);
        if (c == 0 || c == 0xFFFF)
            break;
        s += c >= 0x20 ? QChar(c) : QChar(u'?');
    }
    return s.trimmed();
}

} // namespace

const TPgnDecoder &TPgnDecoder::Get()
{
    static const TPgnDecoder d;
    return d;
}

TPgnDecoder::TPgnDecoder()
{
    QFile f(QStringLiteral(":/n2k/n2k-pgns.tsv"));
    // Without the resource the tables stay empty, and DecodePayload then reports every PGN as not
    // in the database.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> r = line.split('\t');
        const QByteArray &kind = r[0];
        if (kind == "V" && r.size() >= 2) {
            FVersion = QString::fromUtf8(r[1]);
        } else if (kind == "P" && r.size() >= 6) {
            Pgn p;
            p.Number = r[1].toUInt();
            p.Description = QString::fromUtf8(r[2]);
            p.Length = r[3].toInt();
            p.Fixed = r[4].toInt();
            p.Repeated = r[5].toInt();
            FPgns.append(p);
            // An index, not a pointer, since FPgns may move its elements as it grows. One number
            // can have several definitions, hence the multi-hash.
            FByNumber.insert(p.Number, int(FPgns.size()) - 1);
        } else if (kind == "F" && r.size() >= 10 && !FPgns.isEmpty()) {
            Field fd;
            fd.Name = QString::fromUtf8(r[1]);
            fd.Bits = r[2].toInt();
            fd.Signed = r[3] == "1";
            fd.Resolution = r[4].toDouble();
            fd.Offset = r[5].toLongLong();
            fd.Unit = QString::fromUtf8(r[6]);
            fd.Type = r[7];
            fd.Lookup = r[8];
            // An empty column means no match value, so a required value of 0 stays distinct from
            // none.
            fd.HasMatch = !r[9].isEmpty();
            fd.Match = r[9].toLongLong();
            // A field line belongs to the last definition read, so the order of lines in the
            // resource matters.
            FPgns.last().Fields.append(fd);
        } else if ((kind == "L" || kind == "B") && r.size() >= 4) {
            (kind == "L" ? FLookups : FBitLookups)[r[1]].insert(r[2].toLongLong(), QString::fromUtf8(r[3]));
        }
    }
}

TPgnMessage TPgnDecoder::Decode(const QList<QByteArray> &fields, const TNameLookup &names) const
{
    TPgnMessage m;
    bool ok1 = false, ok2 = false;
    const QByteArray &id = fields.value(0), &attr = fields.value(1), &hex = fields.value(2);
    // Digits only: the number reader would also take "0x", a sign or blanks.
    const auto hexDigits = [](const QByteArray &t) { return std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(quint8(c)); }); };
    // When the length or digit test fails, toUInt is not called and ok1 stays false, which the
    // check below relies on. A missing field arrives here as an empty array and fails the same
    // way.
    const quint32 pgnField = id.size() == 6 && hexDigits(id) ? id.toUInt(&ok1, 16) : 0;
    const quint32 attribute = attr.size() == 4 && hexDigits(attr) ? attr.toUInt(&ok2, 16) : 0;
    if (!ok1) {
        m.Why = QStringLiteral("the PGN field \"%1\" is not six hexadecimal digits").arg(QString::fromLatin1(id.left(20)));
        return m;
    }
    if (!ok2) {
        m.Why = QStringLiteral("the attribute field \"%1\" is not four hexadecimal digits").arg(QString::fromLatin1(attr.left(20)));
        return m;
    }
    if (hex.isEmpty() || hex.size() % 2 != 0) {
        m.Why = hex.isEmpty() ? QStringLiteral("there is no data") : QStringLiteral("the data has an odd number (%1) of hexadecimal digits").arg(hex.size());
        return m;
    }
    QByteArray data = QByteArray::fromHex(hex);
    // fromHex skips characters it does not know, so the size shows whether any were lost.
    if (data.size() * 2 != hex.size() || !hexDigits(hex)) {
        m.Why = QStringLiteral("the data is not hexadecimal");
        return m;
    }
    // The text has the last byte first: "03FF01" becomes the payload 01 FF 03.
    std::reverse(data.begin(), data.end());
    // PDU1 (PF below 240) carries the destination in its low byte.
    const quint32 pf = (pgnField >> 8) & 0xFF;
    // "00EA23" has PF 0xEA (234), giving PGN 59904 for destination 35. "01F801" has PF 0xF8 (248),
    // so its low byte is part of PGN 129025 and the message goes to all (255).
    const quint32 pgn = pf < 240 ? (pgnField & 0x3FF00) : (pgnField & 0x3FFFF);
    m = DecodePayload(pgn, data);
    // DecodePayload returns a fresh message, so the addressing is filled in after it, also when
    // decoding failed. Attribute "0312" gives priority 3 and source 18.
    m.Destination = pf < 240 ? int(pgnField & 0xFF) : 255;
    m.Priority = int((attribute >> 8) & 0x7);
    m.Source = int(attribute & 0xFF);
    if (names)
        m.SourceName = names(m.Source);
    return m;
}

TPgnMessage TPgnDecoder::DecodePayload(quint32 pgn, const QByteArray &data) const
{
    TPgnMessage m;
    m.Pgn = pgn;
    QList<int> defs = FByNumber.values(pgn);
    // The hash gives no useful order; sorted indexes restore that of the resource, so the earlier
    // definition wins.
    std::sort(defs.begin(), defs.end());
    if (defs.isEmpty()) {
        m.Why = QStringLiteral("PGN %1 is not in the PGN database").arg(pgn);
        return m;
    }
    // Definitions told apart by match values (a manufacturer's proprietary PGNs) are tried first.
    for (int i : defs)
        if (decodeWith(FPgns[i], data, m, true))
            return m;
    // The first definition without match values is the general one, and its result stands even if
    // it is a failure.
    for (int i : defs)
        if (std::none_of(FPgns[i].Fields.begin(), FPgns[i].Fields.end(), [](const Field &f) { return f.HasMatch; })) {
            decodeWith(FPgns[i], data, m, false);
            return m;
        }
    m.Why = QStringLiteral("PGN %1 with these first fields (a maker's own variant) is not in the PGN database").arg(pgn);
    m.Description = FPgns[defs.first()].Description;
    return m;
}

// True means m is final, whether decoded or failed with a reason; false means this definition does
// not apply and the next may be tried. With matchOnly, a definition counts only once one of its
// match fields has agreed with the data.
bool TPgnDecoder::decodeWith(const Pgn &def, const QByteArray &data, TPgnMessage &m, bool matchOnly) const
{
    m.Fields.clear();
    m.Description = def.Description;
    const int totalBits = int(data.size()) * 8;
    int bit = 0;
    bool matched = false;
    QStringList summary;
    auto fail = [&](const QString &why) {
        m.Decoded = false;
        m.Why = why;
        m.Fields.clear();
        m.Summary.clear();
        return true;
    };
    const int fixedEnd = def.Fixed;
    // The repeating group follows the fixed fields: with Fixed 3 and Repeated 2, i runs from 0 to
    // 4, then goes back to 3 for each further round.
    const int repEnd = qMin(int(def.Fields.size()), def.Fixed + def.Repeated);
    int repeats = 0;
    for (int i = 0; i < def.Fields.size();) {
        const Field &f = def.Fields[i];
        if (i >= fixedEnd && (def.Repeated == 0 || repeats >= MaxRepeats))
            break;
        int bits = f.Bits;
        // Variable-length strings carry their own length.
        if (bits == 0) {
            if ((f.Type == "STRING_LAU" || f.Type == "STRING_LZ") && bit % 8 == 0 && bit + 8 <= totalBits) {
                const int len = quint8(data[bit / 8]);
                // STRING_LAU counts its two leading bytes in the length, STRING_LZ does not count
                // its length byte: a length of 5 takes 40 bits in the first and 48 in the second.
                bits = f.Type == "STRING_LAU" ? qMax(2, len) * 8 : (len + 1) * 8;
            } else {
                m.Fields.append({f.Name, QStringLiteral("(not decoded: variable length)"), {}, {}});
                break; // what follows has no known place
            }
        }
        if (bit + bits > totalBits) {
            if (i >= fixedEnd)
                break; // no further whole repetition
            // With no match seen yet, short data only rules out this definition; after a match it
            // is an error of the message.
            if (matchOnly && !matched)
                return false;
            return fail(QStringLiteral("the data has %1 bytes, too short for \"%2\" of PGN %3 (%4 bits from bit %5)")
                            .arg(data.size()).arg(f.Name).arg(def.Number).arg(bits).arg(bit));
        }
        QString value, unit = f.Unit, meaning;
        bool show = f.Type != "RESERVED" && f.Type != "SPARE";
        // Text, binary and decimal fields may exceed the 64 bits that bitsAt can hold, so raw
        // stays 0 and their branches read the data themselves.
        const quint64 raw = bits <= 64 && f.Type != "STRING_FIX" && f.Type != "STRING_LAU" && f.Type != "STRING_LZ"
                                && f.Type != "BINARY" && f.Type != "DECIMAL" ? bitsAt(data, bit, bits) : 0;
        // Shifting a 64-bit number by 64 is undefined, so that width has its own case.
        const quint64 maxRaw = bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
        if (f.HasMatch) {
            if (qint64(raw) != f.Match)
                return matchOnly ? false : fail(QStringLiteral("field \"%1\" is %2, not %3").arg(f.Name).arg(raw).arg(f.Match));
            // The loop goes on, so a later match field that differs still rejects the definition.
            matched = true;
        }
        // All ones is "no data" in whole-byte numbers; small fields such as instances use every value.
        const bool missing = bits >= 8 && (f.Signed ? raw == (maxRaw >> 1) : raw == maxRaw);
        if (f.Type == "STRING_FIX") {
            value = latin(data, bit / 8, bits / 8);
        } else if (f.Type == "STRING_LAU") {
            // Length (with these two bytes), then 0 for UTF-16 little-endian or 1 for ASCII.
            const int len = quint8(data[bit / 8]);
            const bool unicode = len > 2 && data[bit / 8 + 1] == 0;
            value = len <= 2 ? QString() : unicode ? utf16(data, bit / 8 + 2, len - 2) : latin(data, bit / 8 + 2, len - 2);
        } else if (f.Type == "STRING_LZ") {
            value = latin(data, bit / 8 + 1, quint8(data[bit / 8]));
        } else if (f.Type == "BINARY" || f.Type == "ISO_NAME" || f.Type == "DECIMAL") {
            // Binary-coded decimal (a DSC address): its bytes as sent, never one binary number.
            if (f.Type == "ISO_NAME" && bits == 64)
                value = QStringLiteral("%1").arg(bitsAt(data, bit, 64), 16, 16, QLatin1Char('0')).toUpper();
            else if (bit % 8 == 0 && bits % 8 == 0)
                value = QString::fromLatin1(data.mid(bit / 8, bits / 8).toHex(' ').toUpper());
            else
                value = QString::number(bitsAt(data, bit, qMin(bits, 64)), 2);
        } else if (missing && f.Type != "LOOKUP" && f.Type != "BITLOOKUP") {
            value = QStringLiteral("not available");
            unit.clear();
        } else if (f.Type == "LOOKUP") {
            // An unknown table or value gives an empty name, and the number is shown alone.
            const QString name = FLookups.value(f.Lookup).value(qint64(raw));
            value = QString::number(raw);
            meaning = !name.isEmpty() ? name : missing ? QStringLiteral("not available") : QString();
        } else if (f.Type == "BITLOOKUP") {
            value = QString::number(raw);
            QStringList set;
            const auto &table = FBitLookups.value(f.Lookup);
            for (int b = 0; b < bits && b < 64; ++b)
                if ((raw >> b) & 1u)
                    set << table.value(b, QStringLiteral("bit %1").arg(b));
            meaning = set.join(QStringLiteral(", "));
        } else if (f.Type == "FLOAT" && bits == 32) {
            const quint32 u = quint32(raw);
            float x;
            std::memcpy(&x, &u, 4);
            value = QString::number(double(x));
        } else if (f.Type == "MMSI" || f.Type == "PGN") {
            value = QString::number(raw);
        } else {
            // Two's complement: raw 0xFE in 8 bits becomes 254 - 256 = -2. At 64 bits the cast
            // alone does it.
            const qint64 sraw = f.Signed && bits < 64 && (raw >> (bits - 1)) & 1u ? qint64(raw) - (qint64(1) << bits) : qint64(raw);
            double x = double(sraw) * f.Resolution + double(f.Offset);
            int decimals = decimalsFor(f.Resolution);
            if (f.Type == "DATE") {
                value = QDate(1970, 1, 1).addDays(sraw).toString(Qt::ISODate);
                unit.clear();
            } else if (f.Type == "TIME" && f.Unit == u"s" && x >= 0 && x < 86400.5) {
                // The limit above keeps this within an int. addMSecs wraps at midnight, so 86400.2
                // s reads 00:00:00.200.
                const int ms = int(std::llround(x * 1000));
                value = QTime(0, 0).addMSecs(ms).toString(QStringLiteral("hh:mm:ss.zzz"));
                unit.clear();
            } else {
                if (unit == u"rad" || unit == u"rad/s") {
                    x *= DegreesPerRadian;
                    // The step changes with the unit: 0.0001 rad is about 0.0057 deg, so 3
                    // decimals replace 4.
                    decimals = decimalsFor(f.Resolution * DegreesPerRadian);
                    unit = unit == u"rad" ? QStringLiteral("deg") : QStringLiteral("deg/s");
                } else if (unit == u"K") {
                    // A kelvin and a degree Celsius are the same step, so the decimals stay:
                    // 293.15 K shows as 20.00.
                    x -= 273.15;
                    unit = QStringLiteral("deg C");
                } else if (unit == u"m/s") {
                    // The value stays in m/s and the knots go beside it: 10 m/s at resolution 0.01
                    // gives "19.4 kn".
                    meaning = QStringLiteral("%1 kn").arg(x * 3600.0 / 1852.0, 0, 'f', qMax(1, decimals - 1));
                }
                value = QString::number(x, 'f', decimals);
            }
        }
        if (show) {
            m.Fields.append({f.Name, value, unit, meaning});
            // The summary takes the first two telling fields of the fixed part. A NUMBER keeps its
            // value and unit there, so a speed is not replaced by its knots.
            if (summary.size() < 2 && f.Name != u"SID" && value != u"not available" && i < fixedEnd)
                summary << (meaning.isEmpty() || f.Type == "NUMBER" ? value + (unit.isEmpty() ? QString() : u' ' + unit) : meaning);
        }
        // Hidden fields use up their bits too, or all later ones would be read from the wrong
        // place.
        bit += bits;
        ++i;
        if (i == repEnd && def.Repeated > 0) {
            ++repeats;
            i = fixedEnd;
            // Data that ends exactly after a round is complete, not too short.
            if (bit >= totalBits)
                break;
        }
    }
    // Reached in the first pass by definitions without match values, which must wait for the
    // second.
    if (matchOnly && !matched)
        return false;
    m.Decoded = true;
    m.Why.clear();
    m.Summary = def.Description + (summary.isEmpty() ? QString() : QStringLiteral(": ") + summary.join(QStringLiteral(", ")));
    return true;
}
