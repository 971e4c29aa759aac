#include "ui/MonitorView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QScrollBar>

TMonitorView::TMonitorView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // a long line is read whole by scrolling
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(true);
    SetGrey(false);
    setFrameShape(QFrame::StyledPanel);
    if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(thread()))
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (FSyncPending && FBatch > 0)
                Sync();
        });
}

void TMonitorView::SetGrey(bool grey)
{
    FGrey = grey;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, palette().color(grey ? QPalette::Button : QPalette::Base));
    viewport()->setPalette(p);
}

void TMonitorView::Measure() const
{
    // Asked for many times per batch; a QFontMetrics made each time costs more than the rest.
    if (FMetricsReady)
        return;
    const QFontMetrics metrics = fontMetrics();
    FLineHeight = qMax(1, metrics.lineSpacing());
    FAscent = metrics.ascent();
    FDigitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    FMetricsReady = true;
}

int TMonitorView::LineHeight() const
{
    Measure();
    return FLineHeight;
}

int TMonitorView::VisibleLines() const { return qMax(1, viewport()->height() / LineHeight()); }

int TMonitorView::LineAt(int y) const
{
    return qBound(0, verticalScrollBar()->value() + y / LineHeight(), qMax(0, LineCount() - 1));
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
            if (FSyncPending)
                Sync();
        },
        Qt::QueuedConnection);
}

void TMonitorView::RepaintAll()
{
    FOnScreen.clear();
    viewport()->update();
}

std::vector<quint64> TMonitorView::RowsInSight() const
{
    const int h = LineHeight();
    const int rows = qMax(1, (viewport()->height() + h - 1) / h);
    const int first = verticalScrollBar()->value();
    std::vector<quint64> ids(size_t(rows), 0);
    for (int r = 0; r < rows && first + r < LineCount(); ++r)
        ids[size_t(r)] = FLines[size_t(first + r)].Id;
    return ids;
}

void TMonitorView::Sync() { SyncRows(false); }

void TMonitorView::EndBatch()
{
    FBatch = qMax(0, FBatch - 1);
    if (FSyncPending)
        SyncRows(true);
}

void TMonitorView::SyncRows(bool paintNow)
{
    FSyncPending = false;
    QScrollBar *bar = verticalScrollBar();
    FSyncing = true; // the moves below are handled here, not by scrollContentsBy
    bar->setPageStep(VisibleLines());
    bar->setRange(0, qMax(0, LineCount() - VisibleLines()));
    if (FToEnd)
        bar->setValue(bar->maximum());
    FToEnd = false;
    Measure();
    QScrollBar *across = horizontalScrollBar();
    const int acrossBefore = across->value();
    const int gutter = FGutterChars > 0 ? FGutterChars * FDigitWidth + 6 : 0;
    across->setRange(0, qMax(0, 4 + gutter + FWidestChars * FDigitWidth - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(FDigitWidth);
    FSyncing = false;
    if (across->value() != acrossBefore)
        RepaintAll();

    const std::vector<quint64> now = RowsInSight();
    // Rows in sight whose line was replaced since the last sync; then forget all replacements.
    std::vector<bool> touched(now.size(), false);
    if (FTouchedCount > 0) {
        const int first = verticalScrollBar()->value();
        for (size_t r = 0; r < now.size(); ++r)
            touched[r] = now[r] != 0 && FLines[size_t(first) + r].Touched;
        for (Entry &entry : FLines)
            entry.Touched = false;
        FTouchedCount = 0;
    }
    if (FOnScreen.size() != now.size()) {
        RepaintAll();
        return;
    }
    const int rows = int(now.size());
    const int h = LineHeight();
    // A stream that scrolled: move the rows still in sight as pixels and paint only the others,
    // when that leaves fewer rows to paint than painting in place.
    const auto toPaint = [&](int shift) {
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
    if (paintNow)
        viewport()->repaint(dirty);
    else
        viewport()->update(dirty);
}

void TMonitorView::AppendLine(const QString &text, const QByteArray &key, const QString &gutter)
{
    FLines.push_back({text, key, FNextId++, false, gutter});
    FWidestChars = qMax(FWidestChars, int(text.size()));
    Changed();
}

void TMonitorView::ReplaceLine(int index, const QString &text, const QString &gutter)
{
    Entry &entry = FLines[size_t(index)];
    if (entry.Text == text && entry.Gutter == gutter)
        return; // nothing in sight changes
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
    // The selection stays on the same lines.
    if (FAnchor >= 0) {
        if (FLines.empty()) {
            FAnchor = FCursor = -1;
        } else {
            if (FAnchor > index || FAnchor == LineCount())
                --FAnchor;
            if (FCursor > index || FCursor == LineCount())
                --FCursor;
        }
        RepaintAll();
    }
    Changed();
}

void TMonitorView::ScrollToEnd()
{
    FToEnd = true;
    Changed();
}

void TMonitorView::clear()
{
    FLines.clear();
    FWidestChars = 0;
    FTouchedCount = 0;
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
    FCursor = LineCount() - 1;
    viewport()->update();
}

void TMonitorView::SetGutterWidth(int chars)
{
    chars = qMax(0, chars);
    if (chars == FGutterChars)
        return;
    FGutterChars = chars;
    RepaintAll();
}

void TMonitorView::SetMarker(std::function<bool(const QString &)> marked)
{
    FMarked = std::move(marked);
    RepaintAll();
}

void TMonitorView::SelectLine(int index)
{
    if (index < 0 || index >= LineCount()) {
        FAnchor = FCursor = -1;
        RepaintAll();
        return;
    }
    FAnchor = FCursor = index;
    Sync(); // the scroll range must know every line before the bar can go there
    QScrollBar *bar = verticalScrollBar();
    if (index < bar->value() || index >= bar->value() + VisibleLines())
        bar->setValue(qMax(0, index - VisibleLines() / 2));
    RepaintAll();
}

void TMonitorView::CopySelection() const
{
    const QString text = SelectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TMonitorView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int h = LineHeight();
    const int rows = qMax(1, (viewport()->height() + h - 1) / h);
    if (FOnScreen.size() != size_t(rows))
        FOnScreen.assign(size_t(rows), 0);
    const int first = verticalScrollBar()->value();
    const int from = qMin(FAnchor, FCursor), to = qMax(FAnchor, FCursor);
    Measure();
    const int ascent = FAscent;
    // Only the rows the event asks for: the background is already filled there.
    const QRegion region = event->region();
    const QRect rect = region.boundingRect();
    const int width = viewport()->width();
    const int rowFrom = qMax(0, rect.top() / h);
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
            FOnScreen[size_t(r)] = 0;
            continue;
        }
        const bool selected = FAnchor >= 0 && i >= from && i <= to;
        if (selected)
            p.fillRect(0, y, width, h, palette().color(QPalette::Highlight));
        else if (FMarked && FMarked(Line(i)))
            p.fillRect(0, y, width, h, QColor(0xff, 0xf0, 0x8c));
        qreal x = 2 - horizontalScrollBar()->value();
        if (FGutterChars > 0) {
            // The gutter in a muted colour, then the line after it.
            p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            DrawLine(p, QPointF(x, y + ascent), FLines[size_t(i)].Gutter.left(FGutterChars));
            x += FGutterChars * FDigitWidth + 6;
        }
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        DrawLine(p, QPointF(x, y + ascent), Line(i));
        FOnScreen[size_t(r)] = whole ? FLines[size_t(i)].Id : 0;
        ++FPaintedRows;
    }
}

void TMonitorView::DrawLine(QPainter &p, const QPointF &at, const QString &text)
{
    // The lines are Latin-1 in a fixed-pitch font: glyphs looked up once per character draw the
    // same as drawText without shaping every row anew.
    if (!FGlyphsReady) {
        FRawFont = QRawFont::fromFont(font());
        QString all(256, QChar(0));
        for (int c = 0; c < 256; ++c)
            all[c] = QChar(c);
        const QList<quint32> glyphs = FRawFont.glyphIndexesForString(all);
        const QList<QPointF> advances = FRawFont.advancesForGlyphIndexes(glyphs);
        for (int c = 0; c < 256 && c < glyphs.size() && c < advances.size(); ++c) {
            FGlyph[size_t(c)] = glyphs[c];
            FAdvance[size_t(c)] = advances[c].x();
        }
        FGlyphsReady = FRawFont.isValid();
        if (!FGlyphsReady) {
            p.drawText(at, text);
            return;
        }
    }
    QList<quint32> glyphs(text.size());
    QList<QPointF> positions(text.size());
    qreal x = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const size_t c = qMin<size_t>(text[k].unicode(), 255);
        glyphs[k] = FGlyph[c];
        positions[k] = QPointF(x, 0);
        x += FAdvance[c];
    }
    QGlyphRun run;
    run.setRawFont(FRawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(at, run);
}

void TMonitorView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        FGlyphsReady = false;
        FMetricsReady = false;
    }
    QAbstractScrollArea::changeEvent(event);
}

void TMonitorView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    RepaintAll();
    Sync();
}

void TMonitorView::scrollContentsBy(int, int)
{
    if (!FSyncing) // the user moved the scroll bar
        RepaintAll();
}

void TMonitorView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || FLines.empty())
        return;
    const int line = LineAt(int(event->position().y()));
    if (!(event->modifiers() & Qt::ShiftModifier) || FAnchor < 0)
        FAnchor = line;
    FCursor = line;
    viewport()->update();
    if (FAnchor == FCursor && line >= 0 && line < LineCount())
        emit lineClicked(line);
}

void TMonitorView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || FAnchor < 0)
        return;
    FCursor = LineAt(int(event->position().y()));
    viewport()->update();
}

void TMonitorView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        CopySelection();
    else if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TMonitorView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("&Copy"), this, [this] { CopySelection(); });
    copy->setEnabled(FAnchor >= 0);
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

