// The traffic insight under a user's and a device's abuse: a screen too small for the tool windows
// beside the main window, reports that come after the channel closed, a panel as narrow as the
// window leaves it.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/traffic/LoadBudgetPanel.h"
#include "ui/traffic/Placement.h"
#include "ui/traffic/TrafficInsight.h"

#include <QLabel>
#include <QTabWidget>

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

const QByteArray Rmc = "GPRMC,120000.00,A,5008.3906,N,00501.8212,W,6.3,235.3,221226,2.1,E,A";

QByteArray fromInput1(QByteArrayView body) { return SimTagBlock("s:KM3-1") + SimSentence(body); }

// Seconds of line at ten a second, on the form's own test clock.
void feed(TMainForm &form, qint64 &now, const QByteArray &line, qint64 ms = 10000)
{
    for (const qint64 end = now + ms; now < end; now += 100)
        form.Connection->DispatchSentence(line);
    form.Traffic->RecomputeBudget();
}

} // namespace

class TestTrafficReview : public QObject {
    Q_OBJECT
private slots:
    void noRoomBesideKeepsTheMenuReachable_data();
    void noRoomBesideKeepsTheMenuReachable();
    void overflowReportAfterDisconnectIsNotTheNextConnections();
    void titlesReadWholeBesideTheGrid();

private:
    TIsolatedSettings settings;
};

void TestTrafficReview::noRoomBesideKeepsTheMenuReachable_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("size");
    // The main window where it opens, frame included; the statistics windows as large as they open.
    const QRect wide(0, 0, 1366, 768), narrow(0, 0, 1024, 768);
    const QRect onWide(259, 99, 848, 570), onNarrow(88, 99, 848, 570);
    QTest::newRow("1366x768, Statistics") << wide << onWide << QSize(359, 315);
    QTest::newRow("1366x768, Sentence Statistics") << wide << onWide << QSize(622, 466);
    QTest::newRow("1024x768, Statistics") << narrow << onNarrow << QSize(359, 315);
    QTest::newRow("1024x768, Sentence Statistics") << narrow << onNarrow << QSize(622, 466);
}

void TestTrafficReview::noRoomBesideKeepsTheMenuReachable()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, main);
    QFETCH(QSize, size);
    // Its menu bar under the title bar, the View Options column beside the monitor.
    const QRect menu(main.left() + 1, main.top() + 20, main.width() - 2, 18);
    const QRect viewOptions(main.right() - 91, main.top() + 44, 86, 210);
    const QRect placed(PlaceBeside(size, main, screen, viewOptions, {}, menu), size);
    // The window stays on top: over the menu bar it would leave the Tools menu out of reach.
    QVERIFY2(!placed.intersects(menu), qPrintable(QStringLiteral("placed at %1,%2").arg(placed.x()).arg(placed.y())));
    QVERIFY(!placed.intersects(viewOptions));
    QVERIFY(screen.contains(placed));
}

void TestTrafficReview::overflowReportAfterDisconnectIsNotTheNextConnections()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.RouteOut1 = 0x01;
    form.Model.Config.BaudIn4Out1 = 4; // 57600: far from full
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    feed(form, now, fromInput1(Rmc));

    form.Connection->btnConnectClick(); // Disconnect
    QVERIFY(!form.Connection->ChannelOpen());
    // Still queued when the channel closed: the old connection's report.
    form.Connection->DispatchSentence(SimSentence("PZRTOV,3"));
    now += 500;

    TLoopbackDevice next;
    QVERIFY(ConnectToLoopback(form, next));
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.RouteOut1 = 0x01;
    form.Model.Config.BaudIn4Out1 = 4;
    feed(form, now, fromInput1(Rmc), 2000); // within the time a report is shown
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QCOMPARE(panel->Bar(1)->Level(), blNormal);
    QVERIFY2(!panel->Advice(1).contains(QStringLiteral("overflowed")), qPrintable(panel->Advice(1)));
    QVERIFY2(!panel->Advice(2).contains(QStringLiteral("overflowed")), qPrintable(panel->Advice(2)));

    // A report of the connection that is open now still counts.
    form.Connection->DispatchSentence(SimSentence("PZRTOV,1"));
    form.Traffic->RecomputeBudget();
    QVERIFY(panel->Advice(1).startsWith(QStringLiteral("Output 1 overflowed")));
}

void TestTrafficReview::titlesReadWholeBesideTheGrid()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.BaudIn4Out1 = 3; // 38400
    form.Model.Config.BaudOut2 = 5;    // 115200
    form.Model.Config.RouteOut1 = 0x01;
    form.Model.Config.RouteOut2 = 0x01;
    form.PageControl->setCurrentWidget(form.Tables->tabRouting);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    feed(form, now, fromInput1(Rmc));
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QTRY_VERIFY(panel->isVisible());
    for (int o = 1; o <= 2; ++o) {
        auto *title = panel->findChild<QLabel *>(QStringLiteral("lblLoadOut%1").arg(o));
        QVERIFY(title && title->isVisible());
        QVERIFY(title->text().contains(o == 1 ? QStringLiteral("38400") : QStringLiteral("115200")));
        // Whole on one line, or wrapped to as many as it takes: never cut at the panel's edge.
        const bool oneLine = title->sizeHint().width() <= title->width();
        QTRY_VERIFY2(oneLine || (title->wordWrap() && title->height() >= title->heightForWidth(title->width())),
                     qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(title->text()).arg(title->sizeHint().width())
                                    .arg(title->width())));
        QVERIFY(panel->rect().contains(title->geometry()));
    }
}

QVL_TEST_MAIN(TestTrafficReview)
#include "tst_traffic_review.moc"
