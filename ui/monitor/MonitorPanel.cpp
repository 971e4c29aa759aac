// The data monitor with its View Options, Pause and Find, and the overflow lamps.
#include "ui/monitor/MonitorPanel.h"
#include "ui/WindowGeometry.h"

#include <QScrollArea>

#include "core/AnswerTable.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "core/OptionWord.h"
#include "core/TrafficStats.h"
#include "ui/Application.h"
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "ui/Named.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

namespace {

// Both modes of ShowInMonitor compare with this before they append: at 101 lines one is removed
// first, so the count stays at 101.
constexpr int MonitorMaxLines = 101;
constexpr int SourceColumnChars = 9; // "NMEA 2000"

// Table mode keeps one line per address; addresses agree in their first five characters.
QByteArray addressKey(QByteArrayView line)
{
    QByteArray address;
    // An empty key stands for "no address": ShowInMonitor appends such a line without a search
    // and, in table mode, gives it up first when the view is full.
    if (GetField(line, 0, address) < 0)
        return {};
    return address.left(5);
}

QFont monitorFont()
{
    QFont f;
    // Families are tried in this order; the monospace hint steers the choice when none of them is
    // installed.
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"),
                   QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    // Set in pixels, not points, so the row height does not follow the screen's DPI setting.
    f.setPixelSize(13);
    return f;
}

QFrame *separator(const char *name)
{
    auto *sep = named<QFrame>(name);
    sep->setFrameShape(QFrame::HLine);
    sep->setFrameShadow(QFrame::Sunken);
    return sep;
}

} // namespace

// Only the timers exist after this. CreateMonitor has to run before lines arrive, because
// ShowInMonitor uses chbTAGShow and RXData without a null check. The sender, option word and model
// are kept by reference and must outlive the panel.
TMonitorPanel::TMonitorPanel(QWidget *window, ILineSender &sender, TOptionWord &optionWord,
                             const TDeviceModel &model, std::function<void(QByteArrayView, qint64)> logShown)
    : QObject(window), Sender(sender), OptionWord(optionWord), Model(model), FLogShown(std::move(logShown))
{
    setObjectName(QStringLiteral("Monitor"));
    OVTimer = new QTimer(this);
    OVTimer->setObjectName(QStringLiteral("OVTimer"));
    OVTimer->setInterval(500);
    FPausedNoteTimer = new QTimer(this);
    FPausedNoteTimer->setObjectName(QStringLiteral("PausedNoteTimer"));
    FPausedNoteTimer->setInterval(1000);
}

// Builds the stacked monitor first, then the option column, and wires the signals last. The
// widgets get their parents when the caller installs the returned layout in a window.
QBoxLayout *TMonitorPanel::CreateMonitor()
{
    // 745 pixels of monitor leave 86 for the column beside it.
    auto *top = new QHBoxLayout;
    top->setSpacing(5);
    RXData = named<TMonitorView>("RXData");
    RXData->setFont(monitorFont());
    RXData->setFocusPolicy(Qt::ClickFocus); // not a tab stop, but takes Ctrl+C after a click
    // 745 by 214 at the window's own size; more or fewer lines as the window grows or shrinks.
    RXData->setMinimumSize(400, 80);
    RXData->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pause puts a still copy of the monitor in front; the monitor itself goes on behind it.
    FFrozen = named<TMonitorView>("RXDataPaused");
    FFrozen->setFont(RXData->font());
    FFrozen->setFocusPolicy(RXData->focusPolicy());
    FFrozen->setMinimumSize(RXData->minimumSize());
    // A child of the copy's viewport and in no layout: it floats over the text, appears and
    // disappears with the copy, and is placed by hand in UpdatePausedNote.
    FPausedNote = named<QLabel>("lblPaused", FFrozen->viewport());
    FPausedNote->setStyleSheet(QStringLiteral("background: #fff6c8; border: 1px solid #c8b45a; padding: 1px 4px;"));
    auto *stackHolder = named<QWidget>("pnlMonitor");
    stackHolder->setMinimumSize(RXData->minimumSize());
    stackHolder->setSizePolicy(RXData->sizePolicy());
    FMonitorStack = new QStackedLayout(stackHolder);
    FMonitorStack->setContentsMargins(0, 0, 0, 0);
    // The first page added becomes the current one, so the live monitor is in front until
    // SetPaused changes it.
    FMonitorStack->addWidget(RXData);
    FMonitorStack->addWidget(FFrozen);
    top->addWidget(stackHolder, 1);

    btnClear = named<QPushButton>("btnClear", QStringLiteral("Clear"));
    btnPause = named<QPushButton>("btnPause", QStringLiteral("Pause"));
    btnPause->setCheckable(true);
    btnPause->setToolTip(QStringLiteral("Freeze the monitor (Space); lines are still handled and logged"));
    chbNoScroll = named<QCheckBox>("chbNoScroll", QStringLiteral("No Scroll"));
    chbTAGShow = named<QCheckBox>("chbTAGShow", QStringLiteral("TAG Blocks"));
    chbTAGShow->setToolTip(QStringLiteral(
        "Show each line's TAG block. The device sends TAG blocks only while its own option \"TAG Blocks\" "
        "(Options tab) is on or a view filter other than \"All Inputs\" is chosen; without them this box and "
        "\"Source\" show nothing"));
    chbSourceShow = named<QCheckBox>("chbSourceShow", QStringLiteral("Source"));
    cbViewFilter = named<QComboBox>("cbViewFilter");
    // The order is part of the logic: the index is stored as the view filter and compared with a
    // line's source. 0 lets every source through, and 5 also takes the sources from 1000 up.
    cbViewFilter->addItems({QStringLiteral("All Inputs"), QStringLiteral("Input 1"),
                            QStringLiteral("Input 2"), QStringLiteral("Input 3"),
                            QStringLiteral("Input 4"), QStringLiteral("NMEA 2000"),
                            QStringLiteral("Conv.")});
    cbViewFilter->setFixedWidth(86);
    edtFind = named<QLineEdit>("edtFind");
    edtFind->setPlaceholderText(QStringLiteral("Find"));
    edtFind->setToolTip(QStringLiteral("Ctrl+F; Enter or F3 for the next line, Shift for the one before"));
    // setFixedWidth above also set the combo box's maximum, so this reads back the same 86 pixels.
    edtFind->setFixedWidth(cbViewFilter->maximumWidth());
    ldOverflow1 = named<TLamp>("ldOverflow1");
    ldOverflow2 = named<TLamp>("ldOverflow2");

    // The column: a row per control, top down.
    auto *view = new QVBoxLayout;
    ViewOptions = view;
    view->setSpacing(2);
    view->addWidget(named<QLabel>("lblViewOptions", QStringLiteral("View Options")));
    view->addWidget(separator("bvViewOptions"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QPushButton *b : {btnClear, btnPause}) {
        b->setMinimumWidth(0);
        // With the width hint ignored, the two buttons share the column's width evenly and their
        // captions cannot widen it.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    view->addLayout(buttons);
    view->addWidget(chbNoScroll);
    view->addWidget(chbTAGShow);
    AddCheckBox(view, qobject_cast<QWidget *>(parent()));
    view->addWidget(chbSourceShow);
    view->addWidget(cbViewFilter);
    view->addWidget(edtFind);
    view->addSpacing(6);
    view->addWidget(named<QLabel>("lblOverflow", QStringLiteral("Overflow")));
    view->addWidget(separator("bvOverflow"));
    for (auto [lamp, text] : {std::pair{ldOverflow1, "Output 1"}, std::pair{ldOverflow2, "Output 2"}}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(5);
        lamp->SetMeaning(QStringLiteral("Lit when the device reports that %1 overflowed: it had more data "
                                        "to send than the output's speed allows, so some was dropped")
                             .arg(QString::fromLatin1(text).toLower()));
        row->addWidget(lamp);
        row->addWidget(new QLabel(QLatin1String(text)));
        row->addStretch();
        view->addLayout(row);
    }
    auto *viewBox = new QWidget;
    viewBox->setObjectName(QStringLiteral("pnlViewOptions"));
    view->setContentsMargins(0, 0, 0, 0);
    // This makes viewBox the layout's parent widget, which is how ViewOptionsRect finds the
    // column's area.
    viewBox->setLayout(view);
    top->addWidget(ScrollingColumn(viewBox, "sbViewOptions"));
    // Has to come last: Connect dereferences the buttons, boxes and both views created above.
    Connect();
    return top;
}

void TMonitorPanel::Connect()
{
    connect(OVTimer, &QTimer::timeout, this, GuardedSlot([this] { OVTimerTimer(); }));
    connect(FPausedNoteTimer, &QTimer::timeout, this, [this] { UpdatePausedNote(); });
    // activated fires only for a choice by the user, so code that sets the index sends nothing to
    // the device. The clicked signals below likewise ignore setChecked.
    connect(cbViewFilter, &QComboBox::activated, this, GuardedSlot([this] { cbViewFilterChange(); }));
    connect(btnClear, &QPushButton::clicked, this, GuardedSlot([this] { btnClearClick(); }));
    connect(chbNoScroll, &QCheckBox::clicked, this, GuardedSlot([this] { chbNoScrollClick(); }));
    connect(chbSourceShow, &QCheckBox::clicked, this, GuardedSlot([this] { chbSourceShowClick(); }));
    connect(btnPause, &QPushButton::clicked, this, GuardedSlot([this] { btnPauseClick(); }));
    // textChanged also fires when code changes the text, so the clear() on Escape removes the
    // marks as well.
    connect(edtFind, &QLineEdit::textChanged, this, GuardedSlot([this] { FindTextChanged(); }));
    connect(edtFind, &QLineEdit::returnPressed, this, GuardedSlot([this] { FindNext(false); }));
    for (TMonitorView *view : {RXData, FFrozen.data()})
        view->installEventFilter(this);
    edtFind->installEventFilter(this);

    auto *window = qobject_cast<QWidget *>(parent());
    // The shortcuts belong to the window, not to the monitor, so they work wherever the focus is
    // in that window.
    auto *find = new QShortcut(QKeySequence::Find, window);
    find->setObjectName(QStringLiteral("scFind"));
    connect(find, &QShortcut::activated, this, [this] {
        edtFind->setFocus(Qt::ShortcutFocusReason);
        edtFind->selectAll();
    });
    auto *next = new QShortcut(QKeySequence::FindNext, window);
    next->setObjectName(QStringLiteral("scFindNext"));
    connect(next, &QShortcut::activated, this, GuardedSlot([this] { FindNext(false); }));
    auto *previous = new QShortcut(QKeySequence::FindPrevious, window);
    previous->setObjectName(QStringLiteral("scFindPrevious"));
    connect(previous, &QShortcut::activated, this, GuardedSlot([this] { FindNext(true); }));
}

void TMonitorPanel::Register(TAnswerTable &answers)
{
    answers.AddLineSink([this](const TReceivedLine &rx) { LineReceived(rx); });
    answers.OnReport(stOV, [this](const TReceivedLine &rx) { HandleOVReport(rx.Line); });
}

void TMonitorPanel::LineReceived(const TReceivedLine &rx)
{
    // Counted before the filter, so the paused note includes lines that are never shown.
    ++FLinesSeen;
    // A source of -1 passes any filter. With filter 2, source 2 is shown and source 3 is not; with
    // filter 5, sources 5 and 1003 are both shown. What is left out here does not reach the log
    // callback either.
    const qint32 filter = OptionWord.ViewFilter;
    if (!rx.Line.contains("PZRTSTAT")
        && (filter == 0 || rx.Source == -1 || rx.Source == filter || (rx.Source >= 1000 && filter == 5)))
        ShowInMonitor(rx.Line, rx.ArrivedMs);
}

void TMonitorPanel::ShowInMonitor(const QByteArray &line, qint64 arrivedMs)
{
    QByteArrayView rest(line);
    if (!chbTAGShow->isChecked()) {
        // TAG blocks stand between backslashes ahead of the sentence, so what follows the last
        // backslash is the sentence. A line that is nothing but a TAG block becomes empty and is
        // dropped below.
        const qsizetype lastTag = rest.lastIndexOf('\\');
        if (lastTag >= 0)
            rest = rest.sliced(lastTag + 1);
    }
    // Cut the line end whatever it is: CR LF, or a bare LF from a device that sends only that.
    QByteArrayView text = rest;
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    if (text.isEmpty())
        return;
    // The log gets the text as shown, without line end and with or without TAG blocks as the box
    // says. It is called before either mode touches the view, and Pause does not hold it back.
    if (FLogShown)
        FLogShown(text, arrivedMs);
    const QString shown = QString::fromLatin1(text.data(), text.size());
    // Taken from the whole line, not from the trimmed text, so the source is known even while TAG
    // blocks are hidden.
    const QString source = MonitorSourceText(line);

    if (!chbNoScroll->isChecked()) {
        // Scrolling mode: newest at the bottom, at most 101 lines.
        if (RXData->LineCount() >= MonitorMaxLines)
            RXData->RemoveFirstLine();
        RXData->AppendLine(shown, {}, source);
        RXData->ScrollToEnd();
        return;
    }

    // Table mode: a new sentence replaces the line of its address, or is appended. A line whose
    // address cannot be read never matches and is appended; the table keeps at most as many
    // lines as scrolling mode, giving up the oldest of those lines first, else the top line.
    // A line that ended in a bare LF is keyed as the text with CR LF appended, so that it finds
    // its address too.
    const QByteArray key =
        line.endsWith("\r\n") ? addressKey(line) : addressKey(text.toByteArray() + "\r\n");
    if (!key.isEmpty()) {
        for (int i = 0; i < RXData->LineCount(); ++i) {
            if (RXData->Key(i) == key) {
                RXData->ReplaceLine(i, shown, source);
                return;
            }
        }
    }
    if (RXData->LineCount() >= MonitorMaxLines) {
        int victim = 0;
        for (int i = 0; i < RXData->LineCount(); ++i) {
            if (RXData->Key(i).isEmpty()) {
                victim = i;
                break;
            }
        }
        RXData->RemoveLine(victim);
    }
    RXData->AppendLine(shown, key, source);
}

void TMonitorPanel::btnClearClick() { RXData->clear(); }

// Lines of scrolling mode carry no key, so no address could ever replace them in table mode; a
// change of mode therefore starts with an empty view.
void TMonitorPanel::chbNoScrollClick() { RXData->clear(); }

void TMonitorPanel::cbViewFilterChange()
{
    // A combo box without a selection has index -1, which counts as "All Inputs".
    OptionWord.ViewFilter = qMax(cbViewFilter->currentIndex(), 0);
    if (OptionWord.ViewFilter == 0) {
        // Restores the device's own TAG setting, unless a route capture still needs the blocks.
        if (!OptionWord.TagBlocksNeeded())
            OptionWord.SendOptionWord();
    } else
        Sender.SendSentence(ConfigCmd::OptionBit(OptChanTAG, 1));
}

void TMonitorPanel::HandleOVReport(const QByteArray &line)
{
    quint32 mask = 0;
    if (!OverflowMask(line, mask))
        return;
    // Bit 0 is output 1 and bit 1 is output 2, so a mask of 3 lights both. Lamps are only switched
    // on here; OVTimerTimer puts them out.
    if (mask & 1)
        ldOverflow1->SetOn(true);
    if (mask & 2)
        ldOverflow2->SetOn(true);
    // The period is not restarted by later reports: a lamp stays lit 0 to 500 ms.
    if (!OVTimer->isActive()) {
        OVTimer->setInterval(500);
        OVTimer->start();
    }
}

void TMonitorPanel::OVTimerTimer()
{
    // The timer repeats and is not stopped here, so later reports fall somewhere into a running
    // period: one that comes 400 ms into it lights its lamp for about 100 ms.
    ldOverflow1->SetOn(false);
    ldOverflow2->SetOn(false);
}

QString TMonitorPanel::MonitorSourceText(const QByteArray &line) const
{
    // Kept with every line, shown or not, so that ticking "Source" labels the lines already there.
    QByteArray tag;
    if (!ExtractTagBlock(line, tag))
        return {};
    // The name is worked out once, on arrival, with the TAG source setting of that moment; a later
    // change of the setting does not relabel lines already shown.
    return TrafficSourceName(GetTagSource(tag, Model.Config.TagSource.toLatin1()));
}

void TMonitorPanel::chbSourceShowClick()
{
    const int chars = chbSourceShow->isChecked() ? SourceColumnChars : 0;
    RXData->SetGutterWidth(chars);
    // The copy gets the width too, so the box also works while paused.
    FFrozen->SetGutterWidth(chars);
}

void TMonitorPanel::btnPauseClick() { SetPaused(btnPause->isChecked()); }

void TMonitorPanel::FindNext(bool backwards)
{
    const QString needle = edtFind->text();
    TMonitorView *view = MonitorInFront();
    const int n = view->LineCount();
    if (needle.isEmpty() || n == 0)
        return;
    // From the line found last, or else from the lines in sight, round the view once.
    int at = view->SelectedLine();
    if (at < 0) {
        const int first = view->verticalScrollBar()->value();
        const int inSight = qMax(1, view->viewport()->height() / qMax(1, view->fontMetrics().lineSpacing()));
        // Starts one line outside the visible part, so that the first step lands on its edge. With
        // 50 lines, the top one at 20 and 10 in sight, a forward search starts at 19 and tests 20
        // first; a backward one starts at 30 and tests 29.
        at = backwards ? qMin(n, first + inSight) : first - 1;
    }
    // The n-th step comes back to the starting line, so a sole match that is already selected is
    // found again.
    for (int step = 1; step <= n; ++step) {
        const int i = ((backwards ? at - step : at + step) % n + n) % n;
        if (view->Line(i).contains(needle, Qt::CaseInsensitive)) {
            view->SelectLine(i);
            return;
        }
    }
}

QRect TMonitorPanel::ViewOptionsRect() const
{
    // The column scrolls on its own when the window is short: its holder's whole area.
    QWidget *holder = ViewOptions ? ViewOptions->parentWidget() : nullptr;
    if (!holder)
        return {};
    return QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size());
}

TMonitorView *TMonitorPanel::MonitorInFront() const
{
    return FMonitorStack && FMonitorStack->currentWidget() == FFrozen ? FFrozen.data() : RXData;
}

bool TMonitorPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Space on the monitor pauses and goes on, as in a player.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier
        && (watched == RXData || watched == FFrozen)) {
        // toggle() changes the checked state without emitting clicked, so the handler is called by
        // hand, once.
        btnPause->toggle();
        Guarded([this] { btnPauseClick(); });
        // Consumed, so that the view does not also act on the key.
        return true;
    }
    if (watched == edtFind) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ShiftModifier)) {
            // returnPressed fires with Shift held too; without consuming the key here, the forward
            // search would run after the backward one.
            Guarded([this] { FindNext(true); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            edtFind->clear();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Leaves btnPause as it is; btnPauseClick passes the button's state in. A second call with true
// takes a new copy and starts the count again.
void TMonitorPanel::SetPaused(bool paused)
{
    if (!FMonitorStack)
        return;
    if (paused) {
        FFrozen->clear();
        for (int i = 0; i < RXData->LineCount(); ++i)
            FFrozen->AppendLine(RXData->Line(i), {}, RXData->Gutter(i));
        FFrozen->SetGutterWidth(RXData->GutterWidth());
        FFrozen->SetGrey(RXData->IsGrey());
        FFrozen->Sync();
        // A scroll bar clamps its value to its range, so the position is set only after the lines
        // are in and Sync has run.
        FFrozen->verticalScrollBar()->setValue(RXData->verticalScrollBar()->value());
        FFrozen->SelectLine(RXData->SelectedLine());
        // The base for the note: paused at 1200 lines seen, it reads 60 once 1260 have gone by.
        FPausedAt = FLinesSeen;
        UpdatePausedNote();
        FPausedNoteTimer->start();
        FMonitorStack->setCurrentWidget(FFrozen);
    } else {
        FPausedNoteTimer->stop();
        FMonitorStack->setCurrentWidget(RXData);
        FFrozen->clear();
    }
    // The view in front has changed, so the matches are counted again in the one now searched.
    FindTextChanged();
}

bool TMonitorPanel::Paused() const { return MonitorInFront() == FFrozen; }

void TMonitorPanel::UpdatePausedNote()
{
    if (!FPausedNote)
        return;
    FPausedNote->setText(QStringLiteral("Paused: %1 lines since").arg(FLinesSeen - FPausedAt));
    FPausedNote->adjustSize();
    // Needs the new width from adjustSize to keep the right edge 4 pixels from the border: a note
    // 130 wide in a viewport of 700 goes to 566. Repeated each second, it also follows a resized
    // window.
    FPausedNote->move(FFrozen->viewport()->width() - FPausedNote->width() - 4, 3);
}

void TMonitorPanel::FindTextChanged()
{
    const QString needle = edtFind->text();
    // Stays empty for an empty search text, which clears the marks in both views and skips the
    // count below. Otherwise it holds its own copy of the text, since the views may call it after
    // this method has returned.
    std::function<bool(const QString &)> marker;
    if (!needle.isEmpty())
        marker = [needle](const QString &line) { return line.contains(needle, Qt::CaseInsensitive); };
    for (TMonitorView *view : {RXData, FFrozen.data()})
        if (view)
            view->SetMarker(marker);
    // A search that finds nothing in view shows it.
    int matches = 0;
    TMonitorView *view = MonitorInFront();
    for (int i = 0; i < view->LineCount() && marker; ++i)
        matches += marker(view->Line(i)) ? 1 : 0;
    // Colour and count are those of this call; lines that arrive later do not update them.
    edtFind->setStyleSheet(!needle.isEmpty() && matches == 0
                               ? QStringLiteral("QLineEdit { background: #ffd8d8; }")
                               : QString());
    FMatchCount = matches;
}
