#pragma once

#include "ui/monitor/MonitorRows.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

// The data monitor: a read-only view of whole lines in a fixed-pitch font. Changes are only
// recorded as they come; once per batch (after the drain that made them) the scroll bar is set
// and only the rows whose content changed are painted, the rest moved as pixels. So a full-speed
// stream costs little more than storing the text.
// Every line gets a verdict as it comes; a wrong or malformed one is marked in a margin at the
// left, with the reason in its tooltip, while checks are on.
// Lines are selected whole (drag, Shift+click, Ctrl+A) and copied with Ctrl+C or the context menu.
class TMonitorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TMonitorView(QWidget *parent = nullptr);

    int LineCount() const { return int(FLines.size()); }
    const QString &Line(int index) const { return FLines[size_t(index)].Text; }
    // The key a line was stored with (table mode compares these).
    const QByteArray &Key(int index) const { return FLines[size_t(index)].Key; }
    // gutter: a short text shown in a column of its own left of the line (see SetGutterWidth).
    void AppendLine(const QString &text, const QByteArray &key = {}, const QString &gutter = {});
    void ReplaceLine(int index, const QString &text, const QString &gutter = {});
    const QString &Gutter(int index) const { return FLines[size_t(index)].Gutter; }
    // Characters of room for the gutter column; 0 shows none.
    void SetGutterWidth(int chars);
    int GutterWidth() const { return FGutterChars; }
    // Lines for which marked() is true get a pale background; none when empty.
    void SetMarker(std::function<bool(const QString &)> marked);
    // Selects one line and scrolls it into sight; -1 clears the selection.
    void SelectLine(int index);
    int SelectedLine() const { return FAnchor >= 0 && FAnchor == FCursor ? FAnchor : -1; }
    void RemoveFirstLine() { RemoveLine(0); }
    void RemoveLine(int index);
    void ScrollToEnd();
    void clear();
    QString toPlainText() const;
    QString SelectedText() const;
    void SelectAll();
    // The background: the normal window colour, or the button face (grey) when greyed.
    void SetGrey(bool grey);
    bool IsGrey() const { return FGrey; }
    // Brings the scroll bar and the screen up to date now rather than after the current batch;
    // paintNow paints the changed rows before it returns.
    void Sync(bool paintNow = false);
    // A batch of changes (one drain): no sync is queued for each; EndBatch syncs and paints the
    // changed rows before it returns, rather than in further passes of the event loop. An event
    // loop run inside the batch (a message shown) syncs what changed before it waits.
    // Under a stream (a batch ending within StreamPaintMs of the last batch painted) the rows
    // are painted once StreamPaintMs have passed instead: the lines are stored at once, the
    // screen follows ten times a second.
    void BeginBatch() { ++FBatch; }
    void EndBatch();
    int StreamPaintMs = 100;
    // Rows painted since the view was created (for the benchmarks).
    quint64 PaintedRows() const { return FPaintedRows; }
    // Checks on: each line's verdict is taken (the lines there get theirs now) and a wrong or
    // malformed one is marked; off: no verdicts, no margin.
    void SetChecks(bool on);
    // The line's verdict; a right one while checks are off. Taken when first asked for (to
    // paint the line, say): most lines of a stream scroll out unseen.
    TLineVerdict Verdict(int index) const;

signals:
    // One line was clicked (not a Shift+click widening a selection).
    void lineClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override; // resizing, tooltips
    void scrollContentsBy(int, int) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Entry {
        QString Text;
        QByteArray Key;
        quint64 Id; // tells rows apart when comparing the screen before and after a batch
        bool Touched; // replaced since the last sync
        QString Gutter; // the source column's text
        mutable TLineVerdict Verdict{TChecksum::Right};
        mutable bool Checked = false; // Verdict is taken
    };
    void Changed();
    void RepaintAll();

    std::deque<Entry> FLines;
    quint64 FNextId = 1;
    int FAnchor = -1; // selection: whole lines from FAnchor to FCursor
    int FCursor = -1;
    bool FGrey = false;
    bool FSyncPending = false;
    int FBatch = 0;
    bool FSyncing = false;
    bool FToEnd = false;
    QElapsedTimer FBatchPainted;          // since a batch last painted
    class QTimer *FStreamPaint = nullptr; // the paint a batch under a stream left for later
    std::vector<quint64> FOnScreen;  // the line of each row as last painted (0: empty row)
    int FTouchedCount = 0;           // lines replaced since the last sync
    quint64 FPaintedRows = 0;
    mutable TMonitorRows FRows; // the font's metrics, taken when first asked for
    int FGutterChars = 0;
    int FWidestChars = 0; // the longest line since the last clear sets the horizontal scroll range
    bool FChecks = true;
    std::function<bool(const QString &)> FMarked;
};

class QBoxLayout;
// Adds View Options "Check" (on) to column: it switches the verdict marks of every monitor in
// window.
void AddCheckBox(QBoxLayout *column, QWidget *window);
