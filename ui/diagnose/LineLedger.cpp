#include "ui/diagnose/LineLedger.h"

#include "core/LineVerdict.h"
#include "core/TrafficStats.h"

#include <algorithm>
#include <vector>

namespace {

bool isAis(const QByteArray &address)
{
    return address.endsWith("VDM") || address.endsWith("VDO");
}

} // namespace

void TLineLedger::Take(const QByteArray &line, const QByteArray &address, int source, qint64 nowMs)
{
    const TKey key{address.size() > TTrafficStats::MaxAddressLength ? address.left(TTrafficStats::MaxAddressLength)
                                                                     : address,
                   source};
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        if (FEntries.size() >= MaxKeys)
            trim();
        it = FEntries.insert(key, Entry{});
    }
    Entry &e = *it;
    e.LastMs = nowMs;
    const TLineVerdict v = CheckLine(line);
    if (!v.Good()) {
        e.Tally.BadChecksum += v.BadChecksum();
        e.Tally.Malformed += v.IsMalformed();
        e.Tally.LastFault = v.Text(line);
        return;
    }
    e.LastLine = line;
    // Each source's AIS parts join among themselves; a part of no known source joins any.
    if (isAis(key.first))
        decode(e, nowMs, source >= 0 ? QByteArray::number(source) : QByteArray());
}

void TLineLedger::Refresh(qint64 nowMs)
{
    for (Entry &e : FEntries)
        if (!e.LastLine.isEmpty() && nowMs - e.DecodedMs >= DecodeEveryMs)
            decode(e, nowMs);
}

void TLineLedger::decode(Entry &e, qint64 nowMs, QByteArrayView stream)
{
    ++FDecodes;
    const TDecodedSentence d = FDecoder.Decode(e.LastLine, nowMs, stream);
    e.LastLine.clear();
    e.DecodedMs = nowMs;
    if (d.Decoded() && !d.Summary.isEmpty())
        e.Tally.Latest = d.Summary;
    else if (d.State == TDecodedSentence::TState::Failed)
        e.Tally.Latest = QStringLiteral("cannot be decoded: ") + d.Why;
    // A pending AIS part keeps the last whole message's words.
}

const TLineTally *TLineLedger::Find(const QByteArray &address, int source) const
{
    const auto it = FEntries.constFind(TKey{address, source});
    return it == FEntries.cend() ? nullptr : &it->Tally;
}

void TLineLedger::Clear()
{
    FEntries.clear();
    FDecoder.Clear();
}

void TLineLedger::trim()
{
    // As the statistics do: the rows heard least recently go, a quarter at a time. Exactly a
    // quarter: a burst of new addresses in one millisecond must not take every row with it.
    std::vector<std::pair<qint64, TKey>> byAge;
    byAge.reserve(size_t(FEntries.size()));
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it)
        byAge.emplace_back(it->LastMs, it.key());
    const size_t cut = qMax<size_t>(1, byAge.size() / 4);
    std::nth_element(byAge.begin(), byAge.begin() + qsizetype(cut - 1), byAge.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < cut; ++i)
        FEntries.remove(byAge[i].second);
}
