#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <limits>

// Source codes of received lines as the traffic counters keep them: GetTagSource's code for a
// line with a TAG block (-1 when the block names no source we know), TrafficNoTag without one.
inline constexpr int TrafficNoTag = -2;
inline constexpr int TrafficUnknownSource = -1;
// The view filter's "Conv." entry selects this source digit.
inline constexpr int TrafficConvSource = 6;
inline constexpr int TrafficN2KSource = 1000;

// The short name of a source: "In 1" .. "In 4", "Conv.", "NMEA 2000", "unknown" for a TAG block
// that names nothing we know, and nothing at all for a line without TAG block.
QString TrafficSourceName(int source);
// As above, with the NMEA 2000 source address: "NMEA 2000 (23)".
QString TrafficSourceLongName(int source);
// An address as it can be shown: "unknown" when the line had none, control bytes as '?'.
QString TrafficAddressText(const QByteArray &address);

// The clock the counters go by: milliseconds of the monotonic clock, the same in every thread,
// so that a line can be stamped where it arrives and counted later.
inline qint64 TrafficClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One row of the statistics: a sentence address from one source.
struct TTrafficRow {
    QByteArray Address; // at most TTrafficStats::MaxAddressLength characters; empty: none
    int Source = TrafficNoTag;
    quint64 Count = 0;           // lines since the row was made
    bool RateKnown = false;      // false during the first second of counting
    double Rate = 0;             // lines per second over the last 10 s
    double CharsPerSecond = 0;   // whole lines, TAG block and CR LF included
    double SentenceCharsPerSecond = 0; // without the TAG block
    qint64 SinceLastMs = 0;      // time since the last line
};

// Counts received lines per address and source, with rates over the last ten seconds. Times are
// milliseconds of a monotonic clock that the caller passes in. Memory stays bounded whatever the
// input: at most MaxKeys rows; when a new one would exceed that, the rows seen least recently are
// dropped until TrimTo remain.
class TTrafficStats {
public:
    static constexpr int WindowSeconds = 10;
    static constexpr int MaxKeys = 300;
    static constexpr int TrimTo = 250;
    static constexpr int MaxAddressLength = 10;

    // address: field 0 of the line (empty when it has none); lineChars: the whole line as
    // received; tagChars: the length of its TAG block; nowMs: when the line arrived. Lines may
    // come a little out of order; one older than the window counts only in Count.
    void Count(const QByteArray &address, int source, int lineChars, int tagChars, qint64 nowMs);
    QList<TTrafficRow> Rows(qint64 nowMs) const;
    void Clear();

    int RowCount() const { return int(FEntries.size()); }
    quint64 DroppedRows() const { return FDropped; }
    quint64 TotalLines() const { return FTotal; }
    // Grows by one at every Clear, so that a reader knows its figures are gone.
    quint64 Generation() const { return FGeneration; }

private:
    struct Key {
        QByteArray Address;
        int Source;
        bool operator==(const Key &o) const { return Source == o.Source && Address == o.Address; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.Address, k.Source); }
    struct Bucket {
        qint64 Second = -1;
        quint32 Lines = 0;
        quint32 Chars = 0;
        quint32 TagChars = 0;
    };
    struct Entry {
        quint64 Count = 0;
        qint64 LastMs = std::numeric_limits<qint64>::min();
        std::array<Bucket, WindowSeconds> Buckets;
    };
    void Trim();

    QHash<Key, Entry> FEntries;
    qint64 FStartMs = 0;
    bool FStarted = false;
    quint64 FDropped = 0;
    quint64 FTotal = 0;
    quint64 FGeneration = 0;
};
