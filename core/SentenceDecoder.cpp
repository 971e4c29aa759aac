/*
 * Turns one received line into named fields and a short summary. Decode checks the line, cuts it
 * down to address and data fields, and then takes one of three ways: QKPGN goes to the PGN
 * decoder, VDM and VDO go through decodeAis, and other known sentences are described by their
 * definition alone. The state starts as Failed, so an early return only has to set Why, and each
 * successful way sets the state itself. AIS parts and ship names are kept between calls, so the
 * result for an AIS line can depend on the lines before it.
 */
#include "core/SentenceDecoder.h"

#include "core/SentenceDefs.h"

#include <QRegularExpression>

namespace {

// "5421.123" as "54 21.123"; lon with three degree digits. Empty when it is no such number.
QString degMin(const QByteArray &v, int degDigits)
{
    const qsizetype dot = v.indexOf('.');
    const qsizetype intLen = dot < 0 ? v.size() : dot;
    // The whole part must be the degrees plus exactly two digits of minutes: four digits for a
    // latitude, five for a longitude.
    if (intLen < degDigits + 2 || intLen > degDigits + 2)
        return {};
    // A sign, blank or letter means this is no position; the empty result makes shown() fall back
    // to the text as received.
    for (char c : v)
        if (!(c >= '0' && c <= '9') && c != '.')
            return {};
    return QString::fromLatin1(v.left(degDigits)) + u' ' + QString::fromLatin1(v.mid(degDigits));
}

// "123519.00" becomes "12:35:19.00 UTC"; decimals stay with the seconds. Fewer than six characters
// give an empty result, and shown() then keeps the raw text.
QString timeText(const QByteArray &v)
{
    if (v.size() < 6)
        return {};
    return QString::fromLatin1(v.left(2) + ':' + v.mid(2, 2) + ':' + v.mid(4)) + QStringLiteral(" UTC");
}

// The value as shown: positions in degrees and minutes, times with colons, the rest as written.
QString shown(const TFieldDef *def, const QByteArray &v)
{
    // def is null for a field the definition does not cover. Such a value, like one that does not
    // fit its type, is shown as received and not dropped.
    if (def && !v.isEmpty()) {
        if (def->Type == "lat" || def->Type == "lon") {
            const QString s = degMin(v, def->Type == "lat" ? 2 : 3);
            if (!s.isEmpty())
                return s;
        } else if (def->Type == "time") {
            const QString s = timeText(v);
            if (!s.isEmpty())
                return s;
        } else if (def->Type == "date" && v.size() == 6) {
            // "230394" becomes "23.03.94".
            return QString::fromLatin1(v.left(2) + '.' + v.mid(2, 2) + '.' + v.mid(4));
        }
    }
    return QString::fromLatin1(v);
}

} // namespace

QString TDecodedSentence::Text() const
{
    if (State == TState::Failed)
        return QStringLiteral("cannot be decoded: ") + Why;
    QStringList lines;
    lines << QStringLiteral("%1 (%2): %3 (%4)").arg(Talker, TalkerName.isEmpty() ? QStringLiteral("unknown talker") : TalkerName,
                                                     Sentence, SentenceName);
    for (const TDecodedField &f : Fields) {
        QString l = f.Name + QStringLiteral(": ") + (f.Value.isEmpty() ? QStringLiteral("(empty)") : f.Value);
        if (!f.Unit.isEmpty())
            l += u' ' + f.Unit;
        if (!f.Meaning.isEmpty())
            l += QStringLiteral(" (") + f.Meaning + u')';
        lines << l;
    }
    // A pending AIS part lists the fields it has, then what is still missing.
    if (State == TState::Pending)
        lines << Why;
    return lines.join(u'\n');
}

// Forgets what was learned from earlier lines; the name lookup set by SetNameLookup stays.
void TSentenceDecoder::Clear()
{
    FAis.Clear();
    FShipNames.clear();
}

TDecodedSentence TSentenceDecoder::Decode(QByteArrayView line, qint64 nowMs, QByteArrayView stream)
{
    TDecodedSentence d;
    d.Verdict = CheckLine(line);
    // Only these two verdicts end the decoding here; the verdict is kept in the result either way.
    // Its text is made from the line as received, so this must come before the trimming below.
    if (d.Verdict.BadChecksum() || d.Verdict.IsMalformed()) {
        d.Why = d.Verdict.Text(line);
        return d;
    }
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    line = SentenceOf(line);
    const qsizetype star = line.indexOf('*');
    if (star >= 0)
        line = line.first(star);
    // sliced(1) below needs at least one character.
    if (line.isEmpty()) {
        d.Why = QStringLiteral("there is no sentence");
        return d;
    }
    // Drops the start character. split() gives at least one part, so takeFirst() is valid even
    // without a comma; afterwards fields[0] is data field 1.
    QList<QByteArray> fields = line.sliced(1).toByteArray().split(',');
    d.Address = fields.takeFirst();
    // Must precede the length test and the talker split: a proprietary address may also have five
    // characters, but its first two are no talker.
    if (d.Address.startsWith('P')) {
        d.Why = QStringLiteral("%1 is a proprietary sentence").arg(QString::fromLatin1(d.Address));
        return d;
    }
    if (d.Address.size() != 5) {
        d.Why = QStringLiteral("the address \"%1\" is not a talker and a sentence").arg(QString::fromLatin1(d.Address.left(20)));
        return d;
    }
    d.Talker = QString::fromLatin1(d.Address.left(2));
    d.Sentence = QString::fromLatin1(d.Address.mid(2));
    const TSentenceDefs &defs = TSentenceDefs::Get();
    d.TalkerName = defs.TalkerName(d.Address.left(2));
    // Handled before the lookup of definitions, because the PGN decoder names the fields of this
    // sentence itself.
    if (d.Address == "QKPGN") {
        d.SentenceName = QStringLiteral("NMEA 2000 message");
        const TPgnMessage m = TPgnDecoder::Get().Decode(fields, FNames);
        if (!m.Decoded) {
            d.Why = m.Why;
            return d;
        }
        const QString src = m.SourceName.isEmpty() ? QString::number(m.Source) : QStringLiteral("%1 (%2)").arg(m.Source).arg(m.SourceName);
        d.Fields << TDecodedField{QStringLiteral("PGN"), QString::number(m.Pgn), {}, m.Description}
                 << TDecodedField{QStringLiteral("Priority"), QString::number(m.Priority), {}, {}}
                 << TDecodedField{QStringLiteral("Source address"), src, {}, {}};
        // 255 is the NMEA 2000 address for all devices, so there is no single destination to show.
        if (m.Destination != 255)
            d.Fields << TDecodedField{QStringLiteral("Destination address"), QString::number(m.Destination), {}, {}};
        d.Fields += m.Fields;
        d.Summary = m.Summary;
        d.State = TDecodedSentence::TState::Decoded;
        return d;
    }
    const TSentenceDef *def = defs.Find(d.Address.mid(2));
    if (!def) {
        d.Why = QStringLiteral("%1 is a sentence this program does not know").arg(d.Sentence);
        return d;
    }
    d.SentenceName = def->Name;
    for (int i = 0; i < fields.size(); ++i) {
        // Definitions count fields from 1. The total is passed as well, since it decides whether
        // the last fields are a tail or part of a repeated group.
        const TFieldDef *fd = def->Field(i + 1, int(fields.size()));
        const QByteArray &v = fields[i];
        TDecodedField out{fd ? fd->Name : QStringLiteral("Field %1").arg(i + 1), shown(fd, v), fd ? fd->Unit : QString(), {}};
        if (fd && fd->Type == "code" && !v.isEmpty()) {
            // The meaning repeats the code, as in "A = ...", because the value may be shown far
            // from it; an unlisted code is said to be unknown.
            for (const auto &c : fd->Codes)
                if (c.first == v)
                    out.Meaning = QString::fromLatin1(v) + QStringLiteral(" = ") + c.second;
            if (out.Meaning.isEmpty())
                out.Meaning = QStringLiteral("no known meaning");
        }
        // A unit behind an empty field would look like a reading.
        if (v.isEmpty())
            out.Unit.clear();
        d.Fields << out;
    }
    // By now d.Fields holds the fields of the carrying sentence; decodeAis appends the message's
    // own fields to them or clears them on failure.
    if (d.Sentence == u"VDM" || d.Sentence == u"VDO") {
        decodeAis(d, fields, nowMs, stream);
        return d;
    }
    // The summary: {n} is field n as shown.
    QString s = def->Summary;
    static const QRegularExpression ref(QStringLiteral("\\{(\\d+)\\}"));
    QString summary;
    qsizetype at = 0;
    bool any = false;
    // Copies the text between references and replaces each one; at is the end of the last
    // reference. With field 1 "5" and field 3 empty, "{1} of {3}" becomes "5 of -".
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const auto mt = it.next();
        summary += s.mid(at, mt.capturedStart() - at);
        const int n = mt.captured(1).toInt();
        // d.Fields has one entry for each received field, so checking n against fields.size() is
        // enough; a number out of range counts as empty.
        const QString v = n >= 1 && n <= fields.size() ? d.Fields[n - 1].Value : QString();
        summary += v.isEmpty() ? QStringLiteral("-") : v.endsWith(QStringLiteral(" UTC")) ? v.chopped(4) : v;
        any = any || !v.isEmpty();
        at = mt.capturedEnd();
    }
    // An instrument that sends empty fields says nothing yet; dashes alone would read as a value.
    d.Summary = any ? (summary + s.mid(at)).simplified() : QStringLiteral("no data");
    d.State = TDecodedSentence::TState::Decoded;
    return d;
}

// Hands one part to the assembler and decodes the payload once its group is complete. On failure
// the fields set by Decode are cleared; a pending part keeps them.
void TSentenceDecoder::decodeAis(TDecodedSentence &d, const QList<QByteArray> &fields, qint64 nowMs, QByteArrayView stream)
{
    QByteArray payload;
    int fill = 0;
    QString why;
    switch (FAis.Add(fields, nowMs, payload, fill, why, stream)) {
    case TAisAssembler::TResult::Bad:
        d.State = TDecodedSentence::TState::Failed;
        d.Why = why;
        d.Fields.clear();
        return;
    case TAisAssembler::TResult::Pending:
        d.State = TDecodedSentence::TState::Pending;
        d.Why = why;
        // Data field 1 is the number of parts and field 2 the number of this one, hence the
        // swapped order. value() gives an empty text if a field is absent.
        d.Summary = QStringLiteral("AIS part %1 of %2").arg(QString::fromLatin1(fields.value(1)), QString::fromLatin1(fields.value(0)));
        return;
    case TAisAssembler::TResult::Complete:
        break;
    }
    const TAisMessage m = DecodeAisPayload(payload, fill);
    if (!m.Decoded) {
        d.State = TDecodedSentence::TState::Failed;
        d.Why = m.Why;
        d.Fields.clear();
        return;
    }
    d.Fields += m.Fields;
    QString name = m.Name;
    if (!name.isEmpty()) {
        // When the table is full, a ship not yet in it empties the whole table; names return as
        // they are heard again. A ship already listed only has its entry replaced.
        if (FShipNames.size() >= MaxShipNames && !FShipNames.contains(m.Mmsi))
            FShipNames.clear();
        FShipNames.insert(m.Mmsi, name);
    } else {
        // Messages without a name, such as position reports, borrow the one heard earlier for the
        // same MMSI.
        name = FShipNames.value(m.Mmsi);
    }
    d.Summary = QStringLiteral("AIS %1").arg(m.Mmsi);
    // The name comes first, the position only stands in for it, and with neither the MMSI is left
    // alone.
    if (!name.isEmpty())
        d.Summary += u' ' + name;
    else if (!m.Position.isEmpty())
        d.Summary += u' ' + m.Position;
    d.State = TDecodedSentence::TState::Decoded;
}
