// The firmware update from the main window against the simulator on its own thread (the upload
// blocks the window's thread): checks, questions, states, messages and the progress window.
#include "FirmwareRig.h"
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "SimThread.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "core/Firmware.h"
#include "core/Kestrimo3.h"
#include "sim/SimBootloader.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

// Each test builds a fresh Rig (ldrAnswer a bare main form), scripts the user's replies through
// queued answers and file names, and starts the update from a menu item. The outcome is read from
// the window, from the recorded messages and from what the simulator received. CommandState is the
// thread through the tests: 0 is idle, 8 means the reset is under way and the bootloader has not
// announced itself, 9 covers the upload and the wait for the restarted device. The _data functions
// supply rows to the test of the same name, and initTestCase must run first because it redirects
// the data folder.
class TestFirmwareUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectionChecks_data();
    void connectionChecks();
    void versionQuestion_data();
    void versionQuestion();
    void fileChoice_data();
    void fileChoice();
    void ldrAnswer_data();
    void ldrAnswer();
    void update();
    void oldFirmwareOffersUpdate();
    void failures_data();
    void failures();
    void portVanishesMidUpload();
    void portVanishesWhileWaitingForBootloader();
    void cancel();
    void cancelWhileWaitingForBootloader();

private:
    // A member rather than a local, so it is in place before the first test function and lasts as
    // long as the test object.
    TIsolatedSettings settings;
    // Holds the firmware images, the text file and the backups; the folder goes away with the test
    // object.
    QTemporaryDir dir;
};

void TestFirmwareUpdate::initTestCase()
{
    // An invalid QTemporaryDir returns empty paths. The variable below would then be empty, and
    // the backups would land in the user's own data folder.
    QVERIFY(dir.isValid());
    // The backups made before each update go to the program's data folder: keep them here.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
}

// An empty message means the update must start. Interface 2 needs the TCP connection and 3 the
// serial one, so each appears once with its fitting channel and once with the other; -1 stands for
// a device that has not answered yet.
void TestFirmwareUpdate::connectionChecks_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("hostInterface");
    QTest::addColumn<QString>("message");
    const QString tcp = QStringLiteral("The Kestrimo must be set to TCP mode\rbefore updating");
    const QString wifi = QStringLiteral("The Kestrimo firmware cannot be updated via\rWiFi. Connect via USB first before updating");
    QTest::newRow("serial at 38400") << true << 0 << QString();
    QTest::newRow("network over TCP") << false << 2 << QString();
    QTest::newRow("network over serial") << true << 2 << tcp;
    QTest::newRow("WiFi over TCP") << false << 3 << wifi;
    QTest::newRow("WiFi over serial") << true << 3 << QString();
    QTest::newRow("no speed setting") << false << 1 << QString();
    QTest::newRow("never answered") << false << -1 << NoHostKind;
}

void TestFirmwareUpdate::connectionChecks()
{
    QFETCH(bool, serial);
    QFETCH(int, hostInterface);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.connect(serial));
    // The interface kind is written straight into the model after connecting, so the simulator
    // need not offer every kind. UpdateWindow then lets the menu items follow the changed model,
    // and Clear drops the messages of the connection itself.
    rig.form->Model.HostInterface = hostInterface;
    rig.form->UpdateWindow();
    rig.ui.Clear();
    if (hostInterface < 0) {
        // Until a version answer the items stay disabled; the version handler's call is refused.
        QVERIFY(!rig.form->Firmware->miAutomaticUpdate->isEnabled());
        QVERIFY(!rig.form->Firmware->miUpdateFirmware->isEnabled());
        // With a Yes already queued, a declined question cannot be what stops the update; the
        // refusal has to come from the check on the interface kind.
        rig.ui.Answers.enqueue(true);
        rig.form->Firmware->UpdateFirmware(rig.form->Firmware->miAutomaticUpdate);
    } else {
        QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
        rig.automatic();
    }
    if (!message.isEmpty()) {
        // A refusal gives exactly one message and happens before anything is begun: no state
        // change, no image loaded, no progress window.
        QCOMPARE(rig.shown(), QStringList{message});
        QCOMPARE(rig.form->Connection->CommandState, quint8(0));
        QVERIFY(!rig.form->Firmware->LoadedFirmware);
        QVERIFY(!rig.form->Progress->isVisible());
        // The simulator runs on another thread, so a reset sent by mistake would take a moment to
        // arrive. Checking at once could pass too early.
        QTest::qWait(100);
        QVERIFY(!rig.resetSent());
        return;
    }
    // The messages are joined into one string so that a failing comparison prints all of them
    // instead of only a list size.
    QCOMPARE(rig.shown().join(u'|'), QString());
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    // State 8 is bounded by a running time-out. Its message is armed in advance and is what the
    // user sees if the bootloader stays silent, as in the "no bootloader" row of failures.
    QCOMPARE(rig.form->Connection->Session->TimeOut.PendingTimeoutMessage(), QStringLiteral("Bootloader: Initialisation failed"));
    QVERIFY(rig.form->Connection->Session->TimeOutTimer->isActive());
    // The host settings and the read button are locked while the update holds the connection; the
    // tests below check that each way out unlocks them.
    QVERIFY(!rig.form->Connection->gbHost->isEnabled());
    QVERIFY(!rig.form->Connection->btnReadConfig->isEnabled());
    QVERIFY(rig.form->Progress->isVisible());
    QCOMPARE(rig.form->Progress->windowTitle(), QStringLiteral("Updating Kestrimo Firmware"));
    QCOMPARE(rig.form->Progress->lblTask->text(), QStringLiteral("Starting bootloader..."));
    // The reset crosses to the simulator's thread, hence a retried check rather than an immediate
    // one.
    QTRY_VERIFY(rig.resetSent());
}

// The parts are compared from the left: 2.4.9 is older than 2.5.0 despite its higher last number,
// and 3.0.0 is newer than 2.6.1 despite two lower ones. A device version of 0.0.0 is below any
// real image, so it raises no question.
void TestFirmwareUpdate::versionQuestion_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    // Rows without a question carry the answer No, so a question asked by mistake would also stop
    // the update and fail the state check.
    QTest::newRow("same version") << "2.4.0" << "2.4.0" << false << false;
    QTest::newRow("device newer, No") << "2.5.0" << "2.4.9" << true << false;
    QTest::newRow("device newer, Yes") << "2.5.0" << "2.4.9" << true << true;
    QTest::newRow("file older by a build, No") << "2.4.1" << "2.4.0" << true << false;
    QTest::newRow("never read") << "0.0.0" << "2.4.0" << false << false;
    QTest::newRow("image newer") << "2.6.1" << "3.0.0" << false << false;
}

void TestFirmwareUpdate::versionQuestion()
{
    QFETCH(QString, device);
    QFETCH(QString, image);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    Rig rig;
    QVERIFY(rig.connect(false));
    const QStringList v = device.split(u'.');
    // Only the model's version is replaced; the simulator keeps its own. The comparison under test
    // is thus between the model and the header of the chosen file.
    rig.form->Model.FirmwareVersionNumber = TVersion{v[0].toUInt(), v[1].toUInt(), v[2].toUInt()};
    rig.ui.Clear();
    rig.ui.Answers.enqueue(answer);
    const QStringList i = image.split(u'.');
    // The last argument is the device type in the image. Type 0 fits any device, so the type
    // cannot interfere here.
    rig.ui.FileNames.enqueue(WriteImage(dir, quint8(i[0].toUInt()), quint8(i[1].toUInt()), quint8(i[2].toUInt()), 0));
    rig.form->Firmware->miUpdateFirmware->trigger();
    QStringList questions;
    // The open dialog is recorded in the same list as the questions, so the entries are sorted out
    // by their kind.
    for (const auto &m : rig.ui.Messages)
        if (m.Kind == QLatin1String("question")) {
            questions << m.Text;
            QCOMPARE(m.Caption, QStringLiteral("QVL-Config-3"));
        }
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(questions[0], QStringLiteral("The version of this firmware file is lower than the version\r"
                                              "of the multiplexer. Do you really want to proceed?"));
    // The update goes on when nothing was asked or the user said Yes. For 2.5.0 against 2.4.9 with
    // No this gives false: the state stays 0 and no reset goes out.
    const bool proceeds = !asked || answer;
    QCOMPARE(rig.form->Connection->CommandState, quint8(proceeds ? 8 : 0));
    // The pause serves both outcomes: a wanted reset has time to arrive, and an unwanted one has
    // time to be noticed.
    QTest::qWait(100);
    QCOMPARE(rig.resetSent(), proceeds);
}

void TestFirmwareUpdate::fileChoice_data()
{
    QTest::addColumn<QString>("file"); // empty: the user cancels the dialog
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("dialog cancelled") << QString() << QStringList();
    QTest::newRow("not an image") << QStringLiteral("text") << QStringList{QStringLiteral("Not a valid firmware file")};
    QTest::newRow("missing") << QStringLiteral("missing") << QStringList{QStringLiteral("No such file or directory")};
}

void TestFirmwareUpdate::fileChoice()
{
    QFETCH(QString, file);
    QFETCH(QStringList, messages);
    Rig rig;
    QVERIFY(rig.connect(false));
    rig.ui.Clear();
    // The text file has the right extension and holds plausible device sentences, so it can be
    // turned down only for its content. With an empty name nothing is queued, which the recorder
    // treats as a cancelled dialog.
    if (file == QLatin1String("text")) {
        const QString path = dir.filePath(QStringLiteral("notes.qvl"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("$PZRTVER\r\n$PZRTCFQ\r\n$PZRTOP,C,00001000\r\n");
        f.close();
        rig.ui.FileNames.enqueue(path);
    } else if (file == QLatin1String("missing")) {
        rig.ui.FileNames.enqueue(dir.filePath(QStringLiteral("nowhere.qvl")));
    }
    rig.form->Firmware->miUpdateFirmware->trigger();
    QCOMPARE(rig.ui.Messages.first().Kind, QStringLiteral("open"));
    QCOMPARE(rig.ui.Messages.first().Caption, QStringLiteral("2")); // "Kestrimo Firmware Image (*.qvl)"
    // shown() leaves out the open dialog checked just above, so a cancelled dialog compares equal
    // to an empty list.
    QCOMPARE(rig.shown(), messages);
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Firmware->LoadedFirmware);
    QVERIFY(!rig.form->Progress->isVisible());
    QTest::qWait(100);
    QVERIFY(!rig.resetSent());
}

// The field is read as hexadecimal in either case, without the checksum part, and only the low
// byte is kept: 1ff is 0x1FF and becomes 0xFF. Text that is not hexadecimal, an empty field and a
// missing field all give 0.
void TestFirmwareUpdate::ldrAnswer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("type");
    QTest::newRow("1A") << QByteArray("$PZRTLDR,1A*00\r\n") << 0x1A;
    QTest::newRow("low byte of 1FF") << QByteArray("$PZRTLDR,1ff\r\n") << 0xFF;
    QTest::newRow("XY") << QByteArray("$PZRTLDR,XY\r\n") << 0;
    QTest::newRow("empty") << QByteArray("$PZRTLDR,\r\n") << 0;
    QTest::newRow("no field") << QByteArray("$PZRTLDR\r\n") << 0;
}

// A device that sits in its bootloader in state 0: only the menu item and the type change.
void TestFirmwareUpdate::ldrAnswer()
{
    QFETCH(QByteArray, line);
    QFETCH(int, type);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    // Everything is first set to the opposite of what is expected. The 0x55 matters for the rows
    // that expect 0: it shows that the handler wrote the type and did not merely leave it alone.
    form.Firmware->BootloaderDeviceType = 0x55;
    form.Firmware->miUpdateFirmware->setVisible(false);
    form.Firmware->miSep2->setVisible(false);
    form.Connection->Session->TimeOutTimer->start();
    // The sentence is handed directly to the dispatcher, so this test needs neither a simulator
    // nor an open channel.
    form.Connection->DispatchSentence(line);
    QCOMPARE(int(form.Firmware->BootloaderDeviceType), type);
    QVERIFY(form.Firmware->miUpdateFirmware->isVisible());
    QVERIFY(form.Firmware->miUpdateFirmware->isEnabled());
    QVERIFY(form.Firmware->miSep2->isVisible());
    // The announcement counts as an answer from the device, so it must end a running time-out even
    // though no update was started.
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Progress->isVisible());
    QVERIFY(ui.Texts().isEmpty());
}

void TestFirmwareUpdate::update()
{
    Rig rig;
    // The input speed is set in the simulated device so that it can be recognised in the model
    // once the device has been read again after the update.
    QVERIFY(rig.connect(true, [](KestrimoSim &s) { s.config().BaudIn1 = 5; }));
    rig.ui.Clear();
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    // The bootloader announces itself, the upload runs inside that drain and the window comes
    // back waiting for the restarted device.
    QTRY_COMPARE_WITH_TIMEOUT(rig.form->Connection->CommandState, quint8(9), 5000);
    QVERIFY(!rig.form->Progress->isVisible());
    QCOMPARE(rig.form->Progress->lblTask->text(), QStringLiteral("Programming..."));
    // The bar counts from 0, so its maximum is one less than the 284 pages the simulator reports
    // further down. A value equal to the maximum shows that the last page was reached.
    QCOMPARE(rig.form->Progress->Bar->maximum(), 283);
    QCOMPARE(rig.form->Progress->Bar->value(), 283);
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
    QVERIFY(rig.form->Connection->btnReadConfig->isEnabled());
    // State 0 alone would not prove success, because a device left in its bootloader also ends
    // there. The controls are enabled only once a configuration has been read.
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.shown(), QStringList{Success});
    QVERIFY(!rig.form->Connection->Session->TimeOutTimer->isActive());
    // The restarted device was read afresh, its configuration kept.
    QCOMPARE(rig.form->Model.FirmwareVersion, QStringLiteral("2.4.0"));
    QCOMPARE(rig.form->Model.Config.BaudIn1, 5);
    // The simulator belongs to its own thread, so its counters are fetched through run() instead
    // of being read from here.
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
    // The last sentence received is the configuration request, which shows that the window really
    // asked the restarted device again.
    QVERIFY(rig.received().endsWith(QStringLiteral("$PZRTCFQ")));
    // The configuration as read before the update was kept, without a word in the flow.
    QDir backups(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups"));
    QVERIFY(backups.absolutePath().startsWith(dir.path()));
    // The path check above confirms that the redirected data folder is in use; this one confirms
    // that a backup was written there.
    QVERIFY(!backups.entryList(QDir::Files).isEmpty());
}

// The version handler offers the built-in image to a device with old firmware.
void TestFirmwareUpdate::oldFirmwareOffersUpdate()
{
    Rig rig;
    // The answer has to be queued before connecting, because the question comes up while the
    // connection is still being made.
    rig.ui.Answers.enqueue(true);
    QVERIFY(rig.connect(false, [](KestrimoSim &s) {
        s.identity().FirmwareVersion = QStringLiteral("2.3.0");
        s.identity().Capabilities = 0xA012; // network host port: the update goes over TCP
    }));
    // The version handler's question is the only one on this path.
    QCOMPARE(rig.questions(), QStringList{QStringLiteral("QVL-Config-3 has detected old firmware in your\rKestrimo.\r\r"
                                                         "Would you like to perform an automatic update?")});
    // There is no wait here: the checks count on connect() coming back only after the question,
    // the upload and the restart are over.
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(rig.form->Model.FirmwareVersion, QStringLiteral("2.4.0"));
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
}

void TestFirmwareUpdate::failures_data()
{
    QTest::addColumn<SimSetup>("setup");
    QTest::addColumn<int>("imageType"); // -1: the built-in image
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("uploaded"); // the upload ran (state 9 followed)

    const TFirmwareHeader builtIn = LoadFirmwareImage(QStringLiteral("RCDATA"));
    // Both values are formatted as the message shows them: eight upper-case hexadecimal digits
    // with leading zeros. The exclusive-or flips one bit in the top byte, so a CRC of 12345678
    // would be reported by the device as 13345678.
    const QString crc = QStringLiteral("%1").arg(builtIn.FlashCrc, 8, 16, QLatin1Char('0')).toUpper();
    const QString wrong = QStringLiteral("%1").arg(builtIn.FlashCrc ^ 0x01000000, 8, 16, QLatin1Char('0')).toUpper();

    // This is the one row where state 9 is never reached: without an announcement the update stays
    // in state 8 until its time-out.
    QTest::newRow("no bootloader") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }) << -1
                                   << QStringList{QStringLiteral("Bootloader: Initialisation failed")} << false;
    // The device reports 0x1A and the image is made for 0x1B. The next row keeps the same device
    // but uses an image of type 0, which must be accepted.
    QTest::newRow("other device type") << SimSetup([](KestrimoSim &s) { s.bootloader().DeviceType = 0x1A; }) << 0x1B
                                       << QStringList{QStringLiteral("Firmware file does not match with the multiplexer type"), FailedInBootloader}
                                       << true;
    QTest::newRow("image for any type") << SimSetup([](KestrimoSim &s) { s.bootloader().DeviceType = 0x1A; }) << 0
                                        << QStringList{Success} << true;
    QTest::newRow("stops mid-upload") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.SilentAfterPages = 100; })
                                      << -1 << QStringList{QStringLiteral("Bootloader: Programming timeout"), FailedInBootloader} << true;
    QTest::newRow("erase refused") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.RefuseOn = 1; }) << -1
                                   << QStringList{QStringLiteral("Erase application command:\rUnknown command"), FailedInBootloader}
                                   << true;
    // The device restarts with its old firmware after a CRC it did not like, and answers at once:
    // that answer must not read as a successful update.
    QTest::newRow("wrong CRC, device restarts")
        << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.WrongCrc = true; }) << -1
        << QStringList{QStringLiteral("Bootloader: CRC error\rFile CRC: %1\rMult.CRC: %2").arg(crc, wrong), Failed} << true;
}

// Runs one fault from start to end. The list must match exactly and in order: first the cause,
// then the text that tells the user what state the device is in.
void TestFirmwareUpdate::failures()
{
    QFETCH(SimSetup, setup);
    QFETCH(int, imageType);
    QFETCH(QStringList, messages);
    QFETCH(bool, uploaded);
    Rig rig;
    QVERIFY(rig.connect(true, setup));
    rig.ui.Clear();
    if (imageType < 0) {
        rig.automatic();
    } else {
        rig.ui.FileNames.enqueue(WriteImage(dir, 2, 4, 0, quint32(imageType)));
        rig.form->Firmware->miUpdateFirmware->trigger();
    }
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    if (uploaded)
        QTRY_COMPARE_WITH_TIMEOUT(rig.form->Connection->CommandState, quint8(9), 5000);
    QVERIFY(rig.waitMessages(messages.size()));
    // States 0 and 4 both lie beyond the update's own 8 and 9, so either one ends the wait.
    QTRY_COMPARE_WITH_TIMEOUT(rig.form->Connection->CommandState == 0 || rig.form->Connection->CommandState == 4, true, 5000);
    // A little extra time lets a surplus message arrive, above all a false success after the
    // device has restarted; the exact comparison would then fail.
    QTest::qWait(50);
    QCOMPARE(rig.shown(), messages);
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
    QVERIFY(rig.form->Connection->btnReadConfig->isEnabled());
    if (messages.last() == FailedInBootloader) {
        // The device waits in its bootloader: nothing of its configuration can be changed.
        QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
        // A late answer from the device could enable the controls again, so they are checked only
        // after a pause.
        QTest::qWait(200);
        QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
        QVERIFY(!rig.form->ConfigTabs->cbBaudIn1->isEnabled());
        QVERIFY(rig.form->Firmware->WaitsInBootloader);
    }
}

// The device's port goes away during the upload: the upload's own message, then the loss of the
// connection, and the window closed; no wait for a device that cannot answer.
void TestFirmwareUpdate::portVanishesMidUpload()
{
    Rig rig;
    // Thirty pages out of 284 puts the loss well inside the upload.
    QVERIFY(rig.connect(true, [](KestrimoSim &s) { StopAfterPages(s, 30); }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QTest::qWait(2500); // past the time-out a wait for the device would have had
    const QStringList texts = rig.shown();
    // Exactly one text is allowed. A second one would mean that a time-out or a second report of
    // the loss had followed.
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("The connection to the multiplexer was lost\rduring the firmware update.\r")),
             qPrintable(texts[0]));
    QVERIFY2(texts[0].contains(QStringLiteral("The Kestrimo stays in its bootloader")), qPrintable(texts[0]));
    QVERIFY(!rig.form->Connection->ChannelOpen());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
}

void TestFirmwareUpdate::portVanishesWhileWaitingForBootloader()
{
    Rig rig;
    // A bootloader that never announces itself keeps the window in state 8, so the port can be
    // taken away at exactly that stage.
    QVERIFY(rig.connect(true, [](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }));
    rig.ui.Clear();
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    // The simulator is stopped on its own thread, since that is where it is running.
    rig.sim.run([](KestrimoSim &s) { s.stop(); });
    QVERIFY(rig.waitMessages(1));
    // The pause gives a time-out left running the chance to add its own message, which the count
    // of one would reveal.
    QTest::qWait(2500);
    QCOMPARE(rig.shown().size(), 1);
    // The reset had gone out: the loss is told with the device's state.
    QVERIFY(rig.shown()[0].startsWith(QStringLiteral("The connection to the multiplexer was lost\rduring the firmware update.\r")));
    QVERIFY(rig.shown()[0].contains(QStringLiteral("The Kestrimo stays in its bootloader")));
    QVERIFY(!rig.form->Connection->ChannelOpen());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
}

// Cancel during the upload leaves the device in its bootloader; a new attempt then succeeds.
void TestFirmwareUpdate::cancel()
{
    Rig rig;
    // At 3 ms a page the 284 pages take at least 852 ms, long enough for the 5 ms timer below to
    // press Cancel in the middle.
    QVERIFY(rig.connect(true, [](KestrimoSim &s) { s.bootloader().Faults.PageDelayMs = 3; }));
    rig.ui.Clear();
    bool clicked = false;
    QTimer clicker;
    // The upload occupies the window's thread, so the test cannot click from its own flow; a timer
    // served during the upload does it. State 9 with the bar at 10 or more proves that pages are
    // being sent, and the flag limits it to one click.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!clicked && rig.form->Connection->CommandState == 9 && rig.form->Progress->Bar->value() >= 10) {
            clicked = true;
            QTest::mouseClick(rig.form->Progress->btnCancel, Qt::LeftButton);
        }
    });
    clicker.start(5);
    rig.automatic();
    QVERIFY(rig.form->Progress->btnCancel->isVisible());
    QVERIFY(rig.waitMessages(1));
    clicker.stop();
    QVERIFY(clicked);
    QCOMPARE(rig.shown(), QStringList{CancelledInBootloader});
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    // The menu item must stay usable while the configuration controls are locked, as another
    // update is the way out of the bootloader.
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->btnReadConfig->isEnabled());
    // The device is still in its bootloader with only part of the pages, so the cancel really
    // interrupted the upload.
    QVERIFY(rig.sim.run([](KestrimoSim &s) { return s.bootloader().active() && s.bootloader().pagesProgrammed() < 284; }));

    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    // Exactly 284 shows that the second attempt sent the whole image from the start, and that the
    // pages of the cancelled one are not added to the count.
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
}

void TestFirmwareUpdate::cancelWhileWaitingForBootloader()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }));
    rig.ui.Clear();
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    // Nothing blocks the thread in state 8, so the click can be made directly. It is handled
    // before mouseClick returns, and the checks need no wait.
    QTest::mouseClick(rig.form->Progress->btnCancel, Qt::LeftButton);
    // The reset has gone out: the device is on its way into its bootloader.
    QCOMPARE(rig.shown(), QStringList{CancelledInBootloader});
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
}

QVL_TEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
