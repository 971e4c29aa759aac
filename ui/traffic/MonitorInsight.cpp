// The monitor's additions: the source column, Pause and Find. The monitor itself, its modes and
// its log stay as they are; these only change what is painted and which view is in front.
#include "ui/traffic/TrafficInsight.h"

#include "core/Nmea.h"
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "ui/Named.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>

namespace {

// The box layout that holds widget, searched from root down.
QBoxLayout *layoutHolding(QLayout *root, QWidget *widget)
{
    if (!root)
        return nullptr;
    // indexOf() sees direct items only, hence the search through nested layouts below. Where the
    // direct holder is no box layout the cast gives null, and the caller takes that as not found.
    if (root->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(root);
    for (int i = 0; i < root->count(); ++i) {
        QLayout *inner = root->itemAt(i)->layout();
        if (auto *area = qobject_cast<QScrollArea *>(root->itemAt(i)->widget()); area && area->widget())
            inner = area->widget()->layout(); // a column that scrolls when the window is short
        if (QBoxLayout *found = layoutHolding(inner, widget))
            return found;
    }
    return nullptr;
}

constexpr int SourceColumnChars = 9; // "NMEA 2000"

} // namespace

// Creates the controls, stores them in the form's fields, then places them by looking up their
// neighbours in the form's layout. So that layout must already hold the TAG box, Clear, the view
// filter and the monitor when this runs.
void TTrafficInsight::CreateMonitorControls()
{
    TMainForm *f = FForm;
    f->chbSourceShow = named<QCheckBox>("chbSourceShow", QStringLiteral("Source"));
    f->btnPause = named<QPushButton>("btnPause", QStringLiteral("Pause"));
    f->btnPause->setCheckable(true);
    f->btnPause->setToolTip(QStringLiteral("Freeze the monitor (Space); lines are still handled and logged"));
    f->edtFind = named<QLineEdit>("edtFind");
    f->edtFind->setPlaceholderText(QStringLiteral("Find"));
    f->edtFind->setToolTip(QStringLiteral("Ctrl+F; Enter or F3 for the next line, Shift for the one before"));

    // Under "View Options": the source box below "TAG Blocks", Pause beside Clear, the find
    // field below the view filter.
    QLayout *root = f->centralWidget()->layout();
    if (QBoxLayout *column = layoutHolding(root, f->chbTAGShow)) {
        // Two more rows: a pixel less between rows keeps the column as tall as the monitor.
        column->setSpacing(qMax(0, column->spacing() - 1));
        column->insertWidget(column->indexOf(f->chbTAGShow) + 1, f->chbSourceShow);
        // Looked up only after the source box went in, since an insertion above Clear moves its
        // index by one.
        const int clearAt = column->indexOf(f->btnClear);
        if (clearAt >= 0) {
            column->removeWidget(f->btnClear);
            auto *row = new QHBoxLayout;
            row->setSpacing(2);
            for (QPushButton *b : {f->btnClear, f->btnPause}) {
                b->setMinimumWidth(0);
                b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                row->addWidget(b);
            }
            column->insertLayout(clearAt, row);
        }
        column->insertWidget(column->indexOf(f->cbViewFilter) + 1, f->edtFind);
        f->edtFind->setFixedWidth(f->cbViewFilter->maximumWidth());
    }

    // Pause puts a still copy of the monitor in front; the monitor itself goes on behind it.
    FFrozen = named<TMonitorView>("RXDataPaused");
    // The copy needs the live view's font: SetPaused() carries over the scroll position and the
    // gutter width, which fit only if both views lay out their lines alike.
    FFrozen->setFont(f->RXData->font());
    FFrozen->setFocusPolicy(f->RXData->focusPolicy());
    FFrozen->setMinimumSize(f->RXData->minimumSize());
    FPausedNote = named<QLabel>("lblPaused", FFrozen->viewport());
    FPausedNote->setStyleSheet(QStringLiteral("background: #fff6c8; border: 1px solid #c8b45a; padding: 1px 4px;"));
    if (QBoxLayout *top = layoutHolding(root, f->RXData)) {
        auto *stackHolder = named<QWidget>("pnlMonitor");
        stackHolder->setMinimumSize(f->RXData->minimumSize());
        stackHolder->setSizePolicy(f->RXData->sizePolicy());
        // The holder takes the monitor's place before the stack takes the monitor: adding it to
        // the stack removes it from its old layout, after which replaceWidget() would no longer
        // find it.
        top->replaceWidget(f->RXData, stackHolder);
        FMonitorStack = new QStackedLayout(stackHolder);
        FMonitorStack->setContentsMargins(0, 0, 0, 0);
        FMonitorStack->addWidget(f->RXData);
        FMonitorStack->addWidget(FFrozen);
    } else {
        FFrozen->setParent(f); // no room to show it: Pause then does nothing
        FFrozen->hide();
    }
    for (TMonitorView *view : {f->RXData, FFrozen.data()})
        view->installEventFilter(this);
    f->edtFind->installEventFilter(this);

    connect(f->chbSourceShow, &QCheckBox::clicked, f, [f] { Guarded([f] { f->chbSourceShowClick(); }); });
    connect(f->btnPause, &QPushButton::clicked, f, [f] { Guarded([f] { f->btnPauseClick(); }); });
    connect(f->edtFind, &QLineEdit::textChanged, this, [this] { Guarded([this] { FindTextChanged(); }); });
    connect(f->edtFind, &QLineEdit::returnPressed, f, [f] { Guarded([f] { f->FindNext(false); }); });
    auto *find = new QShortcut(QKeySequence::Find, f);
    find->setObjectName(QStringLiteral("scFind"));
    connect(find, &QShortcut::activated, this, [f] {
        f->edtFind->setFocus(Qt::ShortcutFocusReason);
        f->edtFind->selectAll();
    });
    auto *next = new QShortcut(QKeySequence::FindNext, f);
    next->setObjectName(QStringLiteral("scFindNext"));
    connect(next, &QShortcut::activated, f, [f] { Guarded([f] { f->FindNext(false); }); });
    auto *previous = new QShortcut(QKeySequence::FindPrevious, f);
    previous->setObjectName(QStringLiteral("scFindPrevious"));
    connect(previous, &QShortcut::activated, f, [f] { Guarded([f] { f->FindNext(true); }); });
}

// Gives the options column in global coordinates, for PlaceBesideMain() to keep tool windows off
// it. Without a column the rectangle is null, and as that intersects nothing, no area is kept
// clear.
QRect TTrafficInsight::ViewOptionsRect() const
{
    QWidget *central = FForm->centralWidget();
    const QBoxLayout *column = layoutHolding(central->layout(), FForm->chbTAGShow);
    if (!column)
        return {};
    QWidget *holder = column->parentWidget() ? column->parentWidget() : central;
    // A column of its own (scrolling when the window is short) is its holder's whole area.
    const QRect r = holder != central && holder->layout() == column ? holder->rect() : column->geometry();
    return QRect(holder->mapToGlobal(r.topLeft()), r.size());
}

// The stack's current widget is what tells whether the monitor is paused: Paused(), the match
// count and FindNext() go by it. Without a stack this is the live monitor.
TMonitorView *TTrafficInsight::MonitorInFront() const
{
    return FMonitorStack && FMonitorStack->currentWidget() == FFrozen ? FFrozen.data() : FForm->RXData;
}

// Takes keys for both monitor views and the find field before they do. True keeps the key from the
// widget; other events go on to the base class.
bool TTrafficInsight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Space on the monitor pauses and goes on, as in a player.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier
        && (watched == FForm->RXData || watched == FFrozen)) {
        // The toggle comes first, as btnPauseClick() reads the button's new state. toggle() emits
        // no clicked signal, so the handler has to be called by hand.
        FForm->btnPause->toggle();
        Guarded([this] { FForm->btnPauseClick(); });
        return true;
    }
    if (watched == FForm->edtFind) {
        // returnPressed does not tell whether Shift is down and is wired to search forwards, so
        // Shift+Enter is taken here before the field sees it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ShiftModifier)) {
            Guarded([this] { FForm->FindNext(true); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            FForm->edtFind->clear();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Pausing copies the live view's lines, gutter, grey state, scroll position and selection into
// FFrozen and only then brings it to the front. Going on reverses the order, emptying the copy
// once it is out of sight.
void TTrafficInsight::SetPaused(bool paused)
{
    if (!FMonitorStack)
        return;
    TMonitorView *live = FForm->RXData;
    if (paused) {
        FFrozen->clear();
        for (int i = 0; i < live->LineCount(); ++i)
            FFrozen->AppendLine(live->Line(i), {}, live->Gutter(i));
        FFrozen->SetGutterWidth(live->GutterWidth());
        FFrozen->SetGrey(live->IsGrey());
        FFrozen->Sync();
        // A scroll bar clamps a value to its current range, so the position is set only after the
        // lines are in and Sync() has run.
        FFrozen->verticalScrollBar()->setValue(live->verticalScrollBar()->value());
        FFrozen->SelectLine(live->SelectedLine());
        // The note counts from here: 1200 lines at the pause and 1250 now give "Paused: 50 lines
        // since".
        FPausedAt = Stats.TotalLines();
        UpdatePausedNote();
        FMonitorStack->setCurrentWidget(FFrozen);
    } else {
        FMonitorStack->setCurrentWidget(live);
        FFrozen->clear();
    }
    FindTextChanged();
}

bool TTrafficInsight::Paused() const { return MonitorInFront() == FFrozen; }

void TTrafficInsight::UpdatePausedNote()
{
    if (!FPausedNote)
        return;
    FPausedNote->setText(QStringLiteral("Paused: %1 lines since").arg(Stats.TotalLines() - FPausedAt));
    FPausedNote->adjustSize();
    FPausedNote->move(FFrozen->viewport()->width() - FPausedNote->width() - 4, 3);
}

// Gives both views the same marker, so that marks hold across a pause, then counts the matches in
// the view in front. SetPaused() calls it too, because changing the view in front changes that
// count.
void TTrafficInsight::FindTextChanged()
{
    const QString needle = FForm->edtFind->text();
    std::function<bool(const QString &)> marker;
    if (!needle.isEmpty())
        marker = [needle](const QString &line) { return line.contains(needle, Qt::CaseInsensitive); };
    for (TMonitorView *view : {FForm->RXData, FFrozen.data()})
        if (view)
            view->SetMarker(marker);
    // A search that finds nothing in view shows it.
    int matches = 0;
    TMonitorView *view = MonitorInFront();
    // With no text the marker is an empty std::function, and calling one throws; testing it here
    // skips the loop.
    for (int i = 0; i < view->LineCount() && marker; ++i)
        matches += marker(view->Line(i)) ? 1 : 0;
    FForm->edtFind->setStyleSheet(!needle.isEmpty() && matches == 0
                                      ? QStringLiteral("QLineEdit { background: #ffd8d8; }")
                                      : QString());
    FMatchCount = matches;
}

QString TMainForm::MonitorSourceText(const QByteArray &line) const
{
    // Kept with every line, shown or not, so that ticking "Source" labels the lines already there.
    QByteArray tag;
    if (!ExtractTagBlock(line, tag))
        return {};
    return TrafficSourceName(GetTagSource(tag, Config.TagSource.toLatin1()));
}

void TMainForm::chbSourceShowClick()
{
    const int chars = chbSourceShow->isChecked() ? SourceColumnChars : 0;
    RXData->SetGutterWidth(chars);
    if (TMonitorView *frozen = findChild<TMonitorView *>(QStringLiteral("RXDataPaused")))
        frozen->SetGutterWidth(chars);
}

void TMainForm::btnPauseClick() { Traffic->SetPaused(btnPause->isChecked()); }

void TMainForm::FindNext(bool backwards)
{
    const QString needle = edtFind->text();
    TMonitorView *view = Traffic->MonitorInFront();
    const int n = view->LineCount();
    if (needle.isEmpty() || n == 0)
        return;
    // From the line found last, or else from the lines in sight, round the view once.
    int at = view->SelectedLine();
    if (at < 0) {
        const int first = view->verticalScrollBar()->value();
        const int inSight = qMax(1, view->viewport()->height() / qMax(1, view->fontMetrics().lineSpacing()));
        at = backwards ? qMin(n, first + inSight) : first - 1;
    }
    // After n steps the search is back at the starting line, so a sole match that is already
    // selected is found again. With no match the selection stays as it was.
    for (int step = 1; step <= n; ++step) {
        const int i = ((backwards ? at - step : at + step) % n + n) % n;
        if (view->Line(i).contains(needle, Qt::CaseInsensitive)) {
            view->SelectLine(i);
            return;
        }
    }
}
