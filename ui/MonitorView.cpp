#include "ui/MonitorView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TMonitorView::TMonitorView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(true);
    SetGrey(false);
    setFrameShape(QFrame::StyledPanel);
}

void TMonitorView::SetGrey(bool grey)
{
    FGrey = grey;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, palette().color(grey ? QPalette::Button : QPalette::Base));
    viewport()->setPalette(p);
}

int TMonitorView::LineHeight() const { return qMax(1, fontMetrics().lineSpacing()); }

int TMonitorView::VisibleLines() const { return qMax(1, viewport()->height() / LineHeight()); }

int TMonitorView::LineAt(int y) const
{
    return qBound(0, verticalScrollBar()->value() + y / LineHeight(), qMax(0, LineCount() - 1));
}

void TMonitorView::UpdateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(VisibleLines());
    bar->setRange(0, qMax(0, LineCount() - VisibleLines()));
}

void TMonitorView::AppendLine(const QString &text, const QByteArray &key)
{
    FLines.push_back({text, key});
    UpdateScrollRange();
    viewport()->update();
}

void TMonitorView::ReplaceLine(int index, const QString &text)
{
    FLines[size_t(index)].Text = text;
    viewport()->update();
}

void TMonitorView::RemoveFirstLine()
{
    if (FLines.empty())
        return;
    FLines.pop_front();
    // The selection stays on the same lines.
    if (FAnchor >= 0) {
        FAnchor = qMax(0, FAnchor - 1);
        FCursor = qMax(0, FCursor - 1);
    }
    UpdateScrollRange();
    viewport()->update();
}

void TMonitorView::ScrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void TMonitorView::clear()
{
    FLines.clear();
    FAnchor = FCursor = -1;
    UpdateScrollRange();
    viewport()->update();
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

void TMonitorView::CopySelection() const
{
    const QString text = SelectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TMonitorView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int h = LineHeight();
    const int first = verticalScrollBar()->value();
    const int last = qMin(LineCount() - 1, first + VisibleLines());
    const int from = qMin(FAnchor, FCursor), to = qMax(FAnchor, FCursor);
    const int ascent = fontMetrics().ascent();
    for (int i = first; i <= last; ++i) {
        const int y = (i - first) * h;
        const bool selected = FAnchor >= 0 && i >= from && i <= to;
        if (selected)
            p.fillRect(0, y, viewport()->width(), h, palette().color(QPalette::Highlight));
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(2, y + ascent, Line(i));
    }
}

void TMonitorView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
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
