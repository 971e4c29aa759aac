/*
 * Stores text lines in a deque and paints them as rows of equal height, one line per row. A change
 * to the lines only marks a sync as pending; Sync then sets the scroll bars and compares the ids
 * of the lines now in sight with FOnScreen, the ids last painted there. Rows that differ are moved
 * as pixels or handed to paintEvent, which draws them and writes their ids back into FOnScreen. A
 * change of look that leaves the ids alone, such as a new margin or selection, is invisible to
 * that comparison and has to ask for its own repaint.
 */
#include "ui/MonitorView.h"

#include <QAbstractEventDispatcher>
#include <QBoxLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace {

// Counts whole rows only, so that at the end of the scroll range the last line is not cut off: 205
// pixels at 20 per line give 10. The result is at least 1, which keeps the page step above zero in
// a very low window.
int visibleLines(const QAbstractScrollArea &view, int lineHeight)
{
    return qMax(1, view.viewport()->height() / lineHeight);
}

int lineAt(const QAbstractScrollArea &view, int y, int lineHeight, int lines)
{
    return qBound(0, view.verticalScrollBar()->value() + y / lineHeight, qMax(0, lines - 1));
}

void copyText(const QString &text)
{
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

} // namespace

TMonitorView::TMonitorView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // a long line is read whole by scrolling
    viewport()->setCursor(Qt::ArrowCursor);
    // Every row paints its background with its text: no fill before.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetGrey(false);
    setFrameShape(QFrame::StyledPanel);
    if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(thread()))
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // Outside a batch a pending sync already has its trigger, the queued call from Changed
            // or the FStreamPaint timer; syncing here as well would undo the delay EndBatch chose.
            if (FSyncPending && FBatch > 0)
                Sync();
        });
    FStreamPaint = new QTimer(this);
    FStreamPaint->setSingleShot(true);
    connect(FStreamPaint, &QTimer::timeout, this, [this] {
        // If a batch is open when the timer fires, its EndBatch does the sync. Otherwise the clock
        // restarts here, so that the next batches are measured from this paint.
        if (FSyncPending && FBatch == 0) {
            FBatchPainted.start();
            Sync(true);
        }
    });
}

void TMonitorView::SetGrey(bool grey)
{
    // The colour goes into the viewport's Window role, where paintEvent reads the background. It
    // is taken from the view's own palette, which stays unchanged, so switching back finds the
    // Base colour again.
    FGrey = grey;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, palette().color(grey ? QPalette::Button : QPalette::Base));
    viewport()->setPalette(p);
}

void TMonitorView::Changed()
{
    // One sync per batch of changes: setting the scroll bar and asking for a repaint per line
    // costs more than the line itself.
    if (FSyncPending)
        return;
    FSyncPending = true;
    if (FBatch > 0)
        return; // EndBatch syncs, or the event loop before it waits
    QMetaObject::invokeMethod(
        this, [this] {
            // Asked again because a direct Sync, from SelectLine or a resize, may have run while
            // this call was queued.
            if (FSyncPending)
                Sync();
        },
        Qt::QueuedConnection);
}

void TMonitorView::RepaintAll()
{
    // An empty FOnScreen differs in size from the rows in sight, so a Sync that comes before the
    // paint repaints everything instead of moving stale pixels.
    FOnScreen.clear();
    viewport()->update();
}

void TMonitorView::EndBatch()
{
    FBatch = qMax(0, FBatch - 1);
    if (!FSyncPending)
        return;
    // Under a stream every row in sight is new at each drain: painting them at every drain
    // costs more than the lines themselves, and no eye follows it.
    const qint64 since = FBatchPainted.isValid() ? FBatchPainted.elapsed() : StreamPaintMs;
    // With StreamPaintMs at 100, a batch ending 40 ms after the last paint leaves it to the timer
    // in 60 ms; one ending after 80 ms paints at once. The first batch counts as 100 ms and never
    // waits. FSyncPending stays set while waiting, so later changes queue no sync of their own.
    if (FBatch == 0 && since < StreamPaintMs * 3 / 4) {
        // A running timer is not restarted, or steady batches would keep pushing the paint away.
        if (!FStreamPaint->isActive())
            FStreamPaint->start(int(StreamPaintMs - since));
        return;
    }
    FBatchPainted.start();
    Sync(true);
}

void TMonitorView::Sync(bool paintNow)
{
    FSyncPending = false;
    // This sync does the work the timer was waiting for.
    FStreamPaint->stop();
    QScrollBar *bar = verticalScrollBar();
    FRows.Use(font());
    const int h = FRows.LineHeight();
    const int visible = visibleLines(*this, h);
    FSyncing = true; // the moves below are handled here, not by scrollContentsBy
    bar->setPageStep(visible);
    // 100 lines with 10 visible give 0 to 90, the bar's value being the index of the top line. The
    // range comes before the jump to the end, which would otherwise stop at the old maximum.
    bar->setRange(0, qMax(0, LineCount() - visible));
    if (FToEnd)
        bar->setValue(bar->maximum());
    FToEnd = false;
    QScrollBar *across = horizontalScrollBar();
    const int acrossBefore = across->value();
    FRows.Use(font());
    const int cw = qMax(1, FRows.CharWidth());
    // Has to match how paintEvent advances x past the margin and the gutter, or the end of a long
    // line could not be reached.
    const int fixed = (FChecks ? FRows.MarginWidth() : 0) + (FGutterChars > 0 ? FGutterChars * cw + 6 : 0);
    // For example, 8 pixels per character, a gutter of 5 and no checks make fixed 46; a widest
    // line of 100 characters in a viewport of 600 then gives 4 + 46 + 800 - 600 = 250.
    across->setRange(0, qMax(0, 4 + fixed + FWidestChars * cw - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(cw);
    FSyncing = false;
    // A new range can clamp the sideways position, which shifts the text of every row while the
    // ids stay the same.
    if (across->value() != acrossBefore)
        RepaintAll();

    // The line of each row in sight now.
    std::vector<quint64> now(size_t(qMax(1, (viewport()->height() + h - 1) / h)), 0);
    // Rows below the last line keep 0, an id no line has because FNextId starts at 1. The row
    // count is rounded up here, to include a row cut off at the bottom.
    for (int r = 0, first = bar->value(); r < int(now.size()) && first + r < LineCount(); ++r)
        now[size_t(r)] = FLines[size_t(first + r)].Id;
    // Rows in sight whose line was replaced since the last sync; then forget all replacements.
    std::vector<bool> touched(now.size(), false);
    // A replaced line keeps its id, so only this flag shows that its row is out of date.
    // RemoveLine does not lower the count, which may thus exceed the flags still set; it only
    // decides whether the walk over all lines is needed.
    if (FTouchedCount > 0) {
        const int first = verticalScrollBar()->value();
        for (size_t r = 0; r < now.size(); ++r)
            touched[r] = now[r] != 0 && FLines[size_t(first) + r].Touched;
        for (Entry &entry : FLines)
            entry.Touched = false;
        FTouchedCount = 0;
    }
    // Without a record for each row there is nothing to compare, as after RepaintAll or before the
    // first paint.
    if (FOnScreen.size() != now.size()) {
        RepaintAll();
        return;
    }
    const int rows = int(now.size());
    // A stream that scrolled: move the rows still in sight as pixels and paint only the others,
    // when that leaves fewer rows to paint than painting in place.
    const auto toPaint = [&](int shift) {
        // Counts the rows that would still be wrong after moving the screen up by shift rows; what
        // comes in from below counts as empty.
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            const int from = r + shift;
            if ((from < rows ? FOnScreen[size_t(from)] : 0) != now[size_t(r)])
                ++n;
        }
        return n;
    };
    int shift = 0;
    if (now[0] != 0 && now[0] != FOnScreen[0]) {
        for (int k = 1; k < rows; ++k) {
            if (FOnScreen[size_t(k)] == now[0]) {
                if (toPaint(k) < toPaint(0))
                    shift = k;
                break;
            }
        }
    }
    if (shift > 0) {
        viewport()->scroll(0, -shift * h);
        // FOnScreen moves along with the pixels, so that the comparison below sees what each row
        // shows now.
        FOnScreen.erase(FOnScreen.begin(), FOnScreen.begin() + shift);
        FOnScreen.resize(size_t(rows), 0); // the rows that came into sight are painted anew
    }
    QRegion dirty;
    for (int r = 0; r < rows; ++r) {
        if (FOnScreen[size_t(r)] != now[size_t(r)] || touched[size_t(r)])
            dirty += QRect(0, r * h, viewport()->width(), h);
    }
    if (dirty.isEmpty())
        return;
    // repaint draws before it returns, while update leaves the drawing to the event loop.
    if (paintNow)
        viewport()->repaint(dirty);
    else
        viewport()->update(dirty);
}

void TMonitorView::AppendLine(const QString &text, const QByteArray &key, const QString &gutter)
{
    // The id is new for each line and not reused, so a new line differs from whatever its row
    // showed before, and Touched can start as false.
    FLines.push_back({text, key, FNextId++, false, gutter, {TChecksum::Right}, false});
    FWidestChars = qMax(FWidestChars, int(text.size()));
    Changed();
}

// The line keeps its id and key. The index must be that of an existing line; unlike in RemoveLine
// it is not checked.
void TMonitorView::ReplaceLine(int index, const QString &text, const QString &gutter)
{
    Entry &entry = FLines[size_t(index)];
    if (entry.Text == text && entry.Gutter == gutter)
        return; // nothing in sight changes
    // The verdict depends on the text alone, so a change of gutter keeps it.
    if (entry.Text != text)
        entry.Checked = false;
    entry.Text = text;
    entry.Gutter = gutter;
    FWidestChars = qMax(FWidestChars, int(text.size()));
    if (!entry.Touched) {
        entry.Touched = true;
        ++FTouchedCount;
    }
    Changed();
}

void TMonitorView::RemoveLine(int index)
{
    if (index < 0 || index >= LineCount())
        return;
    FLines.erase(FLines.begin() + index);
    // The selection stays on the same lines; a line selected alone goes with its selection, so
    // that no other line is copied or shown in its place.
    if (FAnchor >= 0) {
        if (FLines.empty() || (FAnchor == index && FCursor == index)) {
            FAnchor = FCursor = -1;
        } else {
            if (FAnchor > index || FAnchor == LineCount())
                --FAnchor;
            if (FCursor > index || FCursor == LineCount())
                --FCursor;
        }
        // FOnScreen knows nothing of the highlight. Without a selection the ids are enough, and
        // Sync can still move the rows as pixels.
        RepaintAll();
    }
    Changed();
}

void TMonitorView::ScrollToEnd()
{
    // Only noted, because the scroll range does not include the new lines until Sync has run.
    FToEnd = true;
    Changed();
}

void TMonitorView::clear()
{
    FLines.clear();
    FWidestChars = 0;
    FTouchedCount = 0;
    // FNextId runs on, so lines added after this are not taken for those still on screen.
    FAnchor = FCursor = -1;
    Changed();
}

QString TMonitorView::toPlainText() const
{
    QStringList lines;
    for (const Entry &e : FLines)
        lines << e.Text;
    return lines.join(QLatin1Char('\n'));
}

QString TMonitorView::SelectedText() const
{
    if (FAnchor < 0 || FLines.empty())
        return {};
    // After an upward drag the cursor lies before the anchor, so the ends are put in order first.
    const int from = qMin(FAnchor, FCursor), to = qMin(qMax(FAnchor, FCursor), LineCount() - 1);
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << Line(i);
    return lines.join(QLatin1Char('\n'));
}

void TMonitorView::SelectAll()
{
    if (FLines.empty())
        return;
    FAnchor = 0;
    // The selection is held as indexes, so lines appended later are not part of it.
    FCursor = LineCount() - 1;
    viewport()->update();
}

void TMonitorView::SetGutterWidth(int chars)
{
    chars = qMax(0, chars);
    if (chars == FGutterChars)
        return;
    FGutterChars = chars;
    // Every text starts at a new x while the ids stay the same.
    RepaintAll();
}

void TMonitorView::SetMarker(std::function<bool(const QString &)> marked)
{
    // paintEvent calls this for each unselected row it draws, so it should be quick, and whatever
    // it captures must live until it is replaced or the view is gone.
    FMarked = std::move(marked);
    RepaintAll();
}

void TMonitorView::SetChecks(bool on)
{
    if (on == FChecks)
        return;
    FChecks = on;
    RepaintAll();
}

// The result is kept in the entry until ReplaceLine changes the text. While checks are off nothing
// is computed or kept, so switching them on later finds the lines still to be checked.
TLineVerdict TMonitorView::Verdict(int index) const
{
    if (!FChecks)
        return {TChecksum::Right};
    const Entry &entry = FLines[size_t(index)];
    if (!entry.Checked) {
        entry.Verdict = CheckShownLine(entry.Text);
        entry.Checked = true;
    }
    return entry.Verdict;
}

void TMonitorView::SelectLine(int index)
{
    if (index < 0 || index >= LineCount()) {
        FAnchor = FCursor = -1;
        RepaintAll();
        return;
    }
    FAnchor = FCursor = index;
    // It also uses up a pending ScrollToEnd, which would otherwise pull the view away from the
    // line later.
    Sync(); // the scroll range must know every line before the bar can go there
    QScrollBar *bar = verticalScrollBar();
    const int visible = visibleLines(*this, FRows.LineHeight());
    if (index < bar->value() || index >= bar->value() + visible)
        bar->setValue(qMax(0, index - visible / 2));
    RepaintAll();
}

void TMonitorView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    FRows.Use(font());
    const int h = FRows.LineHeight();
    const int rows = qMax(1, (viewport()->height() + h - 1) / h);
    if (FOnScreen.size() != size_t(rows))
        FOnScreen.assign(size_t(rows), 0);
    const int first = verticalScrollBar()->value();
    const int from = qMin(FAnchor, FCursor), to = qMax(FAnchor, FCursor);
    // Rows are put together in an image of the screen's own format and copied there whole.
    QPaintEngine *engine = p.paintEngine();
    // The device type is tested before the cast, since only an image device is a QImage.
    const QImage::Format format = engine && engine->type() == QPaintEngine::Raster && engine->paintDevice()
            && engine->paintDevice()->devType() == QInternal::Image
        ? static_cast<QImage *>(engine->paintDevice())->format()
        : QImage::Format_RGB32;
    const qreal ratio = viewport()->devicePixelRatioF();
    const QPalette &colours = palette();
    const QColor background = viewport()->palette().color(QPalette::Window);
    // Only the rows the event asks for.
    const QRegion region = event->region();
    const QRect rect = region.boundingRect();
    const int width = viewport()->width();
    // Whole characters only: a bar value of 20 at 8 pixels per character skips 2.
    const int skip = horizontalScrollBar()->value() / qMax(1, FRows.CharWidth());
    const int rowFrom = qMax(0, rect.top() / h);
    // bottom() is the last pixel inside the rectangle, so 40 to 59 at 20 per row is row 2 alone.
    const int rowTo = qMin(rows - 1, rect.bottom() / h);
    for (int r = rowFrom; r <= rowTo; ++r) {
        const int y = r * h;
        const QRect rowRect(0, y, width, qMin(h, viewport()->height() - y));
        if (!region.intersects(rowRect))
            continue;
        // A row the region covers only in part is not whole on screen afterwards.
        const bool whole = (QRegion(rowRect) - region).isEmpty();
        const int i = first + r;
        if (i >= LineCount()) {
            // The viewport is declared opaque, so empty rows have to be filled here or old pixels
            // would remain.
            p.fillRect(rowRect, background);
            FOnScreen[size_t(r)] = 0;
            continue;
        }
        const Entry &entry = FLines[size_t(i)];
        const bool selected = FAnchor >= 0 && i >= from && i <= to;
        // The selection wins over the marker, and the marker over the plain background.
        const QColor bg = selected ? colours.color(QPalette::Highlight)
            : FMarked && FMarked(entry.Text) ? QColor(0xff, 0xf0, 0x8c)
                                             : background;
        FRows.Begin(width, format, ratio, bg);
        int x = 2;
        if (FChecks) {
            FRows.Mark(Verdict(i));
            x += FRows.MarginWidth();
        }
        if (FGutterChars > 0) {
            // The gutter in a muted colour, then the line after it.
            FRows.Text(x, entry.Gutter.left(FGutterChars),
                       colours.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            x += FGutterChars * FRows.CharWidth() + 6;
        }
        // Scrolled sideways by whole characters; the marks and the gutter stay.
        FRows.Text(x, skip > 0 ? entry.Text.mid(skip) : entry.Text,
                   colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawImage(QPoint(0, y), FRows.Row());
        // A partly covered row is recorded as 0, which matches no line, so the next Sync paints it
        // whole.
        FOnScreen[size_t(r)] = whole ? entry.Id : 0;
        ++FPaintedRows;
    }
}

bool TMonitorView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // The base class handles the new size first; then the old record is dropped, because the
        // number and width of rows may have changed, and Sync sets the ranges.
        const bool done = QAbstractScrollArea::viewportEvent(event);
        RepaintAll();
        Sync();
        return done;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        FRows.Use(font());
        const int h = FRows.LineHeight();
        const int row = help->pos().y() / h;
        const int i = verticalScrollBar()->value() + row;
        const QString tip = FChecks && i < LineCount() ? VerdictTip(Verdict(i), Line(i)) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The tip belongs to the rectangle of this row, so it disappears when the mouse leaves
            // the row.
            QToolTip::showText(help->globalPos(), tip, viewport(), QRect(0, row * h, viewport()->width(), h));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TMonitorView::scrollContentsBy(int, int)
{
    // SelectLine's move of the bar arrives here too. No Sync follows such a move, so the rows are
    // asked for here; during Sync this would throw away the record it needs for moving pixels.
    if (!FSyncing) // the user moved the scroll bar
        RepaintAll();
}

void TMonitorView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || FLines.empty())
        return;
    FRows.Use(font());
    const int line = lineAt(*this, int(event->position().y()), FRows.LineHeight(), LineCount());
    if (!(event->modifiers() & Qt::ShiftModifier) || FAnchor < 0)
        FAnchor = line;
    FCursor = line;
    viewport()->update();
    if (FAnchor == FCursor && line >= 0 && line < LineCount())
        emit lineClicked(line);
}

void TMonitorView::mouseMoveEvent(QMouseEvent *event)
{
    // The anchor can vanish during a drag when its line is removed or the view is cleared; the
    // drag then selects nothing until the next press.
    if (!(event->buttons() & Qt::LeftButton) || FAnchor < 0)
        return;
    FRows.Use(font());
    FCursor = lineAt(*this, int(event->position().y()), FRows.LineHeight(), LineCount());
    viewport()->update();
}

void TMonitorView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copyText(SelectedText());
    else if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TMonitorView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The menu runs its own event loop, in which lines can still come and go, so the selection is
    // read when Copy is chosen, not when the menu opens.
    QAction *copy = menu.addAction(tr("&Copy"), this, [this] { copyText(SelectedText()); });
    copy->setEnabled(FAnchor >= 0);
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}


void AddCheckBox(QBoxLayout *column, QWidget *window)
{
    auto *box = new QCheckBox(QStringLiteral("Check"), window);
    box->setObjectName(QStringLiteral("chbCheck"));
    box->setToolTip(QStringLiteral("Mark lines whose checksum is wrong or that are malformed"));
    // Set before the connection, so no view is called; each starts with its checks on and already
    // agrees.
    box->setChecked(true);
    QObject::connect(box, &QCheckBox::toggled, window, [window](bool on) {
        // Looked up at each toggle, so monitors created after the box are reached as well.
        for (TMonitorView *view : window->findChildren<TMonitorView *>())
            view->SetChecks(on);
    });
    // One more row: two pixels less between rows keep the column as tall as the monitor.
    column->setSpacing(qMax(0, column->spacing() - 2));
    column->addWidget(box);
}
