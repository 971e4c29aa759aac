/*
 * Loads the sentence definitions and talker names from two tab-separated resource tables and finds
 * the definition that fits a given field. The tables are read on the first call of Get. An S row
 * opens a sentence and the F rows after it add fields to it, so the order of rows matters. FIndex
 * holds each definition's position plus one, with 0 for none, which lets Find work without a
 * search.
 */
#include "core/SentenceDefs.h"

#include <QFile>

namespace {

// "11-13", "4+4n", "17,18" into the set of allowed counts.
std::bitset<128> parseCounts(const QString &text)
{
    std::bitset<128> set;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        if (item.endsWith(u'n')) {
            // "4+4n" allows 4, 8, 12 and so on up to 124. The test of step keeps a missing or zero
            // step from looping forever.
            const QStringList p = item.chopped(1).split(u'+');
            const int base = p.value(0).toInt(), step = p.value(1).toInt();
            for (int c = base; step > 0 && c < 128; c += step)
                set.set(size_t(c));
        } else if (item.contains(u'-')) {
            const int a = item.section(u'-', 0, 0).toInt(), b = item.section(u'-', 1, 1).toInt();
            // "11-13" allows 11, 12 and 13. The limit matters because bitset::set throws for a
            // position of 128 or more.
            for (int c = a; c <= b && c < 128; ++c)
                set.set(size_t(c));
        } else if (const int c = item.toInt(); c >= 0 && c < 128) {
            set.set(size_t(c));
        }
    }
    return set;
}

QList<QStringList> readTable(const QString &path)
{
    QList<QStringList> rows;
    QFile f(path);
    // A table that cannot be opened counts as empty, so lookups then find nothing.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        rows.append(line.split(u'\t'));
    }
    return rows;
}

} // namespace

const TFieldDef *TSentenceDef::Field(int n, int count) const
{
    if (n < 1)
        return nullptr;
    // The tail applies only if whole groups remain without it. With RepeatFirst 4, RepeatLength 4
    // and one tail field, 20 fields leave 20 - 3 - 1 = 16, four groups, so field 20 is Tail[0]; 19
    // fields leave 15 and have no tail.
    if (RepeatLength > 0 && !Tail.isEmpty() && count >= RepeatFirst - 1 + int(Tail.size())) {
        const int groups = count - (RepeatFirst - 1) - int(Tail.size());
        if (groups % RepeatLength == 0 && n > count - int(Tail.size()))
            return &Tail[n - (count - int(Tail.size())) - 1];
    }
    // Folds later groups onto the first: with the same numbers, field 8 becomes 4 and field 11
    // becomes 7.
    if (RepeatLength > 0 && n >= RepeatFirst + RepeatLength)
        n = RepeatFirst + (n - RepeatFirst) % RepeatLength;
    return n <= Fields.size() ? &Fields[n - 1] : nullptr;
}

const TSentenceDefs &TSentenceDefs::Get()
{
    static const TSentenceDefs defs;
    return defs;
}

TSentenceDefs::TSentenceDefs()
{
    for (const QStringList &r : readTable(QStringLiteral(":/n2k/nmea0183-sentences.tsv"))) {
        if (r.value(0) == u"S" && r.size() >= 5) {
            TSentenceDef d;
            d.Formatter = r[1].toLatin1();
            d.Name = r[2];
            d.Counts = parseCounts(r[3]);
            d.Summary = r[4];
            if (r.size() > 5 && r[5].contains(u':')) {
                d.RepeatFirst = r[5].section(u':', 0, 0).toInt();
                d.RepeatLength = r[5].section(u':', 1, 1).toInt();
            }
            const int k = key(d.Formatter);
            // FIndex entries are one byte and 0 means none, so 255 definitions is the limit.
            if (k < 0 || FDefs.size() >= 255)
                continue;
            FDefs.append(d);
            FIndex[k] = quint8(FDefs.size());
        } else if (r.value(0) == u"F" && r.size() >= 6 && !FDefs.isEmpty() && FDefs.last().Formatter == r[1].toLatin1()) {
            TSentenceDef &d = FDefs.last();
            TFieldDef fd{r[3], r[4], r[5].toLatin1(), {}};
            // Only the first "=" separates code and meaning, so a meaning may contain more of
            // them.
            for (const QString &c : r.value(6).split(u';', Qt::SkipEmptyParts))
                fd.Codes.append({c.section(u'=', 0, 0).toLatin1(), c.section(u'=', 1)});
            if (r[2] == u"t") {
                d.Tail.append(fd);
                continue;
            }
            if (r[2].toInt() != d.Fields.size() + 1)
                continue; // fields come in order; a gap would shift every name after it
            d.Fields.append(fd);
        }
    }
    for (const QStringList &r : readTable(QStringLiteral(":/n2k/nmea0183-talkers.tsv")))
        if (r.size() == 2)
            FTalkers.insert(r[0].toLatin1(), r[1]);
}
