/*
 * Takes sentence lines apart and frames outgoing ones. GetField works on the line behind any TAG
 * block, while ExtractTagBlock and GetTagSource deal with the block itself. Outgoing text passes
 * through OutgoingText, which FrameOutgoing completes with CR LF.
 */
#include "core/Nmea.h"

#include "core/Nmeadefs.h"

namespace {

bool isStart(char c) { return c == '!' || c == '$' || c == '\\'; }

} // namespace

int GetField(QByteArrayView line, int n, QByteArray &out)
{
    // A TAG block may hold commas of its own, so it is cut off before fields are counted.
    const qsizetype lastTag = line.lastIndexOf('\\');
    if (lastTag >= 0)
        line = line.sliced(lastTag + 1);
    if (line.size() < 7 || (line[0] != '$' && line[0] != '!') || line[line.size() - 2] != '\r'
        || line[line.size() - 1] != '\n')
        return -9;

    qsizetype pos = 1;
    // Field 0 is the address, right behind the start character. For field 1 of "$GPRMC,A" the scan
    // passes the comma at index 6 and leaves pos at 7.
    for (int commas = 0; commas < n; ++pos) {
        const char c = line[pos]; // the line ends in CR, so the scan stops before running out
        if (c == '*' || c == '\r') {
            out.clear();
            return -1;
        }
        if (c == ',')
            ++commas;
    }
    qsizetype end = pos;
    while (end < line.size() && line[end] != ',' && line[end] != '*' && line[end] != '\r')
        ++end;
    const qsizetype len = qMin<qsizetype>(end - pos, MaxFieldLength);
    out = line.sliced(pos, len).toByteArray();
    return int(len);
}

QByteArray FieldOf(QByteArrayView line, int n)
{
    QByteArray out;
    if (GetField(line, n, out) < 0)
        out.clear();
    return out;
}

int GetSentenceType(QByteArrayView address)
{
    const std::string_view a(address.data(), size_t(address.size()));
    for (size_t i = 0; i < ProprietarySentences.size(); ++i)
        if (ProprietarySentences[i] == a)
            return int(i) + 1;
    return 0;
}

bool ExtractTagBlock(QByteArrayView line, QByteArray &out)
{
    if (line.isEmpty() || line[0] != '\\')
        return false;
    const qsizetype last = line.lastIndexOf('\\');
    out = line.first(qMin<qsizetype>(last + 1, MaxFieldLength)).toByteArray();
    return true;
}

int GetTagSource(QByteArrayView tagBlock, QByteArrayView tagSource)
{
    QByteArray pattern = "s:";
    pattern += tagSource.toByteArray();
    // Only the first match counts. With the source "AB", "s:AB-2" gives 2 and "s:AB=035" gives
    // 1000 + 35 = 1035.
    const qsizetype at = tagBlock.indexOf(pattern);
    if (at < 0)
        return -1;
    const qsizetype p = at + pattern.size();
    if (p >= tagBlock.size())
        return -1;
    auto digit = [&](qsizetype i) {
        return i < tagBlock.size() && tagBlock[i] >= '0' && tagBlock[i] <= '9';
    };
    if (tagBlock[p] == '-')
        return digit(p + 1) ? tagBlock[p + 1] - '0' : -1;
    if (tagBlock[p] == '=') {
        if (!digit(p + 1) || !digit(p + 2) || !digit(p + 3))
            return -1;
        return 1000 + (tagBlock[p + 1] - '0') * 100 + (tagBlock[p + 2] - '0') * 10
            + (tagBlock[p + 3] - '0');
    }
    return -1;
}

void SetBit(quint32 &mask, int bit, bool on)
{
    // The remainder keeps the shift below 32, as a longer one is undefined; bit 33 therefore acts
    // on bit 1.
    const quint32 m = quint32(1) << (unsigned(bit) % 32);
    mask = on ? (mask | m) : (mask & ~m);
}

bool TestBit(quint32 mask, int bit) { return (mask >> (unsigned(bit) % 32)) & 1u; }

QByteArray OutgoingText(QByteArrayView text)
{
    if (text.isEmpty())
        return {};
    QByteArray s;
    s.reserve(text.size() + 3);
    if (!isStart(text[0]))
        s += '$';
    s += text.toByteArray();
    return s;
}

QByteArray FrameOutgoing(QByteArrayView text)
{
    QByteArray s = OutgoingText(text);
    // Text that needs the '$' may have at most 97 characters: 97 + 1 + 2 = 100.
    if (s.isEmpty() || s.size() + 2 > MaxOutgoingLength)
        return {};
    s += "\r\n";
    return s;
}
