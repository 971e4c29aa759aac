// Traffic insight in the main window: the sentence statistics fed by the dispatcher.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "sim/SimSentences.h"
#include "ui/MainForm.h"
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

QVL_TEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
