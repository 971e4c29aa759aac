// The connection: the host group, the drain of the received lines, the one send path,
// connecting, the exchanges the window starts itself with their timers, and the saved settings.
#include "ui/connection/Connection.h"

#include "core/AnswerTable.h"
#include "core/Comms.h"
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/DeviceSession.h"
#include "core/Kestrimo3.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/OptionWord.h"
#include "core/Pause.h"
#include "core/VersionCheck.h"
#include "ui/Application.h"
#include "ui/MainForm.h"
#include "ui/PortList.h"
#include "ui/Artwork.h"
#include "ui/MonitorView.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/ProgressForm.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString SettingsOrganization = QStringLiteral("Trevandel");
const QString SettingsApplication = QStringLiteral("QVLConfig-3");

QSettings settingsKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization,
                     SettingsApplication);
}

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

// Under the channel's lock: an answer of the running read still waits in the queue.
bool ReadAnswerQueued(const std::deque<TQueuedLine> &queue)
{
    return std::any_of(queue.begin(), queue.end(), [](const TQueuedLine &entry) {
        QByteArray address;
        const int type = GetField(entry.Line, 0, address) >= 0 ? GetSentenceType(address) : stNone;
        return type == stRDY || IsReadAnswer(type);
    });
}

} // namespace

TConnection::TConnection(TMainForm &form, TUiServices &ui, TDeviceModel &model, IWindowFace &face,
                         TAnswerTable &answers, TOptionWord &optionWord)
    : QObject(&form), Session(new TDeviceSession(this)), CommandState(Session->StateRef()),
      Form(form), Ui(ui), Model(model), Face(face), Answers(answers), OptionWord(optionWord)
{
    setObjectName(QStringLiteral("Connection"));
    // Started by the channel when lines arrive, not by a clock.
    NmeaReadTimer = named<QTimer>("NmeaReadTimer", this);
    NmeaReadTimer->setInterval(DrainDelayMs);
    NmeaReadTimer->setSingleShot(true);
    // The window's exchanges send, log and notice a lost link on its own path.
    Session->SendLine = [this](const QByteArray &text) { return SendSentence(text); };
    // The window's time-out has always been the ordinary timer's two seconds.
    Session->TimeOutTimer->setTimerType(Qt::CoarseTimer);
}

TConnection::~TConnection() = default;

QGroupBox *TConnection::CreateHostGroup()
{
    // Lines the window had no room for under a flood; shown only once there are any.
    lblDroppedLines = named<QLabel>("lblDroppedLines");
    lblDroppedLines->setToolTip(QStringLiteral(
        "Data lines that arrived faster than the window could take them (configuration answers are always kept)"));
    lblDroppedLines->hide();

    gbHost = named<QGroupBox>("gbHost", QStringLiteral("Kestrimo Connection"));
    auto *hostGrid = new QGridLayout(gbHost);
    hostGrid->setContentsMargins(6, 4, 6, 6);
    hostGrid->setHorizontalSpacing(4);
    hostGrid->setVerticalSpacing(3);
    hostGrid->addWidget(named<QLabel>("lbPortChoice", QStringLiteral("Port:")), 0, 0);
    cbPort = named<QComboBox>("cbPort");
    hostGrid->addWidget(cbPort, 0, 1, 1, 3);
    lbSpeed = named<QLabel>("lbSpeed", QStringLiteral("Host:"));
    hostGrid->addWidget(lbSpeed, 1, 0);
    edtMuxIP = named<QLineEdit>("edtMuxIP");
    hostGrid->addWidget(edtMuxIP, 1, 1, 1, 3);
    cbBaudHost = named<QComboBox>("cbBaudHost");
    cbBaudHost->addItems(HostSpeedTexts);
    cbBaudHost->setEnabled(false);
    cbBaudHost->hide();
    hostGrid->addWidget(cbBaudHost, 1, 1, 1, 3);
    lbPort = named<QLabel>("lbPort", QStringLiteral("Port:"));
    hostGrid->addWidget(lbPort, 2, 0);
    edtMuxPort = named<QLineEdit>("edtMuxPort", QStringLiteral("10110"));
    edtMuxPort->setMaximumWidth(60);
    hostGrid->addWidget(edtMuxPort, 2, 1);
    hostGrid->setColumnStretch(3, 1);
    btnConnect = named<QPushButton>("btnConnect", QStringLiteral("Connect"));
    btnReadConfig = named<QPushButton>("btnReadConfig", QStringLiteral("Read Configuration"));
    btnConnect->setMinimumHeight(26);
    btnReadConfig->setMinimumHeight(26);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnReadConfig);
    hostGrid->addLayout(buttons, 3, 0, 1, 4);
    return gbHost;
}

void TConnection::Start()
{
    cbBaudHost->setCurrentIndex(-1);
    cbPort->setCurrentIndex(-1);

    Comm = std::make_unique<TComm>();
    Device = std::make_unique<TKestrimo3>(Comm.get());
    Session->SetChannel(Comm.get());

    AddSerialPorts(cbPort, GetSerialPorts());
    cbPort->insertItem(0, QStringLiteral("UDP All"));
    cbPort->insertItem(1, QStringLiteral("UDP"));
    cbPort->insertItem(2, QStringLiteral("TCP"));
    cbPort->setCurrentIndex(-1);
    ReadSettings();

    ConnectedGlyph = ConnGlyph(true);
    DisconnectedGlyph = ConnGlyph(false);
    btnConnect->setIcon(DisconnectedGlyph);

    connect(NmeaReadTimer, &QTimer::timeout, this, GuardedSlot([this] { NmeaReadTimerTimer(); }));
    connect(Comm.get(), &TComm::LinesQueued, this, &TConnection::LinesQueued);
    ConnectDeviceSession();

    connect(btnConnect, &QPushButton::clicked, this, GuardedSlot([this] { btnConnectClick(); }));
    connect(btnReadConfig, &QPushButton::clicked, this, GuardedSlot([this] {
                // The connection may be lost while the question waits.
                if (Form.Tables->DiscardUnstoredTables() && ChannelOpen())
                    btnReadConfigClick();
            }));
    connect(cbPort, &QComboBox::activated, this, GuardedSlot([this] { cbPortChange(); }));
    connect(cbBaudHost, &QComboBox::activated, this, GuardedSlot([this] { cbBaudHostChange(); }));
    connect(edtMuxIP, &QLineEdit::textChanged, this, GuardedSlot([this] { edtMuxIPChange(); }));
    connect(edtMuxPort, &QLineEdit::textChanged, this, GuardedSlot([this] { edtMuxIPChange(); }));
}

bool TConnection::AnswerDue() const { return Comm && Comm->AnswerDue(); }

void TConnection::LinesQueued()
{
    if (DrainPaused)
        return;
    // An answer of the device is drained at once, stream or not, and so is any line for a second
    // after the window sent something: an answer may come in any form (the NMEA 2000 list's
    // address claims, say), and the exchange waits for it.
    const bool answer = (Comm && Comm->AnswerQueued()) || AnswerDue();
    if (NmeaReadTimer->isActive() && !(answer && NmeaReadTimer->remainingTime() > 0))
        return;
    const qint64 since = LastDrain.isValid() ? LastDrain.elapsed() : DrainDelayMs;
    NmeaReadTimer->start(answer ? 0 : int(qBound<qint64>(0, qint64(DrainDelayMs) - since, qint64(DrainDelayMs))));
}

void TConnection::NmeaReadTimerTimer()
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
    } batch{InDrain ? nullptr : Form.Monitor->RXData};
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
            TConnection &connection;
            bool outer;
            ~Leave()
            {
                if (outer) {
                    connection.InDrain = false;
                    connection.Form.SendLog->FlushLog();
                }
            }
        } leave{*this, outer};
        QElapsedTimer spent;
        spent.start();
        for (int n = 1; !queue.empty(); ++n) {
            TQueuedLine entry = std::move(queue.front());
            queue.pop_front();
            if (entry.DroppedBefore > 0)
                Form.SendLog->LogDroppedLines(entry.DroppedBefore, entry.ArrivedMs);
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
                Form.SendLog->LogDroppedLines(dropped);
        }
    }
    batch.End();
    // What the budget left waits for the next drain; at once while an answer is due, which may
    // be among it.
    if (more)
        NmeaReadTimer->start(AnswerDue() ? 0 : DrainDelayMs);
    ShowDroppedLines();
    if (ChannelOpen() && Comm->Lost())
        ConnectionLost(Comm->LostError());
}

void TConnection::ShowDroppedLines()
{
    const quint64 dropped = Comm->DroppedLines();
    if (dropped == ShownDroppedLines)
        return;
    ShownDroppedLines = dropped;
    lblDroppedLines->setText(QStringLiteral("Dropped:\n%1").arg(dropped));
    lblDroppedLines->setVisible(dropped > 0);
}

void TConnection::ConnectionLost(const QString &error)
{
    // A firmware upload that runs meanwhile (its window messages drain the queue too) ends
    // first with its own message, then reports the loss itself.
    if (LosingConnection || Form.Firmware->FirmwareUploadRunning || !ChannelOpen())
        return;
    // The reset has gone out and no new firmware was confirmed: the device waits in its
    // bootloader, and a new connection must still be able to start the update.
    if (CommandState == 8 || (CommandState == 9 && !Form.Firmware->FirmwareUploadSucceeded)) {
        if (CommandState == 8)
            Form.Firmware->EndFirmwareUpload(false);
        Form.Firmware->LinkLostInBootloader(error);
        return;
    }
    LosingConnection = true;
    Form.Firmware->AbandonFirmwareWait();
    // The device can no longer take the view filter's option word back.
    OptionWord.ViewFilter = 0;
    btnConnectClick(); // what Disconnect does: closed face, no exchange left running
    LosingConnection = false;
    Ui.Error(QStringLiteral("The connection to the multiplexer was lost.\r%1")
                 .arg(error.isEmpty() ? QStringLiteral("Not Connected") : error));
}

void TConnection::DispatchSentence(const QByteArray &line)
{
    DispatchSentence(line, ArrivalClockMs());
}

void TConnection::DispatchSentence(const QByteArray &line, qint64 arrivedMs)
{
    Model.UpdatingControls = true;
    // Lower the flag however the handlers end, errors included.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{Model.UpdatingControls};

    TReceivedLine rx;
    rx.Line = line;
    rx.ArrivedMs = arrivedMs;
    QByteArray tag;
    if (ExtractTagBlock(line, tag))
        rx.Source = GetTagSource(tag, Model.Config.TagSource.toLatin1());
    rx.Type = GetField(line, 0, rx.Address) >= 0 ? GetSentenceType(rx.Address) : stNone;

    // Monitor, counters, device list, then the reports of this type (RegisterAnswers).
    Answers.Dispatch(rx);

    // The running exchange takes its answers; the session calls the handlers below.
    Session->HandleLine(line);
}

void TConnection::ConnectDeviceSession()
{
    // Over "UDP All" the window's own version query heard back opens the window.
    Session->TakeBareVersion = true;
    TDeviceSession *s = Session;
    // The session's timers run the window's handlers the way its other slots do.
    disconnect(s->TimeOutTimer, &QTimer::timeout, s, nullptr);
    disconnect(s->ABTimer, &QTimer::timeout, s->Speed, nullptr);
    connect(s->TimeOutTimer, &QTimer::timeout, this, GuardedSlot([s] { s->TimeOutTimerTimer(); }));
    connect(s->ABTimer, &QTimer::timeout, this, GuardedSlot([s] { s->Speed->ABTimerTimer(); }));
    s->TimeOutFilter = [this](quint8 state) {
        // Answers still queued are the window's backlog (a drain held up by a message box,
        // or behind a flood), not the device's silence: look again once they are handled.
        if (state == TDeviceSession::csReadConfig && Comm) {
            QMutexLocker lock(&Comm->Lock());
            if (ReadAnswerQueued(Comm->Queue())) {
                Session->TimeOutTimer->start(Session->ReadFirstTimeout);
                return true;
            }
        }
        if (state == 9 && Form.Firmware->FirmwareWaitTimedOut())
            return true;
        if (state == 8) {
            if (Form.Progress)
                Form.Progress->hide();
            QApplication::restoreOverrideCursor();
            gbHost->setEnabled(true);
            btnReadConfig->setEnabled(true);
            // The reset went out: the device may sit in its bootloader unheard, and the window
            // holds nothing read since. The groups open again with the next read.
            Face.EnableConfigControls(Model.ConfigLoaded);
        }
        return false;
    };
    connect(s, &TDeviceSession::timedOut, this, [this](const QString &message, quint8 state) {
        // A read that stopped keeps nothing it brought: the model as before, no table rows, no
        // source addresses; the groups stay closed.
        if (state == TDeviceSession::csReadConfig) {
            if (std::exchange(ConfigBeforeReadHeld, false))
                Model.Config = ConfigBeforeRead;
            Form.Tables->EmptyTables();
            Face.EnableConfigControls(false);
        }
        Face.UpdateWindow();
        Ui.ShowMessage(message);
    });
    connect(s, &TDeviceSession::modbusReadStarted, this, [this] { Form.Tables->ModbusGrid->Clear(); });
    connect(s->Speed, &TSpeedSearch::speedSelected, this, [this](int index) {
        cbBaudHost->setCurrentIndex(index);
        // The groups hold no configuration before a read: opening them would let a click send
        // the cleared controls' values over what the device has.
        Face.EnableConfigControls(Model.ConfigLoaded);
    });
    connect(s->Speed, &TSpeedSearch::speedSearchEnded, this,
            [this] { Face.EnableConfigControls(Model.ConfigLoaded); });
    connect(s->Speed, &TSpeedSearch::speedFound, this, [this](int index, const QByteArray &line) {
        if (index >= 0)
            cbBaudHost->setCurrentIndex(index);
        QByteArray address;
        if (GetField(line, 0, address) >= 0 && GetSentenceType(address) == stVER)
            HandleVERAnswer(line);
        Face.UpdateWindow();
    });
    connect(s, &TDeviceSession::capturedLine, this, [this](const QByteArray &line) {
        QByteArray tag;
        if (!ExtractTagBlock(line, tag))
            return;
        const int source = GetTagSource(tag, Model.Config.TagSource.toLatin1());
        QByteArray address;
        GetField(line, 0, address);
        if (source >= 0)
            Form.Tables->AddCapturedSentence(source, address);
    });
    connect(s, &TDeviceSession::identified, this,
            [this](const TDeviceIdentity &, const QByteArray &line) { HandleVERAnswer(line); });
    connect(s, &TDeviceSession::configurationRead, this, [this] {
        ConfigBeforeReadHeld = false;
        Model.UpdatingControls = false;
        Form.Files->RememberTablesAsRead();
        if (Model.HostInterface >= 0) {
            Model.ConfigLoaded = true;
            Face.EnableConfigControls(true);
        }
        if (Form.Traffic)
            Form.Traffic->DeviceRoutesRead(Form.Tables->TablesFromGrids().Routes);
    });
    connect(s, &TDeviceSession::answerReceived, this, [this](int type, const QByteArray &line) {
        if (type == stDB) {
            if (CommandState == TDeviceSession::csDatabaseRead)
                Form.Tools->HandleDBAnswer(line);
            return;
        }
        if (!IsReadAnswer(type))
            return;
        TReceivedLine rx;
        rx.Line = line;
        rx.Type = type;
        Answers.Answer(rx);
    });
    connect(s, &TDeviceSession::modbusTableRead, this, [this] { Form.Tables->SetModbusReadBack(false); });
    connect(s, &TDeviceSession::databaseRead, this, [this] { Session->TimeOut.StopTimeOut(); });
    connect(s, &TDeviceSession::bootloaderStarted, this, [this] { Form.Firmware->FirmwareUpload(); });
    connect(s, &TDeviceSession::deviceRestarted, this,
            [this](const QByteArray &line) { Form.Firmware->FirmwareDeviceRestarted(line); });
}

bool TConnection::SendSentence(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    // A line too long for the device is not sent, so it is not logged as sent either.
    if (FrameOutgoing(text).isEmpty())
        return false;
    if (Form.SendLog->LogActive)
        Form.SendLog->WriteLogLine(OutgoingText(text), TSendLogPanel::ldSent);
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

void TConnection::btnConnectClick()
{
    if (ChannelOpen()) {
        // A lost connection leaves no choice.
        if (!LosingConnection && !Form.Tables->DiscardUnstoredTables())
            return;
        CloseChannel();
    } else {
        if (Form.N2KDeviceList) {
            Form.N2KDeviceList->SetChannel(Comm.get());
            Form.N2KDeviceList->ClearDevices();
        }
        // The last lines of the channel before are handled as that channel's, not the next one's.
        if (!InDrain)
            NmeaReadTimerTimer();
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
                Ui.Error(e.text());
            }
        } else if (choice >= 3) {
            if (Device->Open(1, cbPort->currentText(), 7) == 0) {
                cbPort->setCurrentIndex(-1);
                QApplication::restoreOverrideCursor();
                // The device path and what to do go below the message, on lines of their own.
                QString text = QStringLiteral("Unable to open communication channel");
                if (!Comm->OpenError().isEmpty())
                    text += QStringLiteral("\r\r") + Comm->OpenError();
                Ui.ShowMessage(text);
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
        Face.UpdateWindow();
    }
    Model.HostInterface = -1;
}

void TConnection::CloseChannel()
{
    if (CommandState == 2)
        Form.Tables->StopRouteCapture();
    if (OptionWord.ViewFilter > 0) {
        try {
            OptionWord.SendOptionWord();
        } catch (const ECommError &e) {
            // A lost connection cannot take the option word back: say so, and disconnect
            // all the same, or the user could never leave a dead connection.
            Ui.Error(e.text());
        }
        OptionWord.ViewFilter = 0;
    }
    Device->Close();
    OpenPortChoice = -1;
    if (std::exchange(ConfigBeforeReadHeld, false))
        Model.Config = ConfigBeforeRead;
    Model.ConfigLoaded = false;
    CommandState = 0;
    Session->TimeOut.StopTimeOut();
    Session->ABTimer->stop();
    Face.EnableConfigControls(false);
    cbBaudHost->setEnabled(true);
    if (Form.Traffic)
        Form.Traffic->ChannelClosed();
}

void TConnection::btnReadConfigClick()
{
    Model.ConfigLoaded = false;
    Model.ReadTally.Reset();
    CommandState = 3;
    Model.UpdatingControls = true;
    Form.Tables->EmptyTables();
    Face.EnableConfigControls(false);
    Session->TimeOut.StartTimeOut(QStringLiteral("Multiplexer does not respond"));
    SendSentence("PZRTVER");
}

void TConnection::StartAutoBaud()
{
    Session->StartSpeedSearch(cbBaudHost->currentIndex());
    Face.UpdateWindow();
    Face.EnableConfigControls(false);
}

void TConnection::HandleVERAnswer(const QByteArray &line)
{
    Session->TimeOut.StopTimeOut();

    // "UDP All" listens to every device on the network: no one device's identity to read.
    // The monitor's background: normal while the device can be configured, grey when it cannot.
    if (cbPort->currentIndex() == 0) {
        Form.Monitor->RXData->SetGrey(false);
        CommandState = 0;
        Model.ConfigLoaded = true;
        Face.EnableConfigControls(true);
        return;
    }

    const TVersionAnswer answer = ParseVersionAnswer(line);
    Model.DeviceName = answer.DeviceName;
    Model.SerialNumber = answer.SerialNumber;
    Model.FirmwareVersion = answer.FirmwareVersion;
    Model.FirmwareVersionNumber = ParseVersion(answer.FirmwareVersion);
    // Shown at once: the old-firmware question and an unsupported device end here or leave
    // the window closed, and the user should see which device answered.
    Form.ShowDeviceIdentity();
    if (answer.Capabilities.size() == 4)
        Form.ConfigTabs->ApplyCapabilities(answer.Capabilities);

    if (FirmwareSupported(Model.FirmwareVersionNumber)) {
        Form.Monitor->RXData->SetGrey(false);
        // Kept until the read is whole: a read that stops halfway gives it back.
        if (!std::exchange(ConfigBeforeReadHeld, true))
            ConfigBeforeRead = Model.Config;
        Session->QueryConfiguration();
        return;
    }
    Form.Monitor->RXData->SetGrey(true);
    CommandState = 0;
    // No question whose Yes could only be refused: say why no update can start from here.
    if (QString refusal = Form.Firmware->UpdateRefusal(); !refusal.isEmpty()) {
        // Reading again would not help: this answer was the read.
        if (Model.HostInterface < 0)
            refusal = QStringLiteral("Its version answer does not tell its host-port kind,\r"
                                     "so its firmware cannot be updated by this program.");
        Ui.ShowMessage(QStringLiteral("QVL-Config-3 has detected old firmware in your\rKestrimo.\r\r") + refusal);
        return;
    }
    if (Ui.AskYesNo(QStringLiteral("QVL-Config-3 has detected old firmware in your\rKestrimo.\r\r"
                                   "Would you like to perform an automatic update?"),
                    QStringLiteral("QVL-Config-3")))
        // That question was the one asked: no second one. It starts after this drain, which
        // holds the queue's lock: the update first reads the configuration for its backup.
        QTimer::singleShot(0, this, [this] { Form.Firmware->UpdateFirmware(Form.Firmware); });
}

void TConnection::cbPortChange()
{
    // The list reports a pick even when it did not change: keep the connection then.
    if (ChannelOpen() && cbPort->currentIndex() == OpenPortChoice)
        return;
    // Kept only while there is still a connection to keep: it may be lost while the question waits.
    if (ChannelOpen() && !Form.Tables->DiscardUnstoredTables() && ChannelOpen()) {
        cbPort->setCurrentIndex(OpenPortChoice);
        return;
    }
    if (ChannelOpen())
        CloseChannel();
    else
        Device->Close();
    Face.EnableConfigControls(false);
    Face.UpdateWindow();
    cbBaudHost->setEnabled(true);
    SaveSettings(false);
}

void TConnection::edtMuxIPChange()
{
    const int choice = cbPort->currentIndex();
    if (choice >= 0 && choice <= 2)
        btnConnect->setEnabled(!edtMuxIP->text().isEmpty());
}

void TConnection::cbBaudHostChange()
{
    const int code = cbBaudHost->currentIndex();
    if (code < 0)
        return;
    SendSentence(ConfigCmd::HostSpeed(code));
    // Give the device time to switch its port before anything else goes out.
    Pause(100);
    SaveSettings(false);
}

void TConnection::ApplyPortChoiceLayout()
{
    const int choice = cbPort->currentIndex();
    if (choice < 0) {
        btnConnect->setEnabled(false);
        return;
    }
    const bool network = choice <= 2;
    lbSpeed->setText(network ? QStringLiteral("Host:") : QStringLiteral("Speed:"));
    lbSpeed->setVisible(network);
    lbPort->setVisible(network);
    edtMuxIP->setVisible(network);
    edtMuxPort->setVisible(network);
    cbBaudHost->setVisible(false);
    Form.Tools->miKestrimo3E->menuAction()->setVisible(network);
    btnConnect->setEnabled(network ? !edtMuxIP->text().isEmpty() : true);
}

void TConnection::ApplyConnectionFace()
{
    const bool open = ChannelOpen();
    if (!open)
        Form.Tables->EmptyTables();
    btnConnect->setText(open ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    btnConnect->setIcon(open ? ConnectedGlyph : DisconnectedGlyph);
    edtMuxIP->setEnabled(!open);
    edtMuxPort->setEnabled(!open);
    btnReadConfig->setEnabled(open);
    TFileCommands *files = Form.Files;
    for (QAction *a : {files->miLoadConfig, files->miSaveConfig, files->miSaveConfigAs, files->miCompareConfig,
                       files->miRestoreBackup, Form.OptionEditors->miResetFactorySettings, Form.Tools->miShowNavDB,
                       Form.Tools->miStats})
        a->setEnabled(open);
    // A device in its bootloader takes no configuration.
    for (QAction *a : {files->miLoadConfig, files->miRestoreBackup, Form.OptionEditors->miResetFactorySettings})
        a->setEnabled(open && !Form.Firmware->WaitsInBootloader);
    Form.Firmware->ApplyFirmwareItems();
    if (open)
        Form.ConfigTabs->EnableGroup(Form.SendLog->gbSendNmea, true);
    Form.ShowDeviceIdentity();
    if (open) {
        Form.Monitor->cbViewFilter->setEnabled(true);
        // Dropped files need an open channel: text files are sent, configurations loaded into it.
        Form.setAcceptDrops(true);
    } else {
        Form.Monitor->cbViewFilter->setCurrentIndex(0);
        Form.Monitor->cbViewFilter->setEnabled(false);
        Form.setAcceptDrops(false);
    }
}

void TConnection::ReadSettings()
{
    QSettings s = settingsKey();
    // One guarded block: the first value that is missing or of the wrong type ends it silently,
    // and the values after it keep their defaults.
    auto readInt = [&s](const char *name, int &value) {
        const QVariant v = s.value(QLatin1String(name));
        bool ok = false;
        value = v.isValid() ? v.toInt(&ok) : 0;
        return ok;
    };
    auto readString = [&s](const char *name, QString &value) {
        const QVariant v = s.value(QLatin1String(name));
        if (!v.isValid() || (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray))
            return false;
        value = v.toString();
        return true;
    };
    auto select = [](QComboBox *box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    int baud = -1, port = -1;
    QString ip, netPort;
    if (readInt("BaudRate", baud)) {
        select(cbBaudHost, baud);
        if (readInt("Port", port)) {
            select(cbPort, port);
            if (readString("IP", ip)) {
                edtMuxIP->setText(ip);
                if (readString("NetPort", netPort))
                    edtMuxPort->setText(netPort);
            }
        }
    }
    if (edtMuxPort->text().isEmpty())
        edtMuxPort->setText(QStringLiteral("10110"));
}

void TConnection::SaveSettings(bool erase)
{
    QSettings s = settingsKey();
    if (erase) {
        s.clear();
        s.sync();
        return;
    }
    s.setValue(QStringLiteral("BaudRate"), cbBaudHost->currentIndex());
    s.setValue(QStringLiteral("Port"), cbPort->currentIndex());
    s.setValue(QStringLiteral("IP"), edtMuxIP->text());
    s.setValue(QStringLiteral("NetPort"), edtMuxPort->text());
    s.sync();
}

bool TConnection::ChannelOpen() const { return Comm && Comm->Kind() != 0; }

QString TConnection::ChannelTag() const
{
    switch (Comm ? Comm->Kind() : 0) {
    case 1: return QStringLiteral("Ser");
    case 2: return QStringLiteral("UDP");
    case 3: return QStringLiteral("TCP");
    default: return {};
    }
}

void TConnection::StartTimeOut(const QString &message) { Session->TimeOut.StartTimeOut(message); }

void TConnection::StopTimeOut() { Session->TimeOut.StopTimeOut(); }

QString TConnection::HostAddress() const { return edtMuxIP->text(); }

void TConnection::SetHostAddress(const QString &address) { edtMuxIP->setText(address); }

void TConnection::SetHostPort(const QString &port) { edtMuxPort->setText(port); }

void TConnection::SetPortChoice(int choice) { cbPort->setCurrentIndex(choice); }

void TConnection::CloseDevice() { Device->Close(); }
