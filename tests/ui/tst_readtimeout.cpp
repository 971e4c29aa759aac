// The window's configuration read against a device that stops answering: it ends with the
// session's limits and message, keeps nothing half-read, and a device that answers reads as
// before (slowly, under a full-rate stream, or while the window's drain is held up).
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "sim/KestrimoSim.h"
#include "sim/SimTables.h"
#include "ui/MainForm.h"
#include "ui/config/ConfigTabs.h"
#include "ui/connection/Connection.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tables/TableTabs.h"

#include <QLabel>
#include <algorithm>
#include <iterator>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

namespace {

const QString NoResponse = QStringLiteral("Multiplexer does not respond");

// A device with something in every part of its configuration, so that any of it read shows.
void fillDevice(KestrimoSim &sim)
{
    sim.config().Options = 0x00004009;
    sim.config().PrioN2K = 3;
    sim.config().N2KOptions = 0x000000FF;
    sim.config().DevFunc = {2, 1, 1, 1, 1, 1};
    sim.tables() = SimTableCommands::DemoTables();
}

int tableRows(TMainForm &form)
{
    return form.Tables->RouteGrid->Count() + form.Tables->ModbusGrid->Count() + form.Tables->MobGrid->Count();
}

bool sameConfig(const TDeviceConfig &a, const TDeviceConfig &b)
{
    return a.Options == b.Options && a.N2KOptions == b.N2KOptions && a.PrioN2K == b.PrioN2K
        && a.RouteOut1 == b.RouteOut1 && a.BaudIn4Out1 == b.BaudIn4Out1 && a.TagSource == b.TagSource
        && std::equal(std::begin(a.DevFunc), std::end(a.DevFunc), std::begin(b.DevFunc))
        && std::equal(std::begin(a.DevInst), std::end(a.DevInst), std::begin(b.DevInst));
}

// Short limits, in place of the two and ten seconds.
void shortLimits(TMainForm &form)
{
    form.Connection->Session->ReadFirstTimeout = 150;
    form.Connection->Session->ReadTimeout = 600;
}

} // namespace

class TestReadTimeout : public QObject {
    Q_OBJECT
private slots:
    void stalledRead_data();
    void stalledRead();
    void answeringDeviceReads_data();
    void answeringDeviceReads();
    void heldDrainIsNoSilence();

private:
    TIsolatedSettings settings;
};

void TestReadTimeout::stalledRead_data()
{
    QTest::addColumn<QStringList>("omitted");
    const QStringList all = {"CF", "DR", "ID", "SP", "OP", "PR", "IN", "UI",
                             "NA", "ND", "NF", "NO", "FL", "MB", "MOB", "RDY"};
    QTest::newRow("version answered, configuration never") << all;
    QTest::newRow("stops halfway") << QStringList{"NF", "NO", "MB", "MOB", "RDY"};
    QTest::newRow("all but the end") << QStringList{"RDY"};
}

// The read times out with the session's message, once; the window stays closed and cleared,
// the tables empty, the model as it was before the read; a new read works once the device does.
void TestReadTimeout::stalledRead()
{
    QFETCH(QStringList, omitted);
    KestrimoSim sim;
    fillDevice(sim);
    for (const QString &type : omitted)
        sim.faults().Reports.insert(type, ReportFault::Omit);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    shortLimits(form);
    const TDeviceConfig before = form.Model.Config;
    ConnectNetwork(form, 2, sim.tcpPort());
    QVERIFY(form.Connection->ChannelOpen());
    QTRY_VERIFY(sim.received().contains(QStringLiteral("$PZRTCFQ")));

    QTRY_COMPARE(ui.Texts(), QStringList{NoResponse});
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
    QVERIFY(!form.Model.ConfigLoaded);
    QVERIFY(form.Connection->ChannelOpen());
    QVERIFY(form.Connection->btnReadConfig->isEnabled());
    QCOMPARE(tableRows(form), 0);
    QVERIFY(sameConfig(form.Model.Config, before));
    QCOMPARE(form.ConfigTabs->lblSAHost->text(), QStringLiteral("n/a"));
    QTest::qWait(300); // no second message
    QCOMPARE(ui.Texts().size(), 1);

    sim.faults().Reports.clear();
    ui.Clear();
    form.Connection->btnReadConfig->click();
    QTRY_VERIFY(form.ConfigTabs->ControlsEnabled);
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(ui.Texts().isEmpty());
    QCOMPARE(form.Model.Config.Options, sim.config().Options);
    QCOMPARE(form.Tables->RouteGrid->Count(), sim.tables().Routing.size());
}

void TestReadTimeout::answeringDeviceReads_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("at once") << 0 << false << false;
    QTest::newRow("slowly, within the first wait") << 100 << false << true;
    QTest::newRow("under a full-rate stream") << 0 << true << false;
}

// Whole reads end as they always have: window open, the device's configuration and tables,
// no message, no time-out left running.
void TestReadTimeout::answeringDeviceReads()
{
    QFETCH(int, delayMs);
    QFETCH(bool, stream);
    QFETCH(bool, shortened);
    KestrimoSim sim;
    fillDevice(sim);
    sim.faults().AnswerDelayMs = delayMs;
    if (stream)
        sim.setRate(KestrimoSim::MaxRate);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    if (shortened)
        shortLimits(form);
    ConnectNetwork(form, 2, sim.tcpPort());
    QVERIFY(form.Connection->ChannelOpen());
    QTRY_VERIFY_WITH_TIMEOUT(form.ConfigTabs->ControlsEnabled, 10000);
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QVERIFY(form.Model.ConfigLoaded);
    QVERIFY(ui.Texts().isEmpty());
    QCOMPARE(form.Model.Config.Options, sim.config().Options);
    QCOMPARE(form.Model.Config.N2KOptions, sim.config().N2KOptions);
    QCOMPARE(form.Tables->RouteGrid->Count(), sim.tables().Routing.size());
    QCOMPARE(form.Tables->ModbusGrid->Count(), sim.tables().Modbus.size());
    QCOMPARE(form.Tables->MobGrid->Count(), sim.tables().Mob.size());
    sim.setRate(0);
    QTest::qWait(200);
    QVERIFY(ui.Texts().isEmpty());
}

// Answers that wait in the queue while the window cannot drain (a message box open, a flood
// ahead of them) are no silence of the device: the limits pass, the read still ends whole.
void TestReadTimeout::heldDrainIsNoSilence()
{
    KestrimoSim sim;
    fillDevice(sim);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    shortLimits(form);
    ConnectNetwork(form, 2, sim.tcpPort());
    QVERIFY(form.Connection->ChannelOpen());
    HoldDrains(form);
    TConnection &c = *form.Connection;
    // The version answer, drained by hand, sends the configuration query.
    QVERIFY(QTest::qWaitFor([&] {
        c.NmeaReadTimerTimer();
        return c.CommandState == TDeviceSession::csReadConfig;
    }, 5000));
    // Every answer, up to the last, waits in the queue.
    auto answersWaiting = [&] {
        QMutexLocker lock(&c.Comm->Lock());
        const auto &queue = c.Comm->Queue();
        return !queue.empty() && queue.back().Line.startsWith("$PZRTRDY");
    };
    QTRY_VERIFY(answersWaiting());
    QTest::qWait(c.Session->ReadTimeout + 200); // both limits pass, their timer fires
    c.Session->TimeOutTimerTimer();
    QCOMPARE(c.CommandState, quint8(TDeviceSession::csReadConfig));
    QVERIFY(ui.Texts().isEmpty());

    QVERIFY(QTest::qWaitFor([&] {
        c.NmeaReadTimerTimer();
        return c.CommandState == 0;
    }, 5000));
    QVERIFY(form.ConfigTabs->ControlsEnabled);
    QVERIFY(ui.Texts().isEmpty());
    QCOMPARE(form.Model.Config.Options, sim.config().Options);
    QCOMPARE(form.Tables->MobGrid->Count(), sim.tables().Mob.size());
}

QVL_TEST_MAIN(TestReadTimeout)
#include "tst_readtimeout.moc"
