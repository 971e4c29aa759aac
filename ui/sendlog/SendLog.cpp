// The send box with its history, the NMEA and diagnostic logs, and dropped files.
#include "ui/sendlog/SendLog.h"

#include "core/Comms.h"
#include "core/Nmea.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/file/FileCommands.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

// Bound on the history list, applied by btnSendClick after each insertion. It stays well under the
// box's own limit of 100, so an insertion is not turned down for lack of room.
constexpr int HistoryMax = 20;

} // namespace

// Holds the services by reference, so they must outlive the panel. Start and Stop are enabled in
// turn: miStartLogClick, miStopLogClick and LogFailed each switch all three actions, and Stop
// starts disabled because no log is open yet.
TSendLogPanel::TSendLogPanel(QWidget *window, TUiServices &ui, ILineSender &sender, IChannelInfo &channel,
                             IWindowFace &face, TFileCommands &files, std::function<bool()> inDrain)
    : QObject(window), Ui(ui), Sender(sender), Channel(channel), Face(face), Files(files),
      FInDrain(std::move(inDrain))
{
    setObjectName(QStringLiteral("SendLog"));
    miStartLog = named<QAction>("miStartLog", QStringLiteral("Log &NMEA..."), this);
    miTimedLog = named<QAction>("miTimedLog", QStringLiteral("Log &Diagnostic Info..."), this);
    miStopLog = named<QAction>("miStopLog", QStringLiteral("S&top Log"), this);
    miStopLog->setEnabled(false);
    connect(miStartLog, &QAction::triggered, this, GuardedSlot([this] { miStartLogClick(false); }));
    connect(miTimedLog, &QAction::triggered, this, GuardedSlot([this] { miStartLogClick(true); }));
    connect(miStopLog, &QAction::triggered, this, GuardedSlot([this] { miStopLogClick(); }));
}

// Must run before btnSendClick or btnClrHistoryClick, which use cbSentence without testing it for
// null.
QGroupBox *TSendLogPanel::CreateSendBox()
{
    gbSendNmea = named<QGroupBox>("gbSendNmea", QStringLiteral("Send NMEA"));
    auto *sendGrid = new QGridLayout(gbSendNmea);
    sendGrid->setContentsMargins(6, 4, 6, 6);
    sendGrid->setSpacing(3);
    cbSentence = named<QComboBox>("cbSentence");
    cbSentence->setEditable(true);
    // An editable box completes from its list by default, which would change what is typed into an
    // earlier sentence.
    cbSentence->setCompleter(nullptr);
    // Enter must not add to the list by itself: btnSendClick decides what enters the history,
    // after its length test.
    cbSentence->setInsertPolicy(QComboBox::NoInsert);
    cbSentence->setMaxCount(100);
    sendGrid->addWidget(cbSentence, 0, 0, 1, 2);
    btnSend = named<QPushButton>("btnSend", QStringLiteral("Send"));
    btnClrHistory = named<QPushButton>("btnClrHistory", QStringLiteral("Clear"));
    sendGrid->addWidget(btnSend, 1, 0);
    sendGrid->addWidget(btnClrHistory, 1, 1);

    connect(btnSend, &QPushButton::clicked, this, GuardedSlot([this] { btnSendClick(); }));
    connect(btnClrHistory, &QPushButton::clicked, this, GuardedSlot([this] { btnClrHistoryClick(); }));
    // Enter in the send box acts as the Send button.
    connect(cbSentence->lineEdit(), &QLineEdit::returnPressed, this, GuardedSlot([this] { btnSendClick(); }));
    return gbSendNmea;
}

// Turns an arrival time into a time of day by adding LogDayOffsetMs, the time of day at the
// arrival clock's 0. If the clock reads 5000 at 10:00:00.000, the offset is 35995000, and a line
// that arrived at 4200 is given 09:59:59.200.
void TSendLogPanel::AppendLogPrefix(QByteArray &out, TLogDirection direction, qint64 atMs) const
{
    constexpr qint64 DayMs = 24 * 3600 * 1000;
    const qint64 now = ArrivalClockMs();
    if (atMs < 0 || atMs > now)
        atMs = now;
    // Dropping LogTimeMs along with the old offset makes the text be built anew, even for a line
    // of the same millisecond.
    if (LogDayOffsetAt < 0 || now - LogDayOffsetAt >= 1000) {
        LogDayOffsetMs = QTime::currentTime().msecsSinceStartOfDay() - now;
        LogDayOffsetAt = now;
        LogTimeMs = -1;
    }
    // Formatted by hand: a time format string parsed for every line costs more than the line.
    if (atMs != LogTimeMs) {
        // The sum is negative for a line from before midnight written after it: with the clock at
        // 5000 at 00:00:00.100 the offset is -4900, so a line from 4800 gives -100. C++ keeps that
        // sign in %, hence the added day and second %: 86399900, or 23:59:59.900.
        const qint64 ms = ((atMs + LogDayOffsetMs) % DayMs + DayMs) % DayMs;
        char time[24];
        const int n = std::snprintf(time, sizeof time, "[%02d:%02d:%02d.%03d ", int(ms / 3600000),
                                    int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
        LogTimeText = QByteArray(time, qBound(0, n, int(sizeof time) - 1));
        LogTimeMs = atMs;
    }
    const QString tag = Channel.ChannelTag();
    if (tag != LogTagText) {
        LogTagText = tag;
        LogTagBytes = tag.toLatin1();
    }
    out += LogTimeText;
    out += LogTagBytes;
    out += direction == ldReceived ? "<-] " : "->] ";
}

// Only the line end goes through WriteLogBytes, so prefix and text are already in the buffer when
// that call flushes.
void TSendLogPanel::WriteLogLine(QByteArrayView text, TLogDirection direction, qint64 atMs)
{
    ++LogLineCount;
    // Straight into the buffer: a copy of each line on its way costs a tenth of the log.
    if (LogTimestamps)
        AppendLogPrefix(LogBuffer, direction, atMs);
    LogBuffer += text;
    WriteLogBytes("\r\n");
}

void TSendLogPanel::WriteLogBytes(QByteArrayView bytes)
{
    LogBuffer += bytes;
    LogPending = true;
    // A drain writes many lines: the file and the status text follow once at its end.
    if (!FInDrain())
        FlushLog();
}

// With count 3 the log gets "[... 3 lines dropped ...]", marked as received in the diagnostic
// format.
void TSendLogPanel::LogDroppedLines(quint64 count, qint64 atMs)
{
    // A line that is no sentence, where the lost lines would have been; it is no logged line
    // itself, so the count of lines stays.
    if (!LogActive || count == 0)
        return;
    const QByteArray marker = "[... " + QByteArray::number(count) + (count == 1 ? " line" : " lines")
        + " dropped ...]";
    QByteArray out;
    if (LogTimestamps)
        AppendLogPrefix(out, ldReceived, atMs);
    out += marker;
    out += "\r\n";
    WriteLogBytes(out);
}

// Writes the whole buffer at once. A short write counts as a failure just as -1 does, and ends the
// log through LogFailed.
void TSendLogPanel::FlushLog()
{
    if (!LogPending || !LogActive)
        return;
    LogPending = false;
    ShowLogCount();
    // The file is unbuffered: this one write per drain is where a full disk shows. The buffer
    // keeps its room for the next drain.
    const bool written = LogFile.write(LogBuffer) == LogBuffer.size();
    LogBuffer.truncate(0);
    if (!written)
        LogFailed();
}

// Limits how often the status text is set. With the count shown at 0 ms, a flush at 100 ms starts
// the timer for 250 - 100 + 150 = 300 ms; a flush at 260 ms shows the count itself and stops the
// timer.
void TSendLogPanel::ShowLogCount()
{
    if (LogCountShown.isValid() && LogCountShown.elapsed() < LogCountMs) {
        // Under a stream a later drain shows the count, in the same paint as the monitor's rows;
        // the timer shows the last count when no drain comes.
        if (!LogCountTimer) {
            LogCountTimer = new QTimer(this);
            LogCountTimer->setSingleShot(true);
            connect(LogCountTimer, &QTimer::timeout, this, [this] {
                // The timer may still run when the log is stopped; the "Log: ---" text must then
                // stay.
                if (!LogActive)
                    return;
                // Without a valid start time the interval test is skipped, so the call sets the
                // text instead of starting the timer again.
                LogCountShown.invalidate();
                ShowLogCount();
            });
        }
        // A running timer is left alone, so that further lines do not put it off.
        if (!LogCountTimer->isActive())
            LogCountTimer->start(int(LogCountMs - LogCountShown.elapsed()) + LogCountGraceMs);
        return;
    }
    if (LogCountTimer)
        LogCountTimer->stop();
    Face.StatusPanel(4)->setText(QStringLiteral("Log: %1 lines").arg(LogLineCount));
    LogCountShown.start();
}

void TSendLogPanel::LogFailed()
{
    // Taken first, because closing the file clears its error text.
    const QString error = LogFile.errorString();
    Face.StatusPanel(4)->setText(QStringLiteral("Log: %1 lines").arg(LogLineCount));
    // Set before the message appears: should lines arrive while it is open, FlushLog returns early
    // instead of writing to the failed file.
    LogActive = false;
    LogPending = false;
    LogBuffer.clear();
    miStartLog->setEnabled(true);
    miTimedLog->setEnabled(true);
    miStopLog->setEnabled(false);
    LogFile.close();
    Ui.Error(error);
}

// A cancelled dialog leaves everything as it was. LogActive is set only once the file is open, so
// after a failed open the start actions remain available.
void TSendLogPanel::miStartLogClick(bool diagnostic)
{
    const QString path = Ui.SaveFileName(TFileCommands::SaveDialogFilter, 2, QStringLiteral("ini"));
    if (path.isEmpty())
        return;
    // QFile takes a new name only while it is closed.
    if (LogFile.isOpen())
        LogFile.close();
    LogFileName = path;
    LogLineCount = 0;
    LogFile.setFileName(path);
    LogBuffer.clear();
    LogCountShown.invalidate(); // the first line shows its count at once
    if (!LogFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        Ui.Error(QStringLiteral("Error Creating \"%1\"").arg(path));
        return;
    }
    LogActive = true;
    miStartLog->setEnabled(false);
    miTimedLog->setEnabled(false);
    miStopLog->setEnabled(true);
    LogTimestamps = diagnostic;
}

// The flush must come before LogActive is cleared, since FlushLog does nothing for an inactive log
// and the last lines would be lost. The actions and the status text are left to the caller.
void TSendLogPanel::CloseLog()
{
    FlushLog();
    LogActive = false;
    LogFile.close();
}

void TSendLogPanel::miStopLogClick()
{
    if (!LogActive)
        return;
    CloseLog();
    miStartLog->setEnabled(true);
    miTimedLog->setEnabled(true);
    miStopLog->setEnabled(false);
    // Set after CloseLog, whose flush may write the line count to the same panel.
    Face.StatusPanel(4)->setText(QStringLiteral("Log: ---"));
}

// The length test comes before the history, so a sentence too long to send is not remembered. The
// history keeps the typed text, while the sender gets what PrepareOutgoing made of it.
void TSendLogPanel::btnSendClick()
{
    const QString text = cbSentence->currentText();
    if (text.isEmpty())
        return;
    // The typed text, unless a send option changes it.
    const QByteArray out = PrepareOutgoing ? PrepareOutgoing(text) : text.toLatin1();
    if (FrameOutgoing(out).isEmpty()) {
        Ui.ShowMessage(QStringLiteral("This sentence is too long to send: the multiplexer takes "
                                       "at most %1 characters with the start character.")
                            .arg(MaxOutgoingLength - 2));
        return;
    }
    if (cbSentence->findText(text, Qt::MatchFixedString) < 0) { // ignores letter case
        cbSentence->insertItem(0, text);
        while (cbSentence->count() > HistoryMax)
            cbSentence->removeItem(cbSentence->count() - 1);
    }
    // Inserting into an empty list or removing the current item can change the edit text, so the
    // typed text is put back.
    cbSentence->setEditText(text);
    // OutgoingSent hears only of sentences that SendSentence reported as sent.
    if (Sender.SendSentence(out) && OutgoingSent)
        OutgoingSent(out);
}

void TSendLogPanel::btnClrHistoryClick()
{
    // Clearing the list of an editable box empties its edit field too, so a half-typed sentence is
    // saved and restored.
    const QString text = cbSentence->currentText();
    cbSentence->clear();
    cbSentence->setEditText(text);
}

// Lines go straight to the channel, past the send options, the length test and the history of
// btnSendClick.
void TSendLogPanel::SendTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Ui.Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A blank line still holds its line end here, so an empty array together with an error
        // means the read failed.
        if (line.isEmpty() && file.error() != QFileDevice::NoError) {
            Ui.Error(file.errorString());
            break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        Channel.Channel()->SendText(line);
    }
}

void TSendLogPanel::HandleDroppedFiles(const QStringList &paths)
{
    for (const QString &full : paths) {
        const QString path = full.left(254);
        const QString suffix = QFileInfo(path).fileName().section(QLatin1Char('.'), -1);
        // For a name without a dot, section() returns the whole name, so a file called just "ini"
        // would pass for a configuration file.
        const bool hasDot = QFileInfo(path).fileName().contains(QLatin1Char('.'));
        if (hasDot && suffix == QLatin1String("ini")) {
            Files.OpenConfigFile(path);
        } else if (hasDot && suffix == QLatin1String("txt")) {
            SendTextFile(path);
        }
    }
}
