#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct TDecodedField {
    QString Name;
    QString Value;
    QString Unit;
    QString Meaning; // what a coded value means: "A = data valid"
};

// A decoded AIS message: the fields in the order of the message, and a few words for a summary.
struct TAisMessage {
    bool Decoded = false;
    QString Why; // when not decoded
    int Type = 0;
    quint32 Mmsi = 0;
    QString Name; // ship or aid name when the message holds one
    QList<TDecodedField> Fields;
    // The position in the summary form "54 21.123 N 010 08.456 E", empty when not available.
    QString Position;
};

// Decodes an armoured AIS payload ("6-bit ASCII") with its fill bits.
TAisMessage DecodeAisPayload(QByteArrayView payload, int fillBits);

// Puts multi-part VDM/VDO messages together. Parts belong together by sequential message id,
// radio channel and part count; a group not completed within StaleMs, or beyond MaxGroups open
// at once, is dropped, so memory stays bounded whatever arrives.
class TAisAssembler {
public:
    static constexpr int MaxGroups = 16;
    static constexpr qint64 StaleMs = 10000;
    static constexpr int MaxParts = 9;

    enum class TResult { Complete, Pending, Bad };
    // fields: the VDM's data fields 1..6. On Complete, payload and fillBits hold the whole message.
    // stream: where the part came from; two receivers number their messages alike, so parts
    // join only with parts of the same stream, or of any stream when stream is empty (unknown).
    TResult Add(const QList<QByteArray> &fields, qint64 nowMs, QByteArray &payload, int &fillBits, QString &why,
                QByteArrayView stream = {});
    int PendingGroups() const { return int(FGroups.size()); }
    void Clear() { FGroups.clear(); }

private:
    struct Group {
        int Total = 0;
        qint64 StartMs = 0;
        QList<QByteArray> Parts;
        QList<bool> Have;
        int Received = 0;
        int LastFill = 0;
    };
    QHash<QByteArray, Group> FGroups;
};
