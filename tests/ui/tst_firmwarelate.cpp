// A device that restarts slowly after a firmware update: a confirmed upload is not called a
// failure, and the version answer that comes late still ends the update, port speed included.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString NotYetAnswered = QStringLiteral("The new firmware was written and confirmed by the Kestrimo,\r"
                                              "but the Kestrimo has not answered since its restart yet.\r"
                                              "Its configuration is read as soon as it answers.");
// Past the 2 s wait for the restarted device, well before a read's own 2 s time-out after it.
constexpr int SlowRestartMs = 3000;

void SlowRestart(KestrimoSim &s) { s.bootloader().Faults.AppRestartMs = SlowRestartMs; }

} // namespace

class TestFirmwareLate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void lateAnswerEndsUpdate_data();
    void lateAnswerEndsUpdate();
    void unconfirmedStaysFailed();
    void disconnectEndsWait();

private:
    TIsolatedSettings settings;
    QTemporaryDir dir;
    int run = 0;
};

void TestFirmwareLate::initTestCase() { QVERIFY(dir.isValid()); }

void TestFirmwareLate::init()
{
    // Backups of their own for every test.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data%1").arg(++run)).toLocal8Bit());
}

void TestFirmwareLate::lateAnswerEndsUpdate_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("readMeanwhile");
    QTest::newRow("serial, idle") << true << false;
    QTest::newRow("serial, read pressed meanwhile") << true << true;
    QTest::newRow("tcp, idle") << false << false;
    QTest::newRow("tcp, read pressed meanwhile") << false << true;
}

// The upload is confirmed, the 2 s pass in silence: a warning that says what happened, then the
// late version answer finishes the update as a timely one would.
void TestFirmwareLate::lateAnswerEndsUpdate()
{
    QFETCH(bool, serial);
    QFETCH(bool, readMeanwhile);
    Rig rig;
    // Over serial the host port runs at 460800, so the update switches it to 38400.
    rig.at38400 = false;
    QVERIFY(rig.connect(serial, [serial](KestrimoSim &s) {
        SlowRestart(s);
        if (serial) {
            s.setPtySpeedChecked(true);
            s.config().BaudHost = 7;
        }
    }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{NotYetAnswered});
    QCOMPARE(rig.ui.Messages.last().Kind, QStringLiteral("warning"));
    QCOMPARE(rig.ui.Messages.last().Caption, QStringLiteral("QVL-Config-3"));
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
    QCOMPARE(rig.form->Connection->CommandState, quint8(0));
    QVERIFY(!rig.form->Progress->isVisible());
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    if (serial)
        QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 38400);
    if (readMeanwhile)
        rig.form->Connection->btnReadConfigClick();

    QVERIFY(rig.waitMessages(2));
    QCOMPARE(rig.shown(), (QStringList{NotYetAnswered, Success}));
    // The fresh read of the restarted device, over the port at its former speed.
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.form->Model.FirmwareVersion, QStringLiteral("2.4.0"));
    if (serial) {
        QCOMPARE(rig.form->Connection->Comm->SerialBaud(), 460800);
        QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.config().BaudHost; }), 7);
    }
    // Nothing else is said later, not even a read's time-out.
    QTest::qWait(2300);
    QCOMPARE(rig.shown(), (QStringList{NotYetAnswered, Success}));
}

// An upload the device did not confirm stays a failure, however late the device answers.
void TestFirmwareLate::unconfirmedStaysFailed()
{
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) {
        SlowRestart(s);
        s.bootloader().Faults.WrongCrc = true;
    }));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(2));
    QCOMPARE(rig.shown().size(), 2);
    QVERIFY2(rig.shown()[0].startsWith(QStringLiteral("Bootloader: CRC error")), qPrintable(rig.shown()[0]));
    QCOMPARE(rig.shown()[1], FailedInBootloader);
    // The device comes back with its old firmware; the update is not called a success.
    QVERIFY(QTest::qWaitFor([&] { return !rig.form->Firmware->WaitsInBootloader; }, 4000));
    QTest::qWait(200);
    QCOMPARE(rig.shown().size(), 2);
    QVERIFY(!rig.shown().contains(Success));
}

// A version answer over a new connection is no answer of the restarted device: the wait ended
// with the disconnect, and the new connection only reads.
void TestFirmwareLate::disconnectEndsWait()
{
    Rig rig;
    QVERIFY(rig.connect(false, SlowRestart));
    rig.ui.Clear();
    rig.automatic();
    QVERIFY(rig.waitMessages(1));
    QCOMPARE(rig.shown(), QStringList{NotYetAnswered});
    rig.form->Connection->btnConnectClick(); // disconnect
    QVERIFY(!rig.form->Connection->ChannelOpen());
    rig.ui.Clear();
    rig.form->Connection->btnConnectClick();
    QVERIFY(rig.form->Connection->ChannelOpen());
    // The restarted device answers the new connection's read (or, when it was slower, the
    // read's own query after its announcement); either way nothing about the update is said.
    QVERIFY(QTest::qWaitFor([&] { return rig.form->Connection->CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 6000));
    QTest::qWait(300);
    QVERIFY2(!rig.shown().contains(Success), qPrintable(rig.shown().join(QLatin1Char('|'))));
}

QVL_TEST_MAIN(TestFirmwareLate)
#include "tst_firmwarelate.moc"
