// Whole sessions against the simulated multiplexer, over loopback TCP and a pseudo-terminal.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/Lamp.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "core/Nmea.h"
#include "sim/KestrimoSim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>

#include <ctime>

namespace {

void connectTcp(TMainForm &form, KestrimoSim &sim)
{
    ConnectNetwork(form, 2, sim.tcpPort());
}

// A form whose port list offers the simulator's pseudo-terminal, with that port selected.
std::unique_ptr<TMainForm> formOnPty(TRecordingUi &ui, const QString &pty)
{
    qputenv("QVL_SERIAL_PORTS", pty.toLocal8Bit());
    auto form = std::make_unique<TMainForm>(&ui);
    qunsetenv("QVL_SERIAL_PORTS");
    form->Connection->cbPort->setCurrentIndex(form->Connection->cbPort->findText(pty));
    return form;
}

QStringList commandsOf(const KestrimoSim &sim)
{
    QStringList commands;
    for (const QString &line : sim.received())
        commands << line.section(QLatin1Char(','), 0, 0);
    return commands;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void readOverTcp();
    void readOverPseudoTerminal();
    void silentDevice();
    void garbageFromDevice();
    void speedSearchPicksAnsweredQuery();
    void disconnectDuringSpeedSearch();
    void speedSearchWaitsWithoutSpinning();
    void viewFilterByTagSource();
    void overflowLamps();
    void readThatNeverEnds();
    void brokenReportsFromDevice();

private:
    TIsolatedSettings settings;
};

void TestSession::readOverTcp()
{
    KestrimoSim sim;
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QCOMPARE(form.Connection->CommandState, quint8(3));
    QTRY_COMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(form.ConfigTabs->ControlsEnabled);
    QCOMPARE(commandsOf(sim), (QStringList{"$PZRTVER", "$PZRTCFQ"}));
    QCOMPARE(form.Model.DeviceName, sim.identity().DeviceName);
    QCOMPARE(form.StatusPanel(0)->text(), QStringLiteral("Device: ") + sim.identity().DeviceName);
    QCOMPARE(form.StatusPanel(1)->text(), QStringLiteral("Version: ") + sim.identity().FirmwareVersion);
    QCOMPARE(form.Model.Config.TagSource, sim.config().TagSource);
    QVERIFY(ui.Messages.isEmpty());
}

void TestSession::readOverPseudoTerminal()
{
    KestrimoSim sim;
    const QString pty = sim.startPty();
    QVERIFY(!pty.isEmpty());
    TRecordingUi ui;
    auto form = formOnPty(ui, pty);
    QVERIFY(form->Connection->cbPort->currentIndex() >= 3);
    form->Connection->btnConnectClick();
    QVERIFY(form->Connection->ChannelOpen());
    QCOMPARE(form->Connection->Comm->Kind(), quint8(1));
    QTRY_COMPARE(form->Connection->CommandState, quint8(0));
    QVERIFY(form->ConfigTabs->ControlsEnabled);
    QCOMPARE(commandsOf(sim), (QStringList{"$PZRTVER", "$PZRTCFQ"}));
    form->Connection->btnConnectClick();
    QVERIFY(!form->Connection->ChannelOpen());
    QVERIFY(ui.Messages.isEmpty());
}

void TestSession::silentDevice()
{
    KestrimoSim sim;
    sim.faults().Silent = true;
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QTRY_COMPARE_WITH_TIMEOUT(ui.Texts(), QStringList{QStringLiteral("Multiplexer does not respond")}, 5000);
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
    QVERIFY(form.Connection->btnReadConfig->isEnabled());
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
}

void TestSession::garbageFromDevice()
{
    KestrimoSim sim;
    sim.faults().MalformedStream = true;
    sim.setRate(400);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    for (int i = 0; i < 20; ++i)
        sim.sendMalformed(SimTraffic::Malformed(i % SimTraffic::MalformedKinds));
    QTRY_VERIFY(form.ConfigTabs->ControlsEnabled);
    QTest::qWait(500);
    QVERIFY(form.Monitor->RXData->LineCount() > 0);
    for (int i = 0; i < form.Monitor->RXData->LineCount(); ++i)
        QVERIFY(form.Monitor->RXData->Line(i).size() <= 126); // never more than a line can hold
}

void TestSession::speedSearchPicksAnsweredQuery()
{
    KestrimoSim sim;
    sim.setRate(0); // any sentence ends the search, so the device is quiet but for its answer
    sim.faults().AnswerNth = 3;
    const QString pty = sim.startPty();
    TRecordingUi ui;
    auto form = formOnPty(ui, pty);
    form->Connection->cbBaudHost->setCurrentIndex(9); // "Automatic"
    form->Connection->btnConnectClick();              // returns when the search has ended
    QCOMPARE(form->Connection->cbBaudHost->currentIndex(), 6); // the third query went out at 230400
    QTRY_COMPARE(form->Connection->CommandState, quint8(0));
    QVERIFY(form->ConfigTabs->ControlsEnabled);
    QVERIFY(!form->Connection->Session->ABTimer->isActive());
}

void TestSession::disconnectDuringSpeedSearch()
{
    KestrimoSim sim;
    sim.setRate(0);
    sim.faults().AnswerNth = 1000; // never answers at any speed
    const QString pty = sim.startPty();
    TRecordingUi ui;
    auto form = formOnPty(ui, pty);
    form->Connection->cbBaudHost->setCurrentIndex(9);
    QTimer::singleShot(500, form.get(), [&] { form->Connection->btnConnectClick(); });
    form->Connection->btnConnectClick();
    QVERIFY(!form->Connection->ChannelOpen());
    QCOMPARE(form->Connection->CommandState, quint8(0));
    QVERIFY(!form->Connection->Session->ABTimer->isActive());
    QCOMPARE(form->Connection->btnConnect->text(), QStringLiteral("Connect"));
    QTest::qWait(300);
    QVERIFY(ui.Messages.isEmpty());
}

// The search waits in the event loop between its ticks: a device that never answers costs
// the program almost no processor time for the two seconds of the search.
void TestSession::speedSearchWaitsWithoutSpinning()
{
    KestrimoSim sim;
    sim.setRate(0);
    sim.faults().AnswerNth = 1000;
    const QString pty = sim.startPty();
    TRecordingUi ui;
    auto form = formOnPty(ui, pty);
    form->Connection->cbBaudHost->setCurrentIndex(9);
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpuBefore = std::clock();
    form->Connection->btnConnectClick(); // returns when the last speed has been tried
    const double cpuMs = double(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC;
    const qint64 wallMs = wall.elapsed();
    QCOMPARE(form->Connection->Session->Speed->AutoBaudIndex(), -1);
    QVERIFY2(wallMs >= 1500, qPrintable(QString::number(wallMs)));
    QVERIFY2(cpuMs < wallMs * 0.5, qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpuMs).arg(wallMs)));
    form->Connection->btnConnectClick();
}

void TestSession::viewFilterByTagSource()
{
    KestrimoSim sim;
    sim.setRate(300);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QTRY_VERIFY(form.ConfigTabs->ControlsEnabled);
    form.Monitor->chbTAGShow->setChecked(true);
    form.Monitor->cbViewFilter->setCurrentIndex(2); // "Input 2"
    form.Monitor->cbViewFilterChange();
    QTRY_VERIFY(TestBit(sim.config().Options, 12) || sim.received().contains("$PZRTOP,C,12,1"));
    QTest::qWait(300);
    form.Monitor->btnClearClick();
    QTest::qWait(700);
    int tagged = 0;
    for (int i = 0; i < form.Monitor->RXData->LineCount(); ++i) {
        const QByteArray line = form.Monitor->RXData->Line(i).toLatin1() + "\r\n";
        QByteArray tag;
        if (!ExtractTagBlock(line, tag))
            continue;
        const int source = GetTagSource(tag, form.Model.Config.TagSource.toLatin1());
        QVERIFY2(source == 2 || source == -1, line.constData());
        tagged += source == 2;
    }
    QVERIFY(tagged > 0);

    form.Monitor->cbViewFilter->setCurrentIndex(0);
    form.Monitor->cbViewFilterChange();
    QTRY_VERIFY(sim.received().last().startsWith(QStringLiteral("$PZRTOP,C,")));
}

void TestSession::overflowLamps()
{
    KestrimoSim sim;
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QTRY_VERIFY(form.ConfigTabs->ControlsEnabled);
    sim.sendOverflow(2);
    QTRY_VERIFY(form.Monitor->ldOverflow2->IsOn());
    QVERIFY(!form.Monitor->ldOverflow1->IsOn());
    QTRY_VERIFY(!form.Monitor->ldOverflow2->IsOn()); // off again within the lamp period
}

// The device never sends its end of answers: the window stays disabled but a new read can be
// started, and it succeeds once the device behaves.
void TestSession::readThatNeverEnds()
{
    KestrimoSim sim;
    sim.faults().Reports.insert(QStringLiteral("RDY"), ReportFault::Omit);
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QTRY_VERIFY(sim.received().contains(QStringLiteral("$PZRTCFQ")));
    QTest::qWait(2500); // past the first wait; the device has answered, so the whole limit runs
    QCOMPARE(form.Connection->CommandState, quint8(4));
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
    QVERIFY(form.Connection->btnReadConfig->isEnabled());
    QVERIFY(ui.Messages.isEmpty());

    sim.faults().Reports.clear();
    form.Connection->btnReadConfig->click();
    QTRY_COMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(form.ConfigTabs->ControlsEnabled);
}

// Reports with a field that is no number, one with a missing field, one not marked "R": one
// message per failing report, the read goes on and ends with the window open.
void TestSession::brokenReportsFromDevice()
{
    KestrimoSim sim;
    sim.faults().Reports.insert(QStringLiteral("PR"), ReportFault::NonNumeric);
    sim.faults().Reports.insert(QStringLiteral("SP"), ReportFault::Short);
    sim.faults().Reports.insert(QStringLiteral("OP"), ReportFault::NotR);
    sim.config().Options = 0x4000; // would show the Modbus tab if the report were taken
    QVERIFY(sim.startTcp() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    connectTcp(form, sim);
    QTRY_VERIFY(form.ConfigTabs->ControlsEnabled);
    const QStringList texts = ui.Texts();
    QCOMPARE(texts.size(), 2);
    for (const QString &t : texts)
        QVERIFY2(t.startsWith(QStringLiteral("Error in received parameter:\r$PZRT")), qPrintable(t));
    QVERIFY(texts[0].contains(QStringLiteral("PZRTSP")) || texts[1].contains(QStringLiteral("PZRTSP")));
    QCOMPARE(form.Model.Config.Options, 0u);
}

QVL_TEST_MAIN(TestSession)
#include "tst_session.moc"
