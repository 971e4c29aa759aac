#pragma once

#include "core/TrafficStats.h"
#include "ui/diagnose/LineLedger.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// The rows of the sentence statistics, sorted by any column.
class TTrafficStatsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colSentence, colSource, colCount, colRate, colChars, colLastSeen, colBadChecksum, colMalformed,
                  colLatest, colBar, ColumnCount };
    // The bar column's share of the largest rate, 0 to 1.
    static constexpr int BarRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(QList<TTrafficRow> rows);
    // Where the bad checksums, malformed lines and latest values come from; none leaves them empty.
    void SetLedger(const TLineLedger *ledger) { FLedger = ledger; }
    const TTrafficRow &Row(int index) const { return FRows[index]; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void SortRows(QList<TTrafficRow> &rows) const;
    QVariant Cell(int row, int column) const;
    QList<TTrafficRow> FRows;
    const TLineLedger *FLedger = nullptr;
    // The ledger's tallies as at the last SetRows: the cells change with the refresh, not between.
    QHash<QPair<QByteArray, int>, TLineTally> FTallies;
    const TLineTally *Tally(const TTrafficRow &r) const;
    double FMaxRate = 0;
    int FSortColumn = colRate;
    Qt::SortOrder FSortOrder = Qt::DescendingOrder;
};

// "Sentence Statistics": one row per sentence address and source, refreshed once a second while
// it is shown. It reads the counters that the dispatcher fills and never feeds them itself.
class TTrafficStatsWindow : public QWidget {
    Q_OBJECT
public:
    TTrafficStatsWindow(TTrafficStats *stats, std::function<qint64()> clock, QWidget *parent);

    void Refresh();
    void btnTrafficClearClick();
    TTrafficStatsModel *Model() const { return FModel; }
    void SetLedger(TLineLedger *ledger);

signals:
    // Clear was pressed: the figures are gone.
    void Cleared();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TTrafficStats *FStats;
    TLineLedger *FLedger = nullptr;
    std::function<qint64()> FClock;
    TTrafficStatsModel *FModel;
    QTableView *grdTrafficStats;
    QLabel *lblTrafficSummary;
    QPushButton *btnTrafficClear;
    QTimer *TrafficStatsTimer;
};
