// The receive dispatcher and the command states, over a real loopback channel.
#include "FormFixture.h"
#include "Ports.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/Lamp.h"

#include <QComboBox>
#include "ui/MonitorView.h"
#include <QPushButton>
#include <QTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QThread>

// Runs the receive dispatcher and the command states of a TMainForm, with a TRecordingUi
// collecting the messages a user would see. Some tests hand lines straight to DispatchSentence,
// others connect to a TLoopbackDevice and compare the lines it received, and one fills the receive
// queue itself. Connecting already sends the version query and leaves CommandState at 3, so tests
// that count device lines either start from one or clear the list first. Several timer handlers
// are called directly, which makes a timeout or a search step happen at a known point.
class TestDispatcher : public QObject {
    Q_OBJECT
private slots:
    void connectSendsVersionQueryAndTimesOut();
    void viewFilter_data();
    void viewFilter();
    void statisticsNeverShown();
    void viewFilterCommands();
    void disconnectRestoresOptionWord();
    void disconnectFromLostConnection();
    void closeRestoresOptionWordBeforeClosing();
    void readyWithoutCapabilitiesKeepsWindowDisabled();
    void overflowLamps_data();
    void overflowLamps();
    void speedSearch();
    void anySentenceEndsSpeedSearch();
    void drainsWholeQueueAndReleasesLock();
    void floodDuringModalMessage();
    void errorInHandlerReachesUser();
    void refusedAndBadConnections();

private:
    // A member, so it exists before the first test slot runs and lasts until the test object is
    // destroyed.
    TIsolatedSettings settings;
};

void TestDispatcher::connectSendsVersionQueryAndTimesOut()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QCOMPARE(device.Lines.first(), QByteArray("$PZRTVER\r\n"));
    // State 3 lasts while the version answer is awaited; the timeout below takes it back to 0.
    QCOMPARE(form.Connection->CommandState, quint8(3));
    QVERIFY(form.Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Disconnect"));
    QVERIFY(form.Connection->btnReadConfig->isEnabled());

    // Calling the handler directly replaces waiting out the real interval.
    form.Connection->Session->TimeOutTimerTimer(); // the device stays silent
    QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Multiplexer does not respond")});
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QVERIFY(form.Connection->btnReadConfig->isEnabled()); // a new attempt is possible
    // Silence ends the command but not the connection, so Read Configuration can be tried again on
    // the same channel.
    QVERIFY(form.Connection->ChannelOpen());
}

// Each row pairs a filter number with one line. Filter 2 hides only lines whose TAG source is
// known to be another input of this device: KM3-1 and KM3=017 go, while a line without a TAG block
// or from XYZ stays. Filter 5 accepts the form with an equals sign, KM3=017, and hides KM3-1.
void TestDispatcher::viewFilter_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("shown");
    const QByteArray in1 = "\\s:KM3-1*00\\$GPRMC,1\r\n";
    const QByteArray in2 = "\\s:KM3-2*00\\$GPGGA,2\r\n";
    const QByteArray n2k = "\\s:KM3=017*00\\$GPHDG,3\r\n";
    const QByteArray other = "\\s:XYZ-2*00\\$GPVTG,4\r\n";
    const QByteArray plain = "$PZRTOP,R,00001000\r\n";
    QTest::newRow("input 2: own source") << 2 << in2 << true;
    QTest::newRow("input 2: input 1") << 2 << in1 << false;
    QTest::newRow("input 2: no TAG") << 2 << plain << true;
    QTest::newRow("input 2: other source") << 2 << other << true;
    QTest::newRow("input 2: NMEA 2000") << 2 << n2k << false;
    QTest::newRow("NMEA 2000: N2K source") << 5 << n2k << true;
    QTest::newRow("NMEA 2000: input 1") << 5 << in1 << false;
    QTest::newRow("all inputs") << 0 << in1 << true;
}

void TestDispatcher::viewFilter()
{
    QFETCH(int, filter);
    QFETCH(QByteArray, line);
    QFETCH(bool, shown);
    TRecordingUi ui;
    TMainForm form(&ui);
    // The filter compares the TAG source with this name, so it has to be set before the line is
    // dispatched.
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.OptionWord.ViewFilter = filter;
    form.Connection->DispatchSentence(line);
    // The form is new for each row, so its log starts empty and any text in it must come from this
    // line.
    QCOMPARE(!form.Monitor->RXData->toPlainText().isEmpty(), shown);
}

// Statistics sentences stay out of the log with and without a TAG block in front, so the sentence
// has to be recognised behind the prefix too. UpdatingControls must be false again afterwards.
void TestDispatcher::statisticsNeverShown()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Connection->DispatchSentence("$PZRTSTAT,1,2,3,4\r\n");
    form.Connection->DispatchSentence("\\s:KM3-1*00\\$PZRTSTAT,1,2,3,4\r\n");
    QVERIFY(form.Monitor->RXData->toPlainText().isEmpty());
    QVERIFY(!form.Model.UpdatingControls);
}

void TestDispatcher::viewFilterCommands()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    // Drops the version query, so the indexes below count filter commands only.
    device.Lines.clear();
    form.Model.Config.Options = 0x00004001;
    form.Monitor->cbViewFilter->setCurrentIndex(3);
    // The handler takes no argument, so the new index must be set before the call.
    form.Monitor->cbViewFilterChange();
    form.Monitor->cbViewFilter->setCurrentIndex(0);
    form.Monitor->cbViewFilterChange();
    QTRY_COMPARE(device.Lines.size(), 2);
    // Choosing a filter switches on option 12 alone; going back to index 0 sends the whole word
    // from the model as eight hex digits, 0x4001 as 00004001.
    QCOMPARE(device.Lines[0], QByteArray("$PZRTOP,C,12,1\r\n"));
    QCOMPARE(device.Lines[1], QByteArray("$PZRTOP,C,00004001\r\n"));
    QCOMPARE(form.Model.Config.Options, 0x00004001u); // the filter never changes the model
}

void TestDispatcher::disconnectRestoresOptionWord()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Monitor->cbViewFilter->setCurrentIndex(5);
    form.Monitor->cbViewFilterChange();
    // Line one is the version query and line two the filter command; the restored option word must
    // be the third.
    QTRY_COMPARE(device.Lines.size(), 2);
    form.Connection->btnConnectClick(); // disconnect
    QTRY_COMPARE(device.Lines.size(), 3);
    // This test leaves the model's Options alone, so the word that goes back is zero.
    QCOMPARE(device.Lines[2], QByteArray("$PZRTOP,C,00000000\r\n"));
    QCOMPARE(form.OptionWord.ViewFilter, 0);
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(!form.Monitor->cbViewFilter->isEnabled());
}

// The device went away while the view filter had TAG blocks on: the option word cannot go back,
// the user is told, and the channel closes all the same.
void TestDispatcher::disconnectFromLostConnection()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Monitor->cbViewFilter->setCurrentIndex(2);
    form.Monitor->cbViewFilterChange();
    // Waiting for the filter command makes sure there is an option word to restore before the
    // device goes away.
    QTRY_COMPARE(device.Lines.size(), 2);
    HoldDrains(form); // the user is quicker than the tick that would notice the loss
    device.Drop();
    // The click must come after the receiving side has stopped, or the restore might still find a
    // working connection.
    QTRY_VERIFY(!form.Connection->Comm->Receiving());
    form.Connection->btnConnectClick();
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(form.OptionWord.ViewFilter, 0);
    // The failed restore is reported once and does not stop the disconnect from finishing.
    QCOMPARE(ui.Messages.size(), 1);
    QCOMPARE(ui.Messages.first().Kind, QStringLiteral("error"));
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
}

void TestDispatcher::closeRestoresOptionWordBeforeClosing()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Model.Config.Options = 0x1F000;
    form.Monitor->cbViewFilter->setCurrentIndex(1);
    form.Monitor->cbViewFilterChange();
    form.close();
    // The third line can only arrive if it was sent while the channel was still open, which proves
    // the order. 0x1F000 is padded to 0001F000.
    QTRY_COMPARE(device.Lines.size(), 3);
    QCOMPARE(device.Lines[2], QByteArray("$PZRTOP,C,0001F000\r\n"));
    QVERIFY(!form.Connection->ChannelOpen());
}

void TestDispatcher::readyWithoutCapabilitiesKeepsWindowDisabled()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // State and interface are set by hand, without a channel: a configuration read is under way,
    // but the host interface is still -1. The ready sentence must end the read, yet leave the
    // controls closed.
    form.Connection->CommandState = 4;
    form.Model.HostInterface = -1;
    form.Connection->DispatchSentence("$PZRTRDY*00\r\n");
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
}

// The number is a bit mask: 1 lights the first lamp, 2 the second, and 3 = 1 + 2 both. An empty,
// missing or non-numeric field counts as no overflow.
void TestDispatcher::overflowLamps_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("out1");
    QTest::addColumn<bool>("out2");
    QTest::newRow("3") << QByteArray("$PZRTOV,3*00\r\n") << true << true;
    QTest::newRow("2") << QByteArray("$PZRTOV,2\r\n") << false << true;
    QTest::newRow("1") << QByteArray("$PZRTOV,1\r\n") << true << false;
    QTest::newRow("empty") << QByteArray("$PZRTOV,\r\n") << false << false;
    QTest::newRow("missing") << QByteArray("$PZRTOV\r\n") << false << false;
    QTest::newRow("no number") << QByteArray("$PZRTOV,zz\r\n") << false << false;
}

void TestDispatcher::overflowLamps()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, out1);
    QFETCH(bool, out2);
    TRecordingUi ui;
    TMainForm form(&ui);
    for (quint8 state : {quint8(0), quint8(4)}) { // reports count in every state
        form.Connection->CommandState = state;
        form.Connection->DispatchSentence(line);
        QCOMPARE(form.Monitor->ldOverflow1->IsOn(), out1);
        QCOMPARE(form.Monitor->ldOverflow2->IsOn(), out2);
        // The timer runs only while a lamp is lit. Calling its handler below puts both lamps out,
        // so the second state starts dark.
        QCOMPARE(form.Monitor->OVTimer->isActive(), out1 || out2);
        form.Monitor->OVTimerTimer();
        QVERIFY(!form.Monitor->ldOverflow1->IsOn() && !form.Monitor->ldOverflow2->IsOn());
    }
    QVERIFY(ui.Messages.isEmpty());
}

void TestDispatcher::speedSearch()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    device.Lines.clear();
    // Connecting left a version query pending. Its timeout is stopped and the state set to idle,
    // so that neither disturbs the search.
    form.Connection->Session->TimeOutTimer->stop();
    form.Connection->CommandState = 0;
    form.Connection->cbBaudHost->setCurrentIndex(9);
    form.Connection->StartAutoBaud();
    QCOMPARE(form.Connection->CommandState, quint8(1));
    QVERIFY(form.Connection->Session->ABTimer->isActive());
    form.Connection->Session->ABTimer->stop(); // the test drives the ticks
    QList<int> shown;
    for (int tick = 0; tick < 9; ++tick) {
        form.Connection->Session->Speed->ABTimerTimer();
        shown << form.Connection->cbBaudHost->currentIndex();
    }
    // Each tick steps down before it shows a speed: starting at 9, the first tick gives 8 and the
    // ninth gives 0. Nine ticks therefore send nine version queries.
    QCOMPARE(shown, (QList<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    QTRY_COMPARE(device.Lines.size(), 9);
    QVERIFY(device.Lines.first() == "$PZRTVER\r\n" && device.Lines.last() == "$PZRTVER\r\n");
    form.Connection->Session->Speed->ABTimerTimer(); // the tenth tick gives up
    QCOMPARE(form.Connection->Session->Speed->AutoBaudIndex(), -1);
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->ABTimer->isActive());
}

void TestDispatcher::anySentenceEndsSpeedSearch()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Connection->cbBaudHost->setCurrentIndex(9);
    form.Connection->StartAutoBaud();
    form.Connection->Session->Speed->ABTimerTimer();
    form.Connection->Session->Speed->ABTimerTimer();
    form.Connection->Session->Speed->ABTimerTimer(); // the third query went out at index 6 (230400)
    // An ordinary sentence, not a version answer, is enough to prove the speed. Three ticks went
    // from 9 through 8 and 7 to 6, and the box must stay there.
    form.Connection->DispatchSentence("$GPRMC,1,2,3\r\n");
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->ABTimer->isActive());
    QCOMPARE(form.Connection->cbBaudHost->currentIndex(), 6);
}

// Lines queued by the receive thread are all dispatched in one tick, in order, and the lock is
// free afterwards even when a handler throws.
void TestDispatcher::drainsWholeQueueAndReleasesLock()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    HoldDrains(form);
    {
        // The receive thread shares this queue, so it is filled under the lock. The block ends
        // before the drain is called, because the drain needs the same lock.
        QMutexLocker lock(&form.Connection->Comm->Lock());
        for (int i = 0; i < 300; ++i)
            form.Connection->Comm->Queue().push_back(QByteArray("$GPTXT,") + QByteArray::number(i) + "\r\n");
    }
    form.Connection->NmeaReadTimerTimer();
    QVERIFY(form.Connection->Comm->Queue().empty());
    const QStringList lines = form.Monitor->RXData->toPlainText().split(QLatin1Char('\n'));
    // The view keeps only the newest lines: of 0 to 299, those from 199 to 299 remain, which makes
    // 101.
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.last(), QStringLiteral("$GPTXT,299"));
    QCOMPARE(lines.first(), QStringLiteral("$GPTXT,199"));

    QVERIFY(FreeForOtherThreads(form.Connection->Comm->Lock()));
}

namespace {

// A message box that stays open for a while: its event loop runs the timers, as a real modal
// message does, so the drain is entered again while the first one waits.
class TSlowModalUi : public TRecordingUi {
public:
    // The message is recorded before the loop starts, so it is already in the list while the box
    // is still open.
    void ShowMessage(const QString &text) override
    {
        TRecordingUi::ShowMessage(text);
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

} // namespace

// A flood of data while a modal message is open: every line reaches the log once, in order.
void TestDispatcher::floodDuringModalMessage()
{
    QTemporaryDir dir;
    TSlowModalUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    const QString log = dir.filePath(QStringLiteral("flood.txt"));
    // The log's file name must be queued before logging starts, since the recording interface
    // answers the file question from this queue.
    ui.FileNames.enqueue(log);
    form.SendLog->miStartLogClick(false);

    form.Connection->Session->TimeOutTimer->stop();
    form.Connection->CommandState = 9; // a restarted device's version answer shows a message
    form.Firmware->FirmwareUploadSucceeded = true;
    QByteArray burst = "$PZRTVER,2.6.1,Kestrimo-3,123,A010\r\n";
    for (int i = 0; i < 3000; ++i)
        burst += "$GPTXT,01,01,02," + QByteArray::number(i) + "\r\n";
    // The burst is cut by bytes, so a sentence may be split between the halves. The pause lets the
    // second half arrive while the 400 ms message can still be open.
    device.Send(burst.left(burst.size() / 2));
    QTest::qWait(100);
    device.Send(burst.mid(burst.size() / 2));
    // The version answer's handler sends the configuration query, which is logged too.
    QTRY_COMPARE_WITH_TIMEOUT(form.SendLog->LogLineCount, 3002, 10000);
    form.SendLog->miStopLogClick();
    QCOMPARE(ui.Texts().count(QStringLiteral("The firmware update was successful")), 1);

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("$PZRTVER,2.6.1,Kestrimo-3,123,A010\r"));
    // The query's place in the log is not fixed, so it is removed; text sentence i then stands at
    // index i + 1, behind the version answer.
    lines.removeAll(QByteArray("$PZRTCFQ\r"));
    for (int i = 0; i < 3000; ++i)
        QCOMPARE(lines[i + 1], "$GPTXT,01,01,02," + QByteArray::number(i) + "\r");
}

// The version answer arrives just before the device drops the connection: the configuration
// query cannot go out, the error reaches the user, and the drain leaves the lock free.
void TestDispatcher::errorInHandlerReachesUser()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    device.Send("$PZRTVER,2.6.1,Kestrimo-3,123,A010\r\n");
    device.Drop();
    QTRY_VERIFY_WITH_TIMEOUT(!ui.Messages.isEmpty(), 5000);
    QCOMPARE(ui.Messages.first().Kind, QStringLiteral("error"));
    QVERIFY(!ui.Messages.first().Text.isEmpty());
    QVERIFY(!form.Model.UpdatingControls || !form.Connection->ChannelOpen());

    QVERIFY(FreeForOtherThreads(form.Connection->Comm->Lock()));
    QVERIFY(!form.Connection->ChannelOpen()); // the lost connection closed the channel
}

void TestDispatcher::refusedAndBadConnections()
{
    // Port 0 lets the system pick a free port; closing the server leaves a number that should
    // refuse connections.
    QTcpServer closed; // a port nobody listens on
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    TRecordingUi ui;
    TMainForm form(&ui);
    ConnectNetwork(form, 2, port);
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Messages.size(), 1);
    QCOMPARE(ui.Messages.first().Kind, QStringLiteral("error"));
    QVERIFY2(ui.Messages.first().Text.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(ui.Messages.first().Text));
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));

    ui.Clear();
    // A port that is not a number must end in one message and no open channel.
    form.Connection->edtMuxPort->setText(QStringLiteral("abc"));
    form.Connection->btnConnectClick();
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Messages.size(), 1);

    // A UDP port already in use: the general error report shows the text.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0));
    ui.Clear();
    form.Connection->cbPort->setCurrentIndex(1);
    form.Connection->edtMuxPort->setText(QString::number(taken.localPort()));
    // The failed bind leaves the click handler as an exception, and Guarded turns it into the
    // error message checked below.
    Guarded([&] { form.Connection->btnConnectClick(); });
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Messages.size(), 1);
    QCOMPARE(ui.Messages.first().Kind, QStringLiteral("error"));
}

QVL_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
