/*
 * Judges one received line by checksum and form, and puts the verdict into words. CheckLine steps
 * over the TAG blocks, then reads the sentence up to '*' once to gather checksum, comma count and
 * unprintable characters, and tests length and field count last. Just one malformation is kept,
 * while the checksum result is stored beside it. Text needs the same line passed in again for some
 * messages, because the verdict holds no copy of it.
 */
#include "core/LineVerdict.h"

#include "core/Nmea.h"
#include "core/SentenceDefs.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// NMEA 0183 allows 82 characters from the start character through CR LF. The multiplexer's own
// "$QKPGN" carries an NMEA 2000 message of up to its received line length, which is no fault.
constexpr qsizetype MaxSentenceLength = 82;

// Checks one TAG block "\...*hh\" at the start of line; returns its length, or -1 without end.
qsizetype tagBlock(QByteArrayView line, bool &checksumOk)
{
    checksumOk = true;
    // The search starts at 1 to step over the opening '\'. For "\g:1*6C\" the end is at 7, the
    // body is "g:1*6C" and 8 is returned; 0x67 ^ 0x3A ^ 0x31 gives the 6C. A block without '*'
    // passes.
    const qsizetype end = line.indexOf('\\', 1);
    if (end < 0)
        return -1;
    const QByteArrayView body = line.sliced(1, end - 1);
    const qsizetype star = body.lastIndexOf('*');
    if (star >= 0) {
        quint8 sum = 0;
        for (qsizetype i = 0; i < star; ++i)
            sum ^= quint8(body[i]);
        // The size test comes first because it guards the two index reads after it.
        if (body.size() - star != 3 || hexValue(body[star + 1]) < 0 || hexValue(body[star + 2]) < 0
            || quint8(hexValue(body[star + 1]) * 16 + hexValue(body[star + 2])) != sum)
            checksumOk = false;
    }
    return end + 1;
}

} // namespace

QByteArrayView SentenceOf(QByteArrayView line)
{
    while (!line.isEmpty() && line[0] == '\\') {
        const qsizetype end = line.indexOf('\\', 1);
        // An unclosed block yields an empty view, which also ends the loop. The result points into
        // the caller's buffer.
        line = end < 0 ? QByteArrayView() : line.sliced(end + 1);
    }
    return line;
}

TLineVerdict CheckLine(QByteArrayView line)
{
    TLineVerdict v;
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    // The first reason found stays, so the order of the tests below decides which one is reported.
    auto worse = [&v](TMalformed m) {
        if (v.Malformed == TMalformed::None)
            v.Malformed = m;
    };
    while (!line.isEmpty() && line[0] == '\\') {
        bool ok = true;
        const qsizetype n = tagBlock(line, ok);
        if (n < 0) {
            // Set directly, replacing a checksum fault of an earlier block: without the closing
            // '\' the start of the sentence cannot be found, and nothing further is checked.
            v.Malformed = TMalformed::TagWithoutEnd;
            return v;
        }
        if (!ok)
            worse(TMalformed::TagChecksum);
        line = line.sliced(n);
    }
    if (line.isEmpty() || (line[0] != '$' && line[0] != '!')) {
        worse(TMalformed::NoSentence);
        return v;
    }
    quint8 sum = 0;
    qsizetype i = 1;
    qsizetype addressEnd = -1;
    int commas = 0;
    const qsizetype size = line.size();
    bool unprintable = false;
    // The sum covers what lies between the start character and '*', both excluded. For "$AB*03" it
    // is 0x41 ^ 0x42 = 0x03, and i stops at 3.
    for (; i < size; ++i) {
        const char c = line[i];
        if (c == '*')
            break;
        if (quint8(c) < 0x20 || quint8(c) > 0x7E) {
            if (!unprintable)
                v.BadChar = quint8(c);
            unprintable = true;
        }
        if (c == ',') {
            if (commas == 0)
                addressEnd = i;
            ++commas;
        }
        sum ^= quint8(c);
    }
    v.Expected = sum;
    v.Fields = quint16(qMin(commas, 0xFFFF));
    if (i < size) {
        // '*' then exactly two hex digits end the sentence; anything else is unprintable or wrong.
        for (qsizetype j = i + 1; j < size; ++j)
            if (quint8(line[j]) < 0x20 || quint8(line[j]) > 0x7E) {
                if (!unprintable)
                    v.BadChar = quint8(line[j]);
                unprintable = true;
            }
        // Three characters from '*' on mean exactly two after it, so the reads stay inside the
        // line.
        const int hi = size - i == 3 ? hexValue(line[i + 1]) : -1;
        const int lo = size - i == 3 ? hexValue(line[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            v.Checksum = TChecksum::Wrong;
            v.Unreadable = true;
            // An unprintable character is the more telling reason when the checksum field cannot
            // be read, so it goes before ChecksumField.
            worse(unprintable ? TMalformed::Unprintable : TMalformed::ChecksumField);
        } else {
            v.Written = quint8(hi * 16 + lo);
            v.Checksum = v.Written == sum ? TChecksum::Right : TChecksum::Wrong;
        }
    }
    if (unprintable)
        worse(TMalformed::Unprintable);
    const bool qkpgn = line.startsWith("$QKPGN,");
    // The line end was stripped above, so 2 is added back whether or not CR LF was received: 80
    // remaining characters pass, 81 do not.
    if (size + 2 > (qkpgn ? qsizetype(MaxLineLength) : MaxSentenceLength))
        worse(TMalformed::TooLong);
    if (v.Malformed == TMalformed::None) {
        // The address runs from index 1 to the first comma, or to '*' or the line's end without
        // one: in "$GPGGA," the comma is at 6, which gives 5.
        const qsizetype addrLen = (addressEnd < 0 ? i : addressEnd) - 1;
        // Talker + formatter; proprietary sentences ('P...') follow their maker's rules.
        if (addrLen == 5 && line[1] != 'P') {
            // A formatter without a definition passes. The comma count equals the number of data
            // fields, and its bound is tested before it is used as an index into Counts.
            if (const TSentenceDef *d = TSentenceDefs::Get().Find(line.sliced(3, 3)))
                if (commas >= 128 || !d->Counts.test(size_t(commas)))
                    v.Malformed = TMalformed::FieldCount;
        }
    }
    return v;
}

QString TLineVerdict::Text(QByteArrayView line) const
{
    auto hex = [](quint8 b) { return QStringLiteral("*%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
    QString checksum;
    if (Checksum == TChecksum::Wrong) {
        // An unprintable character elsewhere leaves a written checksum to compare.
        checksum = Unreadable
            ? QStringLiteral("checksum unreadable, %1 expected").arg(hex(Expected))
            : QStringLiteral("checksum wrong: %1 written, %2 expected").arg(hex(Written), hex(Expected));
    }
    QString malformed;
    switch (Malformed) {
    case TMalformed::None:
        break;
    case TMalformed::NoSentence:
        malformed = QStringLiteral("no sentence: it must start with '$' or '!'");
        break;
    case TMalformed::TagWithoutEnd:
        malformed = QStringLiteral("TAG block without end");
        break;
    case TMalformed::TagChecksum:
        malformed = QStringLiteral("TAG block checksum wrong");
        break;
    case TMalformed::Unprintable:
        malformed = QStringLiteral("character 0x%1 is not printable ASCII").arg(BadChar, 2, 16, QLatin1Char('0'));
        break;
    case TMalformed::TooLong: {
        // With the default empty line this is false and the general limit is named, so callers
        // should pass the line they checked.
        const bool qkpgn = SentenceOf(line).startsWith("$QKPGN,");
        malformed = QStringLiteral("longer than %1 characters").arg(qkpgn ? MaxLineLength : MaxSentenceLength);
        break;
    }
    case TMalformed::ChecksumField:
        malformed = QStringLiteral("'*' is not followed by two hexadecimal digits");
        break;
    case TMalformed::FieldCount: {
        const QByteArrayView s = SentenceOf(line);
        // The size test covers a call without the line, where no formatter can be cut out.
        const QString name = s.size() >= 6 ? QString::fromLatin1(s.sliced(3, 3)) : QStringLiteral("the sentence");
        malformed = QStringLiteral("%1 fields, which %2 cannot have").arg(Fields).arg(name);
        break;
    }
    }
    if (!malformed.isEmpty())
        malformed = QStringLiteral("malformed: ") + malformed;
    // Both findings are reported together, except for ChecksumField, which already says why the
    // checksum could not be read.
    if (!checksum.isEmpty() && !malformed.isEmpty() && Malformed != TMalformed::ChecksumField)
        return checksum + QStringLiteral("; ") + malformed;
    return malformed.isEmpty() ? checksum : malformed;
}
