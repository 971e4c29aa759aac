#pragma once

#include "core/SentenceDecoder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The statistics of a stream of lines per address and source: counts, rate, bad checksums,
// malformed lines and the latest value in words. Decoding is kept off the line rate: a row's line
// is decoded at most once a second of its times (AIS always, so that multi-part messages join).
class TRecordingStats {
public:
    static constexpr int MaxRows = 1000;

    struct Row {
        QByteArray Address;
        QString Source; // "" without TAG block
        quint64 Count = 0;
        quint64 BadChecksum = 0;
        quint64 Malformed = 0;
        bool Timed = false;             // FirstMs and LastMs hold times
        qint64 FirstMs = -1, LastMs = -1; // the earliest and the latest time
        qint64 DecodedMs = -1;
        quint64 DecodedAt = 0;
        QByteArray LastLine;
        QString Latest;
        double Rate() const; // lines per second; < 0 when the times do not tell
    };

    explicit TRecordingStats(TPgnDecoder::TNameLookup names = {}) { FDecoder.SetNameLookup(std::move(names)); }
    // line: as received; timeMs: -1 when unknown.
    void Add(QByteArrayView line, qint64 timeMs);
    // The rows, the latest values brought up to date; in order of first appearance.
    QList<Row> Rows();

    quint64 Lines() const { return FLines; }
    quint64 NmeaLines() const { return FNmea; }
    quint64 DroppedRows() const { return FDropped; }

    // The source of a line as text: "In 2", "NMEA 2000 (23)", another tool's "s:" name, "" without TAG block.
    static QString SourceOf(QByteArrayView line);

private:
    void decode(Row &r, qint64 timeMs);
    QHash<QPair<QByteArray, QString>, int> FIndex;
    QList<Row> FRows;
    TSentenceDecoder FDecoder;
    quint64 FLines = 0, FNmea = 0, FDropped = 0;
    bool FTimed = false; // FLastTimeMs holds the last time seen
    qint64 FLastTimeMs = 0;
};
