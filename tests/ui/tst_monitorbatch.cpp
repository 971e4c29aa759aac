// The monitor under a stream: the lines of a drain after a pause are on screen when the drain
// returns, with no further pass of the event loop; drains that follow one another closely are
// painted together a little later, every line in its order; a message shown in the middle of a
// drain still shows the lines that came before it.
#include "FormFixture.h"
#include "MonitorScreen.h"
#include "QvlTest.h"
#include "core/Comms.h"
#include "ui/MonitorView.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTimer>

class TestMonitorBatch : public QObject {
    Q_OBJECT
private slots:
    void drainShowsItsLinesOnReturn_data();
    void drainShowsItsLinesOnReturn();
    void streamPaintsLater_data();
    void streamPaintsLater();
    void loopInsideBatchShowsLines();
};

namespace {

void queueLines(TMainForm &form, int round, int lines)
{
    QMutexLocker lock(&form.Connection->Comm->Lock());
    for (int i = 0; i < lines; ++i)
        form.Connection->Comm->Queue().push_back("$GP" + QByteArray(1, char('A' + i % 26))
                                                 + QByteArray(1, char('A' + i / 26)) + "X,"
                                                 + QByteArray::number(round) + "," + QByteArray::number(i)
                                                 + "\r\n");
}

} // namespace

void TestMonitorBatch::drainShowsItsLinesOnReturn_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<int>("lines");
    QTest::newRow("scrolling, a few") << false << 3;
    QTest::newRow("scrolling, more than in sight") << false << 60;
    QTest::newRow("table") << true << 40;
}

void TestMonitorBatch::drainShowsItsLinesOnReturn()
{
    QFETCH(bool, table);
    QFETCH(int, lines);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    HoldDrains(form);
    form.Monitor->chbNoScroll->setChecked(table);
    form.Monitor->chbNoScrollClick();
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(form.Monitor->RXData->StreamPaintMs); // a pause: no stream
        queueLines(form, round, lines);
        const quint64 painted = form.Monitor->RXData->PaintedRows();
        form.Connection->NmeaReadTimerTimer();
        // No events processed since: what is on screen was painted by the drain itself.
        QVERIFY(form.Monitor->RXData->PaintedRows() > painted);
        QVERIFY2(screenMatchesFreshPaint(form), qPrintable(QStringLiteral("round %1").arg(round)));
        if (!table) {
            QScrollBar *bar = form.Monitor->RXData->verticalScrollBar();
            QCOMPARE(bar->value(), bar->maximum());
        }
    }
}

void TestMonitorBatch::streamPaintsLater_data() { drainShowsItsLinesOnReturn_data(); }

// Drains in quick succession: the first paints at once, the others store their lines without
// painting; the screen then shows them all, in order, without a further drain.
void TestMonitorBatch::streamPaintsLater()
{
    QFETCH(bool, table);
    QFETCH(int, lines);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    HoldDrains(form);
    form.Monitor->chbNoScroll->setChecked(table);
    form.Monitor->chbNoScrollClick();
    TMonitorView *view = form.Monitor->RXData;
    view->StreamPaintMs = 1500; // longer than any stall of a busy machine between the drains
    queueLines(form, 0, lines);
    quint64 painted = view->PaintedRows();
    form.Connection->NmeaReadTimerTimer();
    QVERIFY(view->PaintedRows() > painted);
    painted = view->PaintedRows();
    for (int round = 1; round < 4; ++round) {
        queueLines(form, round, lines);
        form.Connection->NmeaReadTimerTimer();
    }
    QCOMPARE(view->PaintedRows(), painted);
    // Every line is stored at once, in its order (scrolling keeps the last 101).
    const int kept = table ? lines : qMin(4 * lines, 101);
    QCOMPARE(view->LineCount(), kept);
    for (int i = 0; i < kept; ++i) {
        const int seq = table ? 3 * lines + i : 4 * lines - kept + i;
        const int round = seq / lines, n = seq % lines;
        QVERIFY2(view->Line(i).endsWith(QStringLiteral("X,%1,%2").arg(round).arg(n)), qPrintable(view->Line(i)));
    }
    QTRY_VERIFY(view->PaintedRows() > painted);
    QVERIFY(screenMatchesFreshPaint(form));
    if (!table) {
        QScrollBar *bar = view->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }
}

// An event loop run while a batch is open (a message box shown by a handler) brings the view up
// to date before it waits; the end of the batch then paints nothing twice.
void TestMonitorBatch::loopInsideBatchShowsLines()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    HoldDrains(form);
    TMonitorView *view = form.Monitor->RXData;
    view->BeginBatch();
    for (int i = 0; i < 30; ++i)
        view->AppendLine(QStringLiteral("$GPTXT,%1").arg(i));
    view->ScrollToEnd();
    QEventLoop modal;
    QTimer::singleShot(100, &modal, &QEventLoop::quit);
    modal.exec();
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    QVERIFY(screenMatchesFreshPaint(form));
    const quint64 painted = view->PaintedRows();
    view->EndBatch();
    QCOMPARE(view->PaintedRows(), painted);
    QVERIFY(screenMatchesFreshPaint(form));
}

QVL_TEST_MAIN(TestMonitorBatch)
#include "tst_monitorbatch.moc"
