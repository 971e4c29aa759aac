#pragma once

#include "core/DeviceConfig.h"
#include "core/DeviceSession.h"
#include "ui/Rooms.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TAnswerTable;
class TComm;
class TKestrimo3;
class TMainForm;
class TOptionWord;
class TUiServices;
struct TDeviceModel;

// The connection to the multiplexer: its host group, the channel, the drain of the received
// lines into the answer table and the device session, the one send path, and the exchanges the
// window starts itself (speed search, identification) on the session.
class TConnection : public QObject,
                    public ILineSender,
                    public IChannelInfo,
                    public ICommandStates,
                    public IHostControls {
    Q_OBJECT
public:
    // form: the rest of the window, reached where its parts still live.
    TConnection(TMainForm &form, TUiServices &ui, TDeviceModel &model, IWindowFace &face,
                TAnswerTable &answers, TOptionWord &optionWord);
    ~TConnection() override;

    // The "Kestrimo Connection" group; the dropped-lines label is made with it, placed by the frame.
    QGroupBox *CreateHostGroup();
    // After the frame is built: the channel, the port list, the saved settings and the signals.
    void Start();

    void NmeaReadTimerTimer();
    // arrivedMs: when the line was received (ArrivalClockMs); without it, now.
    void DispatchSentence(const QByteArray &line);
    void DispatchSentence(const QByteArray &line, qint64 arrivedMs);
    // False when nothing went out: no channel, or the connection was found lost.
    bool SendSentence(const QByteArray &text) override;
    // The device session's answers to the handlers of the running exchange.
    void ConnectDeviceSession();
    void btnConnectClick();
    void btnReadConfigClick();
    void StartAutoBaud();
    void HandleVERAnswer(const QByteArray &line);
    void cbPortChange();
    void edtMuxIPChange();
    void cbBaudHostChange();
    // A serial or TCP channel whose port or connection went away: closed face and a message.
    void ConnectionLost(const QString &error);
    void ShowDroppedLines();
    void LinesQueued();
    void ApplyPortChoiceLayout();
    void ApplyConnectionFace();
    void SaveSettings(bool erase);
    void ReadSettings();

    bool ChannelOpen() const override;
    QString ChannelTag() const override;
    int PortChoice() const override { return OpenPortChoice; }
    TComm *Channel() const override { return Comm.get(); }
    quint8 State() const override { return CommandState; }
    void ForceState(quint8 state) override { CommandState = state; }
    void StartTimeOut(const QString &message) override;
    void StopTimeOut() override;
    QString HostAddress() const override;
    void SetHostAddress(const QString &address) override;
    void SetHostPort(const QString &port) override;
    void SetPortChoice(int choice) override;
    // What Disconnect does: stop the capture, give the option word back, close, reset the
    // exchange and its timers, close the configuration groups.
    void CloseChannel() override;
    void CloseDevice() override;

    std::unique_ptr<TComm> Comm;
    std::unique_ptr<TKestrimo3> Device;
    // The command states, the time-out and the speed search live in the device session; the
    // window sets the states of its own exchanges.
    TDeviceSession *Session;
    quint8 &CommandState;
    // The port choice of the open channel; re-picking it keeps the connection.
    int OpenPortChoice = -1;
    // The configuration as it stood when the running read sent its query; held until a read
    // ends whole, so that a read cut short by another read or a Disconnect gives back the
    // configuration from before the first.
    TDeviceConfig ConfigBeforeRead;
    bool ConfigBeforeReadHeld = false;
    bool ClearSettingsOnClose = false;

    // A line that comes after a pause, and an answer of the device, are drained at once; under a
    // stream drains follow each other at this distance, the monitor's pace, so that the window
    // wakes and repaints for a batch rather than a line.
    static constexpr int DrainDelayMs = 100;
    QElapsedTimer LastDrain;
    // For TComm::AnswerWindowMs after a line was sent (by the window, its device list or a text
    // file), drains follow the lines as they come.
    bool AnswerDue() const;
    static constexpr int DrainBudgetMs = 40;
    bool InDrain = false;
    // Above zero while a blocking read of the device owns the queue: no drain runs meanwhile.
    int DrainPaused = 0;
    bool LosingConnection = false;
    quint64 ShownDroppedLines = 0;

    QIcon ConnectedGlyph;
    QIcon DisconnectedGlyph;

    QGroupBox *gbHost = nullptr;
    QComboBox *cbPort = nullptr;
    QLineEdit *edtMuxIP = nullptr;
    QLineEdit *edtMuxPort = nullptr;
    QLabel *lbPort = nullptr;
    QLabel *lbSpeed = nullptr;
    QComboBox *cbBaudHost = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnReadConfig = nullptr;
    QLabel *lblDroppedLines = nullptr; // lines the queue had no room for, under the lamps

    QTimer *NmeaReadTimer = nullptr;

private:
    TMainForm &Form;
    TUiServices &Ui;
    TDeviceModel &Model;
    IWindowFace &Face;
    TAnswerTable &Answers;
    TOptionWord &OptionWord;
};
