// Reading and writing a whole configuration without a window, against the simulated device.
#include "core/Comms.h"
#include "core/ConfigSentences.h"
#include "core/Session.h"
#include "sim/KestrimoSim.h"
#include "support/Ports.h"
#include "support/TestEnv.h"

#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTest>

// Runs a configuration session against a simulator in the same process and checks both directions:
// what a read puts into the snapshot, and what a write sends and changes. The tests set up the
// simulator first, open a TComm to it, then build the session on that connection; the UDP test
// does without the simulator and talks to itself. A failed read shows in Error(), while a damaged
// single report only adds to Problems() and the read still succeeds. LineSink lets a test watch
// the incoming lines while the session works.
class TestConfigSession : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first test function. Without it a proxy configured for the application could
    // catch the connections to 127.0.0.1.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void readOverTcpAndPty_data();
    void readOverTcpAndPty();
    void failures_data();
    void failures();
    void ownQueryIsNoAnswer();
    void brokenReportIsKeptAsProblem();
    void writeBackInOrder();

private:
    TIsolatedSettings settings; // shortens the pauses
};

void TestConfigSession::readOverTcpAndPty_data()
{
    QTest::addColumn<bool>("pty");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

// Sets values in the simulator, reads them back through a real connection and compares with the
// literals, so a value lost or moved to a neighbouring field shows up.
void TestConfigSession::readOverTcpAndPty()
{
    QFETCH(bool, pty);
    KestrimoSim sim;
    sim.setRate(200); // live data between the answers
    SimConfig &c = sim.config();
    c.BaudIn2 = 4;
    c.TalkerId[1] = QStringLiteral("II");
    c.RouteOut2 = 0x13;
    c.Options = 0x00104809;
    c.DevInst = {9, 8, 7, 6, 5, 4};
    // The second and fourth columns are hexadecimal, the last is decimal: "81" comes back as mask
    // 0x81, but "35" as address 35.
    sim.tables().Routing << QStringList{"GPRMC", "01", "0", "30", "255"}
                         << QStringList{"IIMWV", "81", "5", "01", "35"};
    sim.tables().Modbus << QStringList{"1", "100", "H", "I", "R", "0", "P", "XDR1", "C", "00"};
    sim.tables().Mob << QStringList{"235012345", "A"};
    // Declared after the simulator and before the session, so that a failing check, which returns
    // at once, destroys session, connection and simulator in that order.
    TComm comm;
    if (pty) {
        const QString path = sim.startPty();
        QVERIFY(!path.isEmpty());
        // Open returns the kind of connection it was asked for, here 1; the comparison is the
        // check for success.
        QCOMPARE(comm.Open(1, path, 7), quint8(1));
    } else {
        const quint16 port = sim.startTcp();
        QVERIFY(port != 0);
        QCOMPARE(comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0), quint8(3));
    }
    TConfigSession session(comm);
    int dataLines = 0;
    session.LineSink = [&](const QByteArray &line) { dataLines += !line.contains("PZRT"); };
    QVERIFY2(session.Read(), qPrintable(session.Error()));
    const TDeviceSnapshot &s = session.Snapshot();
    QCOMPARE(s.Identity.DeviceName, sim.identity().DeviceName);
    QCOMPARE(s.Identity.SerialNumber, sim.identity().SerialNumber);
    QCOMPARE(s.Identity.FirmwareVersion, sim.identity().FirmwareVersion);
    QCOMPARE(s.Config.BaudIn2, 4);
    QCOMPARE(s.Config.TalkerId[1], QStringLiteral("II"));
    QCOMPARE(s.Config.RouteOut2, 0x13u);
    QCOMPARE(s.Config.Options, 0x00104809u);
    QCOMPARE(s.Config.DevInst[0], 9);
    QCOMPARE(s.Config.DevInst[5], 4);
    // Not set above: c still refers to the simulator's configuration, so this compares with the
    // simulator's own default.
    QCOMPARE(s.Config.TagSource, c.TagSource);
    QCOMPARE(s.SourceAddresses[0], QStringLiteral("35"));
    QCOMPARE(s.Tables.Routes.size(), 2);
    QCOMPARE(s.Tables.Routes[1].Sentence, QStringLiteral("IIMWV"));
    // QCOMPARE wants the same type on both sides, hence the casts.
    QCOMPARE(s.Tables.Routes[1].InputMask, quint8(0x81));
    QCOMPARE(s.Tables.Routes[1].Divisor, quint8(5));
    QCOMPARE(s.Tables.Routes[1].SourceAddress, quint8(35));
    QCOMPARE(s.Tables.Routes[0].SourceAddress, quint8(255));
    QCOMPARE(s.Tables.Modbus.size(), 1);
    QCOMPARE(s.Tables.Modbus[0].XdrType, QStringLiteral("P"));
    QVERIFY(s.Tables.Modbus[0].RFlag);
    QCOMPARE(s.Tables.Mob.size(), 1);
    QCOMPARE(s.Tables.Mob[0].Mmsi, QStringLiteral("235012345"));
    // A successful Read alone does not prove this, as it also returns true after a report it could
    // not use.
    QVERIFY(session.Problems().isEmpty());
    QVERIFY(sim.received().contains(QStringLiteral("$PZRTCFQ")));
    Q_UNUSED(dataLines);
}

void TestConfigSession::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // The second column is a regular expression searched for within the error text, so
    // "lost|closed" accepts either word.
    QTest::newRow("silent") << "silent" << "Multiplexer does not respond";
    QTest::newRow("no RDY") << "no RDY" << "Multiplexer does not respond";
    QTest::newRow("old firmware") << "old firmware" << "old firmware";
    QTest::newRow("other family") << "other family" << "does not support";
    QTest::newRow("connection lost") << "connection lost" << "lost|closed";
}

void TestConfigSession::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    KestrimoSim sim;
    sim.setRate(0);
    // The names must match the rows of failures_data exactly; an unknown name would leave the
    // simulator healthy and Read would succeed.
    if (fault == u"silent")
        sim.faults().Silent = true;
    else if (fault == u"no RDY")
        sim.faults().Reports[QStringLiteral("RDY")] = ReportFault::Omit;
    else if (fault == u"old firmware")
        sim.identity().FirmwareVersion = QStringLiteral("2.3.9");
    else if (fault == u"other family")
        sim.identity().Capabilities = 0x2010;
    const quint16 port = sim.startTcp();
    TComm comm;
    QCOMPARE(comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0), quint8(3));
    TConfigSession session(comm);
    // The rows without an answer end only when the time is up, so these limits decide how long
    // they take.
    session.AnswerTimeout = 500;
    session.ReadTimeout = 1000;
    // Stopped only after Open has succeeded, so the loss hits an existing connection and not the
    // attempt to connect.
    if (fault == u"connection lost")
        sim.stop();
    QVERIFY(!session.Read());
    QVERIFY2(session.Error().contains(QRegularExpression(error)), qPrintable(session.Error()));
}

// Over UDP to our own port the query comes straight back: that is no device answering.
void TestConfigSession::ownQueryIsNoAnswer()
{
    TComm comm;
    QCOMPARE(comm.Open(2, QStringLiteral("127.0.0.1:%1").arg(FreeUdpPort()), 0), quint8(2));
    TConfigSession session(comm);
    session.AnswerTimeout = 300;
    int echoes = 0;
    session.LineSink = [&](const QByteArray &line) { echoes += line.startsWith("$PZRTVER"); };
    QVERIFY(!session.Read());
    QCOMPARE(session.Error(), QStringLiteral("Multiplexer does not respond"));
    // One echo shows that the query did come back and was turned down as an answer, and that it
    // was sent only once.
    QCOMPARE(echoes, 1);
}

void TestConfigSession::brokenReportIsKeptAsProblem()
{
    KestrimoSim sim;
    sim.setRate(0);
    sim.faults().Reports[QStringLiteral("SP")] = ReportFault::NonNumeric;
    const quint16 port = sim.startTcp();
    TComm comm;
    QCOMPARE(comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0), quint8(3));
    TConfigSession session(comm);
    QVERIFY2(session.Read(), qPrintable(session.Error()));
    QCOMPARE(session.Problems().size(), 1);
    // The problem text carries the message, a CR and then the raw report. The comparison stops
    // before the report's values.
    QVERIFY(session.Problems()[0].startsWith(QStringLiteral("Error in received parameter:\r$PZRTSP,R,")));
    QCOMPARE(session.Snapshot().Config.Options, sim.config().Options); // the rest was read
}

// The change commands go out in the order a loaded file sends them, and the device takes them.
void TestConfigSession::writeBackInOrder()
{
    KestrimoSim sim;
    sim.setRate(0);
    const quint16 port = sim.startTcp();
    TComm comm;
    QCOMPARE(comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0), quint8(3));
    TDeviceSnapshot s;
    TDeviceConfig &c = s.Config;
    c.PrioTimeout = 2;
    c.BaudIn1 = 1;
    c.BaudIn4Out1 = 4;
    c.BaudOut2 = 3;
    c.ModeIn[2] = 1;
    c.PrioIn[0] = 4;
    c.TalkerId[0] = QStringLiteral("GP");
    c.RouteOut1 = 0x03;
    c.RouteOut2 = 0x9F;
    c.Options = 0x00004000;
    c.N2KOptions = 0x8B;
    c.DevFunc[1] = 2;
    c.DevInst[1] = 7;
    s.Tables.Routes << TRouteRow{QStringLiteral("GPRMC"), 0x01, 0, 0x30, 255};
    TConfigSession session(comm);
    // Leaves only the commands of Write in the list, so that the count and the positions below
    // hold.
    sim.clearReceived();
    QVERIFY2(session.Write(s), qPrintable(session.Error()));
    // The commands travel through a socket, so the simulator may still be taking them in when
    // Write returns; this keeps the event loop running until all 13 are there.
    QTRY_COMPARE(sim.received().size(), 13);
    QStringList addresses;
    for (const QString &line : sim.received())
        addresses << line.section(QLatin1Char(','), 0, 0);
    // $PZRTFL appears twice for one route, the second carrying the row itself, and $PZRTMB goes
    // out although the Modbus table is empty.
    QCOMPARE(addresses, (QStringList{"$PZRTCF", "$PZRTSP", "$PZRTIN", "$PZRTPR", "$PZRTID", "$PZRTDR",
                                     "$PZRTOP", "$PZRTNO", "$PZRTNF", "$PZRTND", "$PZRTFL", "$PZRTFL",
                                     "$PZRTMB"}));
    QCOMPARE(sim.received()[11], QStringLiteral("$PZRTFL,C,GPRMC,01,0,30,255"));
    // The empty field stands where the host speed would be, and 2 is PrioTimeout. The device
    // leaves a value alone when its field is empty, which the BaudHost check below confirms.
    QCOMPARE(sim.received().first(), QStringLiteral("$PZRTCF,C,,2"));
    QCOMPARE(sim.config().PrioTimeout, 2);
    QCOMPARE(sim.config().BaudHost, 3); // the host port keeps its speed
    QCOMPARE(sim.config().BaudIn4Out1, 4);
    QCOMPARE(sim.config().RouteOut1, 0x03u);
    QCOMPARE(sim.config().Options, 0x00004000u);
    QCOMPARE(sim.config().DevInst[1], 7);
    QCOMPARE(sim.config().TalkerId[0], QStringLiteral("GP"));
}

// Creates a QCoreApplication, which gives the sockets an event loop without needing a display.
QTEST_GUILESS_MAIN(TestConfigSession)
#include "tst_configsession.moc"
