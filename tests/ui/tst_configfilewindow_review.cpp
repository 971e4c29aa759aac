// The File menu when files change under it: a file or a backup that goes away between "Compare
// with Device" and its "Load Configuration" sends nothing and says so.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/ConfigBackup.h"
#include "ui/MainForm.h"
#include "ui/file/ConfigDialogs.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

// Compares a connected window's configuration with a stored copy, deletes that copy, then presses
// the dialog's load button. The data rows choose between a loose settings file, picked through the
// browse button, and a backup in the backup folder, selected by its path. The device is a
// recorder, so its answers are fed to the dispatcher by hand. Success means three things: nothing
// but the marker reaches the device, the model keeps its speed, and a message names the lost path.
class TestConfigFileReviewWindow : public QObject {
    Q_OBJECT
private slots:
    void vanishedBeforeLoad_data();
    void vanishedBeforeLoad();

private:
    TIsolatedSettings settings; // keeps the backups away from the user's
};

void TestConfigFileReviewWindow::vanishedBeforeLoad_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("file") << false;
    QTest::newRow("backup") << true;
}

void TestConfigFileReviewWindow::vanishedBeforeLoad()
{
    QFETCH(bool, backup);
    settings.Reset();
    QDir(ConfigBackup::Folder()).removeRecursively();
    TRecordingUi ui;
    TLoopbackDevice device;
    TMainForm form(&ui);
    form.show();
    ConnectNetwork(form, 2, device.Port());
    QVERIFY(form.Connection->ChannelOpen());
    QVERIFY(QTest::qWaitFor([&] { return device.Lines.contains("$PZRTVER\r\n"); }, 5000));
    form.Connection->DispatchSentence("$PZRTVER,2.6.1,Kestrimo-3,K3-20417,A010\r\n");
    QVERIFY(QTest::qWaitFor([&] { return device.Lines.contains("$PZRTCFQ\r\n"); }, 5000));
    form.Connection->DispatchSentence("$PZRTSP,R,1,2,3,4,5\r\n");
    form.Connection->DispatchSentence("$PZRTRDY\r\n");
    QCOMPARE(form.Connection->CommandState, 0);

    QTemporaryDir dir;
    // Copied from the model just read, so the comparison's first difference is the changed speed:
    // code 1 against 4, shown as 9600 and 57600.
    TDeviceConfig other = form.Model.Config;
    other.BaudIn1 = 4;
    QString path = dir.filePath("other.ini");
    if (backup) {
        path = ConfigBackup::Write(ConfigBackup::Folder(), other, {QString(), "Kestrimo-3", "K3-20417", {}}, {});
    } else {
        TProfileFile f(path);
        ConfigFile::Write(f, other, {}, {});
        f.Save();
    }

    form.Files->miCompareConfigClick();
    auto *dlg = form.findChild<TCompareDlg *>("CompareDlg");
    QVERIFY(dlg);
    if (backup) {
        dlg->SelectPath(path);
        form.Files->ShowComparison(path);
    } else {
        ui.FileNames.enqueue(path);
        dlg->btnCompareBrowse->click();
    }
    QVERIFY(dlg->btnCompareLoad->isEnabled());
    QCOMPARE(dlg->lbDifferences->item(0)->text(), QString("Baud In1: 9600 -> 57600"));

    QVERIFY(QFile::remove(path));
    ui.Clear();
    // The queued yes keeps a confirmation question from being what stops the load.
    ui.Answers.enqueue(true);
    device.Lines.clear();
    dlg->btnCompareLoad->click();
    // Sent behind anything the load might send, so a list holding the marker alone proves that
    // nothing went out.
    form.Connection->SendSentence("PZRTMARK");
    QVERIFY(QTest::qWaitFor([&] { return device.Lines.contains("$PZRTMARK\r\n"); }, 5000));
    QCOMPARE(device.Lines, QList<QByteArray>{"$PZRTMARK\r\n"});
    QCOMPARE(form.Model.Config.BaudIn1, 1);
    QVERIFY2(ui.Texts().join('|').contains(QDir::toNativeSeparators(path)), qPrintable(ui.Texts().join('|')));
}

QVL_TEST_MAIN(TestConfigFileReviewWindow)
#include "tst_configfilewindow_review.moc"
