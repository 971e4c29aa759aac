#pragma once

#include "core/AisDecoder.h"
#include "core/LineVerdict.h"
#include "core/PgnDecoder.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One received line in words: talker, sentence, each field with name, value, unit and meaning.
struct TDecodedSentence {
    enum class TState { Decoded, Pending, Failed };
    TState State = TState::Failed;
    QString Why; // Failed: the reason; Pending: what is still missing
    TLineVerdict Verdict;
    QByteArray Address;
    QString Talker, TalkerName, Sentence, SentenceName;
    QList<TDecodedField> Fields;
    QString Summary; // a few words for a "latest" column

    bool Decoded() const { return State == TState::Decoded; }
    // "cannot be decoded: why" when it failed; otherwise the sentence, one field a line.
    QString Text() const;
};

// Decodes NMEA 0183 sentences (definitions compiled in as data), AIS VDM/VDO payloads with
// multi-part messages, and "$QKPGN" NMEA 2000 messages. Keeps only the AIS parts waiting for
// their group and the last names heard per MMSI, both bounded.
class TSentenceDecoder {
public:
    static constexpr int MaxShipNames = 1000;

    void SetNameLookup(TPgnDecoder::TNameLookup names) { FNames = std::move(names); }
    // line: as received, TAG block and CR LF optional. nowMs: a monotonic clock, for stale AIS parts.
    // stream: the line's source, so that AIS parts of two receivers are never joined.
    TDecodedSentence Decode(QByteArrayView line, qint64 nowMs = 0, QByteArrayView stream = {});
    const TAisAssembler &Assembler() const { return FAis; }
    void Clear();

private:
    void decodeAis(TDecodedSentence &d, const QList<QByteArray> &fields, qint64 nowMs, QByteArrayView stream);
    TAisAssembler FAis;
    TPgnDecoder::TNameLookup FNames;
    QHash<quint32, QString> FShipNames;
};
