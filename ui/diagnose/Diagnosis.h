#pragma once

#include "ui/diagnose/LineLedger.h"

#include <QObject>
#include <QPointer>

class QAction;
class TAnswerTable;
class TMainForm;
class TMonitorView;
class TRecordingPlayer;
class TSendOptions;
class TSentenceDetails;
class TUiServices;

// Diagnosing a boat's network from its stream: the details of a clicked monitor line, the
// tallies and latest values beside the sentence statistics, playing recordings, and the send
// box's options. A room of the main window; it reaches the window only through what it names here.
class TDiagnosis : public QObject {
    Q_OBJECT
public:
    explicit TDiagnosis(TMainForm *form);

    // The line sink that tallies every received (or played) line.
    void Register(TAnswerTable &answers);

    // The details window for line index of view (the monitor or its paused copy).
    void ShowDetails(TMonitorView *view, int index);
    TSentenceDetails *Details();
    // File, Open Recording...: asks for a file and plays it.
    void miOpenRecordingClick();
    // Plays path; the reason when it cannot (also shown to the user).
    QString PlayRecording(const QString &path);
    TRecordingPlayer *Player();
    // The name of an NMEA 2000 source address from the device list; empty when unknown.
    QString SourceName(int address) const;

    TLineLedger Ledger;
    TSendOptions *SendOptions = nullptr;
    class QToolButton *btnSendOptions = nullptr;
    QAction *miOpenRecording = nullptr;
    QAction *miSentenceDetails = nullptr;

private:
    void ShowSendOptionsState();
    void place(QWidget *window);
    void deliver(const QByteArray &line);
    TMainForm *FForm;
    QPointer<TSentenceDetails> FDetails;
    QPointer<TRecordingPlayer> FPlayer;
};
