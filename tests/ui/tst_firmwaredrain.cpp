// The firmware update's own blocking reads (the version answer after the switch to 38400 baud,
// the configuration read for the backup of old firmware) while the device streams data: the
// window's drain must leave their answers to them.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"

#include <QAction>
#include <QTemporaryDir>

namespace {

// Lines per second: enough that some arrive during every wait of the nested reads.
constexpr double StreamRate = 400;

} // namespace

class TestFirmwareDrain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nestedReadsUnderStream_data();
    void nestedReadsUnderStream();

private:
    TIsolatedSettings settings;
    QTemporaryDir dir;
    int run = 0;
};

void TestFirmwareDrain::initTestCase() { QVERIFY(dir.isValid()); }

void TestFirmwareDrain::init()
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data%1").arg(++run)).toLocal8Bit());
    QVERIFY(Backups().isEmpty());
}

void TestFirmwareDrain::nestedReadsUnderStream_data()
{
    QTest::addColumn<bool>("serial"); // over a pty at 460800 baud, switched to 38400; else TCP
    QTest::addColumn<bool>("oldFirmware"); // the configuration is read for the backup
    QTest::newRow("TCP, old firmware") << false << true;
    QTest::newRow("pty switched to 38400, current firmware") << true << false;
    QTest::newRow("pty switched to 38400, old firmware") << true << true;
}

void TestFirmwareDrain::nestedReadsUnderStream()
{
    QFETCH(bool, serial);
    QFETCH(bool, oldFirmware);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Several rounds: a drain that steals lines does so often, not always.
        init();
        Rig rig;
        rig.at38400 = !serial;
        QVERIFY(rig.connect(serial, [serial](KestrimoSim &s) {
            if (serial) {
                s.setPtySpeedChecked(true);
                s.config().BaudHost = 7;
            }
            s.identity().SerialNumber = QStringLiteral("K3-31337");
            s.config().BaudIn1 = 1;
            s.config().BaudIn2 = 2;
        }));
        rig.ui.Clear();
        if (oldFirmware) {
            // The old-firmware question comes while connecting: a new connection.
            rig.form->Connection->btnConnectClick();
            QVERIFY(!rig.form->Connection->ChannelOpen());
            rig.sim.run([](KestrimoSim &s) {
                s.identity().FirmwareVersion = QStringLiteral("2.3.0");
                s.setRate(StreamRate);
            });
            rig.ui.Answers.enqueue(true);
            rig.form->Connection->btnConnectClick();
        } else {
            rig.sim.run([](KestrimoSim &s) { s.setRate(StreamRate); });
            rig.automatic();
        }
        QVERIFY(rig.waitMessages(1));
        QCOMPARE(rig.questions().size(), 1);
        QCOMPARE(rig.shown(), QStringList{Success});
        if (serial)
            QVERIFY(rig.received().contains(QStringLiteral("$PZRTRESET")));
        if (!oldFirmware)
            continue;
        const QList<TBackupEntry> backups = Backups();
        QCOMPARE(backups.size(), 1);
        QCOMPARE(backups[0].SerialNumber, QStringLiteral("K3-31337"));
        const TDeviceConfig config = BackupConfig(backups[0]);
        QCOMPARE(config.BaudIn1, 1);
        QCOMPARE(config.BaudIn2, 2);
    }
}

QVL_TEST_MAIN(TestFirmwareDrain)
#include "tst_firmwaredrain.moc"
