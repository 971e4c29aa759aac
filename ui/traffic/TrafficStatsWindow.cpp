/*
 * Shows the sentence counters as a sortable table that repaints as little as it can. A one-second
 * timer, running only while the window is visible, calls Refresh, which first brings the ledger up
 * to date and then hands fresh rows to the model's SetRows. The model copies the matching tallies,
 * sorts, and compares old cells with new, so that the view hears only of real changes; the
 * delegate then draws these cells itself. The counters and the ledger are shared with the code
 * that fills them: the window holds plain pointers, and only the Clear button empties them from
 * here.
 */
#include "ui/traffic/TrafficStatsWindow.h"

#include "ui/Application.h"
#include "ui/Named.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Division drops the remainder: 999 ms gives "<1 s", 119999 ms gives "119 s", and 120000 ms is the
// first to give minutes, "2 min". A negative age also reads "<1 s".
QString lastSeenText(qint64 ms)
{
    // Whole seconds: a sentence that comes every second keeps its text, and its cell unpainted.
    if (ms < 1000)
        return QStringLiteral("<1 s");
    if (ms < 120000)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 min").arg(ms / 60000);
}

// Plain text and the rate bar, painted directly: the statistics repaint every second, and the
// style's full item drawing costs several times as much for the same look.
class TTrafficCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The highlight replaces the row's own background, so the red of a row with bad lines is
        // not seen while that row is selected.
        if (selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        else if (const QVariant back = index.data(Qt::BackgroundRole); back.isValid())
            painter->fillRect(option.rect, back.value<QColor>());
        if (index.column() == TTrafficStatsModel::colBar) {
            const double share = index.data(TTrafficStatsModel::BarRole).toDouble();
            if (share > 0) {
                QRect bar = option.rect.adjusted(3, 4, -3, -4);
                // A cell 100 pixels wide leaves 94 for the bar, so a share of 0.5 draws 47. Any
                // share above zero gets at least one pixel, which tells a slow sentence from a
                // silent one.
                bar.setWidth(qMax(1, int(bar.width() * qMin(1.0, share))));
                painter->fillRect(bar, option.palette.color(selected ? QPalette::HighlightedText
                                                                     : QPalette::Highlight));
            }
            return;
        }
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The first two columns give no alignment, and fall back to the left.
        const QVariant align = index.data(Qt::TextAlignmentRole);
        const int flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), flags, index.data().toString());
    }
};

} // namespace

// Null when the ledger had nothing for this address and source at the last SetRows, or when there
// is no ledger. The pointer leads into FTallies, so it must not be kept across a SetRows.
const TLineTally *TTrafficStatsModel::Tally(const TTrafficRow &r) const
{
    const auto it = FTallies.constFind({r.Address, r.Source});
    return it == FTallies.cend() ? nullptr : &*it;
}

void TTrafficStatsModel::SetRows(QList<TTrafficRow> rows)
{
    // Gathered in a local table, because FTallies must keep the old values until the cells shown
    // so far have been recorded below.
    QHash<QPair<QByteArray, int>, TLineTally> tallies;
    if (FLedger)
        for (const TTrafficRow &r : rows)
            if (const TLineTally *t = FLedger->Find(r.Address, r.Source))
                tallies.insert({r.Address, r.Source}, *t);
    // Sorted before the comparison, which goes position by position: two rows that swap places
    // count as a change and lead to a reset.
    SortRows(rows);
    double maxRate = 0;
    for (const TTrafficRow &r : rows)
        maxRate = qMax(maxRate, r.Rate);
    // Mostly the same rows in the same order: only the cells whose text changed are repainted,
    // and the view is spared its relayout.
    const bool sameRows = rows.size() == FRows.size()
        && std::equal(rows.begin(), rows.end(), FRows.begin(), [](const auto &a, const auto &b) {
               return a.Source == b.Source && a.Address == b.Address;
           });
    // A reset makes the view forget its current row and selection; Refresh puts them back
    // afterwards.
    if (!sameRows) {
        beginResetModel();
        FRows = std::move(rows);
        FTallies = std::move(tallies);
        FMaxRate = maxRate;
        endResetModel();
        return;
    }
    // Cell reads FRows, FTallies and FMaxRate, so the old contents must be recorded before any of
    // the three is replaced. The first two columns are left out, as the check above has proved
    // them equal. The bar is included because a new largest rate changes the bars of rows whose
    // own rate stayed the same.
    std::vector<std::array<QVariant, ColumnCount>> before(size_t(FRows.size()));
    for (int i = 0; i < FRows.size(); ++i)
        for (int c = colCount; c < ColumnCount; ++c)
            before[size_t(i)][size_t(c)] = Cell(i, c);
    FRows = std::move(rows);
    FTallies = std::move(tallies);
    FMaxRate = maxRate;
    for (int i = 0; i < FRows.size(); ++i) {
        // A count of bad lines that changes may change the colour of the whole row.
        if (Cell(i, colBadChecksum) != before[size_t(i)][colBadChecksum]
            || Cell(i, colMalformed) != before[size_t(i)][colMalformed]) {
            emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
            continue;
        }
        for (int c = colCount; c < ColumnCount; ++c)
            if (Cell(i, c) != before[size_t(i)][size_t(c)])
                emit dataChanged(index(i, c), index(i, c));
    }
}

// What SetRows compares to decide on a repaint. Shares of 0.5 and 0.5004 both give 250, so a move
// between them goes unreported.
QVariant TTrafficStatsModel::Cell(int row, int column) const
{
    // The bar in whole pixels of a wide cell: a change too small to see paints nothing.
    if (column == colBar)
        return qRound(data(index(row, column), BarRole).toDouble() * 500);
    return data(index(row, column), Qt::DisplayRole);
}

int TTrafficStatsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent must give zero.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TTrafficStatsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTrafficStatsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FRows.size())
        return {};
    const TTrafficRow &r = FRows[index.row()];
    const QString unknown = QStringLiteral("unknown");
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case colSentence: return TrafficAddressText(r.Address);
        case colSource: return TrafficSourceLongName(r.Source);
        case colCount: return QString::number(r.Count);
        case colRate: return r.RateKnown ? QString::number(r.Rate, 'f', 1) : unknown;
        case colChars: return r.RateKnown ? QString::number(r.CharsPerSecond, 'f', 0) : unknown;
        case colLastSeen: return lastSeenText(r.SinceLastMs);
        case colBadChecksum:
        case colMalformed:
        case colLatest: {
            // Without a tally these cells stay blank, which differs from a tally that counted 0.
            const TLineTally *t = Tally(r);
            if (!t)
                return {};
            // A row of bad lines alone says what is wrong with them.
            if (index.column() == colLatest)
                return t->Latest.isEmpty() ? t->LastFault : t->Latest;
            return QString::number(index.column() == colBadChecksum ? t->BadChecksum : t->Malformed);
        }
        default: return {};
        }
    }
    // A row with bad lines is red, its counts bold: a wiring fault or a wrong speed shows at once.
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
        // Answered for every column, so the colour and the last fault cover the whole row. On such
        // a row the fault takes the place of the tooltip with the latest value.
        const TLineTally *t = Tally(r);
        if (t && t->Faulty())
            return role == Qt::BackgroundRole ? QVariant(QColor(0xf4, 0xb4, 0xb4))
                                              : QVariant(QStringLiteral("Last bad line: ") + t->LastFault);
        if (role == Qt::ToolTipRole && index.column() == colLatest && t)
            return t->Latest;
        return {};
    }
    // Must stand before the next test, which would otherwise align this column to the right with
    // the numbers.
    if (role == Qt::TextAlignmentRole && index.column() == colLatest)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole && index.column() >= colCount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // With rates of 10 and 4 the shares are 1 and 0.4. The test of FMaxRate avoids a division by
    // zero when no row has a rate.
    if (role == BarRole && index.column() == colBar)
        return r.RateKnown && FMaxRate > 0 ? r.Rate / FMaxRate : 0.0;
    return {};
}

QVariant TTrafficStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, so a new column needs its title at the same place. The bar
    // has an empty one.
    static const char *const titles[ColumnCount] = {"Sentence",     "Source",    "Count",  "Rate/s",
                                                    "Chars/s",      "Last seen", "Bad checksum",
                                                    "Malformed",    "Latest",    ""};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void TTrafficStatsModel::sort(int column, Qt::SortOrder order)
{
    // Also turns away the -1 that Qt uses for no sorting; the previous order then stays.
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // Remembered, because SetRows sorts each new set of rows by the same choice.
    FSortColumn = column;
    FSortOrder = order;
    SortRows(FRows);
    emit layoutChanged();
}

void TTrafficStatsModel::SortRows(QList<TTrafficRow> &rows) const
{
    // Compares in three ways: negative, zero or positive, always in ascending sense; the direction
    // is applied by the caller. Sources compare by their code, not by the name shown. The rate
    // column and the bar both end in the default case.
    auto key = [this](const TTrafficRow &a, const TTrafficRow &b) -> int {
        auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (FSortColumn) {
        case colSentence: return cmp(a.Address, b.Address);
        case colSource: return cmp(a.Source, b.Source);
        case colCount: return cmp(a.Count, b.Count);
        case colChars: return cmp(a.CharsPerSecond, b.CharsPerSecond);
        case colLastSeen: return cmp(a.SinceLastMs, b.SinceLastMs);
        case colBadChecksum:
        case colMalformed:
        case colLatest: {
            // Asks the ledger itself and not FTallies, which still holds the previous refresh
            // while SetRows is sorting.
            const TLineTally *ta = FLedger ? FLedger->Find(a.Address, a.Source) : nullptr;
            const TLineTally *tb = FLedger ? FLedger->Find(b.Address, b.Source) : nullptr;
            // A row without a tally is ranked like one with a freshly made, empty tally.
            const TLineTally none;
            const TLineTally &x = ta ? *ta : none, &y = tb ? *tb : none;
            if (FSortColumn == colLatest)
                return cmp(x.Latest, y.Latest);
            return FSortColumn == colBadChecksum ? cmp(x.BadChecksum, y.BadChecksum) : cmp(x.Malformed, y.Malformed);
        }
        default: return cmp(a.Rate, b.Rate);
        }
    };
    // Ties keep a steady order, so that rows do not jump between refreshes.
    std::sort(rows.begin(), rows.end(), [&](const TTrafficRow &a, const TTrafficRow &b) {
        const int c = key(a, b);
        if (c != 0)
            return FSortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
        // The tie-break ignores the chosen direction. It is needed because std::sort may reorder
        // equal elements, and a different order would make SetRows reset the model.
        return a.Address != b.Address ? a.Address < b.Address : a.Source < b.Source;
    });
}

// The clock must run on the same time base as the times given to the counters, since Refresh asks
// for the rows as of its value.
TTrafficStatsWindow::TTrafficStatsWindow(TTrafficStats *stats, std::function<qint64()> clock,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window), FStats(stats), FClock(std::move(clock))
{
    setObjectName(QStringLiteral("TrafficStatsWindow"));
    setWindowTitle(QStringLiteral("Sentence Statistics"));
    // Room for the latest values where the screen has it; fits a 1366 x 768 screen at 150 % under a taskbar.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // An available width of 1920 gives 1010, one of 910 gives 870, and anything below 660 gives
    // 620.
    resize(screen ? qBound(620, screen->availableGeometry().width() - 40, 1010) : 620, 420);

    FModel = new TTrafficStatsModel(this);
    grdTrafficStats = named<QTableView>("grdTrafficStats", this);
    grdTrafficStats->setModel(FModel);
    grdTrafficStats->setItemDelegate(new TTrafficCellDelegate(this));
    grdTrafficStats->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrafficStats->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTrafficStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrafficStats->verticalHeader()->hide();
    grdTrafficStats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTrafficStats->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The last column is the bar, which takes whatever width the nine fixed ones below leave over.
    grdTrafficStats->horizontalHeader()->setStretchLastSection(true);
    grdTrafficStats->setSortingEnabled(true);
    // Comes after sorting is enabled, because enabling it sorts at once by the header's current
    // column; this call then sets the highest rate first.
    grdTrafficStats->sortByColumn(TTrafficStatsModel::colRate, Qt::DescendingOrder);
    const int widths[] = {80, 115, 60, 60, 65, 75, 105, 80, 300};
    for (int c = 0; c < int(std::size(widths)); ++c)
        grdTrafficStats->setColumnWidth(c, widths[c]);

    lblTrafficSummary = named<QLabel>("lblTrafficSummary", this);
    // Its text changes every second; a fixed height keeps that from laying out the window anew.
    lblTrafficSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    btnTrafficClear = named<QPushButton>("btnTrafficClear", QStringLiteral("Clear"), this);
    // Not started here: showEvent and hideEvent run it.
    TrafficStatsTimer = new QTimer(this);
    TrafficStatsTimer->setObjectName(QStringLiteral("TrafficStatsTimer"));
    TrafficStatsTimer->setInterval(1000);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grdTrafficStats, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblTrafficSummary, 1);
    bottom->addWidget(btnTrafficClear);
    lay->addLayout(bottom);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("scTrafficStatsClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(TrafficStatsTimer, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }); });
    connect(btnTrafficClear, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnTrafficClearClick(); }); });
    Refresh();
}

void TTrafficStatsWindow::Refresh()
{
    // Keep the user's place: the row in focus and the scroll position survive the refresh.
    const QModelIndex current = grdTrafficStats->currentIndex();
    // Copies, not references, because SetRows replaces the rows they come from.
    QByteArray currentAddress;
    int currentSource = 0;
    const bool hadCurrent = current.isValid();
    if (hadCurrent) {
        currentAddress = FModel->Row(current.row()).Address;
        currentSource = FModel->Row(current.row()).Source;
    }
    const int scroll = grdTrafficStats->verticalScrollBar()->value();

    // Before SetRows, which copies the tallies; the other way round the table would show them one
    // refresh late.
    if (FLedger)
        FLedger->Refresh(FClock());
    FModel->SetRows(FStats->Rows(FClock()));

    // The row is found again by address and source, as its position may have changed. If it has
    // gone, the model was reset and no row is selected.
    if (hadCurrent) {
        for (int i = 0; i < FModel->rowCount(); ++i) {
            if (FModel->Row(i).Address == currentAddress && FModel->Row(i).Source == currentSource) {
                grdTrafficStats->selectionModel()->setCurrentIndex(
                    FModel->index(i, current.column()),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    // Last, because making a row current can scroll the view to it.
    grdTrafficStats->verticalScrollBar()->setValue(scroll);

    QString summary = QStringLiteral("%1 lines, %2 sentences by source. Keeps the %3 seen most "
                                     "recently")
                          .arg(FStats->TotalLines())
                          .arg(FStats->RowCount())
                          .arg(TTrafficStats::MaxKeys);
    if (FStats->DroppedRows() > 0)
        summary += QStringLiteral("; %1 older ones dropped").arg(FStats->DroppedRows());
    lblTrafficSummary->setText(summary + QLatin1Char('.'));
}

void TTrafficStatsWindow::btnTrafficClearClick()
{
    FStats->Clear();
    if (FLedger)
        FLedger->Clear();
    // Empties the table at once instead of at the next tick, and before Cleared is emitted, so
    // that receivers find the window already up to date.
    Refresh();
    emit Cleared();
}

void TTrafficStatsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The figures stood still while the window was hidden; without this the old ones would show
    // for the first second.
    Refresh();
    TrafficStatsTimer->start();
}

void TTrafficStatsWindow::hideEvent(QHideEvent *event)
{
    TrafficStatsTimer->stop();
    QWidget::hideEvent(event);
}

// The window needs the ledger to refresh and clear it, the model to read it, so both pointers must
// change together. Null is allowed and leaves the ledger's columns blank. The ledger is not owned
// here and must outlive its use by the window.
void TTrafficStatsWindow::SetLedger(TLineLedger *ledger)
{
    FLedger = ledger;
    FModel->SetLedger(ledger);
    Refresh();
}
