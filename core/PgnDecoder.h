#pragma once

#include "core/AisDecoder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// A decoded NMEA 2000 message.
struct TPgnMessage {
    bool Decoded = false;
    QString Why;
    quint32 Pgn = 0;
    int Priority = -1;
    int Source = -1;
    int Destination = 255;
    QString SourceName; // from the caller's lookup, empty when it knows none
    QString Description;
    QList<TDecodedField> Fields;
    QString Summary;
};

// Decodes "$QKPGN" sentences by canboat's PGN database (compiled-in data). The data field is the
// message read as one hexadecimal number, its first byte last, as the multiplexer writes a NAME.
class TPgnDecoder {
public:
    using TNameLookup = std::function<QString(int address)>;

    static const TPgnDecoder &Get();

    // fields: the sentence's data fields 1..3 (PGN field, attribute field, data).
    TPgnMessage Decode(const QList<QByteArray> &fields, const TNameLookup &names = {}) const;
    // The payload bytes, first byte first, as the bus carries them.
    TPgnMessage DecodePayload(quint32 pgn, const QByteArray &data) const;
    int PgnCount() const { return int(FPgns.size()); }
    QString Version() const { return FVersion; }

    struct Field {
        QString Name;
        int Bits = 0; // 0: variable length
        bool Signed = false;
        double Resolution = 1;
        qint64 Offset = 0;
        QString Unit;
        QByteArray Type;
        QByteArray Lookup;
        bool HasMatch = false;
        qint64 Match = 0;
    };
    struct Pgn {
        quint32 Number = 0;
        QString Description;
        int Length = 0;
        int Fixed = 0;
        int Repeated = 0;
        QList<Field> Fields;
    };

private:
    TPgnDecoder();
    bool decodeWith(const Pgn &def, const QByteArray &data, TPgnMessage &m, bool matchOnly) const;
    QMultiHash<quint32, int> FByNumber;
    QList<Pgn> FPgns;
    QHash<QByteArray, QHash<qint64, QString>> FLookups;
    QHash<QByteArray, QHash<qint64, QString>> FBitLookups;
    QString FVersion;
};
