// The two statistics windows: closed as any window is, opened beside the main window, and
// readable without counting scale marks.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "ui/MainForm.h"
#include "ui/tools/Statistics.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

class TestStatsWindows : public QObject {
    Q_OBJECT
private slots:
    void deviceStatisticsClose_data();
    void deviceStatisticsClose();
    void barsCarryTheirFigures_data();
    void barsCarryTheirFigures();
    void sentenceStatisticsBesideAndEsc();

private:
    TIsolatedSettings settings;
};

void TestStatsWindows::deviceStatisticsClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    // The close button and Alt+F4 reach the window as the window system's close request.
    QTest::newRow("close button, Alt+F4") << "close";
}

void TestStatsWindows::deviceStatisticsClose()
{
    QFETCH(QString, how);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.Tools->miStats->trigger();
    QVERIFY(form.Tools->miStats->isChecked());
    QTRY_VERIFY(form.Tools->Stats->isVisible());
    QVERIFY(form.Tools->Stats->windowFlags() & Qt::WindowCloseButtonHint);
    QTRY_VERIFY(device.Lines.contains("$PZRTSTAT,1\r\n"));

    if (how == QLatin1String("esc"))
        QTest::keyClick(form.Tools->Stats, Qt::Key_Escape);
    else
        QVERIFY(form.Tools->Stats->close());
    QVERIFY(form.Tools->Stats->isHidden());
    // The check mark mirrors what the device was told last.
    QVERIFY(!form.Tools->miStats->isChecked());
    QTRY_VERIFY(device.Lines.contains("$PZRTSTAT,0\r\n"));
    QVERIFY(ui.Messages.isEmpty());

    // And the menu command opens it again.
    form.Tools->miStats->trigger();
    QVERIFY(form.Tools->miStats->isChecked());
    QVERIFY(form.Tools->Stats->isVisible());
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(screen.contains(form.Tools->Stats->frameGeometry()));
    QVERIFY(!form.Tools->Stats->frameGeometry().intersects(form.Monitor->ViewOptionsRect()));
}

void TestStatsWindows::barsCarryTheirFigures_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("figure");
    QTest::newRow("database use") << "DBUse" << 35 << "35 %";
    QTest::newRow("NMEA 2000 receive: 64 is full") << "CanRX" << 32 << "50 %";
    QTest::newRow("NMEA 2000 transmit") << "CanTX" << 64 << "100 %";
    QTest::newRow("processing time: 20736 is 45 ms") << "ProcTime" << 1200 << "2.6 ms";
    QTest::newRow("nothing yet") << "ProcTime" << 0 << "0.0 ms";
}

void TestStatsWindows::barsCarryTheirFigures()
{
    QFETCH(QString, bar);
    QFETCH(int, value);
    QFETCH(QString, figure);
    TStats stats;
    auto *progress = stats.findChild<QProgressBar *>(bar);
    auto *label = stats.findChild<QLabel *>(QStringLiteral("lbl") + bar + QStringLiteral("Value"));
    QVERIFY(progress && label);
    progress->setValue(value);
    QCOMPARE(label->text(), figure);
    // The database bar says what it measures.
    auto *db = stats.findChild<QLabel *>(QStringLiteral("lblDB"));
    QVERIFY(db && db->text().contains(QStringLiteral("database")));
    QVERIFY(!stats.DBUse->toolTip().isEmpty());
}

void TestStatsWindows::sentenceStatisticsBesideAndEsc()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    // Part off the screen's left edge: a window opened where the system likes would cover the
    // View Options, and there is no room beside.
    form.move(-500, 0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.Monitor->ViewOptionsRect().isEmpty());
    form.Traffic->miTrafficStats->trigger();
    auto *window = form.findChild<TTrafficStatsWindow *>(QStringLiteral("TrafficStatsWindow"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(screen.contains(window->frameGeometry()));
    QVERIFY(!window->frameGeometry().intersects(form.Monitor->ViewOptionsRect()));

    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(window->isHidden());
}

QVL_TEST_MAIN(TestStatsWindows)
#include "tst_statswindows.moc"
