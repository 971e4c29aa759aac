#include "core/RecordingStats.h"

#include "core/LineVerdict.h"
#include "core/Nmea.h"
#include "core/TrafficStats.h"

namespace {

// An address as NMEA writes one: 2 to 10 capitals or digits after '$' or '!', then ',' or '*'.
QByteArray addressOf(QByteArrayView line, bool &nmea)
{
    nmea = false;
    line = SentenceOf(line); // as the line check reads it, so that a stray '\\' leaves the line its address
    if (line.isEmpty() || (line[0] != '$' && line[0] != '!'))
        return {};
    qsizetype i = 1;
    while (i < line.size() && i <= 11 && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= '0' && line[i] <= '9')))
        ++i;
    const QByteArray address = line.sliced(1, qMin<qsizetype>(i - 1, TTrafficStats::MaxAddressLength)).toByteArray();
    nmea = i >= 3 && i <= 11 && i < line.size() && (line[i] == ',' || line[i] == '*');
    return address;
}

} // namespace

double TRecordingStats::Row::Rate() const
{
    if (!Timed || LastMs <= FirstMs || Count < 2)
        return -1;
    return double(Count - 1) * 1000.0 / double(LastMs - FirstMs);
}

QString TRecordingStats::SourceOf(QByteArrayView line)
{
    if (line.isEmpty() || line[0] != '\\')
        return {};
    const qsizetype end = line.indexOf('\\', 1);
    if (end < 0)
        return QStringLiteral("unknown");
    const QByteArrayView tag = line.first(end + 1);
    const qsizetype at = tag.indexOf("s:");
    if (at < 0 || (at > 1 && tag[at - 1] != ','))
        return QStringLiteral("unknown");
    qsizetype stop = at + 2;
    while (stop < tag.size() && tag[stop] != ',' && tag[stop] != '*' && tag[stop] != '\\')
        ++stop;
    const QByteArrayView value = tag.sliced(at + 2, stop - at - 2);
    // The multiplexer writes its own name, then "-n" for an input or "=nnn" for an NMEA 2000 address.
    const qsizetype mark = qMax(value.lastIndexOf('-'), value.lastIndexOf('='));
    if (mark >= 0) {
        const int code = GetTagSource(tag, value.first(mark));
        if (code >= 0)
            return TrafficSourceLongName(code);
    }
    return QString::fromLatin1(value.first(qMin<qsizetype>(value.size(), 20)));
}

void TRecordingStats::Add(QByteArrayView line, qint64 timeMs)
{
    ++FLines;
    bool nmea = false;
    const QByteArray address = addressOf(line, nmea);
    if (!nmea)
        return;
    ++FNmea;
    const TLineVerdict v = CheckLine(line);
    const QPair<QByteArray, QString> key{address, SourceOf(line)};
    auto it = FIndex.find(key);
    if (it == FIndex.end()) {
        if (FRows.size() >= MaxRows) {
            ++FDropped;
            return;
        }
        Row r;
        r.Address = address;
        r.Source = key.second;
        FRows.append(r);
        it = FIndex.insert(key, int(FRows.size()) - 1);
    }
    Row &r = FRows[*it];
    ++r.Count;
    r.BadChecksum += v.BadChecksum();
    r.Malformed += v.IsMalformed();
    // Times before the recording's first one are negative; a clock set back widens the span.
    if (timeMs != -1) {
        FLastTimeMs = timeMs;
        FTimed = true;
        r.FirstMs = r.Timed ? qMin(r.FirstMs, timeMs) : timeMs;
        r.LastMs = r.Timed ? qMax(r.LastMs, timeMs) : timeMs;
        r.Timed = true;
    }
    if (!v.Good())
        return;
    r.LastLine = line.toByteArray();
    const bool ais = address.endsWith("VDM") || address.endsWith("VDO");
    const bool due = r.DecodedAt == 0
        || (timeMs != -1 ? qAbs(timeMs - r.DecodedMs) >= 1000 : r.Count - r.DecodedAt >= 100);
    if (ais || due)
        decode(r, timeMs);
}

void TRecordingStats::decode(Row &r, qint64 timeMs)
{
    // The clock of the AIS parts: a part without time is as late as the last time seen.
    const qint64 clock = timeMs != -1 ? timeMs : FTimed ? FLastTimeMs : qint64(FLines) * 10;
    // AIS parts join per source; a part of no known source joins any.
    const TDecodedSentence d = FDecoder.Decode(r.LastLine, clock, r.Source == u"unknown" ? QByteArray() : r.Source.toUtf8());
    r.DecodedMs = timeMs;
    r.DecodedAt = r.Count;
    if (d.Decoded() && !d.Summary.isEmpty())
        r.Latest = d.Summary;
    else if (r.Latest.isEmpty() && d.State == TDecodedSentence::TState::Failed)
        r.Latest = QStringLiteral("cannot be decoded: ") + d.Why;
    r.LastLine.squeeze();
}

QList<TRecordingStats::Row> TRecordingStats::Rows()
{
    for (Row &r : FRows)
        if (r.DecodedAt != r.Count && !r.LastLine.isEmpty() && !(r.Address.endsWith("VDM") || r.Address.endsWith("VDO")))
            decode(r, r.Timed ? r.LastMs : -1);
    return FRows;
}
