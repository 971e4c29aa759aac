#pragma once

#include "core/RecordingReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "Recording": plays a recorded file into the window as if it arrived, at its recorded pace
// or a chosen rate, with pause and progress. It only hands lines to deliver; it has no channel
// and sends nothing. Reads the file as it plays, so memory stays bounded whatever its size.
class TRecordingPlayer : public QWidget {
    Q_OBJECT
public:
    enum TRate { rRecorded, r10, r100, r1000, rFastest };
    static constexpr int TickMs = 20;
    // A silence longer than this in a recording plays as this long.
    static constexpr qint64 MaxGapMs = 5000;
    // The share of a tick that playing at the fastest rate may take, so the window stays usable.
    static constexpr int FastestBudgetMs = 30;
    // How much of the file Open looks at to tell a recording from something else.
    static constexpr int ProbeLines = 2000;

    struct TCallbacks {
        std::function<void(const QByteArray &line)> Deliver;
        std::function<void()> BeginBatch, EndBatch;
        std::function<bool()> ChannelOpen; // playing stops when a device is connected
    };
    explicit TRecordingPlayer(TCallbacks callbacks, QWidget *parent = nullptr);

    // Starts playing; the reason when the file cannot be played (nothing is then played).
    QString Open(const QString &path);
    void Stop(const QString &why = {});
    void SetPaused(bool paused);
    void SetRate(TRate rate);
    bool Playing() const { return FReader != nullptr; }
    bool Paused() const { return FPaused; }
    bool HasTimes() const { return FHasTimes; }
    qint64 Played() const { return FPlayed; }
    qint64 Skipped() const { return FSkipped; }
    // Plays what is due now; the timer calls it, tests may too.
    void Tick();

    QLabel *lblRecordingFile = nullptr;
    QLabel *lblRecordingState = nullptr;
    QProgressBar *pbRecording = nullptr;
    QComboBox *cbPlayRate = nullptr;
    QPushButton *btnPlayPause = nullptr;
    QPushButton *btnStopPlay = nullptr;

signals:
    void finished();

protected:
    // Closing the window stops the play: no recording plays on without its controls.
    void closeEvent(QCloseEvent *event) override;

private:
    bool readNext();
    void deliverPending();
    void showState();
    qint64 clockMs() const;

    TCallbacks FCall;
    QFile FFile;
    std::unique_ptr<TRecordingReader> FReader;
    TRecordedLine FNext;
    bool FHaveNext = false;
    bool FHasTimes = false;
    bool FPaused = false;
    TRate FRate = rRecorded;
    QElapsedTimer FClock;   // runs while playing, restarted when rate or pause changes
    qint64 FClockBase = 0;  // play time at the last restart
    qint64 FStartLines = 0; // lines played at the last restart, for the fixed rates
    qint64 FPlayTimeMs = 0; // the recording's time that plays now
    qint64 FLastTimeMs = -1;
    qint64 FPlayed = 0, FSkipped = 0, FBinary = 0, FTooLong = 0;
    QString FEndNote;
    QTimer *FTimer = nullptr;
};
