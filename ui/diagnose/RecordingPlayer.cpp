/*
 * Plays a recorded file through a callback, line by line, from a small window with pause, stop and
 * rate controls. Open probes the file and starts a timer; each Tick reads one sentence ahead into
 * FNext, hands over those that are due and leaves the first that is not for a later tick. A
 * non-null FReader marks a running play, and without it Stop, SetPaused and Tick do nothing.
 * SetRate rebases the play clock and the line count, and both Open and SetPaused go through it, so
 * time spent paused is not counted as time to catch up.
 */
#include "ui/diagnose/RecordingPlayer.h"

#include "ui/Application.h"
#include "ui/Named.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

// Deliver must be set, since it is called without a check; the batch and channel callbacks may be
// left empty.
TRecordingPlayer::TRecordingPlayer(TCallbacks callbacks, QWidget *parent)
    : QWidget(parent, Qt::Tool), FCall(std::move(callbacks))
{
    setObjectName(QStringLiteral("RecordingPlayer"));
    setWindowTitle(QStringLiteral("Recording"));
    lblRecordingFile = named<QLabel>("lblRecordingFile", this);
    lblRecordingFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRecordingState = named<QLabel>("lblRecordingState", this);
    lblRecordingState->setWordWrap(true);
    pbRecording = named<QProgressBar>("pbRecording", this);
    // Progress counts in thousandths of the file, which the %p format still shows as a percentage.
    pbRecording->setRange(0, 1000);
    pbRecording->setTextVisible(true);
    pbRecording->setFormat(QStringLiteral("%p %"));
    cbPlayRate = named<QComboBox>("cbPlayRate", this);
    // The items must stand in the order of TRate: the index is cast to a rate and back.
    cbPlayRate->addItems({QStringLiteral("Recorded pace"), QStringLiteral("10 lines/s"),
                          QStringLiteral("100 lines/s"), QStringLiteral("1000 lines/s"),
                          QStringLiteral("Fastest")});
    cbPlayRate->setToolTip(QStringLiteral("Recorded pace needs a recording with times; a silence "
                                          "of more than %1 s plays as %1 s").arg(MaxGapMs / 1000));
    btnPlayPause = named<QPushButton>("btnPlayPause", QStringLiteral("Pause"), this);
    btnStopPlay = named<QPushButton>("btnStopPlay", QStringLiteral("Stop"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblRecordingFile, 0, 0, 1, 4);
    grid->addWidget(pbRecording, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Rate:"), this), 2, 0);
    grid->addWidget(cbPlayRate, 2, 1);
    grid->addWidget(btnPlayPause, 2, 2);
    grid->addWidget(btnStopPlay, 2, 3);
    grid->addWidget(lblRecordingState, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("RecordingTimer"));
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { Tick(); }); });
    // The activated signal comes only from the user's choice, so SetRate may set the current index
    // without calling itself again.
    connect(cbPlayRate, &QComboBox::activated, this, [this](int i) { SetRate(TRate(i)); });
    connect(btnPlayPause, &QPushButton::clicked, this, [this] { SetPaused(!FPaused); });
    connect(btnStopPlay, &QPushButton::clicked, this, [this] { Stop(QStringLiteral("stopped")); });
    showState();
}

// Returns an empty string once the play has started. A file that fails the probe leaves a running
// play untouched, because the probe uses a QFile and a reader of its own.
QString TRecordingPlayer::Open(const QString &path)
{
    // Look at the start first: a file with no sentence there is no recording to play, and the
    // one playing goes on.
    bool hasTimes = false;
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return QStringLiteral("Cannot open \"%1\". %2").arg(path, probe.errorString());
        TRecordingReader reader(&probe);
        TRecordedLine line;
        int n = 0;
        while (n < ProbeLines && reader.Sentences() == 0 && reader.Next(line))
            ++n;
        if (reader.Sentences() == 0)
            return QStringLiteral("\"%1\" holds no NMEA sentences%2; nothing was played.")
                .arg(path, reader.BinaryLines() > 0 ? QStringLiteral(" (it looks binary)") : QString());
        // Times anywhere near the start: a plain file from another tool may have none.
        while (n < ProbeLines && !reader.HasTimes() && reader.Next(line))
            ++n;
        hasTimes = reader.HasTimes();
    }
    // Ends a running play, with its finished signal, before FFile is pointed at the new path.
    Stop();
    FHasTimes = hasTimes;
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open \"%1\". %2").arg(path, FFile.errorString());
    FReader = std::make_unique<TRecordingReader>(&FFile);
    FHaveNext = false;
    // The counts and times must be cleared before SetRate below, which takes FPlayed and
    // FPlayTimeMs as its new starting points.
    FPlayed = FSkipped = FBinary = FTooLong = 0;
    // -1 means that no line with a time has played yet, so the first one has no gap to wait for.
    FLastTimeMs = -1;
    FPlayTimeMs = 0;
    FEndNote.clear();
    FPaused = false;
    if (auto *model = qobject_cast<QStandardItemModel *>(cbPlayRate->model()))
        model->item(rRecorded)->setEnabled(FHasTimes);
    lblRecordingFile->setText(QFileInfo(path).fileName());
    lblRecordingFile->setToolTip(path);
    SetRate(FHasTimes ? rRecorded : r100);
    FTimer->start();
    showState();
    return {};
}

// Without a running play this returns at once, so finished comes once per play and the note of how
// the play ended is not overwritten.
void TRecordingPlayer::Stop(const QString &why)
{
    if (!FReader)
        return;
    FTimer->stop();
    // The reader holds a pointer to FFile, so it goes before the file is closed.
    FReader.reset();
    FFile.close();
    FHaveNext = false;
    FEndNote = why;
    showState();
    emit finished();
}

void TRecordingPlayer::closeEvent(QCloseEvent *event)
{
    Stop(QStringLiteral("stopped"));
    QWidget::closeEvent(event);
}

void TRecordingPlayer::SetPaused(bool paused)
{
    if (!FReader || paused == FPaused)
        return;
    FPaused = paused;
    // The clock goes back to the last line played, so a silence cut by a pause is waited for again
    // in full: pausing 3 s into a gap of 4 s leaves 4 s to wait after resuming.
    SetRate(FRate); // the clock starts again from here
    showState();
}

// Also the way to restart the clock at an unchanged rate. Without times in the recording the
// recorded pace falls back to r100, and the combo box shows the rate really used.
void TRecordingPlayer::SetRate(TRate rate)
{
    if (rate == rRecorded && !FHasTimes)
        rate = r100;
    FRate = rate;
    cbPlayRate->setCurrentIndex(int(rate));
    FClockBase = FPlayTimeMs;
    FStartLines = FPlayed;
    FClock.start();
}

qint64 TRecordingPlayer::clockMs() const { return FClockBase + FClock.elapsed(); }

// Moves to the next sentence and leaves it in FNext, counting the lines passed over by kind. False
// means the reader has no more lines. Needs FReader, and must not be called while FNext still
// waits to be played, or that line would be lost.
bool TRecordingPlayer::readNext()
{
    while (FReader->Next(FNext)) {
        switch (FNext.Kind) {
        case TRecordedLine::TKind::Sentence:
            return FHaveNext = true;
        case TRecordedLine::TKind::Binary: ++FBinary; break;
        case TRecordedLine::TKind::TooLong: ++FTooLong; break;
        default: ++FSkipped; break; // sent lines, comments, the rest
        }
    }
    return FHaveNext = false;
}

// Plays the line in FNext and moves the play clock to it, at fixed rates too, so that a later
// switch to the recorded pace goes on from the right place. A line without a time leaves the clock
// alone and so plays together with the one before it.
void TRecordingPlayer::deliverPending()
{
    FHaveNext = false;
    ++FPlayed;
    if (FNext.TimeMs != -1) {
        // Silences play short; a time going back (a new day, a clock set) plays at once.
        if (FLastTimeMs != -1 && FNext.TimeMs > FLastTimeMs)
            FPlayTimeMs += qMin(FNext.TimeMs - FLastTimeMs, MaxGapMs);
        // Taken over even when the time went back, so that the next gap is measured from the new
        // time.
        FLastTimeMs = FNext.TimeMs;
    }
    FCall.Deliver(FNext.Line);
}

void TRecordingPlayer::Tick()
{
    if (!FReader || FPaused)
        return;
    // Checked before the batch begins, so that this early return leaves no batch open.
    if (FCall.ChannelOpen && FCall.ChannelOpen()) {
        Stop(QStringLiteral("stopped: a device is connected"));
        return;
    }
    QElapsedTimer budget;
    budget.start();
    if (FCall.BeginBatch)
        FCall.BeginBatch();
    bool end = false;
    // Read once, so that at the recorded pace the loop ends at a fixed moment however long the
    // deliveries take.
    const qint64 now = clockMs();
    for (;;) {
        // A line read in an earlier tick that was not yet due is used before another is read.
        if (!FHaveNext && !readNext()) {
            end = true;
            break;
        }
        if (FRate == rRecorded) {
            // The next line's place on the play clock.
            qint64 at = FPlayTimeMs;
            // The same sum as in deliverPending, and the two must agree. With the play clock at
            // 4000 and times 10000 and 12500 the line is due at 6500; with 90000 as the next time
            // the gap counts as 5000 and it is due at 9000.
            if (FNext.TimeMs != -1 && FLastTimeMs != -1 && FNext.TimeMs > FLastTimeMs)
                at += qMin(FNext.TimeMs - FLastTimeMs, MaxGapMs);
            if (at > now)
                break;
        } else if (FRate == rFastest) {
            if (budget.elapsed() >= FastestBudgetMs)
                break;
        } else {
            // Indexed by TRate; the recorded and fastest rates are handled above and never get
            // here.
            static constexpr int perSecond[] = {0, 10, 100, 1000};
            // The 1 lets the first line go at once. At 10 lines/s, 250 ms after the restart gives
            // 250 * 10 / 1000 + 1 = 3 lines allowed so far.
            if (FPlayed - FStartLines >= FClock.elapsed() * perSecond[FRate] / 1000 + 1)
                break;
        }
        deliverPending();
    }
    if (FCall.EndBatch)
        FCall.EndBatch();
    // Stop comes after EndBatch, so finished is emitted with the batch already closed.
    if (end)
        Stop(QStringLiteral("end of the recording"));
    else
        showState();
}

void TRecordingPlayer::showState()
{
    // A closed or empty file gives 0, which keeps the division below from being reached.
    const qint64 size = FFile.isOpen() ? FFile.size() : 0;
    if (FReader && size > 0)
        pbRecording->setValue(int(qBound<qint64>(qint64(0), FReader->Position() * 1000 / size, qint64(1000))));
    else if (!FReader && FEndNote.startsWith(QLatin1String("end")))
        pbRecording->setValue(1000); // a stopped play keeps where it stopped
    btnPlayPause->setText(FPaused ? QStringLiteral("Play") : QStringLiteral("Pause"));
    btnPlayPause->setEnabled(FReader != nullptr);
    btnStopPlay->setEnabled(FReader != nullptr);
    cbPlayRate->setEnabled(FReader != nullptr);
    QString text = QStringLiteral("%1 sentences played").arg(FPlayed);
    QStringList skipped;
    if (FBinary)
        skipped << QStringLiteral("%1 binary").arg(FBinary);
    if (FTooLong)
        skipped << QStringLiteral("%1 longer than %2 characters").arg(FTooLong).arg(TRecordingReader::MaxLine);
    if (FSkipped)
        skipped << QStringLiteral("%1 other (sent, comments)").arg(FSkipped);
    if (!skipped.isEmpty())
        text += QStringLiteral("; lines skipped: ") + skipped.join(QStringLiteral(", "));
    if (!FHasTimes && FReader)
        text += QStringLiteral("; the recording has no times");
    if (!FEndNote.isEmpty())
        text += QStringLiteral("; ") + FEndNote;
    else if (FPaused)
        text += QStringLiteral("; paused");
    lblRecordingState->setText(text + QLatin1Char('.'));
    // A window of its own does not grow for a wrapped line by itself: a longer state would be
    // cut at top and bottom.
    if (QLayout *lay = layout(); lay && lay->hasHeightForWidth()) {
        const int wanted = lay->totalHeightForWidth(width());
        if (wanted > height())
            resize(width(), wanted);
    }
}
