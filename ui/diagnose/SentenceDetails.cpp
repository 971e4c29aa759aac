#include "ui/diagnose/SentenceDetails.h"

#include "ui/Named.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

bool aisLine(const QByteArray &line)
{
    const QByteArrayView s = SentenceOf(line);
    return s.size() > 6 && s[0] == '!' && (s.sliced(3, 3) == "VDM" || s.sliced(3, 3) == "VDO");
}

// The source a line's TAG block names ("s:..."), so that the parts of two receivers are never
// joined; empty when it names none (TAG blocks not shown).
QByteArray tagSource(const QByteArray &line)
{
    const QByteArrayView tags = QByteArrayView(line).first(line.size() - SentenceOf(line).size());
    for (qsizetype at = tags.indexOf("s:"); at >= 0; at = tags.indexOf("s:", at + 1)) {
        if (at > 0 && tags[at - 1] != ',' && tags[at - 1] != '\\')
            continue;
        qsizetype stop = at + 2;
        while (stop < tags.size() && tags[stop] != ',' && tags[stop] != '*' && tags[stop] != '\\')
            ++stop;
        return tags.sliced(at + 2, stop - at - 2).toByteArray();
    }
    return {};
}

// Which message an AIS part belongs to: its count of parts, message id and channel.
QByteArray partGroup(const QByteArray &line)
{
    QByteArrayView s = SentenceOf(line);
    if (const qsizetype star = s.indexOf('*'); star >= 0)
        s = s.first(star);
    const QList<QByteArray> f = s.toByteArray().split(',');
    return f.value(1) + ',' + f.value(3) + ',' + f.value(4);
}

} // namespace

TDecodedSentence TSentenceDetails::DecodeInContext(const QStringList &lines, int index,
                                                   const TPgnDecoder::TNameLookup &names)
{
    TSentenceDecoder decoder;
    decoder.SetNameLookup(names);
    if (index < 0 || index >= lines.size())
        return {};
    const QByteArray chosen = lines[index].toLatin1();
    if (!aisLine(chosen))
        return decoder.Decode(chosen);
    // The parts before it, in order, then the chosen one; while that waits for later parts,
    // the lines after it until its message is whole or fails. The clock counts lines, so that no
    // group goes stale within the few lines looked at.
    for (int i = qMax(0, index - AisContext); i < index; ++i) {
        const QByteArray l = lines[i].toLatin1();
        if (aisLine(l))
            decoder.Decode(l, i, tagSource(l));
    }
    const QByteArray source = tagSource(chosen);
    TDecodedSentence d = decoder.Decode(chosen, index, source);
    // Only the later parts of the chosen one's message: another message completed meanwhile (a
    // single-part one, or one interleaved) is not this line's.
    const QByteArray group = partGroup(chosen);
    for (int i = index + 1; d.State == TDecodedSentence::TState::Pending && i < lines.size() && i <= index + AisContext;
         ++i) {
        const QByteArray l = lines[i].toLatin1();
        if (!aisLine(l) || partGroup(l) != group)
            continue;
        const QByteArray lSource = tagSource(l);
        if (!source.isEmpty() && !lSource.isEmpty() && lSource != source)
            continue;
        TDecodedSentence later = decoder.Decode(l, i, lSource);
        if (later.State != TDecodedSentence::TState::Pending) {
            // The chosen part's own fields, then the whole message's. A later part that fails
            // says nothing of this one.
            if (later.Decoded()) {
                const qsizetype own = d.Fields.size();
                d.Fields += later.Fields.mid(qMin(own, later.Fields.size()));
                d.Summary = later.Summary;
                d.State = TDecodedSentence::TState::Decoded;
                d.Why.clear();
            }
            break;
        }
    }
    return d;
}

TSentenceDetails::TSentenceDetails(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("SentenceDetails"));
    setWindowTitle(QStringLiteral("Sentence Details"));
    resize(640, 440);

    lblDetailsLine = named<QLabel>("lblDetailsLine", this);
    lblDetailsLine->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lblDetailsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDetailsLine->setWordWrap(true);
    lblDetailsTitle = named<QLabel>("lblDetailsTitle", this);
    QFont bold = lblDetailsTitle->font();
    bold.setBold(true);
    lblDetailsTitle->setFont(bold);
    lblDetailsTitle->setWordWrap(true);
    lblDetailsVerdict = named<QLabel>("lblDetailsVerdict", this);
    lblDetailsVerdict->setWordWrap(true);

    grdDetails = named<QTableWidget>("grdDetails", this);
    grdDetails->setColumnCount(4);
    grdDetails->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Unit"), QStringLiteral("Meaning")});
    grdDetails->verticalHeader()->hide();
    grdDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDetails->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDetails->horizontalHeader()->setStretchLastSection(true);
    grdDetails->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);


    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblDetailsLine);
    lay->addWidget(lblDetailsTitle);
    lay->addWidget(lblDetailsVerdict);
    lay->addWidget(grdDetails, 1);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    ShowLine({}, -1);
}

void TSentenceDetails::ShowLine(const QStringList &lines, int index)
{
    FLine = index >= 0 && index < lines.size() ? lines[index] : QString();
    FShown = DecodeInContext(lines, index, FNames);
    grdDetails->setRowCount(0);
    lblDetailsLine->setText(FLine.isEmpty() ? QStringLiteral("Click a line of the monitor to see it decoded.") : FLine);
    lblDetailsVerdict->clear();
    lblDetailsVerdict->setVisible(false);
    if (FLine.isEmpty()) {
        lblDetailsTitle->clear();
        return;
    }
    if (FShown.State == TDecodedSentence::TState::Failed) {
        lblDetailsTitle->setText(FShown.Text());
        return;
    }
    lblDetailsTitle->setText(QStringLiteral("%1 (%2): %3 (%4)")
                                 .arg(FShown.Talker,
                                      FShown.TalkerName.isEmpty() ? QStringLiteral("unknown talker") : FShown.TalkerName,
                                      FShown.Sentence, FShown.SentenceName));
    QStringList notes;
    if (FShown.Verdict.Checksum == TChecksum::Missing)
        notes << QStringLiteral("no checksum");
    if (FShown.State == TDecodedSentence::TState::Pending)
        notes << FShown.Why;
    if (!notes.isEmpty()) {
        lblDetailsVerdict->setText(notes.join(QStringLiteral("; ")));
        lblDetailsVerdict->setVisible(true);
    }
    grdDetails->setRowCount(int(FShown.Fields.size()));
    for (int r = 0; r < FShown.Fields.size(); ++r) {
        const TDecodedField &f = FShown.Fields[r];
        const QString cells[] = {f.Name, f.Value.isEmpty() ? QStringLiteral("(empty)") : f.Value, f.Unit, f.Meaning};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            grdDetails->setItem(r, c, item);
        }
    }
    // Whole values in sight; the meaning takes what is left.
    grdDetails->resizeColumnsToContents();
    for (int c = 0; c < 3; ++c)
        grdDetails->setColumnWidth(c, qMin(grdDetails->columnWidth(c) + 8, 260));
}
