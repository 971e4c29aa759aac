// The data monitor, the send box with its history, the log file and dropped files.
#include "ui/MainForm.h"

#include "core/Comms.h"
#include "ui/MonitorView.h"
#include "core/Nmea.h"
#include "ui/UiServices.h"
#include "ui/diagnose/SendOptions.h"
#include "ui/diagnose/Diagnosis.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

constexpr int MonitorMaxLines = 101;
constexpr int HistoryMax = 20;

// Table mode keeps one line per address; addresses agree in their first five characters.
QByteArray addressKey(QByteArrayView line)
{
    QByteArray address;
    if (GetField(line, 0, address) < 0)
        return {};
    return address.left(5);
}

} // namespace

void TMainForm::ShowInMonitor(const QByteArray &line)
{
    QByteArrayView rest(line);
    if (!chbTAGShow->isChecked()) {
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
    if (LogActive)
        WriteLogLine(text.toByteArray(), ldReceived);
    const QString shown = QString::fromLatin1(text.data(), text.size());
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

QString TMainForm::ChannelTag() const
{
    switch (Comm ? Comm->Kind() : 0) {
    case 1: return QStringLiteral("Ser");
    case 2: return QStringLiteral("UDP");
    case 3: return QStringLiteral("TCP");
    default: return {};
    }
}

QByteArray TMainForm::LogPrefix(TLogDirection direction) const
{
    // Formatted by hand: a time format string parsed for every line costs more than the line.
    const qint64 ms = ArrivalClockMs();
    if (ms != LogTimeMs) {
        const QTime now = QTime::currentTime();
        char time[24];
        const int n = std::snprintf(time, sizeof time, "[%02d:%02d:%02d.%03d ", now.hour(),
                                    now.minute(), now.second(), now.msec());
        LogTimeText = QByteArray(time, qBound(0, n, int(sizeof time) - 1));
        LogTimeMs = ms;
    }
    return LogTimeText + ChannelTag().toLatin1() + (direction == ldReceived ? "<-] " : "->] ");
}

void TMainForm::WriteLogLine(const QByteArray &text, TLogDirection direction)
{
    ++LogLineCount;
    QByteArray out;
    if (LogTimestamps)
        out = LogPrefix(direction);
    out += text;
    out += "\r\n";
    WriteLogBytes(out);
}

void TMainForm::WriteLogBytes(const QByteArray &bytes)
{
    LogBuffer += bytes;
    LogPending = true;
    // A drain writes many lines: the file and the status text follow once at its end.
    if (!InDrain)
        FlushLog();
}

void TMainForm::LogDroppedLines(quint64 count)
{
    // A line that is no sentence, where the lost lines would have been; it is no logged line
    // itself, so the count of lines stays.
    if (!LogActive || count == 0)
        return;
    const QByteArray marker = "[... " + QByteArray::number(count) + (count == 1 ? " line" : " lines")
        + " dropped ...]";
    QByteArray out;
    if (LogTimestamps)
        out = LogPrefix(ldReceived);
    out += marker;
    out += "\r\n";
    WriteLogBytes(out);
}

void TMainForm::FlushLog()
{
    if (!LogPending || !LogActive)
        return;
    LogPending = false;
    ShowLogCount();
    // The file is unbuffered: this one write per drain is where a full disk shows.
    const QByteArray bytes = std::exchange(LogBuffer, QByteArray());
    if (LogFile.write(bytes) != bytes.size())
        LogFailed();
}

void TMainForm::ShowLogCount()
{
    if (LogCountShown.isValid() && LogCountShown.elapsed() < LogCountMs) {
        if (!LogCountDue) {
            LogCountDue = true;
            QTimer::singleShot(int(LogCountMs - LogCountShown.elapsed()), this, [this] {
                LogCountDue = false;
                if (LogActive)
                    ShowLogCount();
            });
        }
        return;
    }
    StatusPanel(4)->setText(QStringLiteral("Log: %1 lines").arg(LogLineCount));
    LogCountShown.start();
}

void TMainForm::LogFailed()
{
    const QString error = LogFile.errorString();
    StatusPanel(4)->setText(QStringLiteral("Log: %1 lines").arg(LogLineCount));
    LogActive = false;
    LogPending = false;
    LogBuffer.clear();
    miStartLog->setEnabled(true);
    miTimedLog->setEnabled(true);
    miStopLog->setEnabled(false);
    LogFile.close();
    Ui->Error(error);
}

void TMainForm::btnClearClick() { RXData->clear(); }

void TMainForm::chbNoScrollClick() { RXData->clear(); }

void TMainForm::miStartLogClick(bool diagnostic)
{
    const QString path = Ui->SaveFileName(SaveDialogFilter, 2, QStringLiteral("ini"));
    if (path.isEmpty())
        return;
    if (LogFile.isOpen())
        LogFile.close();
    LogFileName = path;
    LogLineCount = 0;
    LogFile.setFileName(path);
    LogBuffer.clear();
    LogCountShown.invalidate(); // the first line shows its count at once
    if (!LogFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        Ui->Error(QStringLiteral("Error Creating \"%1\"").arg(path));
        return;
    }
    LogActive = true;
    miStartLog->setEnabled(false);
    miTimedLog->setEnabled(false);
    miStopLog->setEnabled(true);
    LogTimestamps = diagnostic;
}

void TMainForm::CloseLog()
{
    FlushLog();
    LogActive = false;
    LogFile.close();
}

void TMainForm::miStopLogClick()
{
    if (!LogActive)
        return;
    CloseLog();
    miStartLog->setEnabled(true);
    miTimedLog->setEnabled(true);
    miStopLog->setEnabled(false);
    StatusPanel(4)->setText(QStringLiteral("Log: ---"));
}

void TMainForm::btnSendClick()
{
    const QString text = cbSentence->currentText();
    if (text.isEmpty())
        return;
    const QByteArray out = Diagnosis->SendOptions->Prepare(text); // the typed text unless an option is on
    if (FrameOutgoing(out).isEmpty()) {
        Ui->ShowMessage(QStringLiteral("This sentence is too long to send: the multiplexer takes "
                                       "at most %1 characters with the start character.")
                            .arg(MaxOutgoingLength - 2));
        return;
    }
    if (cbSentence->findText(text, Qt::MatchFixedString) < 0) { // ignores letter case
        cbSentence->insertItem(0, text);
        while (cbSentence->count() > HistoryMax)
            cbSentence->removeItem(cbSentence->count() - 1);
    }
    cbSentence->setEditText(text);
    if (SendSentence(out))
        Diagnosis->SendOptions->Sent(out);
}

void TMainForm::btnClrHistoryClick()
{
    const QString text = cbSentence->currentText();
    cbSentence->clear();
    cbSentence->setEditText(text);
}

void TMainForm::SendTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Ui->Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError) {
            Ui->Error(file.errorString());
            break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        Comm->SendText(line);
    }
}

void TMainForm::HandleDroppedFiles(const QStringList &paths)
{
    for (const QString &full : paths) {
        const QString path = full.left(254);
        const QString suffix = QFileInfo(path).fileName().section(QLatin1Char('.'), -1);
        const bool hasDot = QFileInfo(path).fileName().contains(QLatin1Char('.'));
        if (hasDot && suffix == QLatin1String("ini")) {
            Files->ConfigFileName = path;
            StatusPanel(3)->setText(QStringLiteral("Config file: ") + path);
            Files->LoadConfigFile(path);
        } else if (hasDot && suffix == QLatin1String("txt")) {
            SendTextFile(path);
        }
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    HandleDroppedFiles(paths);
}
