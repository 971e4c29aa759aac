#include "core/RecordingReader.h"

namespace {

constexpr qint64 DayMs = 24 * 3600 * 1000;

bool digits(QByteArrayView s, qsizetype at, int n, int &value)
{
    value = 0;
    if (at + n > s.size())
        return false;
    for (int i = 0; i < n; ++i) {
        const char c = s[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// TAG block "c:" time, seconds (or milliseconds when it has 13 digits or more) since 1970.
qint64 tagTime(QByteArrayView line)
{
    if (line.isEmpty() || line[0] != '\\')
        return -1;
    const qsizetype end = line.indexOf('\\', 1);
    if (end < 0)
        return -1;
    const QByteArrayView tag = line.sliced(1, end - 1);
    for (qsizetype at = 0; at < tag.size();) {
        qsizetype next = tag.indexOf(',', at);
        if (next < 0)
            next = tag.indexOf('*', at);
        if (next < 0)
            next = tag.size();
        const QByteArrayView item = tag.sliced(at, next - at);
        if (item.startsWith("c:")) {
            bool ok = false;
            const qint64 v = item.sliced(2).toLongLong(&ok);
            if (ok && v >= 0)
                return item.size() - 2 >= 13 ? v : v * 1000;
            return -1;
        }
        at = next + 1;
    }
    return -1;
}

} // namespace

bool TRecordingReader::readLine(QByteArray &line, bool &tooLong)
{
    tooLong = false;
    line.clear();
    for (;;) {
        // The LF of a CR LF whose CR ended the last line (perhaps in the last read).
        if (FAfterCr && FPos < FBuffer.size()) {
            FAfterCr = false;
            if (FBuffer.at(FPos) == '\n') {
                ++FPos;
                FSeenLf = true;
            }
        }
        // Lines end at LF or CR LF; in a file without any LF, at a CR alone, as some tools write them.
        qsizetype nl = -1;
        if (FSeenLf) {
            nl = FBuffer.indexOf('\n', FPos);
        } else {
            const qsizetype cr = FBuffer.indexOf('\r', FPos);
            const qsizetype lf = QByteArrayView(FBuffer).sliced(FPos, (cr < 0 ? FBuffer.size() : cr) - FPos).indexOf('\n');
            FSeenLf = lf >= 0;
            nl = lf >= 0 ? FPos + lf : cr;
        }
        if (nl >= 0) {
            const qsizetype len = nl - FPos;
            if (!tooLong && line.size() + len <= MaxLine)
                line += QByteArrayView(FBuffer).sliced(FPos, len);
            else
                tooLong = true;
            FAfterCr = FBuffer.at(nl) == '\r';
            FPos = nl + 1;
            return true;
        }
        // No end in the buffer: keep what belongs to the line, read more.
        const qsizetype rest = FBuffer.size() - FPos;
        if (!tooLong && line.size() + rest <= MaxLine)
            line += QByteArrayView(FBuffer).sliced(FPos, rest);
        else
            tooLong = true;
        FBuffer.resize(64 * 1024);
        const qint64 n = FDevice->read(FBuffer.data(), FBuffer.size());
        FBuffer.resize(n > 0 ? n : 0);
        FPos = 0;
        if (n <= 0)
            return !line.isEmpty() || tooLong;
    }
}

qint64 TRecordingReader::timeOf(QByteArrayView, bool, int hh, int mm, int ss, int zzz)
{
    qint64 t = ((hh * 60 + mm) * 60 + ss) * 1000 + zzz;
    // A diagnostic log holds the time of day only; a time far earlier than the last one is the next day.
    if (FLastDayMs >= 0 && t + DayMs / 2 < FLastDayMs)
        ++FDays;
    FLastDayMs = t;
    t += FDays * DayMs;
    if (!FHaveTime) {
        FHaveTime = true;
        FFirstMs = t;
    }
    return t - FFirstMs;
}

bool TRecordingReader::Next(TRecordedLine &out)
{
    QByteArray line;
    bool tooLong = false;
    if (!readLine(line, tooLong))
        return false;
    out = TRecordedLine{};
    out.Number = ++FLines;
    if (tooLong) {
        out.Kind = TRecordedLine::TKind::TooLong;
        return true;
    }
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    // A text editor's UTF-8 byte order mark would hide the first sentence.
    if (out.Number == 1 && line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    QByteArrayView text(line);
    // Diagnostic log: '[' hh:mm:ss.zzz ' ' channel direction "] " text.
    int hh, mm, ss, zzz;
    if (text.size() > 16 && text[0] == '[' && digits(text, 1, 2, hh) && text[3] == ':' && digits(text, 4, 2, mm)
        && text[6] == ':' && digits(text, 7, 2, ss) && text[9] == '.' && digits(text, 10, 3, zzz) && text[13] == ' ') {
        const qsizetype close = text.indexOf("] ", 14);
        if (close > 0 && close <= 14 + 5 && hh < 24 && mm < 60 && ss < 60) {
            const QByteArrayView tags = text.sliced(14, close - 14);
            out.TimeMs = timeOf(text, true, hh, mm, ss, zzz);
            out.Kind = tags.endsWith("->") ? TRecordedLine::TKind::Sent : TRecordedLine::TKind::Sentence;
            text = text.sliced(close + 2);
        }
    }
    bool binary = false;
    for (char c : text)
        if (c == 0 || (quint8(c) < 0x20 && c != '\t'))
            binary = true;
    out.Line = text.toByteArray() + "\r\n";
    if (out.Kind != TRecordedLine::TKind::Sent) {
        const char first = text.isEmpty() ? 0 : text[0];
        if (binary)
            out.Kind = TRecordedLine::TKind::Binary;
        else if (first == '$' || first == '!' || first == '\\')
            out.Kind = TRecordedLine::TKind::Sentence;
        else if (first == '#')
            out.Kind = TRecordedLine::TKind::Comment;
        else
            out.Kind = TRecordedLine::TKind::Other;
    }
    if (binary)
        ++FBinary;
    if (out.Kind == TRecordedLine::TKind::Sentence) {
        ++FSentences;
        if (out.TimeMs < 0) {
            const qint64 c = tagTime(text);
            if (c >= 0) {
                if (!FHaveTime) {
                    FHaveTime = true;
                    FFirstMs = c;
                }
                out.TimeMs = c - FFirstMs;
            }
        }
    }
    return true;
}
