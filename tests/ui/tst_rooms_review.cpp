// The window as its rooms make it up: the keyboard's path through it, one received line reaching
// every room once, and the window going away whatever its rooms are doing.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "SimForm.h"
#include "TestEnv.h"

#include "sim/SimSentences.h"
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/ProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The objectNames that Tab visits from the port list until it comes back to it.
QStringList TabPath(TMainForm &form)
{
    QWidget *start = form.Connection->cbPort;
    start->setFocus(Qt::TabFocusReason);
    QStringList path;
    for (int i = 0; i < 200; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            return path << QStringLiteral("<no focus>");
        if (i > 0 && at == start)
            return path;
        path << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return path << QStringLiteral("<no way back>");
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRoomsReview : public QObject {
    Q_OBJECT
private slots:
    void tabPath_data();
    void tabPath();
    void lineReachesEachRoomOnce();
    void windowGoesWhileBusy_data();
    void windowGoesWhileBusy();
    void windowGoesWhileUpdateWaits();

private:
    TIsolatedSettings settings;
};

void TestRoomsReview::tabPath_data()
{
    // The host group and the send box, the page's own controls, then the View Options column top
    // down. (Before the monitor had a room of its own, Source, Pause and Find came first in the
    // column, as they had been added to the window last.)
    const QStringList head{"cbPort", "btnConnect", "btnReadConfig", "cbSentence", "btnSendOptions", "btnSend", "btnClrHistory",
                           "qt_tabwidget_tabbar"};
    const QStringList column{"btnClear", "btnPause", "chbNoScroll", "chbTAGShow", "chbCheck", "chbSourceShow", "cbViewFilter",
                             "edtFind"};
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("path");
    QTest::newRow("Options") << QStringLiteral("tabOptions")
                             << head + QStringList{"chbRawST", "chbStDepthM", "chbNoPinning", "chbChanTAG", "chbModbus",
                                                   "chbAISMobAlarm", "chbAIStoGNSS", "chbTxRMC", "chbTxGGA", "chbTxGLL",
                                                   "chbTxVTG", "chbGNSS10Hz", "rbDPT", "chbTxRMB", "chbTxAPB",
                                                   "chbTxXTE", "chbTxZDA"}
            + column;
    QTest::newRow("Routing") << QStringLiteral("tabRouting")
                             << head + QStringList{"RouteGrid", "btnRouteAdd", "btnRouteClear", "btnRouteStore",
                                                   "btnRouteCapture", "cbModeFilter"}
            + column;
}

void TestRoomsReview::tabPath()
{
    QFETCH(QString, page);
    QFETCH(QStringList, path);
    TSimForm rig;
    rig.sim.setRate(0);
    rig.form.show();
    rig.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.form));
    QVERIFY(rig.Connect());
    rig.form.PageControl->setCurrentWidget(rig.form.findChild<QWidget *>(page));
    QCOMPARE(TabPath(rig.form), path);
}

void TestRoomsReview::lineReachesEachRoomOnce()
{
    // Each room takes a line from the answer table once: a room registered twice would show,
    // log and count every line twice.
    TRecordingUi ui;
    TMainForm form(&ui);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("once.ini"));
    ui.FileNames.enqueue(log);
    form.SendLog->miStartLog->trigger();
    QVERIFY(form.SendLog->LogActive);
    const QByteArray line = SimSentence("GPRMC,1");
    form.Connection->DispatchSentence(line);
    form.Connection->DispatchSentence(SimSentence("PZRTOV,2"));
    QCOMPARE(form.Monitor->RXData->LineCount(), 2);
    QCOMPARE(form.Traffic->Stats.TotalLines(), quint64(2));
    QVERIFY(form.Monitor->ldOverflow2->IsOn());
    QVERIFY(!form.Monitor->ldOverflow1->IsOn());
    form.SendLog->miStopLog->trigger();
    QCOMPARE(ReadFile(log), line + SimSentence("PZRTOV,2"));
}

void TestRoomsReview::windowGoesWhileBusy_data()
{
    // Each room with its timers running and its state half way; the window then goes without
    // being closed first (as a test or a crash handler drops it). A room that outlived its
    // window, or a timer of a dead room, shows under the address sanitizer.
    QTest::addColumn<int>("what");
    QTest::newRow("log, paused, lamps") << 0;
    QTest::newRow("route capture, view filter") << 1;
    QTest::newRow("modbus read-back") << 2;
}

void TestRoomsReview::windowGoesWhileBusy()
{
    QFETCH(int, what);
    QTemporaryDir dir;
    auto rig = std::make_unique<TSimForm>();
    rig->sim.setRate(0);
    rig->form.show();
    QVERIFY(rig->Connect());
    TMainForm &form = rig->form;
    if (what == 0) {
        rig->ui.FileNames.enqueue(dir.filePath(QStringLiteral("busy.ini")));
        form.SendLog->miTimedLog->trigger();
        QVERIFY(form.SendLog->LogActive);
        form.Monitor->btnPause->click();
        rig->sim.sendOverflow(3);
        rig->sim.sendRaw(SimSentence("GPRMC,1") + SimSentence("GPRMC,2"));
        QVERIFY(rig->WaitFor([&] { return form.Monitor->OVTimer->isActive(); }));
        QVERIFY(form.Monitor->Paused());
        // A second write soon after the first leaves the log's count due on a timer.
        form.Connection->DispatchSentence(SimSentence("GPRMC,3"));
        QVERIFY(form.SendLog->LogCountTimer && form.SendLog->LogCountTimer->isActive());
    } else if (what == 1) {
        form.Monitor->cbViewFilter->setCurrentIndex(2);
        emit form.Monitor->cbViewFilter->activated(2);
        form.Tables->btnRouteCapture->click();
        QCOMPARE(form.Connection->CommandState, quint8(2));
    } else {
        form.Tables->btnModbusStore->click();
        QCOMPARE(form.Connection->CommandState, quint8(5));
        QVERIFY(form.Tables->ModbusReadBackTimer->isActive());
    }
    rig.reset();
    // Whatever was still due would fire now.
    QTest::qWait(600);
    QVERIFY(!QApplication::overrideCursor());
}

void TestRoomsReview::windowGoesWhileUpdateWaits()
{
    // The reset has gone out and the device never announces its bootloader: the update waits
    // with its progress window up when the window goes.
    Rig rig;
    QVERIFY(rig.connect(false, [](KestrimoSim &s) { s.bootloader().Faults.NoAnnounce = true; }));
    rig.automatic();
    QCOMPARE(rig.form->Connection->CommandState, quint8(8));
    QPointer<TProgress> progress = rig.form->Progress;
    rig.form.reset();
    QTest::qWait(2500); // past the bootloader's time-out
    QVERIFY(!rig.shown().contains(QStringLiteral("Bootloader: Initialisation failed")));
    if (progress)
        QVERIFY(!progress->isVisible());
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QVL_TEST_MAIN(TestRoomsReview)
#include "tst_rooms_review.moc"
