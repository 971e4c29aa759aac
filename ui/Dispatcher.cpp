// The receive dispatcher, the one send path, connecting, and the exchanges with their timers.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "core/Kestrimo3.h"
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/ProgressForm.h"
#include "ui/traffic/TrafficInsight.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QMutexLocker>
#include <QTimer>

#include <utility>

void TMainForm::LinesQueued()
{
    if (DrainPaused)
        return;
    if (NmeaReadTimer->isActive())
        return;
    const qint64 since = LastDrain.isValid() ? LastDrain.elapsed() : DrainDelayMs;
    NmeaReadTimer->start(int(qBound<qint64>(0, qint64(DrainDelayMs) - since, qint64(DrainDelayMs))));
}

void TMainForm::NmeaReadTimerTimer()
{
    if (!Comm || DrainPaused)
        return;
    LastDrain.start();
    bool more = false;
    // The lines of this drain in sight at its end, once the lock is given back, rather than
    // after further passes of the event loop.
    struct Batch {
        TMonitorView *view;
        void End()
        {
            if (view)
                std::exchange(view, nullptr)->EndBatch();
        }
        ~Batch() { End(); }
    } batch{InDrain ? nullptr : RXData};
    if (batch.view)
        batch.view->BeginBatch();
    {
        // The drain holds the lock while it dispatches. A handler may show a modal message during
        // which another drain runs on the same thread; the lock is re-entrant for that, and
        // each line leaves the queue before it is dispatched, so no line is handled twice.
        // One drain dispatches for at most DrainBudgetMs; what is left waits for the next,
        // so that the window keeps answering under a flood.
        QMutexLocker lock(&Comm->Lock());
        Comm->DrainStarted();
        auto &queue = Comm->Queue();
        const bool outer = !InDrain;
        InDrain = true;
        struct Leave {
            TMainForm &form;
            bool outer;
            ~Leave()
            {
                if (outer) {
                    form.InDrain = false;
                    form.FlushLog();
                }
            }
        } leave{*this, outer};
        QElapsedTimer spent;
        spent.start();
        for (int n = 1; !queue.empty(); ++n) {
            TQueuedLine entry = std::move(queue.front());
            queue.pop_front();
            if (entry.DroppedBefore > 0)
                LogDroppedLines(entry.DroppedBefore);
            if (!entry.Line.isEmpty())
                DispatchSentence(entry.Line, entry.ArrivedMs);
            if (!Comm)
                return;
            if (n % 64 == 0 && spent.hasExpired(DrainBudgetMs)) {
                more = !queue.empty();
                break;
            }
        }
        if (queue.empty()) {
            if (const quint64 dropped = Comm->TakeDroppedTail())
                LogDroppedLines(dropped);
        }
    }
    batch.End();
    if (more)
        NmeaReadTimer->start(DrainDelayMs);
    ShowDroppedLines();
    if (ChannelOpen() && Comm->Lost())
        ConnectionLost(Comm->LostError());
}

void TMainForm::ShowDroppedLines()
{
    const quint64 dropped = Comm->DroppedLines();
    if (dropped == ShownDroppedLines)
        return;
    ShownDroppedLines = dropped;
    lblDroppedLines->setText(QStringLiteral("Dropped:\n%1").arg(dropped));
    lblDroppedLines->setVisible(dropped > 0);
}

void TMainForm::ConnectionLost(const QString &error)
{
    // A firmware upload that runs meanwhile (its window messages drain the queue too) ends
    // first with its own message, then reports the loss itself.
    if (LosingConnection || FirmwareUploadRunning || !ChannelOpen())
        return;
    // The reset has gone out and no new firmware was confirmed: the device waits in its
    // bootloader, and a new connection must still be able to start the update.
    if (CommandState == 8 || (CommandState == 9 && !FirmwareUploadSucceeded)) {
        if (CommandState == 8)
            EndFirmwareUpload(false);
        LinkLostInBootloader(error);
        return;
    }
    LosingConnection = true;
    AbandonFirmwareWait();
    // The device can no longer take the view filter's option word back.
    ViewFilter = 0;
    btnConnectClick(); // what Disconnect does: closed face, no exchange left running
    LosingConnection = false;
    Ui->Error(QStringLiteral("The connection to the multiplexer was lost.\r%1")
                  .arg(error.isEmpty() ? QStringLiteral("Not Connected") : error));
}

namespace {

// The answers a whole-configuration read takes; any other line is none of the read's business.
bool IsReadAnswer(int type)
{
    switch (type) {
    case stCF: case stDR: case stID: case stSP: case stOP: case stPR: case stIN: case stUI:
    case stNA: case stND: case stNF: case stNO: case stFL: case stMB: case stMOB:
        return true;
    default:
        return false;
    }
}

} // namespace

void TMainForm::RegisterAnswers()
{
    // The order of the sinks is the order in which a line reaches them; the monitor's is first
    // (Monitor->Register).
    Answers.AddLineSink([this](const TReceivedLine &rx) {
        if (Traffic)
            Traffic->Count(rx.Line, rx.Address, rx.Source, rx.ArrivedMs);
    });
    // The NMEA 2000 device list registers the third sink when it is created (CreateOtherWindows).
    Answers.OnReport(stLDR, [this](const TReceivedLine &rx) { HandleLDRAnswer(rx.Line); });
    Answers.OnReport(stOV, [this](const TReceivedLine &rx) {
        quint32 mask = 0;
        if (Traffic && OverflowMask(rx.Line, mask))
            Traffic->OverflowReported(mask);
    });
    Answers.OnReport(stSTAT, [this](const TReceivedLine &rx) { Tools->HandleSTATReport(rx.Line); });
    Answers.OnReport(stVER, [this](const TReceivedLine &rx) { NoteVersionAnswer(rx.Line); });

    // The handlers note their own result in the read's tally (TakeAnswer).
    using THandler = void (TMainForm::*)(const QByteArray &);
    const std::pair<int, THandler> answers[] = {
        {stCF, &TMainForm::HandleCFAnswer}, {stDR, &TMainForm::HandleDRAnswer},
        {stID, &TMainForm::HandleIDAnswer}, {stSP, &TMainForm::HandleSPAnswer},
        {stOP, &TMainForm::HandleOPAnswer}, {stPR, &TMainForm::HandlePRAnswer},
        {stIN, &TMainForm::HandleINAnswer}, {stUI, &TMainForm::HandleUIAnswer},
        {stNA, &TMainForm::HandleNAAnswer}, {stND, &TMainForm::HandleNDAnswer},
        {stNF, &TMainForm::HandleNFAnswer}, {stNO, &TMainForm::HandleNOAnswer},
        {stFL, &TMainForm::HandleFLAnswer}, {stMB, &TMainForm::HandleMBAnswer},
        {stMOB, &TMainForm::HandleMOBAnswer}};
    for (const auto &[type, handler] : answers)
        Answers.OnAnswer(type, [this, handler](const TReceivedLine &rx) {
            (this->*handler)(rx.Line);
            return TAnswerResult::Stored;
        });
}

void TMainForm::DispatchSentence(const QByteArray &line)
{
    DispatchSentence(line, ArrivalClockMs());
}

void TMainForm::DispatchSentence(const QByteArray &line, qint64 arrivedMs)
{
    UpdatingControls = true;
    // Lower the flag however the handlers end, errors included.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{UpdatingControls};

    TReceivedLine rx;
    rx.Line = line;
    rx.ArrivedMs = arrivedMs;
    QByteArray tag;
    if (ExtractTagBlock(line, tag))
        rx.Source = GetTagSource(tag, Config.TagSource.toLatin1());
    rx.Type = GetField(line, 0, rx.Address) >= 0 ? GetSentenceType(rx.Address) : stNone;

    // Monitor, counters, device list, then the reports of this type (RegisterAnswers).
    Answers.Dispatch(rx);

    // The running exchange takes its answers; the session calls the handlers below.
    Session->HandleLine(line);
}

void TMainForm::ConnectDeviceSession()
{
    // Over "UDP All" the window's own version query heard back opens the window.
    Session->TakeBareVersion = true;
    TDeviceSession *s = Session.get();
    connect(s, &TDeviceSession::speedFound, this, [this](int, const QByteArray &line) {
        if (AutoBaudIndex >= 0)
            cbBaudHost->setCurrentIndex(AutoBaudIndex);
        ABTimer->stop();
        QByteArray address;
        if (GetField(line, 0, address) >= 0 && GetSentenceType(address) == stVER)
            HandleVERAnswer(line);
        UpdateWindow();
    });
    connect(s, &TDeviceSession::capturedLine, this, [this](const QByteArray &line) {
        QByteArray tag;
        if (!ExtractTagBlock(line, tag))
            return;
        const int source = GetTagSource(tag, Config.TagSource.toLatin1());
        QByteArray address;
        GetField(line, 0, address);
        if (source >= 0)
            AddCapturedSentence(source, address);
    });
    connect(s, &TDeviceSession::identified, this,
            [this](const TDeviceIdentity &, const QByteArray &line) { HandleVERAnswer(line); });
    connect(s, &TDeviceSession::configurationRead, this, [this] {
        UpdatingControls = false;
        Files->RememberTablesAsRead();
        if (HostInterface >= 0) {
            ConfigLoaded = true;
            EnableConfigControls(true);
        }
        if (Traffic)
            Traffic->DeviceRoutesRead(TablesFromGrids().Routes);
    });
    connect(s, &TDeviceSession::answerReceived, this, [this](int type, const QByteArray &line) {
        if (type == stDB) {
            if (CommandState == TDeviceSession::csDatabaseRead)
                Tools->HandleDBAnswer(line);
            return;
        }
        if (!IsReadAnswer(type))
            return;
        TReceivedLine rx;
        rx.Line = line;
        rx.Type = type;
        Answers.Answer(rx);
    });
    connect(s, &TDeviceSession::modbusTableRead, this, [this] { SetModbusReadBack(false); });
    connect(s, &TDeviceSession::databaseRead, this, [this] { TimeOutTimer->stop(); });
    connect(s, &TDeviceSession::bootloaderStarted, this, [this] { FirmwareUpload(); });
    connect(s, &TDeviceSession::deviceRestarted, this, [this](const QByteArray &line) { FirmwareDeviceRestarted(line); });
}

bool TMainForm::SendSentence(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    // A line too long for the device is not sent, so it is not logged as sent either.
    if (FrameOutgoing(text).isEmpty())
        return false;
    if (SendLog->LogActive)
        SendLog->WriteLogLine(OutgoingText(text), TSendLogPanel::ldSent);
    // A lost connection closes the channel and tells the user, here rather than as the error of
    // whichever exchange tried to send, which thus never waits for an answer.
    if (Comm->Lost()) {
        ConnectionLost(Comm->LostError());
        return false;
    }
    try {
        Comm->SendText(text);
    } catch (const ECommError &e) {
        ConnectionLost(e.text());
        return false;
    }
    return ChannelOpen();
}

void TMainForm::btnConnectClick()
{
    if (ChannelOpen()) {
        // A lost connection leaves no choice.
        if (!LosingConnection && !DiscardUnstoredTables())
            return;
        CloseChannel();
    } else {
        if (N2KDeviceList) {
            N2KDeviceList->SetChannel(Comm.get());
            N2KDeviceList->ClearDevices();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        QString address = edtMuxIP->text();
        if (!edtMuxPort->text().isEmpty())
            address += QLatin1Char(':') + edtMuxPort->text();
        const int choice = cbPort->currentIndex();
        if (choice == 0) {
            Device->Open(2, address, 0);
        } else if (choice == 1) {
            Device->Open(2, address, 1);
        } else if (choice == 2) {
            try {
                Device->Open(3, address, 0);
            } catch (const ECommError &e) {
                Ui->Error(e.text());
            }
        } else if (choice >= 3) {
            if (Device->Open(1, cbPort->currentText(), 7) == 0) {
                cbPort->setCurrentIndex(-1);
                QApplication::restoreOverrideCursor();
                // The device path and what to do go below the message, on lines of their own.
                QString text = QStringLiteral("Unable to open communication channel");
                if (!Comm->OpenError().isEmpty())
                    text += QStringLiteral("\r\r") + Comm->OpenError();
                Ui->ShowMessage(text);
                QApplication::setOverrideCursor(Qt::WaitCursor);
            } else if (cbBaudHost->currentIndex() == HostSpeedAutomatic) {
                StartAutoBaud();
                // The search runs on its timer; this loop only waits (sleeping between events)
                // until a sentence or the last speed ends it.
                QEventLoop wait;
                QTimer check;
                connect(&check, &QTimer::timeout, &wait, [&] {
                    if (CommandState != 1 || !ChannelOpen())
                        wait.quit();
                });
                check.start(20);
                if (CommandState == 1 && ChannelOpen())
                    wait.exec();
            }
        }
    }
    if (ChannelOpen()) {
        OpenPortChoice = cbPort->currentIndex();
        btnReadConfigClick();
    } else {
        UpdateWindow();
    }
    HostInterface = -1;
}

void TMainForm::CloseChannel()
{
    if (CommandState == 2)
        StopRouteCapture();
    if (ViewFilter > 0) {
        try {
            SendOptionWord();
        } catch (const ECommError &e) {
            // A lost connection cannot take the option word back: say so, and disconnect
            // all the same, or the user could never leave a dead connection.
            Ui->Error(e.text());
        }
        ViewFilter = 0;
    }
    Device->Close();
    OpenPortChoice = -1;
    ConfigLoaded = false;
    CommandState = 0;
    TimeOutTimer->stop();
    ABTimer->stop();
    EnableConfigControls(false);
    cbBaudHost->setEnabled(true);
    if (Traffic)
        Traffic->ChannelClosed();
}

void TMainForm::btnReadConfigClick()
{
    ConfigLoaded = false;
    ReadTally.Reset();
    CommandState = 3;
    UpdatingControls = true;
    EmptyTables();
    EnableConfigControls(false);
    PendingTimeoutMessage = QStringLiteral("Multiplexer does not respond");
    TimeOutTimer->start();
    SendSentence("PZRTVER");
}

void TMainForm::StartAutoBaud()
{
    CommandState = 1;
    AutoBaudIndex = cbBaudHost->currentIndex();
    ABTimer->start();
    UpdateWindow();
    EnableConfigControls(false);
}

void TMainForm::ABTimerTimer()
{
    if (AutoBaudIndex <= 0) {
        AutoBaudIndex = -1;
        ABTimer->stop();
        CommandState = 0;
    } else {
        --AutoBaudIndex;
        SendSentence("PZRTVER");
        cbBaudHost->setCurrentIndex(AutoBaudIndex);
    }
    // The groups hold no configuration before a read: opening them would let a click send
    // the cleared controls' values over what the device has.
    EnableConfigControls(ConfigLoaded);
}

void TMainForm::TimeOutTimerTimer()
{
    if (CommandState == 5) {
        ModbusGrid->Clear();
        TimeOutTimer->stop();
        if (SendSentence("PZRTMB"))
            CommandState = 6;
        return;
    }
    if (CommandState == 9 && FirmwareWaitTimedOut())
        return;
    if (CommandState == 8) {
        if (Progress)
            Progress->hide();
        QApplication::restoreOverrideCursor();
        gbHost->setEnabled(true);
        btnReadConfig->setEnabled(true);
        // The reset went out: the device may sit in its bootloader unheard, and the window holds
        // nothing read since. The groups open again with the next read.
        EnableConfigControls(ConfigLoaded);
    }
    CommandState = 0;
    UpdateWindow();
    TimeOutTimer->stop();
    Ui->ShowMessage(PendingTimeoutMessage);
}
