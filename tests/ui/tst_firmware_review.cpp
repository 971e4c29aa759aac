// A firmware update tried the way a careless user and a misbehaving device would: backups of
// reads that were not whole, questions whose Yes could only be refused, and the window's
// controls after an update that never reached the bootloader.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString OldFirmwareQuestion = QStringLiteral(
    "QVL-Config-3 has detected old firmware in your\rKestrimo.\r\rWould you like to perform an automatic update?");

} // namespace

class TestFirmwareReview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void noBackupOfPartialRead_data();
    void noBackupOfPartialRead();
    void oldFirmwarePartialAnswer();
    void oldFirmwareRefusedUpdateNotOffered_data();
    void oldFirmwareRefusedUpdateNotOffered();
    void initialisationFailureKeepsControlsClosed();
    void tcpResetBeforeBootloader();
    void disconnectDuringSpeedSwitch();
    void noSecondUpdateDuringSpeedSwitch();
    void announcementDuringRead_data();
    void announcementDuringRead();
    void noConfigurationToBootloader();
    void announcementAfterFailedUpload();
    void noBackupOfUnstoredTable();

private:
    TIsolatedSettings settings;
    QTemporaryDir dir;
    int run = 0;
};

void TestFirmwareReview::initTestCase() { QVERIFY(dir.isValid()); }

void TestFirmwareReview::init()
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data%1").arg(++run)).toLocal8Bit());
    QVERIFY(Backups().isEmpty());
}

void TestFirmwareReview::noBackupOfPartialRead_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("speeds report broken") << int(ReportFault::NonNumeric);
    QTest::newRow("speeds report missing") << int(ReportFault::Omit);
    QTest::newRow("speeds report not a report") << int(ReportFault::NotR);
}

// A second device whose read did not deliver every group: the window still holds the first
// device's speeds there, and a backup under the second's serial number would keep them.
void TestFirmwareReview::noBackupOfPartialRead()
{
    QFETCH(int, fault);
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.config().BaudIn1 = 4; }));
    QCOMPARE(rig.form->Model.Config.BaudIn1, 4);
    rig.form->Connection->btnConnectClick(); // disconnect
    QVERIFY(!rig.form->Connection->ChannelOpen());
    rig.sim.run([fault](KestrimoSim &s) {
        s.identity().SerialNumber = QStringLiteral("K3-00888");
        s.config().BaudIn1 = 1;
        s.faults().Reports.insert(QStringLiteral("SP"), ReportFault(fault));
    });
    rig.ui.Clear();
    rig.form->Connection->btnConnectClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.form->Model.SerialNumber, QStringLiteral("K3-00888"));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    const QList<TBackupEntry> backups = Backups();
    for (const TBackupEntry &b : backups)
        QVERIFY2(BackupConfig(b).BaudIn1 != 4, "the backup holds the previous device's value");
    QVERIFY(backups.isEmpty());
}

// Old firmware that answers the configuration query only in part: the backup would hold the
// program's start values for what did not come.
void TestFirmwareReview::oldFirmwarePartialAnswer()
{
    Rig rig;
    rig.sim.run([](KestrimoSim &s) {
        s.identity().FirmwareVersion = QStringLiteral("2.3.0");
        s.identity().Capabilities = 0xA012; // network host port: the update goes over TCP
        s.config().BaudIn1 = 1;
        s.faults().Reports.insert(QStringLiteral("SP"), ReportFault::Omit);
    });
    const quint16 port = rig.sim.run([](KestrimoSim &s) { return s.startTcp(); });
    rig.form = std::make_unique<TMainForm>(&rig.ui);
    rig.form->CreateOtherWindows();
    rig.ui.Answers.enqueue(true); // the old-firmware question
    ConnectNetwork(*rig.form, 2, port);
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.questions(), QStringList{OldFirmwareQuestion});
    QCOMPARE(rig.shown(), QStringList{Success});
    const QList<TBackupEntry> backups = Backups();
    for (const TBackupEntry &b : backups)
        QVERIFY2(BackupConfig(b).BaudIn1 == 1, "the backup holds a value the device never sent");
    QVERIFY(backups.isEmpty());
}

void TestFirmwareReview::oldFirmwareRefusedUpdateNotOffered_data()
{
    QTest::addColumn<SimSetup>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no capability word")
        << SimSetup([](KestrimoSim &s) { s.identity().SendCapabilities = false; })
        << QStringLiteral("Its version answer does not tell its host-port kind,\r"
                          "so its firmware cannot be updated by this program.");
    QTest::newRow("WiFi host port over TCP")
        << SimSetup([](KestrimoSim &s) { s.identity().Capabilities = 0xA013; })
        << QStringLiteral("The Kestrimo firmware cannot be updated via\rWiFi. Connect via USB first before updating");
}

// The question is asked only when Yes can start the update; otherwise the user learns at once
// that the firmware is old and why it cannot be updated over this connection.
void TestFirmwareReview::oldFirmwareRefusedUpdateNotOffered()
{
    QFETCH(SimSetup, setup);
    QFETCH(QString, reason);
    Rig rig;
    rig.sim.run([](KestrimoSim &s) { s.identity().FirmwareVersion = QStringLiteral("2.3.0"); });
    rig.sim.run(setup);
    const quint16 port = rig.sim.run([](KestrimoSim &s) { return s.startTcp(); });
    rig.form = std::make_unique<TMainForm>(&rig.ui);
    rig.form->CreateOtherWindows();
    rig.ui.Answers.enqueue(true);
    ConnectNetwork(*rig.form, 2, port);
    QVERIFY(rig.waitMessages(1));
    QTest::qWait(300);
    QCOMPARE(rig.questions(), QStringList{});
    const QStringList shown = rig.shown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(QStringLiteral("QVL-Config-3 has detected old firmware in your\rKestrimo.")),
             qPrintable(shown[0]));
    QVERIFY2(shown[0].endsWith(reason), qPrintable(shown[0]));
    QVERIFY(!rig.resetSent());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
}

// The reset went out and no bootloader announced itself: the device may sit in its bootloader
// all the same, and the window holds no configuration read since. Nothing may be edited until
// a read.
void TestFirmwareReview::initialisationFailureKeepsControlsClosed()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }));
    rig.ui.Clear();
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("Bootloader: Initialisation failed")});
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(!rig.form->ConfigTabs->chbNoPinning->isEnabled());
    QVERIFY(rig.form->Connection->btnReadConfig->isEnabled());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());
    QVERIFY(!rig.form->Progress->isVisible());
}

// The link breaks after the reset went out, before the bootloader was heard: the device sits in
// its bootloader, answers no version query after a new connection, and the update items must
// still start the attempt that completes the update.
void TestFirmwareReview::tcpResetBeforeBootloader()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) {
        s.bootloader().RestartMs = 500;
        QObject::connect(&s, &KestrimoSim::lineReceived, &s, [&s](const QString &line) {
            if (line == QLatin1String("$PZRTRESET") && s.bootloader().RestartMs == 500) {
                s.bootloader().RestartMs = 50;
                s.dropTcpClients();
            }
        });
    }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QTest::qWait(2500);
    const QStringList texts = rig.shown();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(QStringLiteral("The Kestrimo stays in its bootloader until it is updated.")),
             qPrintable(texts[0]));
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QVERIFY(!rig.form->Connection->ChannelOpen());
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());

    rig.ui.Clear();
    rig.form->Connection->btnConnectClick();
    QVERIFY(rig.form->Connection->ChannelOpen());
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("Multiplexer does not respond")});
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
}

// The user presses Disconnect while the switched port waits for the device's answer: the
// channel stays closed, and nothing more goes to the device.
void TestFirmwareReview::disconnectDuringSpeedSwitch()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
    }));
    rig.sim.run([](KestrimoSim &s) { s.faults().Silent = true; });
    rig.ui.Clear();
    QTimer::singleShot(400, rig.form.get(), [&] {
        if (rig.form->Connection->ChannelOpen())
            rig.form->Connection->btnConnectClick();
    });
    rig.automatic();
    QTest::qWait(300);
    QVERIFY(!rig.form->Connection->ChannelOpen());
    QVERIFY(!rig.resetSent());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("The connection was closed while the Kestrimo port was set to 38400 baud.\r"
                                                     "Nothing was updated; the Kestrimo port may now run at 38400 baud.")});
}

// The window stays live while the switched port waits for the device; a second start of the
// update meanwhile would reset the device under the first.
void TestFirmwareReview::noSecondUpdateDuringSpeedSwitch()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
        s.faults().AnswerDelayMs = 1000;
    }));
    rig.ui.Clear();
    bool enabledDuringWait = true;
    QTimer::singleShot(400, rig.form.get(), [&] {
        enabledDuringWait = rig.form->Firmware->miAutomaticUpdate->isEnabled();
        rig.automatic();
    });
    rig.automatic();
    QVERIFY(!enabledDuringWait);
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(rig.questions().size(), 1);
    const QStringList received = rig.received();
    QCOMPARE(received.count(QStringLiteral("$PZRTRESET")), 1);
}

void TestFirmwareReview::announcementDuringRead_data()
{
    QTest::addColumn<bool>("fresh"); // a new connection (no version answer yet) or Read Configuration
    QTest::newRow("version query of a new connection") << true;
    QTest::newRow("configuration read") << false;
}

// The bootloader announces itself while a read waits for answers that can never come: the read
// ends, the user is told, and the update items start the new attempt.
void TestFirmwareReview::announcementDuringRead()
{
    QFETCH(bool, fresh);
    Rig rig;
    QVERIFY(rig.connect(false));
    if (fresh) {
        rig.form->Connection->btnConnectClick(); // disconnect
        rig.sim.run([](KestrimoSim &s) { s.faults().Silent = true; });
        rig.form->Connection->btnConnectClick();
        QCOMPARE(rig.form->Connection->CommandState, quint8(3));
    } else {
        rig.sim.run([](KestrimoSim &s) { s.faults().Reports.insert(QStringLiteral("RDY"), ReportFault::Omit); });
        rig.form->Connection->btnReadConfigClick();
        QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 4; }, 3000));
        QTest::qWait(200);
    }
    rig.ui.Clear();
    // The device restarts into its bootloader (a power cut during an earlier update).
    rig.sim.run([](KestrimoSim &s) {
        s.faults().Silent = false;
        s.bootloader().enter();
    });
    QVERIFY(rig.waitMessages(1));
    QTest::qWait(2500);
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("The Kestrimo has started its bootloader.\r") + InBootloader});
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
}

// A device that waits in its bootloader takes no configuration: a load (menu or dropped file)
// would be lost without a word, and the items that send one stay disabled.
void TestFirmwareReview::noConfigurationToBootloader()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.config().BaudIn1 = 2; }));
    const QString path = dir.filePath(QStringLiteral("saved.ini"));
    rig.form->Files->SaveConfigFile(path);
    QVERIFY(QFile::exists(path));
    rig.ui.Clear();
    rig.sim.run([](KestrimoSim &s) { s.bootloader().enter(); });
    QVERIFY(rig.waitMessages(1));
    QVERIFY(rig.form->Firmware->WaitsInBootloader);
    QVERIFY(!rig.form->Files->miLoadConfig->isEnabled());
    QVERIFY(!rig.form->Files->miRestoreBackup->isEnabled());
    QVERIFY(!rig.form->OptionEditors->miResetFactorySettings->isEnabled());
    rig.ui.Clear();
    rig.form->SendLog->HandleDroppedFiles({path});
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("The Kestrimo waits in its bootloader and cannot take a configuration.\r"
                                                     "Nothing was sent.")});
}

// A bootloader that announces itself again after a failed upload: the wait for the restarted
// device must still end, with the device's state told.
void TestFirmwareReview::announcementAfterFailedUpload()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.bootloader().Faults.RefuseOn = 1; }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("Erase application command:\rUnknown command")});
    QCOMPARE(rig.form->Connection->CommandState, quint8(9));
    rig.sim.run([](KestrimoSim &s) { s.sendRaw("$PZRTLDR,00\r\n"); });
    QVERIFY(rig.waitMessages(2));
    QCOMPARE(rig.shown(), (QStringList{QStringLiteral("Erase application command:\rUnknown command"), FailedInBootloader}));
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
}

// A row added in the window but never stored is not the device's: a backup holding it would
// restore a table the device never had.
void TestFirmwareReview::noBackupOfUnstoredTable()
{
    Rig rig;
    QVERIFY(rig.connect(false));
    QCOMPARE(rig.form->Tables->MobGrid->Count(), 0);
    rig.form->Tables->MobGrid->Add(QStringLiteral("970123456"), QString());
    rig.form->Tables->MobGrid->SetModified(true);
    rig.ui.Clear();
    rig.ui.Answers.enqueue(true); // the unstored row may go
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    for (const TBackupEntry &b : Backups()) {
        TProfileFile file(b.Path);
        file.Load();
        TDeviceConfig config;
        TDeviceTables tables;
        ConfigFile::Read(file, config, tables);
        QVERIFY2(tables.Mob.isEmpty(), "the backup holds a row the device never had");
    }
}

QVL_TEST_MAIN(TestFirmwareReview)
#include "tst_firmware_review.moc"
