// The device session on its own, event-driven, fed by a drain of the test's own as the window's
// drain feeds it, against the simulated device over loopback TCP.
#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "sim/KestrimoSim.h"
#include "sim/SimBootloader.h"
#include "support/TestEnv.h"

#include <QMutexLocker>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

namespace {

// Hands the queued lines to the session until done() or ms run out, as a drain does.
template <typename Done> bool Drain(TComm &comm, TDeviceSession &session, Done &&done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
        std::deque<TQueuedLine> lines;
        {
            QMutexLocker lock(&comm.Lock());
            lines.swap(comm.Queue());
        }
        for (const TQueuedLine &l : lines)
            session.HandleLine(l.Line);
    }
    return true;
}

QList<int> Ints(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}

// A simulator without live data unless asked, a TCP channel to it, and a session on that channel.
struct TRig {
    TRig() { Sim.setRate(0); }
    // Starts the simulator and opens the channel; the session comes with it.
    bool Open()
    {
        const quint16 port = Sim.startTcp();
        if (port == 0 || Comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0) != 3)
            return false;
        Session = std::make_unique<TDeviceSession>(Comm);
        return true;
    }
    bool DrainUntilIdle() { return Drain(Comm, *Session, [this] { return !Session->Busy(); }); }
    KestrimoSim Sim;
    TComm Comm;
    std::unique_ptr<TDeviceSession> Session;
};

} // namespace

class TestDeviceSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void wholeReadTellsIdentityAnswersAndEnd();
    void refusedDevices_data();
    void refusedDevices();
    void speedSearch_data();
    void speedSearch();
    void modbusReadBackAfterStore();
    void databaseRead();
    void bootloaderHandOver();
    void bootloaderTimeOuts_data();
    void bootloaderTimeOuts();
    void readLimitCountsFromTheQuery();
    void ownerSetStates();
    void bareVersionQuery_data();
    void bareVersionQuery();

private:
    TIsolatedSettings settings;
};

void TestDeviceSession::wholeReadTellsIdentityAnswersAndEnd()
{
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.setRate(100);
    sim.config().Options = 0x00104809;
    sim.tables().Routing << QStringList{"GPRMC", "01", "0", "30", "255"};
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    QSignalSpy identified(&session, &TDeviceSession::identified);
    QSignalSpy answers(&session, &TDeviceSession::answerReceived);
    QSignalSpy read(&session, &TDeviceSession::configurationRead);
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QSignalSpy states(&session, &TDeviceSession::stateChanged);
    QVERIFY(session.Read());
    QCOMPARE(session.State(), quint8(TDeviceSession::csIdentify));
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(failed.size(), 0);
    QCOMPARE(identified.size(), 1);
    QCOMPARE(identified[0][0].value<TDeviceIdentity>().SerialNumber, sim.identity().SerialNumber);
    QCOMPARE(read.size(), 1);
    QCOMPARE(Ints(states), (QList<int>{3, 0, 4, 0}));
    QList<int> types = Ints(answers);
    QVERIFY(types.contains(stCF) && types.contains(stFL) && types.contains(stNA));
    QVERIFY(!types.contains(stRDY));
    QCOMPARE(session.Reading().Snapshot().Config.Options, 0x00104809u);
    QCOMPARE(session.Reading().Snapshot().Tables.Routes.size(), 1);
    QVERIFY(sim.received().contains(QStringLiteral("$PZRTVER")));
    QVERIFY(sim.received().contains(QStringLiteral("$PZRTCFQ")));
}

void TestDeviceSession::refusedDevices_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("caps");
    QTest::addColumn<QString>("error");
    QTest::newRow("old firmware") << "2.3.9" << 0xA010 << "old firmware (2.3.9)";
    QTest::newRow("other family") << "2.6.1" << 0x2010 << "does not support";
}

// A device this program does not configure is identified and then refused: no configuration query.
void TestDeviceSession::refusedDevices()
{
    QFETCH(QString, firmware);
    QFETCH(int, caps);
    QFETCH(QString, error);
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.identity().FirmwareVersion = firmware;
    sim.identity().Capabilities = quint16(caps);
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    QSignalSpy identified(&session, &TDeviceSession::identified);
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QVERIFY(session.Read());
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(identified.size(), 1);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0][0].toString().contains(error), qPrintable(failed[0][0].toString()));
    QTest::qWait(100);
    QVERIFY(!sim.received().contains(QStringLiteral("$PZRTCFQ")));
}

void TestDeviceSession::speedSearch_data()
{
    QTest::addColumn<int>("answerNth");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("found");
    QTest::newRow("third speed") << 3 << QList<int>{8, 7, 6} << 6;
    QTest::newRow("no speed") << 0 << QList<int>{8, 7, 6, 5, 4, 3, 2, 1, 0} << -1;
}

// From "Automatic" (9) down: one version query per speed, then the next speed; the first line
// ends it at the speed it came at, with that line, and after speed 0 the search gives up
// without a message.
void TestDeviceSession::speedSearch()
{
    QFETCH(int, answerNth);
    QFETCH(QList<int>, selected);
    QFETCH(int, found);
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    if (answerNth > 0)
        sim.faults().AnswerNth = answerNth;
    else
        sim.faults().Silent = true;
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    session.SpeedStepMs = 60;
    QSignalSpy speeds(session.Speed, &TSpeedSearch::speedSelected);
    QSignalSpy foundSpy(session.Speed, &TSpeedSearch::speedFound);
    QSignalSpy ended(session.Speed, &TSpeedSearch::speedSearchEnded);
    QSignalSpy failed(&session, &TDeviceSession::failed);
    session.StartSpeedSearch(9);
    QCOMPARE(session.State(), quint8(TDeviceSession::csSpeedSearch));
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(Ints(speeds), selected);
    QCOMPARE(failed.size(), 0);
    if (found >= 0) {
        QCOMPARE(Ints(foundSpy), QList<int>{found});
        QVERIFY(foundSpy[0][1].toByteArray().startsWith("$PZRTVER,"));
        QCOMPARE(ended.size(), 0);
    } else {
        QCOMPARE(foundSpy.size(), 0);
        QCOMPARE(ended.size(), 1);
    }
    QCOMPARE(sim.received().count(QStringLiteral("$PZRTVER")), selected.size());
}

void TestDeviceSession::modbusReadBackAfterStore()
{
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.tables().Modbus << QStringList{"1", "100", "H", "I", "R", "0", "P", "XDR1", "C", "00"};
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    session.AnswerTimeout = 300;
    QSignalSpy started(&session, &TDeviceSession::modbusReadStarted);
    QSignalSpy answers(&session, &TDeviceSession::answerReceived);
    QSignalSpy done(&session, &TDeviceSession::modbusTableRead);
    session.ReadModbusTableAfterStore();
    QCOMPARE(session.State(), quint8(TDeviceSession::csModbusWait));
    QTest::qWait(100);
    QVERIFY(!sim.received().contains(QStringLiteral("$PZRTMB"))); // the device stores first
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(started.size(), 1);
    QCOMPARE(done.size(), 1);
    QCOMPARE(Ints(answers), QList<int>{stMB});
    QVERIFY(sim.received().contains(QStringLiteral("$PZRTMB")));
}

void TestDeviceSession::databaseRead()
{
    TRig rig;
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    QSignalSpy answers(&session, &TDeviceSession::answerReceived);
    QSignalSpy done(&session, &TDeviceSession::databaseRead);
    QVERIFY(session.ReadDatabase());
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(done.size(), 1);
    QVERIFY(answers.size() > 0);
    for (const QList<QVariant> &a : answers)
        QVERIFY(!FieldOf(a[1].toByteArray(), 2).isEmpty()); // the empty entry is the end, no entry
}

// The reset, the bootloader's announcement (the upload would run from here), then the
// restarted application's version answer.
void TestDeviceSession::bootloaderHandOver()
{
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.bootloader().DeviceType = 0x17;
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    QSignalSpy started(&session, &TDeviceSession::bootloaderStarted);
    QSignalSpy restarted(&session, &TDeviceSession::deviceRestarted);
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QVERIFY(session.StartBootloaderHandOver());
    QCOMPARE(session.State(), quint8(TDeviceSession::csBootloaderWait));
    QCOMPARE(session.TimeOut.PendingTimeoutMessage(), QStringLiteral("Bootloader: Initialisation failed"));
    QVERIFY(Drain(rig.Comm, session, [&] { return started.size() > 0; }));
    QVERIFY(started[0][0].toByteArray().startsWith("$PZRTLDR,17"));
    QCOMPARE(session.State(), quint8(TDeviceSession::csRestartWait));
    session.AwaitRestart();
    QCOMPARE(session.TimeOut.PendingTimeoutMessage(), QStringLiteral("The firmware update failed"));
    sim.sendRaw("$PZRTVER,2.6.1,Kestrimo-3,0042,A010*00\r\n");
    QVERIFY(rig.DrainUntilIdle());
    QCOMPARE(restarted.size(), 1);
    QCOMPARE(failed.size(), 0);
}

void TestDeviceSession::bootloaderTimeOuts_data()
{
    QTest::addColumn<bool>("announce");
    QTest::addColumn<QString>("error");
    QTest::newRow("no announcement") << false << "Bootloader: Initialisation failed";
    QTest::newRow("no restart") << true << "The firmware update failed";
}

void TestDeviceSession::bootloaderTimeOuts()
{
    QFETCH(bool, announce);
    QFETCH(QString, error);
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.bootloader().Faults.NoAnnounce = !announce;
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    session.AnswerTimeout = 300;
    QSignalSpy started(&session, &TDeviceSession::bootloaderStarted);
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QVERIFY(session.StartBootloaderHandOver());
    QVERIFY(Drain(rig.Comm, session, [&] { return !session.Busy() || started.size() > 0; }));
    if (announce) {
        QCOMPARE(failed.size(), 0);
        session.AwaitRestart();
        QVERIFY(rig.DrainUntilIdle());
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), error);
    QCOMPARE(session.Error(), error);
}

// A device that has started answering has the read's whole limit, counted from the query; one
// that says nothing at all has only the first wait.
void TestDeviceSession::readLimitCountsFromTheQuery()
{
    TRig rig;
    KestrimoSim &sim = rig.Sim;
    sim.setRate(50); // data lines count as the device talking
    sim.faults().Reports[QStringLiteral("RDY")] = ReportFault::Omit;
    QVERIFY(rig.Open());
    TDeviceSession &session = *rig.Session;
    session.ReadFirstTimeout = 200;
    session.ReadTimeout = 900;
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(session.ReadConfiguration());
    QVERIFY(rig.DrainUntilIdle());
    const qint64 took = clock.elapsed();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("Multiplexer does not respond"));
    QVERIFY2(took >= 900, qPrintable(QString::number(took))); // not the first wait alone
}

// An owner that runs its exchanges itself (the window) sets the state byte and gets the lines
// of that state by signals; what its handlers set stands, and the session keeps no copy.
void TestDeviceSession::ownerSetStates()
{
    TComm comm; // never opened: nothing is sent
    TDeviceSession session(comm);
    QSignalSpy answers(&session, &TDeviceSession::answerReceived);
    QSignalSpy read(&session, &TDeviceSession::configurationRead);
    connect(&session, &TDeviceSession::identified, &session,
            [&] { session.StateRef() = TDeviceSession::csReadConfig; });
    session.StateRef() = TDeviceSession::csIdentify;
    session.HandleLine("$PZRTVER,2.6.1,Kestrimo-3,K3-1,A010*00\r\n");
    QCOMPARE(session.State(), quint8(TDeviceSession::csReadConfig)); // the handler's choice
    session.HandleLine("$PZRTOP,R,00104809*00\r\n");
    session.HandleLine("$GPRMC,1*00\r\n");
    session.HandleLine("$PZRTRDY*00\r\n");
    QCOMPARE(Ints(answers), QList<int>{stOP}); // the data line is no answer
    QCOMPARE(read.size(), 1);
    QCOMPARE(session.State(), quint8(TDeviceSession::csIdle));
    QCOMPARE(session.Reading().Snapshot().Config.Options, TDeviceSnapshot().Config.Options);
    session.HandleLine("$PZRTOP,R,00000001*00\r\n"); // idle: no exchange takes it
    QCOMPARE(answers.size(), 1);
}

void TestDeviceSession::bareVersionQuery_data()
{
    QTest::addColumn<bool>("takeBare");
    QTest::newRow("query is no answer") << false;
    QTest::newRow("window takes it") << true;
}

void TestDeviceSession::bareVersionQuery()
{
    QFETCH(bool, takeBare);
    TComm comm;
    TDeviceSession session(comm);
    session.TakeBareVersion = takeBare;
    QSignalSpy identified(&session, &TDeviceSession::identified);
    session.StateRef() = TDeviceSession::csIdentify;
    session.HandleLine("$PZRTVER*00\r\n");
    QCOMPARE(identified.size(), takeBare ? 1 : 0);
    QCOMPARE(session.State(), quint8(takeBare ? TDeviceSession::csIdle : TDeviceSession::csIdentify));
}

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
