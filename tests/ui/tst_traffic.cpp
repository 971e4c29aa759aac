// Traffic insight in the main window: the sentence statistics fed by the dispatcher.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "ui/tables/BaseGrid.h"
#include "ui/traffic/LoadBudgetPanel.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

QByteArray tagged(const QByteArray &source, QByteArrayView body, char start = '$')
{
    return SimTagBlock(QByteArray("s:") + source) + SimSentence(body, start);
}

// "address/source/count" of every row, in the model's order.
QStringList rows(const TTrafficStatsModel *model)
{
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << QStringLiteral("%1/%2/%3")
                   .arg(model->data(model->index(i, TTrafficStatsModel::colSentence), Qt::DisplayRole).toString(),
                        model->data(model->index(i, TTrafficStatsModel::colSource), Qt::DisplayRole).toString(),
                        model->data(model->index(i, TTrafficStatsModel::colCount), Qt::DisplayRole).toString());
    return out;
}

} // namespace

class TestTraffic : public QObject {
    Q_OBJECT
private slots:
    void statisticsWindow();
    void routeOverloadsOutput2();
    void sourceColumn_data();
    void sourceColumn();
    void pauseKeepsHandlingAndLogging();
    void findStepsThroughLines();

private:
    TIsolatedSettings settings;
};

void TestTraffic::statisticsWindow()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Traffic->miTrafficStats->trigger();
    auto *window = form.findChild<TTrafficStatsWindow *>(QStringLiteral("TrafficStatsWindow"));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    auto *timer = window->findChild<QTimer *>(QStringLiteral("TrafficStatsTimer"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(window->Model()->rowCount(), 0);

    const QByteArrayList lines = {
        tagged("KM3-1", "GPRMC,120000.00,A"), tagged("KM3-1", "GPRMC,120001.00,A"),
        tagged("KM3-2", "GPRMC,120001.00,A"), tagged("KM3=005", "GPGGA,1"),
        tagged("KM3-6", "GPHDT,1,T"), tagged("OTHER-1", "WIMWV,1"),
        tagged("KM3-4", "AIVDM,1,1,,A,0,0", '!'), SimSentence("PZRTOV,1"),
        "garbage without start\r\n"};
    for (const QByteArray &line : lines)
        form.Connection->DispatchSentence(line);
    window->Refresh();
    window->Model()->sort(TTrafficStatsModel::colSentence, Qt::AscendingOrder);
    QCOMPARE(rows(window->Model()),
             (QStringList{"unknown//1", "AIVDM/In 4/1", "GPGGA/NMEA 2000 (5)/1", "GPHDT/Conv./1", "GPRMC/In 1/2",
                          "GPRMC/In 2/1", "PZRTOV//1", "WIMWV/unknown/1"}));
    window->Model()->sort(TTrafficStatsModel::colCount, Qt::DescendingOrder);
    QVERIFY(rows(window->Model()).first().startsWith(QStringLiteral("GPRMC/In 1/2")));
    // Rates are known after the first second; the bar is the share of the largest rate.
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    window->findChild<QPushButton *>(QStringLiteral("btnTrafficClear"))->click();
    for (; now < 4000; now += 250) {
        form.Connection->DispatchSentence(lines[0]);
        if (now % 1000 == 0)
            form.Connection->DispatchSentence(lines[3]);
    }
    window->Refresh();
    window->Model()->sort(TTrafficStatsModel::colRate, Qt::DescendingOrder);
    const TTrafficStatsModel *model = window->Model();
    QCOMPARE(rows(model), (QStringList{"GPRMC/In 1/16", "GPGGA/NMEA 2000 (5)/4"}));
    QCOMPARE(model->data(model->index(0, TTrafficStatsModel::colRate), Qt::DisplayRole).toString(),
             QStringLiteral("4.0"));
    QCOMPARE(model->data(model->index(0, TTrafficStatsModel::colBar), TTrafficStatsModel::BarRole).toDouble(), 1.0);
    QCOMPARE(model->data(model->index(1, TTrafficStatsModel::colBar), TTrafficStatsModel::BarRole).toDouble(), 0.25);

    window->findChild<QPushButton *>(QStringLiteral("btnTrafficClear"))->click();
    QCOMPARE(window->Model()->rowCount(), 0);
    QCOMPARE(form.Traffic->Stats.TotalLines(), quint64(0));

    window->hide();
    QVERIFY(!timer->isActive());
}

void TestTraffic::routeOverloadsOutput2()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.BaudIn4Out1 = 4; // 57600: 5760 ch/s
    form.Model.Config.BaudOut2 = 0;    // 4800: 480 ch/s
    form.Model.Config.RouteOut1 = 0x01;
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    // Ten seconds of GPRMC from input 1 at 10 a second.
    const QByteArray rmc = tagged("KM3-1", "GPRMC,120000.00,A,5008.3906,N,00501.8212,W,6.3,235.3,221226,2.1,E,A");
    for (; now < 10000; now += 100)
        form.Connection->DispatchSentence(rmc);

    form.Traffic->RecomputeBudget();
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), form.Tables->tabRouting);
    QCOMPARE(panel->Bar(1)->Level(), blNormal);
    QCOMPARE(panel->Bar(2)->Level(), blNormal);
    QCOMPARE(panel->Bar(2)->Text(), QStringLiteral("0 %"));
    // The whole line counts, TAG block included: the device sends its blocks to the outputs
    // while its option is on, also when this program switched it on (the window's option word
    // here has it off).
    QVERIFY(!TestBit(form.Model.Config.Options, OptChanTAG));
    QCOMPARE(form.Traffic->Budget()[0].Load, 10.0 * rmc.size());

    // A route of GPRMC to output 2: the bar follows the table without further ado.
    QCOMPARE(form.Tables->RouteGrid->Add(QStringLiteral("GPRMC"), QString(), 0x01, 0x02, 255, true), 0);
    QTRY_COMPARE(panel->Bar(2)->Level(), blOver);
    QVERIFY(panel->Advice(2).startsWith(QStringLiteral("Cut GPRMC In 1 (untick output 2 in row 1)")));
    // The row names the sentence: output 1 no longer gets it by the default route.
    QCOMPARE(panel->Bar(1)->Text(), QStringLiteral("0 %"));

    // An overflow report: the budget says which output, and so does the lamp's hint.
    form.Connection->DispatchSentence(SimSentence("PZRTOV,2"));
    QTRY_VERIFY(panel->Advice(2).startsWith(QStringLiteral("Output 2 overflowed. Cut GPRMC")));
    QCOMPARE(form.Monitor->ldOverflow2->toolTip(), panel->Advice(2));
    QVERIFY(panel->Advice(1).isEmpty());

    // A faster output 2 carries it.
    form.Model.Config.BaudOut2 = 5;
    form.Traffic->RecomputeBudget();
    QCOMPARE(panel->Bar(2)->Level(), blNormal);
}

void TestTraffic::sourceColumn_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("source");
    QTest::newRow("input 2") << tagged("KM3-2", "WIMWV,1") << "In 2";
    QTest::newRow("NMEA 2000") << tagged("KM3=012", "HEHDT,1,T") << "NMEA 2000";
    QTest::newRow("conversions") << tagged("KM3-6", "GPHDT,1,T") << "Conv.";
    QTest::newRow("another source") << tagged("XY9-1", "GPRMC,1") << "unknown";
    QTest::newRow("input digit we do not name") << tagged("KM3-0", "GPRMC,1") << "unknown";
    QTest::newRow("no TAG block: nothing rather than a guess") << SimSentence("GPRMC,1") << "";
}

void TestTraffic::sourceColumn()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, source);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Connection->DispatchSentence(line);
    const QString shown = form.Monitor->RXData->Line(0);
    QCOMPARE(form.Monitor->RXData->GutterWidth(), 0); // off: the monitor as it always was

    // Ticked later, the column labels the line that came before as well as the next one.
    form.Monitor->chbSourceShow->click();
    QVERIFY(form.Monitor->RXData->GutterWidth() > 0);
    QCOMPARE(form.Monitor->RXData->Gutter(0), source);
    form.Connection->DispatchSentence(line);
    QCOMPARE(form.Monitor->RXData->Gutter(1), source);
    QCOMPARE(form.Monitor->RXData->Line(1), shown); // the line itself is the same

    // Table mode replaces the line, and its source with it.
    form.Monitor->chbNoScroll->click();
    form.Connection->DispatchSentence(line);
    form.Connection->DispatchSentence(line);
    QCOMPARE(form.Monitor->RXData->LineCount(), 1);
    QCOMPARE(form.Monitor->RXData->Gutter(0), source);
}

void TestTraffic::pauseKeepsHandlingAndLogging()
{
    QTemporaryDir dir;
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Monitor->chbSourceShow->click();
    ui.FileNames.enqueue(dir.filePath(QStringLiteral("log.txt")));
    form.SendLog->miStartLogClick(false);
    for (int i = 0; i < 3; ++i)
        form.Connection->DispatchSentence(tagged("KM3-1", "GPRMC," + QByteArray::number(i)));

    // Space on the monitor pauses it: the copy in front keeps the three lines and their sources.
    QTest::keyClick(form.Monitor->RXData, Qt::Key_Space);
    QVERIFY(form.Monitor->btnPause->isChecked());
    QVERIFY(form.Monitor->Paused());
    TMonitorView *shown = form.Monitor->MonitorInFront();
    QVERIFY(shown != form.Monitor->RXData);
    QVERIFY(shown->isVisible() || !form.isVisible());

    // Lines go on being dispatched, logged and counted; a configuration read still ends.
    form.Connection->CommandState = 4;
    for (int i = 3; i < 8; ++i)
        form.Connection->DispatchSentence(tagged("KM3-2", "WIMWV," + QByteArray::number(i)));
    form.Connection->DispatchSentence(SimSentence("PZRTRDY"));
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QCOMPARE(shown->LineCount(), 3);
    QCOMPARE(shown->Gutter(2), QStringLiteral("In 1"));
    QCOMPARE(form.Monitor->RXData->LineCount(), 9);
    QCOMPARE(form.SendLog->LogLineCount, 9);
    QCOMPARE(form.Traffic->Stats.TotalLines(), quint64(9));

    // Space again: the monitor as it is now.
    QTest::keyClick(shown, Qt::Key_Space);
    QVERIFY(!form.Monitor->btnPause->isChecked());
    QCOMPARE(form.Monitor->MonitorInFront(), form.Monitor->RXData);
    form.SendLog->miStopLogClick();
    QFile log(dir.filePath(QStringLiteral("log.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 9);
}

void TestTraffic::findStepsThroughLines()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    const QByteArrayList lines = {"GPRMC,1", "WIMWV,2", "GPRMC,3", "SDDPT,4", "GPRMC,5"};
    for (const QByteArray &l : lines)
        form.Connection->DispatchSentence(SimSentence(l));
    TMonitorView *view = form.Monitor->RXData;

    // Ctrl+F anywhere in the window goes to the find field.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    view->setFocus();
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(form.Monitor->edtFind->hasFocus());

    form.Monitor->edtFind->setText(QStringLiteral("gprmc")); // letter case does not matter
    QCOMPARE(form.Monitor->MatchCount(), 3);
    QTest::keyClick(form.Monitor->edtFind, Qt::Key_Return);
    QCOMPARE(view->SelectedLine(), 0);
    form.Monitor->FindNext();
    QCOMPARE(view->SelectedLine(), 2);
    form.Monitor->FindNext();
    QCOMPARE(view->SelectedLine(), 4);
    form.Monitor->FindNext(); // round again
    QCOMPARE(view->SelectedLine(), 0);
    QTest::keyClick(form.Monitor->edtFind, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(view->SelectedLine(), 4);

    // While paused, find works on what is shown.
    form.Monitor->btnPause->click();
    form.Connection->DispatchSentence(SimSentence("HCHDG,6"));
    form.Monitor->edtFind->setText(QStringLiteral("HCHDG"));
    QCOMPARE(form.Monitor->MatchCount(), 0);
    form.Monitor->FindNext();
    QCOMPARE(form.Monitor->MonitorInFront()->SelectedLine(), 4); // as it was
    form.Monitor->btnPause->click();
    QCOMPARE(form.Monitor->MatchCount(), 1);
    form.Monitor->FindNext();
    QCOMPARE(view->SelectedLine(), 5);

    // Escape empties the field; nothing is marked then.
    QTest::keyClick(form.Monitor->edtFind, Qt::Key_Escape);
    QVERIFY(form.Monitor->edtFind->text().isEmpty());
    QCOMPARE(form.Monitor->MatchCount(), 0);
}

QVL_TEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
