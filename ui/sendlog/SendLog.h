#pragma once

#include "ui/Rooms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTimer;
class QWidget;
class TFileCommands;
class TUiServices;

// The "Send NMEA" box with its history, the NMEA and diagnostic logs, and dropped files.
class TSendLogPanel : public QObject {
    Q_OBJECT
public:
    // window: the parent of this object. files: a dropped configuration file is loaded through
    // them. inDrain: a drain of received lines runs, and flushes the log at its end.
    TSendLogPanel(QWidget *window, TUiServices &ui, ILineSender &sender, IChannelInfo &channel,
                  IWindowFace &face, TFileCommands &files, std::function<bool()> inDrain);

    // The send box, wired.
    QGroupBox *CreateSendBox();

    enum TLogDirection { ldReceived, ldSent };
    // atMs: when the line arrived (ArrivalClockMs), which the diagnostic log's time gives;
    // -1 for now. Lines of one drain keep their own times.
    void WriteLogLine(QByteArrayView text, TLogDirection direction, qint64 atMs = -1);
    void miStartLogClick(bool diagnostic);
    void miStopLogClick();
    void CloseLog();
    // Inside a drain the log file and its status text are brought up to date once at its end.
    void FlushLog();
    void LogFailed();
    // Marks in the log where the queue had no room for count lines; atMs: the arrival of the
    // line they came just before (-1: now), the mark's time in the diagnostic log.
    void LogDroppedLines(quint64 count, qint64 atMs = -1);
    // The diagnostic format's "[hh:mm:ss.zzz TagDir] " for a line that arrived at atMs (-1: now).
    void AppendLogPrefix(QByteArray &out, TLogDirection direction, qint64 atMs) const;
    // Lines gather in LogBuffer and reach the file once per drain (at once outside a drain).
    void WriteLogBytes(QByteArrayView bytes);
    // Repainting the status bar for every drain of a stream costs more than writing its lines:
    // under a stream the count follows at most every LogCountMs, and the last count always shows.
    void ShowLogCount();
    void btnSendClick();
    // The send options: what goes out for the typed text, and what was sent.
    std::function<QByteArray(const QString &)> PrepareOutgoing;
    std::function<void(const QByteArray &)> OutgoingSent;
    void btnClrHistoryClick();
    void SendTextFile(const QString &path);
    void HandleDroppedFiles(const QStringList &paths);

    bool LogActive = false;
    bool LogTimestamps = false;
    QString LogFileName;
    QFile LogFile;
    qint32 LogLineCount = 0;
    QByteArray LogBuffer;
    // The time part of the prefix, made once per millisecond of the arrival clock, and the time
    // of day at that clock's 0 (taken again every second, for clock changes).
    mutable QByteArray LogTimeText;
    mutable qint64 LogTimeMs = -1;
    mutable qint64 LogDayOffsetMs = 0;
    mutable qint64 LogDayOffsetAt = -1;
    // The channel's tag in the prefix, converted when the channel changes.
    mutable QString LogTagText;
    mutable QByteArray LogTagBytes;
    static constexpr int LogCountMs = 250;
    // Longer than the distance of two drains under a stream.
    static constexpr int LogCountGraceMs = 150;
    QElapsedTimer LogCountShown;
    QTimer *LogCountTimer = nullptr;
    bool LogPending = false;

    QGroupBox *gbSendNmea = nullptr;
    QComboBox *cbSentence = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnClrHistory = nullptr;

    QAction *miStartLog = nullptr;
    QAction *miTimedLog = nullptr;
    QAction *miStopLog = nullptr;

private:
    TUiServices &Ui;
    ILineSender &Sender;
    IChannelInfo &Channel;
    IWindowFace &Face;
    TFileCommands &Files;
    std::function<bool()> FInDrain;
};
