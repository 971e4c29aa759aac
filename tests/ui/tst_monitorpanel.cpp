// The monitor room on its own terms: the paused note's count and the overflow report's parse.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/ConfigSentences.h"
#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/traffic/TrafficInsight.h"

#include <QLabel>
#include <QPushButton>

// Two independent checks: one drives a whole main form, dispatching sentences straight into its
// connection and reading the paused note's label, while the other runs a table of raw lines
// through the overflow parser without any form. Each data row supplies a line, the expected
// success flag and the expected mask.
class TestMonitorPanel : public QObject {
    Q_OBJECT
private slots:
    void pausedNoteCountsLinesSincePause();
    void overflowMask_data();
    void overflowMask();
};

void TestMonitorPanel::pausedNoteCountsLinesSincePause()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // Two lines go by before the pause, so a count that started earlier would show 2 instead of 0
    // below.
    for (int i = 0; i < 2; ++i)
        form.Connection->DispatchSentence(SimSentence("GPRMC," + QByteArray::number(i)));
    form.Monitor->btnPause->click();
    auto *note = form.findChild<QLabel *>(QStringLiteral("lblPaused"));
    QVERIFY(note);
    QCOMPARE(note->text(), QStringLiteral("Paused: 0 lines since"));

    // Clearing the sentence statistics meanwhile does not change what went by since the pause.
    form.Connection->DispatchSentence(SimSentence("WIMWV,1"));
    form.Traffic->Stats.Clear();
    form.Connection->DispatchSentence(SimSentence("WIMWV,2"));
    form.Connection->DispatchSentence(SimSentence("PZRTSTAT,1")); // not shown, but it went by
    // Two WIMWV lines and one PZRTSTAT make 3; the check polls because the label may lag behind
    // the dispatch.
    QTRY_COMPARE_WITH_TIMEOUT(note->text(), QStringLiteral("Paused: 3 lines since"), 3000);

    form.Monitor->btnPause->click();
    QVERIFY(!form.Monitor->Paused());
}

void TestMonitorPanel::overflowMask_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("mask");
    QTest::newRow("output 1") << SimSentence("PZRTOV,1") << true << 1u;
    QTest::newRow("both outputs") << SimSentence("PZRTOV,3") << true << 3u;
    // The field is read as hexadecimal in either case: aF is 10 * 16 + 15 = 175.
    QTest::newRow("hex digits") << SimSentence("PZRTOV,aF") << true << 0xafu;
    QTest::newRow("empty field") << SimSentence("PZRTOV,") << false << 0u;
    QTest::newRow("no field") << SimSentence("PZRTOV") << false << 0u;
    QTest::newRow("no number") << SimSentence("PZRTOV,x1") << false << 0u;
    QTest::newRow("no sentence") << QByteArray("garbage\r\n") << false << 0u;
}

void TestMonitorPanel::overflowMask()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QFETCH(quint32, mask);
    // Starts at zero because the failing rows also expect a mask of 0 after the call.
    quint32 got = 0;
    QCOMPARE(OverflowMask(line, got), ok);
    QCOMPARE(got, mask);
}

QVL_TEST_MAIN(TestMonitorPanel)
#include "tst_monitorpanel.moc"
