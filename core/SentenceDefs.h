#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <bitset>

// One field of an NMEA 0183 sentence as the definitions describe it.
struct TFieldDef {
    QString Name;
    QString Unit;
    QByteArray Type; // num, time, date, lat, lon, code, text
    QList<QPair<QByteArray, QString>> Codes; // coded value, its meaning
};

struct TSentenceDef {
    QByteArray Formatter; // "GGA"
    QString Name;
    std::bitset<128> Counts; // allowed numbers of data fields
    QString Summary;
    int RepeatFirst = 0; // fields from RepeatFirst on repeat in groups of RepeatLength
    int RepeatLength = 0;
    QList<TFieldDef> Fields; // index 0 is field 1
    QList<TFieldDef> Tail;   // fields that may follow the last whole repeated group

    // The definition of data field n (1-based) of a sentence with count data fields, following a
    // repeated group and its tail; nullptr past the end.
    const TFieldDef *Field(int n, int count) const;
};

// The sentence definitions and talker names, read once from the compiled-in data files.
class TSentenceDefs {
public:
    static const TSentenceDefs &Get();

    // nullptr for a formatter without definition. formatter: three capital letters.
    const TSentenceDef *Find(QByteArrayView formatter) const
    {
        const int k = key(formatter);
        return k < 0 || FIndex[k] == 0 ? nullptr : &FDefs[FIndex[k] - 1];
    }
    QString TalkerName(QByteArrayView talker) const { return FTalkers.value(talker.toByteArray()); }
    const QList<TSentenceDef> &All() const { return FDefs; }

    static int key(QByteArrayView f)
    {
        if (f.size() != 3)
            return -1;
        int k = 0;
        for (char c : f) {
            if (c < 'A' || c > 'Z')
                return -1;
            k = k * 26 + (c - 'A');
        }
        return k;
    }

private:
    TSentenceDefs();
    QList<TSentenceDef> FDefs;
    std::array<quint8, 26 * 26 * 26> FIndex{};
    QHash<QByteArray, QString> FTalkers;
};
