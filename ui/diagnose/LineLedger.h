#pragma once

#include "core/AnswerTable.h"
#include "core/SentenceDecoder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <limits>

// What the received lines of one address and source say about the wiring: bad checksums,
// malformed lines, and the latest value in a few words.
struct TLineTally {
    quint64 BadChecksum = 0;
    quint64 Malformed = 0;
    QString Latest;
    QString LastFault; // the reason of the last bad line, for a tooltip
    bool Faulty() const { return BadChecksum + Malformed > 0; }
};

// Keeps a tally per address and source beside the sentence statistics, keyed as they key their
// rows. Every line is checked (cheap); the latest values are decoded only when someone asks
// (at most once a second), except AIS lines that name a ship or are parts of a message, which
// must meet in one decoder.
class TLineLedger {
public:
    static constexpr int MaxKeys = 600;
    static constexpr qint64 DecodeEveryMs = 1000;

    void SetNameLookup(TPgnDecoder::TNameLookup names) { FDecoder.SetNameLookup(std::move(names)); }
    // source: the statistics' source code (TrafficNoTag for a line without TAG block).
    void Take(const QByteArray &line, const QByteArray &address, int source, qint64 nowMs);
    // Brings the latest values up to date, decoding each changed row at most once a second.
    void Refresh(qint64 nowMs);
    const TLineTally *Find(const QByteArray &address, int source) const;
    void Clear();
    int Size() const { return int(FEntries.size()); }
    quint64 Decodes() const { return FDecodes; }

private:
    struct Entry {
        TLineTally Tally;
        QByteArray LastLine;   // the last good line not decoded yet; empty when decoded
        qint64 DecodedMs = std::numeric_limits<qint64>::min() / 2;
        qint64 LastMs = 0;
    };
    using TKey = QPair<QByteArray, int>;
    TDecodedSentence::TState decode(Entry &e, qint64 nowMs, QByteArrayView stream = {});
    void trim();

    QHash<TKey, Entry> FEntries;
    TSentenceDecoder FDecoder;
    quint64 FDecodes = 0;
};
