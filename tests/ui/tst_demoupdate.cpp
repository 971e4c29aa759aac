// The newcomer's demo end to end: the simulator as scripts/run --demo starts it, the window
// connected over TCP, and "Automatic Update" through to the restarted device.
#include "DemoSim.h"
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "ui/MainForm.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class TestDemoUpdate : public QObject {
    Q_OBJECT
private slots:
    void demoScriptStartsTheDemoDevice();
    void automaticUpdateInTheDemo();
};

// The test below stands for the demo only while the demo starts the simulator this way.
void TestDemoUpdate::demoScriptStartsTheDemoDevice()
{
    QFile script(QStringLiteral(QVL_TEST_FIXTURES "/../../scripts/run"));
    QVERIFY2(script.open(QIODevice::ReadOnly), qPrintable(script.fileName()));
    const QString text = QString::fromUtf8(script.readAll());
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("kestrimo-sim\" --demo --tcp 10110 --bind 127\\.0\\.0\\.1"))));
}

void TestDemoUpdate::automaticUpdateInTheDemo()
{
    TIsolatedSettings settings;
    QProcess sim;
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToDemo(form, sim));
    QCOMPARE(form.Model.DeviceName, QStringLiteral("Kestrimo-3E"));
    QVERIFY(form.Firmware->miAutomaticUpdate->isEnabled());

    ui.Answers.enqueue(true); // the one question of Automatic Update
    form.Firmware->miAutomaticUpdate->trigger();
    // Through the bootloader and back to a device that answers as before.
    QVERIFY2(QTest::qWaitFor([&] { return form.Firmware->FirmwareUploadSucceeded; }, 40000), qPrintable(ui.Texts().join('|')));
    QVERIFY(QTest::qWaitFor([&] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; }, 15000));
    QStringList refusals;
    for (const auto &m : ui.Messages)
        if (m.Kind == QLatin1String("error") || m.Text.contains(QLatin1String("cannot be updated")))
            refusals << m.Text;
    QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join('|')));
    form.close();
    sim.kill();
    sim.waitForFinished();
}

QVL_TEST_MAIN(TestDemoUpdate)
#include "tst_demoupdate.moc"
