/*
 * Builds and checks NMEA text around one checksum: SimSentence() and SimTagBlock() append it as
 * two hex digits, and SimChecksumValid() computes it again to compare. Start character, asterisk
 * and line end stay outside the sum.
 */
#include "sim/SimSentences.h"

namespace {

QByteArray hex2(quint8 v)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray s(2, '0');
    s[0] = digits[v >> 4];
    s[1] = digits[v & 0x0F];
    return s;
}

bool checksumMatches(QByteArrayView text, QByteArrayView given)
{
    // Lower-case digits in the received checksum match too, since hex2() writes capitals.
    return given.size() == 2 && hex2(SimChecksum(text)) == given.toByteArray().toUpper();
}

} // namespace

quint8 SimChecksum(QByteArrayView text)
{
    quint8 sum = 0;
    for (char c : text)
        sum ^= quint8(c);
    return sum;
}

QByteArray SimSentence(QByteArrayView body, char start)
{
    QByteArray line;
    // The six are the start character, '*', two digits, CR and LF.
    line.reserve(body.size() + 6);
    line += start;
    line += body.toByteArray();
    line += '*';
    line += hex2(SimChecksum(body));
    line += "\r\n";
    return line;
}

QByteArray SimTagBlock(QByteArrayView parameter)
{
    QByteArray block;
    block += '\\';
    block += parameter.toByteArray();
    block += '*';
    block += hex2(SimChecksum(parameter));
    block += '\\';
    return block;
}

bool SimChecksumValid(QByteArrayView line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // TAG blocks come in pairs of '\'; each holds "text*hh".
    while (line.startsWith('\\')) {
        const qsizetype close = line.indexOf('\\', 1);
        if (close < 0)
            return false;
        const QByteArrayView block = line.sliced(1, close - 1);
        const qsizetype star = block.lastIndexOf('*');
        if (star < 0 || !checksumMatches(block.first(star), block.sliced(star + 1)))
            return false;
        line = line.sliced(close + 1);
    }
    // Four is the start character plus *hh, so the shortest accepted sentence is $*00: an empty
    // body sums to 0.
    if (line.size() < 4 || (line[0] != '$' && line[0] != '!'))
        return false;
    // The last asterisk counts, so one inside the body stays part of the summed text.
    const qsizetype star = line.lastIndexOf('*');
    if (star < 0)
        return false;
    return checksumMatches(line.sliced(1, star - 1), line.sliced(star + 1));
}
