/*
 * Shows for two outputs how much of their capacity the routing uses, what pending edits would
 * change, who contributes most and what to do about it. Show() takes freshly computed budgets,
 * fills the widgets and keeps a copy, from which resizeEvent() rebuilds the advice. ShowAdvice()
 * and FitRows() share out the height: contributor rows are given up first, then routes named in
 * the advice. Most updates are first compared with what is on display, so that unchanged values
 * cost no layout or repaint.
 */
#include "ui/traffic/LoadBudgetPanel.h"

#include "ui/Named.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

TLoadBar::TLoadBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TLoadBar::sizeHint() const { return {120, fontMetrics().height() + 4}; }

QColor TLoadBar::LevelColour(TBudgetLevel level)
{
    switch (level) {
    case blNormal: return QColor(0x3c, 0xa0, 0x46);
    case blHigh: return QColor(0xf0, 0xa0, 0x00);
    case blOver: return QColor(0xd8, 0x2c, 0x20);
    case blUnknown: break;
    }
    return QColor(0xa0, 0xa0, 0xa0);
}

void TLoadBar::SetBudget(const TOutputBudget &budget)
{
    const TBudgetLevel level = budget.Level();
    const QString text = BudgetPercentText(budget);
    // Whole pixels decide whether anything changed: the budget is recomputed every second.
    const int inner = qMax(1, width() - 2);
    // With a width of 122, inner is 120, and both 50.2 and 50.7 percent give 60 pixels, so that
    // step alone repaints nothing. Loads above 100 percent stop at the full width. paintEvent()
    // scales the same way and must stay in step with this.
    auto px = [inner](double p) { return int(inner * qBound(0.0, p / 100.0, 1.0)); };
    const bool same = level == FLevel && text == FText && px(budget.Percent()) == px(FPercent)
        && px(budget.PercentUpTo()) == px(FUpTo);
    FLevel = level;
    FPercent = budget.Percent();
    FUpTo = budget.PercentUpTo();
    FText = text;
    if (same)
        return;
    setToolTip(FText);
    update();
}

void TLoadBar::SetNoData(const QString &text)
{
    if (FLevel == blUnknown && FText == text && FPercent == 0 && FUpTo == 0)
        return;
    FLevel = blUnknown;
    FPercent = 0;
    FUpTo = 0;
    FText = text;
    setToolTip(FText);
    update();
}

void TLoadBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(frame, palette().color(QPalette::Base));
    const int inner = frame.width() - 1;
    auto width = [inner](double percent) { return int(inner * qBound(0.0, percent / 100.0, 1.0)); };
    const QColor colour = LevelColour(FLevel);
    if (FLevel != blUnknown) {
        // Hatching goes first and the solid bar over it, so only the stretch from FPercent to
        // FUpTo stays hatched: with 60 and 80 percent of an inner width of 100, the 20 pixels
        // after the first 60.
        if (FUpTo > FPercent)
            p.fillRect(QRect(1, 1, width(FUpTo), frame.height() - 1), QBrush(colour, Qt::BDiagPattern));
        p.fillRect(QRect(1, 1, width(FPercent), frame.height() - 1), colour);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(frame, Qt::AlignCenter, fontMetrics().elidedText(FText, Qt::ElideRight, frame.width() - 4));
}

TLoadTopList::TLoadTopList(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize TLoadTopList::sizeHint() const
{
    return {100, fontMetrics().height() * ShownRows()};
}

void TLoadTopList::SetRows(const QList<std::pair<QString, QString>> &rows)
{
    if (rows == FRows)
        return;
    // The number of rows shown can change with the rows themselves, so it is taken before and
    // after; the layout is disturbed only when the height really changes.
    const int shown = ShownRows();
    FRows = rows;
    if (ShownRows() != shown)
        updateGeometry();
    update();
}

void TLoadTopList::SetShownRows(int rows)
{
    rows = qBound(0, rows, BudgetContributorCount);
    if (rows == FShown)
        return;
    const int shown = ShownRows();
    FShown = rows;
    if (ShownRows() != shown)
        updateGeometry();
    update();
}

void TLoadTopList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int h = fontMetrics().height();
    // ShownRows() must not exceed the size of FRows, which is indexed up to it here. The number
    // keeps its full width; the name gives way and is elided.
    for (int i = 0; i < ShownRows(); ++i) {
        const QRect row(0, i * h, width(), h);
        const int numberWidth = fontMetrics().horizontalAdvance(FRows[i].second) + 4;
        p.drawText(row.adjusted(0, 0, -numberWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(FRows[i].first, Qt::ElideRight, row.width() - numberWidth));
        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, FRows[i].second);
    }
}

QString TLoadBudgetPanel::ShortName(const TBudgetContributor &c)
{
    // The room beside the grid is narrow: NMEA 2000 sources go by their address alone.
    if (c.Source >= TrafficN2KSource)
        return QStringLiteral("%1 N2K %2").arg(TrafficAddressText(c.Address)).arg(c.Source - TrafficN2KSource);
    return c.Name();
}

TLoadBudgetPanel::TLoadBudgetPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlOutputLoad"));
    // It takes the room the grid and its buttons leave, and never squeezes them.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 0, 0, 0);
    lay->setSpacing(1);
    setToolTip(QStringLiteral("Output load: what the routing table sends each output, in characters "
                              "per second, against what its speed carries"));
    for (int o = 0; o < 2; ++o) {
        // Names count the outputs from 1, the array from 0: FOutputs[0] holds lblLoadOut1 and
        // barLoadOut1.
        Output &out = FOutputs[size_t(o)];
        const QByteArray n = QByteArray::number(o + 1);
        out.Title = named<QLabel>(("lblLoadOut" + n).constData());
        out.Bar = named<TLoadBar>(("barLoadOut" + n).constData());
        out.Pending = named<QLabel>(("lblLoadPendingOut" + n).constData());
        out.Top = named<TLoadTopList>(("lstLoadTopOut" + n).constData());
        out.Advice = named<QLabel>(("lblLoadAdviceOut" + n).constData());
        for (QWidget *w : std::initializer_list<QWidget *>{out.Title, out.Bar, out.Pending, out.Top, out.Advice})
            w->setFont(small);
        // The output's speed is part of what the panel says: beside the grid it takes a second line.
        out.Title->setWordWrap(true);
        // Ignored across lets the text wrap to the panel's width; FitRows() then asks
        // heightForWidth() how high that makes it.
        out.Title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        // Advice is read whole: it wraps to as many lines as it takes.
        for (QLabel *l : {out.Pending, out.Advice}) {
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(true);
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
            l->hide();
        }
        out.Pending->setToolTip(QStringLiteral("The routing grid holds edits the device has not got yet: "
                                               "what this output would carry after Store List"));
        // FitRows() subtracts the same 4 pixels; change both together.
        if (o == 1)
            lay->addSpacing(4);
        lay->addWidget(out.Title);
        lay->addWidget(out.Bar);
        lay->addWidget(out.Pending);
        lay->addWidget(out.Top);
        lay->addWidget(out.Advice);
    }
    lay->addStretch();
}

// Output 1 at 4800 baud reads "Output 1 load, 4800 baud". An output not in use is marked Modbus,
// and a speed of zero is left out.
void TLoadBudgetPanel::SetTitle(Output &out, int output, const TOutputBudget &b)
{
    QString title = QStringLiteral("<b>Output %1 load</b>").arg(output);
    if (!b.InUse)
        title += QStringLiteral(", Modbus");
    else if (b.Baud > 0)
        title += QStringLiteral(", %1 baud").arg(b.Baud);
    if (out.Title->text() != title)
        out.Title->setText(title);
}

namespace {

// An empty text hides the label, which takes it out of the layout and out of the sum in FitRows().
// ShowAdvice() may call this several times in a row, so text and style are set only when they
// differ.
void setShown(QLabel *label, const QString &text, const QString &style = {})
{
    if (label->text() != text)
        label->setText(text);
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
    label->setVisible(!text.isEmpty());
}

} // namespace

void TLoadBudgetPanel::Show(const std::array<TOutputBudget, 2> &budget, const std::array<bool, 2> &overflowed,
                            const std::optional<std::array<TOutputBudget, 2>> &pending)
{
    for (int o = 0; o < 2; ++o) {
        const TOutputBudget &b = budget[size_t(o)];
        Output &out = FOutputs[size_t(o)];
        SetTitle(out, o + 1, b);
        out.Bar->SetBudget(b);

        QString after;
        // Judged by the text the user sees: a difference too small to alter it counts as no
        // change.
        if (pending) {
            const QString then = BudgetPercentText((*pending)[size_t(o)]);
            after = then == BudgetPercentText(b) ? QStringLiteral("Store List leaves it as it is.")
                                                 : QStringLiteral("After Store List: %1").arg(then);
        }
        setShown(out.Pending, after, QStringLiteral("color: #404080;"));

        // Name on the left, characters per second on the right; the route in the tooltip.
        QList<std::pair<QString, QString>> rows;
        QStringList tips;
        for (const TBudgetContributor &c : b.Top) {
            rows.append({ShortName(c), QStringLiteral("%1 ch/s").arg(c.CharsPerSecond, 0, 'f', 0)});
            tips << QStringLiteral("%1: %2 characters/s, %3").arg(c.Name()).arg(c.CharsPerSecond, 0, 'f', 0).arg(c.Route());
        }
        out.Top->SetRows(rows);
        out.Top->setToolTip(tips.join(QLatin1Char('\n')));

        out.FullAdvice = BudgetAdvice(b, overflowed[size_t(o)]);
    }
    // Must be stored before ShowAdvice(), which reads these members and not the arguments.
    FBudget = budget;
    FOverflowed = overflowed;
    FHasBudget = true;
    ShowAdvice(BudgetCutsNamed);
}

void TLoadBudgetPanel::ShowAdvice(int namedCuts)
{
    // Under the output's title the advice need not name it; fewer routes are named when the room
    // beside the grid is short, so that all of it can be read.
    for (int named = namedCuts; named >= 0; --named) {
        for (size_t o = 0; o < 2; ++o) {
            const TOutputBudget &b = FBudget[o];
            const bool alarm = FOverflowed[o] || b.Level() == blOver;
            setShown(FOutputs[o].Advice, BudgetAdvice(b, FOverflowed[o], false, named),
                     alarm ? QStringLiteral("color: #c02018;") : QString());
        }
        // FitRows() gives up all contributor rows before it returns false, so a route is dropped
        // from the advice only when the other parts and the text alone are too high. If even the
        // advice with no routes named does not fit, that text stays.
        if (FitRows())
            return;
    }
}

void TLoadBudgetPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Starts again from the full number of routes, so a panel made larger gets back what a smaller
    // one had to drop.
    if (FHasBudget)
        ShowAdvice(BudgetCutsNamed);
    else
        FitRows();
}

bool TLoadBudgetPanel::FitRows()
{
    const QMargins m = layout()->contentsMargins();
    const int width = this->width() - m.left() - m.right();
    // Without a usable width there is nothing to wrap to; reporting a fit keeps the fullest advice
    // until a resize brings one.
    if (width <= 0)
        return true;
    const int spacing = layout()->spacing();
    int room = height() - m.top() - m.bottom() - 4;
    std::array<int, 2> rows{};
    for (size_t o = 0; o < 2; ++o) {
        const Output &out = FOutputs[o];
        room -= out.Title->heightForWidth(width) + out.Bar->sizeHint().height() + 4 * spacing;
        for (QLabel *l : {out.Pending, out.Advice})
            if (!l->isHidden())
                room -= l->heightForWidth(width) + spacing;
        rows[o] = int(qMin<qsizetype>(out.Top->Rows().size(), BudgetContributorCount));
    }
    // The longer list gives up a row first, down to none.
    const int rowHeight = FOutputs[0].Top->fontMetrics().height();
    // With 3 and 1 rows of 12 pixels and room for 30, 48 and 36 are too much and 24 fits, leaving
    // 1 and 1. On a tie the first list loses the row. Negative room leaves none.
    while (rows[0] + rows[1] > 0 && (rows[0] + rows[1]) * rowHeight > room)
        --rows[rows[0] >= rows[1] ? 0 : 1];
    for (size_t o = 0; o < 2; ++o)
        FOutputs[o].Top->SetShownRows(rows[o]);
    return room >= 0;
}

void TLoadBudgetPanel::ShowNoData(const QString &text)
{
    for (int o = 0; o < 2; ++o) {
        Output &out = FOutputs[size_t(o)];
        out.Title->setText(QStringLiteral("<b>Output %1 load</b>").arg(o + 1));
        out.Bar->SetNoData(QStringLiteral("no data"));
        // After SetNoData(), which can set the bar's tooltip to its own short text.
        out.Bar->setToolTip(text);
        out.Top->SetRows({});
        out.Top->setToolTip(QString());
        out.FullAdvice.clear();
        setShown(out.Pending, QString());
        // The reason is given once, under the first output.
        setShown(out.Advice, o == 0 ? text : QString());
    }
    // Keeps a later resize from bringing back advice for the old budget.
    FHasBudget = false;
    FitRows();
}

// Takes the output's number, 1 or 2. isVisibleTo() looks no further up than the panel, so the text
// is found even while the window around it is hidden.
QString TLoadBudgetPanel::PendingText(int output) const
{
    const QLabel *l = FOutputs[size_t(output - 1)].Pending;
    return l->isVisibleTo(this) ? l->text() : QString();
}
