// The demo's "Automatic Update" stopped by the user halfway through the upload, and taken up again.
#include "DemoSim.h"
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "ui/MainForm.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

// Runs the demo's update twice in one window: a timer presses Cancel during the first upload, and
// the second must finish on the same simulator process. Both attempts rely on answers queued
// before the action is triggered, and waiting keeps the event loop running, which drives the
// upload and the timer alike.
class TestDemoUpdateReview : public QObject {
    Q_OBJECT
private slots:
    void cancelledHalfwayThenAgain();
};

void TestDemoUpdateReview::cancelledHalfwayThenAgain()
{
    TIsolatedSettings settings;
    QProcess sim;
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToDemo(form, sim));
    TProgress *progress = form.findChild<TProgress *>();
    QVERIFY(progress);

    // Cancel once the bar is past its middle.
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        // With a maximum of 101 the click comes at 51. A disabled button ignores click(), so
        // cancelled must not be set before it is enabled.
        if (!cancelled && progress->isVisible() && progress->Bar->maximum() > 10
            && progress->Bar->value() > progress->Bar->maximum() / 2 && progress->btnCancel->isEnabled()) {
            // Set before the click, so that a timeout arriving while the click is handled cannot
            // press again.
            cancelled = true;
            progress->btnCancel->click();
        }
    });
    watch.start();
    ui.Answers.enqueue(true);
    form.Firmware->miAutomaticUpdate->trigger();
    // Before the upload starts, nothing runs and no progress shows, so without cancelled this wait
    // could end at once.
    QVERIFY2(QTest::qWaitFor([&] { return cancelled && !form.Firmware->FirmwareUploadRunning && !progress->isVisible(); }, 40000),
             qPrintable(ui.Texts().join('|')));
    watch.stop();
    QVERIFY(!form.Firmware->FirmwareUploadSucceeded);
    QVERIFY2(ui.Texts().join('|').contains(QLatin1String("cancelled")), qPrintable(ui.Texts().join('|')));
    QTest::qWait(300);

    // A new attempt goes through to the restarted device.
    ui.Clear();
    ui.Answers.enqueue(true);
    ui.Answers.enqueue(true);
    QVERIFY2(form.Firmware->miAutomaticUpdate->isEnabled(), qPrintable(ui.Texts().join('|')));
    form.Firmware->miAutomaticUpdate->trigger();
    // The flag was false after the cancelled attempt, so true can only come from this one.
    QVERIFY2(QTest::qWaitFor([&] { return form.Firmware->FirmwareUploadSucceeded; }, 40000), qPrintable(ui.Texts().join('|')));
    QVERIFY2(QTest::qWaitFor([&] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; }, 15000),
             qPrintable(ui.Texts().join('|')));
    QVERIFY2(ui.Texts().join('|').contains(QLatin1String("successful")), qPrintable(ui.Texts().join('|')));
    form.close();
    sim.kill();
    sim.waitForFinished();
}

QVL_TEST_MAIN(TestDemoUpdateReview)
#include "tst_demoupdate_review.moc"
