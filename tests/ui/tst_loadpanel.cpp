// The output load beside the routing grid as an installer reads it: figures that do not
// mislead, from the table the device holds, with advice that can be read and followed.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "sim/SimSentences.h"
#include "ui/Lamp.h"
#include "ui/MainForm.h"
#include "ui/tables/BaseGrid.h"
#include "ui/traffic/LoadBudgetPanel.h"
#include "ui/traffic/TrafficInsight.h"

#include <QLabel>
#include <QTabWidget>

namespace {

const QByteArray Rmc = "GPRMC,120000.00,A,5008.3906,N,00501.8212,W,6.3,235.3,221226,2.1,E,A";

QByteArray fromInput1(QByteArrayView body) { return SimTagBlock("s:KM3-1") + SimSentence(body); }

// Ten seconds of line at ten a second, on the form's own test clock.
void feed(TMainForm &form, qint64 &now, const QByteArray &line)
{
    for (const qint64 end = now + 10000; now < end; now += 100)
        form.Connection->DispatchSentence(line);
    form.Traffic->RecomputeBudget();
}

} // namespace

class TestLoadPanel : public QObject {
    Q_OBJECT
private slots:
    void unknownSourceIsNotZero();
    void divisorsFromTheDevicesTable();
    void adviceReadsWhole();
    void bothOutputsAdviceFits();
    void noDataAfterDisconnect();

private:
    TIsolatedSettings settings;
};

void TestLoadPanel::unknownSourceIsNotZero()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.BaudIn4Out1 = 0; // 4800 baud: 480 ch/s
    form.Model.Config.RouteOut1 = 0x01;
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    // No TAG blocks: GPRMC may come from input 1, which output 1 takes.
    feed(form, now, SimSentence(Rmc));
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    const double upTo = 100.0 * 10 * SimSentence(Rmc).size() / 480.0;
    QCOMPARE(panel->Bar(1)->Text(), QStringLiteral("up to %1 %").arg(upTo, 0, 'f', 0));
    QCOMPARE(panel->Bar(1)->Level(), blOver);
    QVERIFY(panel->Advice(1).contains(QStringLiteral("tick \"TAG Blocks\"")));
    QVERIFY(panel->Advice(1).startsWith(QStringLiteral("Raise output 1 to 9600 baud.")));

    // Slower: green by the "up to" figure, and an overflow report says what is known.
    form.Model.Config.BaudIn4Out1 = 2; // 1920 ch/s
    form.Connection->DispatchSentence(SimSentence("PZRTOV,1"));
    form.Traffic->RecomputeBudget();
    QCOMPARE(panel->Bar(1)->Level(), blNormal);
    QVERIFY(panel->Advice(1).startsWith(QStringLiteral("Output 1 overflowed at an estimated up to ")));
    QVERIFY(!panel->Advice(1).contains(QStringLiteral("estimated 0 %")));
    QCOMPARE(form.Monitor->ldOverflow1->toolTip(), panel->Advice(1));
}

void TestLoadPanel::divisorsFromTheDevicesTable()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    // The device's table: GPRMC from input 1 to output 2 and PC, a fifth of them.
    form.Connection->CommandState = 4;
    device.Send(SimSentence("PZRTFL,R,GPRMC,01,5,22,255") + SimSentence("PZRTRDY"));
    QTRY_COMPARE(form.Connection->CommandState, quint8(0));
    QCOMPARE(form.Tables->RouteGrid->Count(), 1);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.BaudOut2 = 1; // 9600 baud: 960 ch/s
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    const QByteArray line = fromInput1(Rmc);
    feed(form, now, line); // what the host got has been divided already
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    const double measured = 10.0 * line.size();
    QCOMPARE(form.Traffic->Budget()[1].Load, measured);
    const QString stored = panel->Bar(2)->Text();
    QCOMPARE(panel->PendingText(2), QString());

    // PC unticked in the grid, not stored: the device still divides as before and sends the same.
    form.Tables->RouteGrid->Clear();
    form.Tables->RouteGrid->Add(QStringLiteral("GPRMC"), QStringLiteral("5"), 0x01, 0x02, 255, true);
    form.Traffic->RecomputeBudget();
    QCOMPARE(form.Traffic->Budget()[1].Load, measured);
    QCOMPARE(panel->Bar(2)->Text(), stored);
    QCOMPARE(panel->PendingText(2), QStringLiteral("Store List leaves it as it is."));

    // The divisor edited to 2: shown as what Store List would make of it.
    form.Tables->RouteGrid->Clear();
    form.Tables->RouteGrid->Add(QStringLiteral("GPRMC"), QStringLiteral("2"), 0x01, 0x02, 255, true);
    form.Traffic->RecomputeBudget();
    QCOMPARE(panel->Bar(2)->Text(), stored);
    QVERIFY(form.Traffic->PendingBudget());
    QCOMPARE((*form.Traffic->PendingBudget())[1].Load, measured * 5 / 2);
    QCOMPARE(panel->PendingText(2), QStringLiteral("After Store List: %1").arg(BudgetPercentText(
                                                                                 (*form.Traffic->PendingBudget())[1])));

    // Stored: the device holds it now, and the rates measured through the old table say what
    // the new one sends, until they have gone by.
    const QString after = panel->PendingText(2).mid(QStringLiteral("After Store List: ").size());
    form.Tables->btnRouteStoreClick();
    QTRY_VERIFY(device.Lines.contains("$PZRTFL,C,GPRMC,01,2,02,255\r\n"));
    form.Traffic->RecomputeBudget();
    QCOMPARE(form.Traffic->Budget()[1].Load, measured * 5 / 2);
    QCOMPARE(panel->Bar(2)->Text(), after);
    QCOMPARE(panel->PendingText(2), QString());
    QVERIFY(!form.Traffic->PendingBudget());
}

void TestLoadPanel::adviceReadsWhole()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.BaudIn4Out1 = 4; // 57600
    form.Model.Config.BaudOut2 = 0;    // 4800: 480 ch/s
    form.Model.Config.RouteOut2 = 0x01;
    form.PageControl->setCurrentWidget(form.Tables->tabRouting);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    feed(form, now, fromInput1(Rmc));
    form.Connection->DispatchSentence(SimSentence("PZRTOV,2"));
    form.Traffic->RecomputeBudget();
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QTRY_VERIFY(panel->isVisible());

    // The longest advice there is: a report, a cut by the input's box, a speed.
    const QString advice = panel->Advice(2);
    QCOMPARE(advice, QStringLiteral("Output 2 overflowed. Cut GPRMC In 1 (untick \"To Output\" 2 of In 1) or raise "
                                    "output 2 to 19200 baud."));
    auto *label = panel->findChild<QLabel *>(QStringLiteral("lblLoadAdviceOut2"));
    QVERIFY(label);
    // Whole, wrapped rather than cut; under the output's title it need not name the output.
    QCOMPARE(label->text(), QString(advice).replace(QStringLiteral("Output 2 overflowed"), QStringLiteral("Overflowed")));
    QVERIFY(label->wordWrap());
    QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(label->geometry().bottom() < panel->height());
    QVERIFY(panel->rect().contains(label->geometry()));

    // Contributor figures carry their unit.
    QVERIFY(!panel->Top(2)->Rows().isEmpty());
    QVERIFY(panel->Top(2)->Rows().first().second.endsWith(QStringLiteral(" ch/s")));

    // Under Modbus output 2 has nothing to list.
    form.Model.Config.Options |= 1u << 14;
    form.Traffic->RecomputeBudget();
    QVERIFY(panel->Top(2)->Rows().isEmpty());
    QCOMPARE(panel->Bar(2)->Text(), QStringLiteral("not in use (Modbus)"));
    QVERIFY(panel->Advice(2).isEmpty());
}

void TestLoadPanel::bothOutputsAdviceFits()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.BaudIn4Out1 = 0; // both at 4800 baud
    form.Model.Config.BaudOut2 = 0;
    form.Model.Config.RouteOut1 = 0x8f;
    form.Model.Config.RouteOut2 = 0x8f;
    form.PageControl->setCurrentWidget(form.Tables->tabRouting);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    // Many sentences from every input, both outputs far over and reported so: many routes to cut.
    for (const qint64 end = now + 10000; now < end; now += 100) {
        for (const char *tag : {"s:KM3-1", "s:KM3-2", "s:KM3-3", "s:KM3-4", "s:KM3=012"})
            for (const char *body : {"GPRMC,1,2,3,4,5,6,7,8", "WIMWV,1,2,3,4", "SDDPT,1,2"})
                form.Connection->DispatchSentence(SimTagBlock(tag) + SimSentence(body));
    }
    form.Connection->DispatchSentence(SimSentence("PZRTOV,3"));
    form.Traffic->RecomputeBudget();
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QTRY_VERIFY(panel->isVisible());
    for (int o = 1; o <= 2; ++o) {
        QCOMPARE(panel->Bar(o)->Level(), blOver);
        auto *label = panel->findChild<QLabel *>(QStringLiteral("lblLoadAdviceOut%1").arg(o));
        QVERIFY(label && label->isVisible());
        QVERIFY(label->text().startsWith(QStringLiteral("Overflowed. Cut ")));
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY2(panel->rect().contains(label->geometry()), qPrintable(label->text()));
    }
}

void TestLoadPanel::noDataAfterDisconnect()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Model.Config.TagSource = QStringLiteral("KM3");
    form.Model.Config.RouteOut1 = 0x01;
    qint64 now = 0;
    form.Traffic->SetClock([&now] { return now; });
    feed(form, now, fromInput1(Rmc));
    TLoadBudgetPanel *panel = form.Traffic->BudgetPanel();
    QVERIFY(panel->Bar(1)->Text().endsWith(QLatin1Char('%')));
    QVERIFY(!panel->Top(1)->Rows().isEmpty());

    form.Connection->btnConnectClick(); // Disconnect
    QVERIFY(!form.Connection->ChannelOpen());
    // A line still queued when the channel closed brings no figures back.
    form.Connection->DispatchSentence(fromInput1(Rmc));
    form.Traffic->RecomputeBudget();
    for (int o = 1; o <= 2; ++o) {
        QCOMPARE(panel->Bar(o)->Text(), QStringLiteral("no data"));
        QVERIFY(panel->Top(o)->Rows().isEmpty());
        QVERIFY(panel->Advice(o).isEmpty());
    }
    QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("lblLoadAdviceOut1"))->text(),
             QStringLiteral("No data: not connected."));
    QVERIFY(form.Monitor->ldOverflow1->toolTip().isEmpty());
}

QVL_TEST_MAIN(TestLoadPanel)
#include "tst_loadpanel.moc"
