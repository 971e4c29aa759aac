// Traffic insight in the main window: the sentence statistics fed by the dispatcher.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/Lamp.h"
#include "ui/tables/BaseGrid.h"
#include "ui/traffic/LoadBudgetPanel.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QAction>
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

private:
    TIsolatedSettings settings;
};

void TestTraffic::statisticsWindow()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Config.TagSource = QStringLiteral("KM3");
    form.miTrafficStats->trigger();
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
        form.DispatchSentence(line);
    window->Refresh();
    window->Model()->sort(TTrafficStatsModel::colSentence, Qt::AscendingOrder);
    QCOMPARE(rows(window->Model()),
             (QStringList{"unknown//1", "AIVDM/In 4/1", "GPGGA/NMEA 2000 (5)/1", "GPHDT/Conv./1", "GPRMC/In 1/2",
                          "GPRMC/In 2/1", "PZRTOV//1", "WIMWV/unknown/1"}));
    window->Model()->sort(TTrafficStatsModel::colCount, Qt::DescendingOrder);
    QVERIFY(rows(window->Model()).first().startsWith(QStringLiteral("GPRMC/In 1/2")));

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
    form.Config.TagSource = QStringLiteral("KM3");
    form.Config.BaudIn4Out1 = 4; // 57600: 5760 ch/s
    form.Config.BaudOut2 = 0;    // 4800: 480 ch/s
    form.Config.RouteOut1 = 0x01;
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    // Ten seconds of GPRMC from input 1 at 10 a second.
    const QByteArray rmc = tagged("KM3-1", "GPRMC,120000.00,A,5008.3906,N,00501.8212,W,6.3,235.3,221226,2.1,E,A");
    const int sentenceChars = int(rmc.size() - rmc.lastIndexOf('\\') - 1);
    for (; now < 10000; now += 100)
        form.DispatchSentence(rmc);

    form.Traffic->RecomputeBudget();
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), form.tabRouting);
    QCOMPARE(panel->Bar(1)->Level(), blNormal);
    QCOMPARE(panel->Bar(2)->Level(), blNormal);
    QCOMPARE(panel->Bar(2)->Text(), QStringLiteral("0 %"));
    QCOMPARE(form.Traffic->Budget()[0].Load, 10.0 * sentenceChars);

    // A route of GPRMC to output 2: the bar follows the table without further ado.
    QCOMPARE(form.RouteGrid->Add(QStringLiteral("GPRMC"), QString(), 0x01, 0x02, 255, true), 0);
    QTRY_COMPARE(panel->Bar(2)->Level(), blOver);
    QVERIFY(panel->Advice(2).startsWith(QStringLiteral("Cut GPRMC In 1 (row 1)")));
    // The row names the sentence: output 1 no longer gets it by the default route.
    QCOMPARE(panel->Bar(1)->Text(), QStringLiteral("0 %"));

    // An overflow report: the budget says which output, and so does the lamp's hint.
    form.DispatchSentence(SimSentence("PZRTOV,2"));
    QTRY_VERIFY(panel->Advice(2).startsWith(QStringLiteral("Output 2 overflowed. Cut GPRMC")));
    QCOMPARE(form.ldOverflow2->toolTip(), panel->Advice(2));
    QVERIFY(panel->Advice(1).isEmpty());

    // A faster output 2 carries it.
    form.Config.BaudOut2 = 5;
    form.Traffic->RecomputeBudget();
    QCOMPARE(panel->Bar(2)->Level(), blNormal);
}

QVL_TEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
