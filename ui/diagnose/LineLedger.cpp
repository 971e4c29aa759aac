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

// A whole AIS message in one line that only reports a position (types 1, 2, 3 and 18): it
// teaches the decoder no ship's name and no part of it need meet another, so it waits to be
// decoded like any other sentence. Most AIS traffic is these.
bool isLonePositionReport(QByteArrayView line)
{
    // !AIVDM,1,1,<id>,<channel>,<payload>,...: the payload's first character is the type.
    line = SentenceOf(line);
    qsizetype at = line.indexOf(',');
    if (at < 0 || line.sliced(at).first(qMin<qsizetype>(5, line.size() - at)) != ",1,1,")
        return false;
    at += 5;
    for (int skip = 0; skip < 2; ++skip) { // the message's id and the channel
        at = line.indexOf(',', at);
        if (at < 0)
            return false;
        ++at;
    }
    if (at >= line.size())
        return false;
    const char type = line[at];
    return type == '1' || type == '2' || type == '3' || type == 'B';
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
    if (!isAis(key.first) || isLonePositionReport(line)) {
        e.LastLine = line;
        return;
    }
    // Names and parts that must meet are decoded as they come, each source's parts among
    // themselves (a part of no known source joins any). A part that leaves its message waiting
    // keeps the last whole line of the row to be decoded later.
    const QByteArray waiting = std::exchange(e.LastLine, line);
    if (decode(e, nowMs, source >= 0 ? QByteArray::number(source) : QByteArray())
        == TDecodedSentence::TState::Pending)
        e.LastLine = waiting;
}

void TLineLedger::Refresh(qint64 nowMs)
{
    for (Entry &e : FEntries)
        if (!e.LastLine.isEmpty() && nowMs - e.DecodedMs >= DecodeEveryMs)
            decode(e, nowMs);
}

TDecodedSentence::TState TLineLedger::decode(Entry &e, qint64 nowMs, QByteArrayView stream)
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
    return d.State;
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
