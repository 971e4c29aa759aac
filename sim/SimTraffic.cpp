/*
 * Produces a stream of NMEA 0183 lines from one small model of a boat under way. Each call of
 * next() moves the model by the elapsed time, picks the next enabled item of a fixed rotation, has
 * build() write the sentence body and then adds talker ID, TAG block and framing. build() changes
 * no state; it reports through two output parameters which input or NMEA 2000 source a sentence
 * belongs to, and next() needs these for the talker and the tag. malformed() stands apart: it
 * leaves both the model and the rotation alone.
 */
#include "sim/SimTraffic.h"

#include "core/Nmea.h"
#include "sim/SimSentences.h"

#include <cmath>

namespace {

// The digit that ends a name is the input build() reports for the item; the N2k items report a
// source address instead.
enum ItemId {
    Rmc1, Gga1, Mwv2, Hdg2, Dbt3, Dpt3, Ais4, N2kHdt, N2kDepth, N2kRmc, N2kGga, N2kVtg, N2kZda
};

// One pass of the rotation: the GPS and AIS sentences come more often than the rest.
constexpr ItemId Rotation[] = {Rmc1,   Mwv2,   Dbt3, Ais4,   Gga1,     Hdg2,   N2kHdt, Dpt3,
                               Mwv2,   Ais4,   N2kRmc, N2kDepth, N2kGga, Hdg2, N2kVtg, N2kZda};

// NMEA 2000 source addresses of the other devices on the network.
constexpr int N2kGnss = 5;
constexpr int N2kCompass = 12;
constexpr int N2kDepthSounder = 23;

constexpr double Pi = 3.14159265358979323846;
constexpr double Variation = 2.1; // degrees east

double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

QByteArray num(double v, int decimals) { return QByteArray::number(v, 'f', decimals); }

// Directions are written with three integer digits, as instruments do: 045.0.
QByteArray dir(double v) { return num(v, 1).rightJustified(5, '0'); }

// ddmm.mmmm or dddmm.mmmm and the hemisphere letter.
QByteArray angle(double deg, int degDigits, char pos, char neg)
{
    const char hemi = deg < 0 ? neg : pos;
    // Rounded once, as a whole number of ten-thousandths of a minute, before degrees and minutes
    // are split. 50.99999999 degrees so becomes 51 and 00.0000; rounding the minutes alone would
    // print 50 and 60.0000.
    const qint64 tenThousandths = qRound64(std::fabs(deg) * 60.0 * 10000.0);
    const qint64 d = tenThousandths / (60 * 10000);
    const double minutes = double(tenThousandths % (60 * 10000)) / 10000.0;
    QByteArray s = QByteArray::number(d).rightJustified(degDigits, '0');
    s += QByteArray::number(minutes, 'f', 4).rightJustified(7, '0');
    s += ',';
    s += hemi;
    return s;
}

QByteArray timeField(const QDateTime &now)
{
    // Cut, not rounded: 12:34:56.789 gives 123456.78. Rounding could turn 59.999 seconds into
    // 60.00.
    return now.toString(QStringLiteral("hhmmss.zzz")).left(9).toLatin1(); // hhmmss.ss
}

// The six-bit armour of AIS payloads.
class AisBits {
public:
    void put(quint64 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bits.push_back((value >> i) & 1);
    }
    // Two's complement cut to the field width: -128 in 8 bits is 0x80. The shift needs a width
    // below 64.
    void putSigned(qint64 value, int bits) { put(quint64(value) & ((quint64(1) << bits) - 1), bits); }
    QByteArray armour() const
    {
        QByteArray out;
        for (size_t i = 0; i < Bits.size(); i += 6) {
            int v = 0;
            for (size_t j = 0; j < 6; ++j)
                v = (v << 1) | (i + j < Bits.size() ? Bits[i + j] : 0);
            // 0 to 39 become the character codes 48 to 87, 40 to 63 become 96 to 119; the eight
            // codes between are left out.
            out += char(v < 40 ? v + 48 : v + 56);
        }
        return out;
    }

private:
    std::vector<int> Bits;
};

} // namespace

SimTraffic::SimTraffic()
    : Rng(20417),
      Vessels{{235012345, 50.1520, -5.0100, 190.0, 11.5},
              {244660777, 50.1210, -5.0650, 72.0, 8.2},
              {227006160, 50.1600, -5.0720, 135.0, 0.1}}
{
    // Moves nothing, but sets course, speed, heading, wind and depth. The first next() does not
    // advance the model, so its sentence would otherwise carry zeros.
    advance(0);
}

// Course, speed, heading, wind and depth depend on T alone and swing around a mean, depth between
// 8 and 16; only T and the positions add up from call to call.
void SimTraffic::advance(double seconds)
{
    T += seconds;
    Cog = wrap360(235.0 + 10.0 * std::sin(T / 300.0));
    Sog = 6.2 + 0.4 * std::sin(T / 47.0);
    Heading = wrap360(Cog + 3.0 * std::sin(T / 23.0));
    WindAngle = wrap360(40.0 + 15.0 * std::sin(T / 37.0));
    WindSpeed = 12.0 + 3.0 * std::sin(T / 53.0);
    Depth = 12.0 + 4.0 * std::sin(T / 90.0);

    // Knots times hours give nautical miles, and one mile is a minute of latitude. A minute of
    // longitude shrinks with the cosine of the latitude, hence the division. 6 knots due north for
    // 10 seconds add 0.0167 miles, about 0.00028 degrees.
    auto move = [seconds](double &lat, double &lon, double cog, double sog) {
        const double nm = sog * seconds / 3600.0;
        lat += nm * std::cos(cog * Pi / 180.0) / 60.0;
        lon += nm * std::sin(cog * Pi / 180.0) / (60.0 * std::cos(lat * Pi / 180.0));
    };
    move(Lat, Lon, Cog, Sog);
    for (Vessel &v : Vessels)
        move(v.Lat, v.Lon, v.Cog, v.Sog);
}

QByteArray SimTraffic::aisPositionReport(int vessel) const
{
    const Vessel &v = Vessels[vessel];
    AisBits b;
    b.put(1, 6);                                  // position report class A
    b.put(0, 2);                                  // repeat indicator
    b.put(v.Mmsi, 30);
    b.put(v.Sog < 0.5 ? 1 : 0, 4);                // at anchor or under way using engine
    b.putSigned(-128, 8);                         // no rate of turn
    b.put(quint64(qRound(v.Sog * 10.0)), 10);
    b.put(1, 1);                                  // accuracy
    // The unit is 1/10000 minute, 600000 to the degree: -5.0650 becomes -3039000. West and south
    // are negative.
    b.putSigned(qRound64(v.Lon * 600000.0), 28);
    b.putSigned(qRound64(v.Lat * 600000.0), 27);
    b.put(quint64(qRound(v.Cog * 10.0)) % 3600, 12);
    b.put(quint64(qRound(v.Cog)) % 360, 9);
    b.put(quint64(T) % 60, 6);
    // The last 25 bits, all zero, bring the report to 168 bits, which is 28 characters without a
    // fill bit; the 0 after the payload says so.
    b.put(0, 2);
    b.put(0, 3);
    b.put(0, 1);
    b.put(0, 19);
    return "AIVDM,1,1,,A," + b.armour() + ",0";
}

QByteArray SimTraffic::build(int item, const SimConfig &cfg, const QDateTime &now, int &input,
                             int &n2kSource) const
{
    // For a known item exactly one of the two outputs changes: input to 1..4 or n2kSource to an
    // address. next() tells the kinds apart by n2kSource >= 0.
    input = 0;
    n2kSource = -1;
    const QByteArray time = timeField(now);
    const QByteArray date = now.toString(QStringLiteral("ddMMyy")).toLatin1();
    const QByteArray lat = angle(Lat, 2, 'N', 'S');
    const QByteArray lon = angle(Lon, 3, 'E', 'W');
    auto rmc = [&](const QByteArray &talker) {
        return talker + "RMC," + time + ",A," + lat + ',' + lon + ',' + num(Sog, 1) + ','
            + dir(Cog) + ',' + date + ',' + num(Variation, 1) + ",E,A";
    };
    auto gga = [&](const QByteArray &talker) {
        return talker + "GGA," + time + ',' + lat + ',' + lon + ",1,09,0.9,"
            + num(14.0 + std::sin(T / 60.0), 1) + ",M,51.2,M,,";
    };
    switch (item) {
    case Rmc1: input = 1; return rmc("GP");
    case Gga1: input = 1; return gga("GP");
    case Mwv2:
        input = 2;
        return "WIMWV," + dir(WindAngle) + ",R," + num(WindSpeed, 1) + ",N,A";
    case Hdg2:
        input = 2;
        // Magnetic heading, true less the easterly variation: 1.0 gives -1.1 and, wrapped, 358.9.
        return "HCHDG," + dir(wrap360(Heading - Variation)) + ",,," + num(Variation, 1) + ",E";
    case Dbt3:
        input = 3;
        return "SDDBT," + num(Depth * 3.28084, 1) + ",f," + num(Depth, 1) + ",M,"
            + num(Depth * 0.546807, 1) + ",F";
    case Dpt3: input = 3; return "SDDPT," + num(Depth, 1) + ",0.5,";
    case Ais4: input = 4; return aisPositionReport(NextVessel);
    case N2kHdt: n2kSource = N2kCompass; return "HEHDT," + dir(Heading) + ",T";
    case N2kDepth:
        n2kSource = N2kDepthSounder;
        if (TestBit(cfg.N2KOptions, 8))
            return "SDDBT," + num(Depth * 3.28084, 1) + ",f," + num(Depth, 1) + ",M,"
                + num(Depth * 0.546807, 1) + ",F";
        return "SDDPT," + num(Depth, 1) + ",0.5,";
    case N2kRmc: n2kSource = N2kGnss; return rmc("GP");
    case N2kGga: n2kSource = N2kGnss; return gga("GP");
    case N2kVtg:
        n2kSource = N2kGnss;
        return "GPVTG," + dir(Cog) + ",T," + dir(wrap360(Cog - Variation)) + ",M,"
            + num(Sog, 1) + ",N," + num(Sog * 1.852, 1) + ",K,A";
    case N2kZda:
        n2kSource = N2kGnss;
        return "GPZDA," + time + ',' + now.toString(QStringLiteral("dd,MM,yyyy")).toLatin1()
            + ",00,00";
    }
    return {};
}

QByteArray SimTraffic::next(const SimConfig &cfg, bool n2kPresent, const QDateTime &now)
{
    // The step is held between 0 and 10 seconds, so a clock set back moves nothing and a long
    // pause makes no jump in position.
    if (Last.isValid())
        advance(qBound(0.0, Last.msecsTo(now) / 1000.0, 10.0));
    Last = now;

    // Which items are on at all: NMEA 2000 ones need the interface and their generation bit.
    auto enabled = [&](ItemId id) {
        switch (id) {
        case N2kHdt: case N2kDepth: return n2kPresent;
        case N2kRmc: return n2kPresent && TestBit(cfg.N2KOptions, 0);
        case N2kGga: return n2kPresent && TestBit(cfg.N2KOptions, 1);
        case N2kVtg: return n2kPresent && TestBit(cfg.N2KOptions, 3);
        case N2kZda: return n2kPresent && TestBit(cfg.N2KOptions, 7);
        default: return true;
        }
    };
    constexpr int count = int(sizeof Rotation / sizeof Rotation[0]);
    ItemId id = Rotation[NextItem];
    // Ends because the items of the inputs are always enabled. Without the NMEA 2000 interface the
    // rotation goes from Hdg2 over N2kHdt straight to Dpt3.
    while (!enabled(id)) {
        NextItem = (NextItem + 1) % count;
        id = Rotation[NextItem];
    }
    NextItem = (NextItem + 1) % count;

    int input = 0;
    int n2kSource = -1;
    QByteArray body = build(id, cfg, now, input, n2kSource);
    const char start = id == Ais4 ? '!' : '$';
    if (id == Ais4)
        NextVessel = (NextVessel + 1) % 3;

    // The talker-ID conversion of the source; NMEA 2000 data counts as converted.
    const QString &talker = cfg.TalkerId[n2kSource >= 0 ? 4 : input - 1];
    // TalkerId holds inputs 1..4 at 0..3 and NMEA 2000 at 4. The first two characters are
    // replaced: with II, GPRMC becomes IIRMC. AIS sentences keep theirs.
    if (start == '$' && !talker.isEmpty())
        body = talker.toLatin1() + body.mid(2);

    QByteArray line;
    // Option 12 marks every sentence with its source. Inputs carry the numbers 1..4 that the
    // program's view filter and route capture use for inputs 1..4; NMEA 2000 sentences carry
    // the three-digit source address of the device that sent them.
    if (TestBit(cfg.Options, 12)) {
        QByteArray source = "s:" + cfg.TagSource.toLatin1();
        if (n2kSource >= 0)
            source += '=' + QByteArray::number(n2kSource).rightJustified(3, '0');
        else
            source += '-' + QByteArray::number(input);
        line = SimTagBlock(source);
    }
    line += SimSentence(body, start);
    return line;
}

QByteArray SimTraffic::malformed(Malformed kind)
{
    switch (kind) {
    case Garbage: {
        // Noise as after a cable plugged in: no start character, some control bytes.
        QByteArray noise;
        const int n = 8 + int(Rng.bounded(24));
        for (int i = 0; i < n; ++i) {
            // Drawn from 1 to 255, so there is no zero byte. The backslash is replaced too, as it
            // opens a TAG block.
            char c = char(Rng.bounded(1, 256));
            if (c == '$' || c == '!' || c == '\\')
                c = '#';
            noise += c;
        }
        return noise + "\r\n";
    }
    case Overlong: {
        QByteArray body = "GPTXT,01,01,02,";
        // 15 characters plus 14 for each round pass 150 after ten rounds, at 155; NMEA 0183 allows
        // 82 for a whole sentence.
        while (body.size() < 150)
            body += "OVERLONG LINE ";
        return SimSentence(body);
    }
    case StartInside: {
        // A sentence cut off mid-way by the next one: one line with two start characters.
        const QByteArray first = SimSentence("GPGLL," + angle(Lat, 2, 'N', 'S') + ',' +
                                             angle(Lon, 3, 'E', 'W') + ",120000.00,A,A");
        return first.left(first.size() / 2) + SimSentence("WIMWV,045.0,R,10.0,N,A");
    }
    case Truncated: {
        const QByteArray whole = SimSentence("SDDPT," + num(Depth, 1) + ",0.5,");
        return whole.left(whole.size() - 5); // no checksum, no line end
    }
    case MalformedKinds: break;
    }
    return {};
}
