#pragma once

#include "core/LoadBudget.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;

// A bar for one output's load: green, amber above 80 %, red above 100 %, grey when unknown; the
// part that sentences of unknown source may add is drawn hatched behind it.
class TLoadBar : public QWidget {
    Q_OBJECT
public:
    explicit TLoadBar(QWidget *parent = nullptr);
    void SetBudget(const TOutputBudget &budget);
    // No figures at all: grey, with text saying why.
    void SetNoData(const QString &text);
    TBudgetLevel Level() const { return FLevel; }
    QString Text() const { return FText; }
    QSize sizeHint() const override;
    static QColor LevelColour(TBudgetLevel level);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TBudgetLevel FLevel = blUnknown;
    double FPercent = 0;
    double FUpTo = 0;
    QString FText;
};

// The largest contributors of one output, name on the left and characters per second on the
// right, one a row.
class TLoadTopList : public QWidget {
    Q_OBJECT
public:
    explicit TLoadTopList(QWidget *parent = nullptr);
    void SetRows(const QList<std::pair<QString, QString>> &rows);
    const QList<std::pair<QString, QString>> &Rows() const { return FRows; }
    // At most this many rows take room; the advice below goes first when room is short.
    void SetShownRows(int rows);
    int ShownRows() const { return int(qMin<qsizetype>(FShown, FRows.size())); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<std::pair<QString, QString>> FRows;
    int FShown = BudgetContributorCount;
};

// The output load beside the routing grid: for each output its speed, its load bar, what unstored
// edits of the grid would make of it, the five largest contributors, and what to do when it is
// (or is reported) overloaded.
class TLoadBudgetPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLoadBudgetPanel(QWidget *parent = nullptr);
    // overflowed: the device reported an overflow of that output a short while ago; pending: the
    // budget after Store List, when the grid holds edits the device has not got.
    void Show(const std::array<TOutputBudget, 2> &budget, const std::array<bool, 2> &overflowed,
              const std::optional<std::array<TOutputBudget, 2>> &pending = std::nullopt);
    // No figures to show, and why.
    void ShowNoData(const QString &text);
    TLoadBar *Bar(int output) const { return FOutputs[size_t(output - 1)].Bar; }
    TLoadTopList *Top(int output) const { return FOutputs[size_t(output - 1)].Top; }
    // The advice in full, as the overflow lamp's hint gives it (the panel, under the output's
    // title, begins with "Overflowed" rather than the output's name).
    QString Advice(int output) const { return FOutputs[size_t(output - 1)].FullAdvice; }
    // "" without unstored edits.
    QString PendingText(int output) const;

    static QString ShortName(const TBudgetContributor &c);

private:
    struct Output {
        QLabel *Title = nullptr;
        TLoadBar *Bar = nullptr;
        QLabel *Pending = nullptr;
        TLoadTopList *Top = nullptr;
        QLabel *Advice = nullptr;
        QString FullAdvice;
    };
    void SetTitle(Output &out, int output, const TOutputBudget &b);
    // Gives the contributor lists what room the titles, bars and advice leave; false when even
    // without them the advice takes more than there is.
    bool FitRows();
    void ShowAdvice(int namedCuts);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<Output, 2> FOutputs;
    std::array<TOutputBudget, 2> FBudget;
    std::array<bool, 2> FOverflowed{};
    bool FHasBudget = false;
};
