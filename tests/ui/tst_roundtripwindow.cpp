// The round-trip property through the window: a device in a random state is read, "Save
// Configuration" writes it, and "Load Configuration" (with the AIS MOB tab's "Store List") gives a
// second device, which held other values, the same configuration and tables.
// QVL_ROUNDTRIP_SEED and QVL_ROUNDTRIP_STATES replay or widen a run.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RandomDevice.h"
#include "RecordingUi.h"
#include "SimThread.h"
#include "TestEnv.h"

#include "core/Pause.h"
#include "ui/MainForm.h"

#include <QTemporaryDir>

namespace {

// Hands the window what has arrived until done() holds, without waiting for its read timer.
bool drive(TMainForm &form, const std::function<bool()> &done, int ms = 10000)
{
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        // Calling the read timer's handler directly saves waiting out its interval in each of the
        // many rounds.
        form.Connection->NmeaReadTimerTimer();
        QThread::usleep(200);
    }
    return true;
}

} // namespace

class TestRoundTripWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetPauseScale(0); }
    void saveThenLoad();

private:
    // Built with the test object, so it is in place before a window is made.
    TIsolatedSettings settings;
};

void TestRoundTripWindow::saveThenLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TSimThread deviceA, deviceB;
    const quint16 portA = deviceA.run([](KestrimoSim &sim) { return sim.startTcp(); });
    const quint16 portB = deviceB.run([](KestrimoSim &sim) { return sim.startTcp(); });
    QVERIFY(portA != 0 && portB != 0);
    TRecordingUi uiA, uiB;
    TMainForm formA(&uiA), formB(&uiB);
    ConnectNetwork(formA, 2, portA);
    ConnectNetwork(formB, 2, portB);
    QVERIFY(formA.Connection->ChannelOpen() && formB.Connection->ChannelOpen());
    // Both halves are needed: a read that timed out also leaves CommandState at 0, but with the
    // controls disabled.
    QVERIFY(drive(formA, [&] { return formA.Connection->CommandState == 0 && formA.ConfigTabs->ControlsEnabled; }));
    QVERIFY(drive(formB, [&] { return formB.Connection->CommandState == 0 && formB.ConfigTabs->ControlsEnabled; }));

    // Pass i uses first + i, and a failure prints its seed. To replay only seed 20261230, set the
    // seed variable to that number and the states variable to 1.
    const quint32 first = qEnvironmentVariableIsSet("QVL_ROUNDTRIP_SEED")
                              ? quint32(qEnvironmentVariableIntValue("QVL_ROUNDTRIP_SEED")) : 20261225u;
    const int states = qEnvironmentVariableIsSet("QVL_ROUNDTRIP_STATES")
                           ? qEnvironmentVariableIntValue("QVL_ROUNDTRIP_STATES") : 100;
    const QString path = dir.filePath("state.ini");
    const auto carried = [](KestrimoSim &sim) { return TRandomDevice::Carried(sim); };
    for (int i = 0; i < states; ++i) {
        const quint32 seed = first + quint32(i);
        deviceA.run([seed](KestrimoSim &sim) { TRandomDevice(seed).Fill(sim); });
        deviceB.run([seed](KestrimoSim &sim) {
            // The XOR with a non-zero constant makes the second seed differ from the first in
            // every pass, yet a replay yields it again. Window B is not told to read the new
            // values. Clearing the received list keeps an earlier pass's mark from satisfying the
            // wait below.
            TRandomDevice(seed ^ 0x5A5A5A5Au).Fill(sim);
            sim.clearReceived();
        });
        // Taken from the device before the window reads it, so the comparison does not depend on
        // what the window made of it.
        const QStringList a = deviceA.run(carried);
        // The two-argument arg() fills both places in one go, so a percent sign inside the reason
        // is not taken for a place marker.
        auto fail = [&](const QString &why) {
            return QStringLiteral("seed %1: %2\nstate:\n  %3").arg(seed).arg(why, a.join(QStringLiteral("\n  ")));
        };

        formA.Connection->btnReadConfigClick();
        QVERIFY2(drive(formA, [&] { return formA.Connection->CommandState == 0 && formA.ConfigTabs->ControlsEnabled; }),
                 qPrintable(fail("the read did not end")));
        // Without this, a save that wrote nothing would leave the previous state's file to be
        // loaded.
        QFile::remove(path);
        uiA.Clear();
        formA.Files->SaveConfigFile(path);
        // A random state may hold values that draw this one notice; another kind or text fails the
        // pass.
        for (const auto &m : uiA.Messages)
            QVERIFY2(m.Kind == "message" && m.Text.startsWith("The multiplexer holds values"),
                     qPrintable(fail(m.Text)));

        uiB.Clear();
        formB.Files->LoadConfigFile(path);
        QVERIFY2(uiB.Texts().isEmpty(), qPrintable(fail(uiB.Texts().join('\n'))));
        formB.Tables->btnMobStoreClick();
        // The mark goes out last on the same TCP connection, so once it is the last sentence
        // received, everything sent before it has arrived too.
        formB.Connection->SendSentence("PZRTMARK");
        QVERIFY2(drive(formB, [&] {
                     return deviceB.run([](KestrimoSim &sim) {
                         return !sim.received().isEmpty() && sim.received().last() == "$PZRTMARK";
                     });
                 }),
                 qPrintable(fail("the second device did not get the whole load")));
        // The Modbus store's read-back, as its timer would start it.
        formB.Connection->Session->TimeOutTimerTimer();
        QVERIFY2(drive(formB, [&] { return formB.Connection->CommandState == 0; }), qPrintable(fail("no Modbus read-back")));

        const QStringList b = deviceB.run(carried);
        // Compared only after the read-back has ended; the lists must agree in content and order.
        QVERIFY2(a == b, qPrintable(fail("the second device differs:\n  " + b.join("\n  "))));
    }
}

QVL_TEST_MAIN(TestRoundTripWindow)
#include "tst_roundtripwindow.moc"
