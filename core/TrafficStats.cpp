#include "core/TrafficStats.h"

#include <algorithm>
#include <vector>

namespace {

qint64 secondOf(qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

} // namespace

QString TrafficSourceName(int source)
{
    if (source == TrafficNoTag)
        return {};
    // Every tagged monitor line carries one of these: shared texts, not one made per line.
    static const QString inputs[4] = {QStringLiteral("In 1"), QStringLiteral("In 2"), QStringLiteral("In 3"),
                                      QStringLiteral("In 4")};
    if (source >= 1 && source <= 4)
        return inputs[source - 1];
    if (source == TrafficConvSource)
        return QStringLiteral("Conv.");
    if (source >= TrafficN2KSource)
        return QStringLiteral("NMEA 2000");
    return QStringLiteral("unknown");
}

QString TrafficSourceLongName(int source)
{
    if (source >= TrafficN2KSource)
        return QStringLiteral("NMEA 2000 (%1)").arg(source - TrafficN2KSource);
    return TrafficSourceName(source);
}

QString TrafficAddressText(const QByteArray &address)
{
    if (address.isEmpty())
        return QStringLiteral("unknown");
    QString text = QString::fromLatin1(address);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return text;
}

void TTrafficStats::Count(const QByteArray &address, int source, int lineChars, int tagChars,
                          qint64 nowMs)
{
    if (!FStarted || nowMs < FStartMs) {
        FStarted = true;
        FStartMs = nowMs;
    }
    ++FTotal;
    // A noisy line may carry an address field of any length; the table carries ten characters.
    Key key{address.size() > MaxAddressLength ? address.left(MaxAddressLength) : address, source};
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        if (FEntries.size() >= MaxKeys)
            Trim();
        it = FEntries.insert(key, Entry{});
    }
    Entry &e = *it;
    ++e.Count;
    e.LastMs = qMax(e.LastMs, nowMs);
    const qint64 second = secondOf(nowMs);
    Bucket &b = e.Buckets[size_t(second % WindowSeconds + WindowSeconds) % WindowSeconds];
    // A line stamped when it arrived may be handled late, after newer ones: one older than the
    // second its slot now holds is beyond the window and must not wipe the newer figures.
    if (b.Second > second)
        return;
    if (b.Second != second)
        b = Bucket{second, 0, 0, 0};
    ++b.Lines;
    b.Chars += quint32(qMax(0, lineChars));
    b.TagChars += quint32(qBound(0, tagChars, qMax(0, lineChars)));
}

void TTrafficStats::Trim()
{
    // Drop a batch at a time, so that a stream of ever new addresses sorts once per batch.
    std::vector<std::pair<qint64, Key>> byAge;
    byAge.reserve(size_t(FEntries.size()));
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it)
        byAge.emplace_back(it->LastMs, it.key());
    const size_t drop = byAge.size() > size_t(TrimTo) ? byAge.size() - size_t(TrimTo) : 0;
    std::nth_element(byAge.begin(), byAge.begin() + qsizetype(drop), byAge.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < drop; ++i)
        FEntries.remove(byAge[i].second);
    FDropped += drop;
}

QList<TTrafficRow> TTrafficStats::Rows(qint64 nowMs) const
{
    QList<TTrafficRow> rows;
    rows.reserve(FEntries.size());
    const qint64 second = secondOf(nowMs);
    const qint64 windowStart = qMax(FStartMs, (second - (WindowSeconds - 1)) * 1000);
    const qint64 spanMs = nowMs - windowStart;
    const bool known = FStarted && spanMs >= 1000;
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it) {
        TTrafficRow row;
        row.Address = it.key().Address;
        row.Source = it.key().Source;
        row.Count = it->Count;
        row.SinceLastMs = qMax<qint64>(0, nowMs - it->LastMs);
        row.RateKnown = known;
        if (known) {
            quint64 lines = 0, chars = 0, tagChars = 0;
            for (const Bucket &b : it->Buckets) {
                if (b.Second > second - WindowSeconds && b.Second <= second) {
                    lines += b.Lines;
                    chars += b.Chars;
                    tagChars += b.TagChars;
                }
            }
            const double span = double(spanMs) / 1000.0;
            row.Rate = double(lines) / span;
            row.CharsPerSecond = double(chars) / span;
            row.SentenceCharsPerSecond = double(chars - tagChars) / span;
        }
        rows.append(row);
    }
    return rows;
}

void TTrafficStats::Clear()
{
    FEntries.clear();
    FStarted = false;
    FDropped = 0;
    FTotal = 0;
    ++FGeneration;
}
