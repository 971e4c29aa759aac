// What a firmware update may and may not do to a device and its configuration: the backup taken
// before it, the updates refused before the reset, the serial port's speed, the device left in
// its bootloader, the one question of "Automatic Update" and a link that breaks mid-upload.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

namespace {

bool Contains(const QStringList &lines, const QString &line) { return lines.contains(line); }

} // namespace

class TestFirmwareSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void noBackupWithoutUpdate_data();
    void noBackupWithoutUpdate();
    void backupHoldsDevice();
    void oneBackupPerUpdate();
    void oldFirmwareBackup_data();
    void oldFirmwareBackup();
    void refusedOverUdp();
    void switchesPortTo38400();
    void switchDeclined();
    void noAnswerAt38400();
    void serialRetryAfterReconnect();
    void announcementOffersNewAttempt();
    void automaticAsksOnce_data();
    void automaticAsksOnce();
    void tcpResetMidUpload();

private:
    TIsolatedSettings settings;
    QTemporaryDir dir;
    int run = 0;
};

void TestFirmwareSafety::initTestCase() { QVERIFY(dir.isValid()); }

void TestFirmwareSafety::init()
{
    // A backup folder of its own for every test.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data%1").arg(++run)).toLocal8Bit());
    QVERIFY(Backups().isEmpty());
}

void TestFirmwareSafety::noBackupWithoutUpdate_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file dialog cancelled") << "cancel";
    QTest::newRow("lower version declined") << "lower";
    QTest::newRow("automatic declined") << "automatic";
    QTest::newRow("connection check fails") << "wifi";
}

// Nothing went to the device, so nothing is kept either.
void TestFirmwareSafety::noBackupWithoutUpdate()
{
    QFETCH(QString, how);
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.identity().FirmwareVersion = QStringLiteral("2.5.0"); }));
    rig.ui.Clear();
    if (how == QLatin1String("cancel")) {
        rig.form->Firmware->miUpdateFirmware->trigger();
    } else if (how == QLatin1String("lower")) {
        rig.ui.FileNames.enqueue(WriteImage(dir, 2, 4, 0, 0));
        rig.form->Firmware->miUpdateFirmware->trigger();
        QCOMPARE(rig.questions().size(), 1);
    } else if (how == QLatin1String("automatic")) {
        rig.form->Firmware->miAutomaticUpdate->trigger(); // the recorder answers No
        QCOMPARE(rig.questions().size(), 1);
    } else {
        rig.form->Model.HostInterface = 3; // WiFi, over TCP
        rig.automatic();
        QCOMPARE(rig.shown().size(), 1);
    }
    QTest::qWait(100);
    QVERIFY(!rig.resetSent());
    QVERIFY(Backups().isEmpty());
}

void TestFirmwareSafety::backupHoldsDevice()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) {
        s.identity().SerialNumber = QStringLiteral("K3-55501");
        s.config().BaudIn1 = 2;
    }));
    QCOMPARE(rig.form->Model.Config.BaudIn1, 2);
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    const QList<TBackupEntry> backups = Backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups[0].SerialNumber, QStringLiteral("K3-55501"));
    QCOMPARE(BackupConfig(backups[0]).BaudIn1, 2);
}

// A cancel after the reset and the new attempt that follows are one update: one backup.
void TestFirmwareSafety::oneBackupPerUpdate()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }));
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    QTest::mouseClick(rig.form->Progress->btnCancel, Qt::LeftButton);
    QCOMPARE(Backups().size(), 1);
    rig.sim.run([](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = false; });
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(Backups().size(), 1);
}

void TestFirmwareSafety::oldFirmwareBackup_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("device answers the configuration query") << true;
    QTest::newRow("device cannot answer") << false;
}

// The window still holds the previous device's configuration when a device with old firmware
// connects; the backup must be the new device's or none.
void TestFirmwareSafety::oldFirmwareBackup()
{
    QFETCH(bool, answers);
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.config().BaudIn1 = 4; }));
    QCOMPARE(rig.form->Model.Config.BaudIn1, 4);
    rig.form->Connection->btnConnectClick(); // disconnect
    QVERIFY(!rig.form->Connection->ChannelOpen());
    rig.sim.run([answers](KestrimoSim &s) {
        s.identity().FirmwareVersion = QStringLiteral("2.3.0");
        s.identity().SerialNumber = QStringLiteral("K3-00777");
        s.config().BaudIn1 = 1;
        if (!answers)
            for (const char *type : {"CF", "DR", "ID", "SP", "OP", "PR", "IN", "UI", "NA", "ND", "NF", "NO",
                                     "FL", "MB", "MOB", "RDY"})
                s.faults().Reports.insert(QLatin1String(type), ReportFault::Omit);
    });
    rig.ui.Clear();
    rig.ui.Answers.enqueue(true); // the old-firmware question
    rig.form->Connection->btnConnectClick();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.questions().size(), 1);
    QCOMPARE(rig.shown(), QStringList{Success});
    const QList<TBackupEntry> backups = Backups();
    if (!answers) {
        QVERIFY(backups.isEmpty());
        return;
    }
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups[0].SerialNumber, QStringLiteral("K3-00777"));
    QCOMPARE(BackupConfig(backups[0]).BaudIn1, 1);
}

// No bootloader frame travels over UDP: refused before the reset, with the reason.
void TestFirmwareSafety::refusedOverUdp()
{
    QUdpSocket probe; // a free port for the channel
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    ConnectNetwork(form, 1, port);
    QVERIFY(form.Connection->ChannelOpen());
    form.Model.HostInterface = 1; // as a version answer would have set it
    form.Connection->CommandState = 0; // as if the read had ended
    form.Connection->Session->TimeOutTimer->stop();
    form.UpdateWindow();
    QVERIFY(form.Firmware->miAutomaticUpdate->isEnabled());
    ui.Clear();
    ui.Answers.enqueue(true);
    form.Firmware->miAutomaticUpdate->trigger();
    QCOMPARE(ui.Texts(), QStringList{QStringLiteral("The Kestrimo firmware cannot be updated via\r"
                                                    "UDP. Connect via TCP or USB before updating")});
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Progress->isVisible());
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
}

// A device whose serial host port runs at 460800: the port goes to 38400 for the update, the
// channel follows, and both go back afterwards.
void TestFirmwareSafety::switchesPortTo38400()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
    }));
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(rig.questions().size(), 1);
    QVERIFY2(rig.questions()[0].contains(QStringLiteral("38400 baud")), qPrintable(rig.questions()[0]));
    QVERIFY(rig.questions()[0].contains(QStringLiteral("back to 460800 baud")));
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
    // The port has its former speed again, and the restarted device is read over it.
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.config().BaudHost; }), 7);
    const QStringList received = rig.received();
    const qsizetype to38400 = received.indexOf(QStringLiteral("$PZRTCF,C,3"));
    QVERIFY(to38400 >= 0);
    QVERIFY(received.indexOf(QStringLiteral("$PZRTRESET")) > to38400);
    QVERIFY(received.indexOf(QStringLiteral("$PZRTCF,C,7")) > to38400);
}

void TestFirmwareSafety::switchDeclined()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
    }));
    rig.ui.Clear();
    rig.ui.FileNames.enqueue(WriteImage(dir, 2, 4, 0, 0));
    rig.form->Firmware->miUpdateFirmware->trigger(); // the recorder answers No
    QCOMPARE(rig.questions().size(), 1);
    QVERIFY(rig.questions()[0].startsWith(QStringLiteral("The Kestrimo port runs at 460800 baud; the update needs 38400 baud.")));
    QTest::qWait(100);
    QVERIFY(!Contains(rig.received(), QStringLiteral("$PZRTCF,C,3")));
    QVERIFY(!rig.resetSent());
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
}

// A device that does not answer once switched: both go back, nothing is updated.
void TestFirmwareSafety::noAnswerAt38400()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
    }));
    rig.sim.run([](KestrimoSim &s) { s.faults().Silent = true; });
    rig.ui.Clear();
    rig.automatic();
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("The Kestrimo does not answer at 38400 baud.\rNothing was updated.")});
    QVERIFY(!rig.resetSent());
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.config().BaudHost; }), 7);
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
}

// A failed update over a serial port at 460800, a new connection (at 460800 again), then the
// new attempt: the bootloader talks at 38400, and afterwards the port has its former speed.
void TestFirmwareSafety::serialRetryAfterReconnect()
{
    Rig rig;
    rig.at38400 = false;
    QVERIFY(rig.connect(true, [](KestrimoSim &s) {
        s.setPtySpeedChecked(true);
        s.config().BaudHost = 7;
        s.bootloader().Faults.SilentAfterPages = 30;
    }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(2));
    QCOMPARE(rig.shown(), (QStringList{QStringLiteral("Bootloader: Programming timeout"), FailedInBootloader}));

    rig.form->Connection->btnConnectClick(); // disconnect
    rig.ui.Clear();
    rig.form->Connection->btnConnectClick();
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("Multiplexer does not respond")});
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());

    rig.sim.run([](KestrimoSim &s) { s.bootloader().Faults.SilentAfterPages = -1; });
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.config().BaudHost; }), 7);
}

// A device that announces its bootloader outside an update: one warning, the controls closed,
// and the update items start the new attempt.
void TestFirmwareSafety::announcementOffersNewAttempt()
{
    Rig rig;
    QVERIFY(rig.connect(false));
    rig.ui.Clear();
    rig.sim.run([](KestrimoSim &s) { s.sendRaw("$PZRTLDR,00\r\n"); });
    QVERIFY(rig.waitMessages(1));
    rig.sim.run([](KestrimoSim &s) { s.sendRaw("$PZRTLDR,00\r\n"); });
    QTest::qWait(200);
    QCOMPARE(rig.shown(), QStringList{QStringLiteral("The Kestrimo has started its bootloader.\r") + InBootloader});
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(rig.form->Firmware->miUpdateFirmware->isEnabled());
    QVERIFY(rig.form->Firmware->miAutomaticUpdate->isEnabled());
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{Success});
}

void TestFirmwareSafety::automaticAsksOnce_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("answer");
    QTest::newRow("same version, Yes") << "2.4.0" << true;
    QTest::newRow("same version, No") << "2.4.0" << false;
    QTest::newRow("device newer, Yes") << "2.6.1" << true;
}

void TestFirmwareSafety::automaticAsksOnce()
{
    QFETCH(QString, device);
    QFETCH(bool, answer);
    Rig rig;
    QVERIFY(rig.connect(false, [device](KestrimoSim &s) { s.identity().FirmwareVersion = device; }));
    rig.ui.Clear();
    rig.ui.Answers.enqueue(answer);
    rig.form->Firmware->miAutomaticUpdate->trigger();
    const QStringList questions = rig.questions();
    QCOMPARE(questions.size(), 1);
    QCOMPARE(rig.ui.Messages.first().Caption, QStringLiteral("QVL-Config-3"));
    QVERIFY2(questions[0].contains(QStringLiteral("firmware %1 of the Kestrimo").arg(device)), qPrintable(questions[0]));
    QVERIFY(questions[0].contains(QStringLiteral("built-in firmware 2.4.0")));
    QVERIFY(questions[0].contains(QStringLiteral("Do not switch the Kestrimo off")));
    QCOMPARE(questions[0].contains(QStringLiteral("older")), device != QLatin1String("2.4.0"));
    QCOMPARE(rig.form->Connection->CommandState, quint8(answer ? 8 : 0));
    QTest::qWait(100);
    QCOMPARE(rig.resetSent(), answer);
    if (answer) {
        QVERIFY(rig.waitMessages(1));
        QCOMPARE(rig.questions().size(), 1);
    }
}

// The TCP connection breaks mid-upload: the loss is said, with the device's state; after a new
// connection the update items start the attempt that completes the update.
void TestFirmwareSafety::tcpResetMidUpload()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) {
        auto *watch = new QTimer(&s);
        QObject::connect(watch, &QTimer::timeout, &s, [&s, watch] {
            if (s.bootloader().pagesProgrammed() >= 30) {
                s.dropTcpClients();
                watch->stop();
            }
        });
        watch->start(1);
    }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QTest::qWait(2500);
    const QStringList texts = rig.shown();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("The connection to the multiplexer was lost\rduring the firmware update.\r")),
             qPrintable(texts[0]));
    QVERIFY(texts[0].contains(QStringLiteral("The Kestrimo stays in its bootloader until it is updated.")));
    QVERIFY(!texts[0].contains(QStringLiteral("timeout")));
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QVERIFY(!rig.form->Connection->ChannelOpen());
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(rig.form->Connection->gbHost->isEnabled());

    // Connected again, the bootloader answers no version query; the update starts all the same.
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

QVL_TEST_MAIN(TestFirmwareSafety)
#include "tst_firmwaresafety.moc"
