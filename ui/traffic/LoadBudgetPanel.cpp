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

void TLoadBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(frame, palette().color(QPalette::Base));
    const int inner = frame.width() - 1;
    auto width = [inner](double percent) { return int(inner * qBound(0.0, percent / 100.0, 1.0)); };
    const QColor colour = LevelColour(FLevel);
    if (FLevel != blUnknown) {
        if (FUpTo > FPercent)
            p.fillRect(QRect(1, 1, width(FUpTo), frame.height() - 1), QBrush(colour, Qt::BDiagPattern));
        p.fillRect(QRect(1, 1, width(FPercent), frame.height() - 1), colour);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(frame, Qt::AlignCenter, fontMetrics().elidedText(FText, Qt::ElideRight, frame.width() - 4));
}

namespace {

// As much of text as two lines of width take, words whole, the rest elided.
QString TwoLines(const QString &text, const QFontMetrics &fm, int width)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString tried = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
        if (fm.horizontalAdvance(tried) > width && !first.isEmpty())
            break;
        first = tried;
    }
    const QString rest = words.mid(i).join(QLatin1Char(' '));
    if (rest.isEmpty())
        return fm.elidedText(first, Qt::ElideRight, width);
    return fm.elidedText(first, Qt::ElideRight, width) + QLatin1Char('\n')
        + fm.elidedText(rest, Qt::ElideRight, width);
}

} // namespace

TLoadTopList::TLoadTopList(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize TLoadTopList::sizeHint() const
{
    return {100, fontMetrics().height() * BudgetContributorCount};
}

void TLoadTopList::SetRows(const QList<std::pair<QString, QString>> &rows)
{
    if (rows == FRows)
        return;
    FRows = rows;
    update();
}

void TLoadTopList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int h = fontMetrics().height();
    for (int i = 0; i < FRows.size(); ++i) {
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
        Output &out = FOutputs[size_t(o)];
        const QByteArray n = QByteArray::number(o + 1);
        out.Title = named<QLabel>(("lblLoadOut" + n).constData());
        out.Bar = named<TLoadBar>(("barLoadOut" + n).constData());
        out.Top = named<TLoadTopList>(("lstLoadTopOut" + n).constData());
        out.Advice = named<QLabel>(("lblLoadAdviceOut" + n).constData());
        for (QWidget *w : std::initializer_list<QWidget *>{out.Title, out.Bar, out.Top, out.Advice})
            w->setFont(small);
        out.Advice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (o == 1)
            lay->addSpacing(4);
        lay->addWidget(out.Title);
        lay->addWidget(out.Bar);
        lay->addWidget(out.Top);
        lay->addWidget(out.Advice);
    }
    lay->addStretch();
}

void TLoadBudgetPanel::Show(const std::array<TOutputBudget, 2> &budget,
                            const std::array<bool, 2> &overflowed)
{
    for (int o = 0; o < 2; ++o) {
        const TOutputBudget &b = budget[size_t(o)];
        Output &out = FOutputs[size_t(o)];
        QString title = QStringLiteral("<b>Output %1 load</b>").arg(o + 1);
        if (!b.InUse)
            title += QStringLiteral(", Modbus");
        else if (b.Baud > 0)
            title += QStringLiteral(", %1").arg(b.Baud);
        out.Title->setText(title);
        out.Bar->SetBudget(b);

        // Name on the left, characters per second on the right; the route in the tooltip.
        QList<std::pair<QString, QString>> rows;
        QStringList tips;
        for (const TBudgetContributor &c : b.Top) {
            rows.append({ShortName(c), QString::number(c.CharsPerSecond, 'f', 0)});
            tips << QStringLiteral("%1: %2 ch/s, %3").arg(c.Name()).arg(c.CharsPerSecond, 0, 'f', 0).arg(c.Route());
        }
        out.Top->SetRows(rows);
        out.Top->setToolTip(tips.join(QLatin1Char('\n')));

        out.FullAdvice = BudgetAdvice(b, overflowed[size_t(o)]);
        const QFontMetrics fm(out.Advice->font());
        out.Advice->setText(TwoLines(out.FullAdvice, fm, qMax(40, out.Advice->width())));
        out.Advice->setToolTip(out.FullAdvice);
        const bool alarm = overflowed[size_t(o)] || b.Level() == blOver;
        const QString style = alarm ? QStringLiteral("color: #c02018;") : QString();
        if (out.Advice->styleSheet() != style)
            out.Advice->setStyleSheet(style);
        out.Advice->setVisible(!out.FullAdvice.isEmpty());
    }
}
