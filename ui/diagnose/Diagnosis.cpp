/*
 * Lets the user study NMEA traffic: a window explaining one line, a player for recordings, a menu
 * of send options and a ledger counting lines by source. The constructor hooks these into the main
 * window's existing monitors, send box and menus, finding the parts by object name. Register feeds
 * the ledger from the answer table's line sinks; played lines reach the same sinks through
 * deliver, so they are shown and counted but not handled as answers. The player and the connection
 * share the InDrain flag, which is why a recording is opened only while the channel is closed.
 */
#include "ui/diagnose/Diagnosis.h"

#include "core/Comms.h"
#include "core/N2KName.h"
#include "core/Nmea.h"
#include "core/TrafficStats.h"
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "ui/UiServices.h"
#include "ui/diagnose/RecordingPlayer.h"
#include "ui/diagnose/SendOptions.h"
#include "ui/diagnose/SentenceDetails.h"
#include "ui/tools/N2K.h"
#include "ui/traffic/Placement.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QGroupBox>
#include <QCheckBox>
#include <QGridLayout>
#include <QSpinBox>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The source of a played line: the recording was made with its device's name, which need not
// be the name of the device configured now (or of none).
int playedSource(const QByteArray &tag, const QByteArray &configured)
{
    // The configured name is tried first; only when it gives no source is a name taken from the
    // tag itself.
    int source = GetTagSource(tag, configured);
    if (source >= 0)
        return source;
    const qsizetype at = tag.indexOf("s:");
    if (at < 0)
        return -1;
    qsizetype stop = at + 2;
    while (stop < tag.size() && tag[stop] != ',' && tag[stop] != '*' && tag[stop] != '\\')
        ++stop;
    const QByteArray value = tag.mid(at + 2, stop - at - 2);
    // The last '-' or '=' parts the name from the source, so a name may hold such a mark itself:
    // "s:AB-C-12*" gives the value "AB-C-12" and the name "AB-C". With no mark, or nothing before
    // it, the result is -1.
    const qsizetype mark = qMax(value.lastIndexOf('-'), value.lastIndexOf('='));
    return mark > 0 ? GetTagSource(tag, value.left(mark)) : -1;
}

} // namespace

TDiagnosis::TDiagnosis(TMainForm *form) : QObject(form), FForm(form)
{
    setObjectName(QStringLiteral("Diagnosis"));
    // The ledger gets a function rather than names, so each lookup reads the device list as it
    // stands at that moment.
    Ledger.SetNameLookup([this](int address) { return SourceName(address); });

    // Each view passes itself along with the index, because a line number means something only in
    // the view that was clicked.
    for (const char *name : {"RXData", "RXDataPaused"})
        if (auto *view = form->findChild<TMonitorView *>(QLatin1String(name)))
            connect(view, &TMonitorView::lineClicked, this,
                    [this, view](int index) { Guarded([&] { ShowDetails(view, index); }); });

    // The send options drop down from a small button at the end of the send box's line, so the
    // box keeps its place and size, and they are enabled with it.
    SendOptions = new TSendOptions([form](const QByteArray &text) { return form->Connection->SendSentence(text); },
                                   [form] { return form->Connection->ChannelOpen(); });
    // Reached by their names: whichever room owns them, names stay.
    auto *sendBox = form->findChild<QGroupBox *>(QStringLiteral("gbSendNmea"));
    btnSendOptions = new QToolButton(sendBox);
    btnSendOptions->setObjectName(QStringLiteral("btnSendOptions"));
    btnSendOptions->setPopupMode(QToolButton::InstantPopup);
    btnSendOptions->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(btnSendOptions);
    menu->setObjectName(QStringLiteral("mnuSendOptions"));
    auto *host = new QWidgetAction(menu);
    // The action takes ownership of the options widget, which was made without a parent; it is
    // deleted along with the menu and its button.
    host->setDefaultWidget(SendOptions);
    menu->addAction(host);
    btnSendOptions->setMenu(menu);
    connect(SendOptions, &TSendOptions::changed, this, [this] { ShowSendOptionsState(); });
    // Called once by hand, since the button has no text or tip until the first change is
    // signalled.
    ShowSendOptionsState();
    if (auto *grid = sendBox ? qobject_cast<QGridLayout *>(sendBox->layout()) : nullptr)
        grid->addWidget(btnSendOptions, 0, 2);

    miOpenRecording = new QAction(QStringLiteral("Open &Recording..."), this);
    miOpenRecording->setObjectName(QStringLiteral("miOpenRecording"));
    connect(miOpenRecording, &QAction::triggered, this, [this] { Guarded([this] { miOpenRecordingClick(); }); });
    if (auto *file = form->findChild<QMenu *>(QStringLiteral("miFile"))) {
        const QList<QAction *> items = file->actions();
        const qsizetype at = items.indexOf(form->findChild<QAction *>(QStringLiteral("miStopLog")));
        // Goes right behind miStopLog. If that entry is missing, or is the last one, the position
        // is null and insertAction appends at the end of the menu.
        file->insertAction(at >= 0 ? items.value(at + 1) : nullptr, miOpenRecording);
    }
    miSentenceDetails = new QAction(QStringLiteral("Sentence &Details..."), this);
    miSentenceDetails->setObjectName(QStringLiteral("miSentenceDetails"));
    connect(miSentenceDetails, &QAction::triggered, this, [this] {
        Guarded([this] {
            TMonitorView *view = FForm->Monitor->MonitorInFront();
            // Without a valid selection the window still opens: ShowDetails turns an index out of
            // range into an empty list.
            ShowDetails(view, view->SelectedLine());
        });
    });
    if (auto *tools = form->findChild<QMenu *>(QStringLiteral("miTools"))) {
        const QList<QAction *> items = tools->actions();
        const qsizetype at = items.indexOf(form->findChild<QAction *>(QStringLiteral("miTrafficStats")));
        tools->insertAction(at >= 0 ? items.value(at + 1) : nullptr, miSentenceDetails);
    }
    // Traffic gets a pointer to this ledger, not a copy, so both work on the same counts.
    if (form->Traffic)
        form->Traffic->Ledger = &Ledger;
}

void TDiagnosis::Register(TAnswerTable &answers)
{
    answers.AddLineSink([this](const TReceivedLine &rx) {
        // The leading backslash of a tag block decides: an untagged line is counted under
        // TrafficNoTag, whatever rx.Source holds. The line must therefore arrive here with its tag
        // block still on it.
        const bool tagged = !rx.Line.isEmpty() && rx.Line[0] == '\\';
        // The time comes from Traffic's own clock when there is one, so that the ledger and
        // Traffic agree on what "now" is.
        Ledger.Take(rx.Line, rx.Address, tagged ? rx.Source : TrafficNoTag,
                    FForm->Traffic ? FForm->Traffic->Now() : TrafficClockMs());
    });
}

void TDiagnosis::ShowSendOptionsState()
{
    // The button says when an option is on, so that nobody forgets a repeat running.
    QStringList on;
    // With both options on the button reads "*hh" and the repeat sign, separated by a space; with
    // none, an ellipsis. The tip tells of the repeat only.
    if (SendOptions->chbAddChecksum->isChecked())
        on << QStringLiteral("*hh");
    if (SendOptions->Repeating())
        on << QStringLiteral("\u27f3");
    btnSendOptions->setText(on.isEmpty() ? QStringLiteral("\u2026") : on.join(u' '));
    btnSendOptions->setToolTip(SendOptions->Repeating()
                                   ? QStringLiteral("Repeating every %1 ms; open to stop").arg(SendOptions->edtRepeatMs->value())
                                   : QStringLiteral("Send options: Add checksum, Repeat every ... ms"));
}

// The best name known for an address: the text of a device with product information, else a
// description of its entry in the name table, else empty. A zero entry counts as no name.
QString TDiagnosis::SourceName(int address) const
{
    const TN2KDeviceList *list = FForm->N2KDeviceList;
    if (!list || address < 0 || address >= int(list->NameTable.size()))
        return {};
    for (const TDeviceInfo &d : list->Devices)
        if (d.Address == address && d.HasProductInfo && !d.DeviceText.isEmpty())
            return d.DeviceText;
    const quint64 name = list->NameTable[size_t(address)];
    return name ? DescribeN2KName(name) : QString();
}

void TDiagnosis::place(QWidget *window)
{
    // Beside the main window, clear of the View Options and of this room's other windows.
    QList<QWidget *> others{FDetails.data(), FPlayer.data(),
                            FForm->findChild<QWidget *>(QStringLiteral("TrafficStatsWindow"))};
    // The window must not avoid itself, and windows not made yet are null in the list; both go
    // before the placement looks at the rest.
    others.removeAll(window);
    others.removeAll(nullptr);
    PlaceToolWindow(window, FForm, FForm->Monitor->ViewOptionsRect(), others);
}

TSentenceDetails *TDiagnosis::Details()
{
    // Made on the first request and kept, so later lines are shown in the same window.
    if (!FDetails) {
        FDetails = new TSentenceDetails(FForm);
        FDetails->SetNameLookup([this](int address) { return SourceName(address); });
    }
    return FDetails;
}

void TDiagnosis::ShowDetails(TMonitorView *view, int index)
{
    TSentenceDetails *details = Details();
    // Only the chosen line and the few around it that may hold its other AIS parts.
    QStringList lines;
    int chosen = -1;
    if (view && index >= 0 && index < view->LineCount()) {
        const int from = qMax(0, index - TSentenceDetails::AisContext);
        const int to = qMin(view->LineCount() - 1, index + TSentenceDetails::AisContext);
        for (int i = from; i <= to; ++i)
            lines << view->Line(i);
        chosen = index - from;
    }
    details->ShowLine(lines, chosen);
    // Placed only when hidden, so a window the user has moved stays put while further lines are
    // clicked.
    if (!details->isVisible()) {
        place(details);
        details->show();
    }
    details->raise();
}

TRecordingPlayer *TDiagnosis::Player()
{
    if (!FPlayer) {
        TRecordingPlayer::TCallbacks call;
        call.Deliver = [this](const QByteArray &line) { deliver(line); };
        call.BeginBatch = [this] {
            FForm->Monitor->RXData->BeginBatch();
            FForm->Connection->InDrain = true; // the log, if one runs, is written once per batch
        };
        // Undoes BeginBatch in reverse: the flag is lowered, the log lines held back are written,
        // and the view closes its batch last. A batch begun and not ended would leave the
        // connection's flag raised.
        call.EndBatch = [this] {
            FForm->Connection->InDrain = false;
            FForm->SendLog->FlushLog();
            FForm->Monitor->RXData->EndBatch();
        };
        call.ChannelOpen = [this] { return FForm->Connection->ChannelOpen(); };
        FPlayer = new TRecordingPlayer(std::move(call), FForm);
    }
    return FPlayer;
}

void TDiagnosis::deliver(const QByteArray &line)
{
    // As the dispatcher parses a line, but only to those who show and count it: a played
    // line is no answer, and nothing is sent back.
    TReceivedLine rx;
    // The whole line is kept, tag block included, because the ledger's sink recognises a tagged
    // line by its first character.
    rx.Line = line;
    // The time of playing, not the time at which the line was recorded.
    rx.ArrivedMs = ArrivalClockMs();
    QByteArray tag;
    if (ExtractTagBlock(line, tag))
        rx.Source = playedSource(tag, FForm->Model.Config.TagSource.toLatin1());
    // Finding field 0 also fills rx.Address, from which the type is derived; a line without that
    // field goes on as stNone.
    rx.Type = GetField(line, 0, rx.Address) >= 0 ? GetSentenceType(rx.Address) : stNone;
    FForm->Answers.DispatchToSinks(rx);
}

// Returns an empty string on success, otherwise the reason, which the user has already been shown.
QString TDiagnosis::PlayRecording(const QString &path)
{
    if (FForm->Connection->ChannelOpen()) {
        const QString why = QStringLiteral("Disconnect from the multiplexer before playing a recording.");
        FForm->Ui->ShowMessage(why);
        return why;
    }
    TRecordingPlayer *player = Player();
    const QString why = player->Open(path);
    if (!why.isEmpty()) {
        FForm->Ui->Error(why);
        return why;
    }
    // Told only after the file has opened, so a failed attempt leaves the traffic view as it was.
    if (FForm->Traffic)
        FForm->Traffic->RecordingPlays();
    if (!player->isVisible()) {
        place(player);
        player->show();
    }
    return {};
}

void TDiagnosis::miOpenRecordingClick()
{
    const QString path = FForm->Ui->OpenFileName(
        QStringLiteral("Recordings (*.txt *.log *.nmea *.ini)|*.txt;*.log;*.nmea;*.ini|All files (*)|*"), 1, QStringLiteral("txt"));
    // The returned reason can be dropped here, as PlayRecording reports it itself; an empty path
    // does nothing.
    if (!path.isEmpty())
        PlayRecording(path);
}
