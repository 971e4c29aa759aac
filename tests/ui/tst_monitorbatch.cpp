// The monitor under a stream: the lines of one drain are on screen when the drain returns, with
// no further pass of the event loop, and a message shown in the middle of a drain still shows
// the lines that came before it.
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
    void loopInsideBatchShowsLines();
};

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
        {
            QMutexLocker lock(&form.Connection->Comm->Lock());
            for (int i = 0; i < lines; ++i)
                form.Connection->Comm->Queue().push_back("$GP" + QByteArray(1, char('A' + i % 26))
                                             + QByteArray(1, char('A' + i / 26)) + "X,"
                                             + QByteArray::number(round) + "," + QByteArray::number(i)
                                             + "\r\n");
        }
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
