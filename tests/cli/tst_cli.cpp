// qvl-cli end to end: the program itself against the simulated multiplexer in this process, over
// loopback TCP and a pseudo-terminal.
#include "core/ConfigFile.h"
#include "sim/KestrimoSim.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the built qvl-cli as a child process against a KestrimoSim that lives in the test's own
// thread, so the simulator can answer only while that thread handles events. roundTrip takes one
// device state through backup, diff, factory reset and restore, and compares the file and the
// simulator with copies made at the start. failures runs one command per row and checks exit code,
// message and what the simulator received. The files they write share one temporary directory.
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs qvl-cli while the simulator in this thread answers it.
TRun run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QVL_CLI_BINARY), args);
    TRun r;
    // Handled apart from the timeout below, so a missing binary is reported with its own error at
    // once.
    if (!p.waitForStarted(5000)) {
        r.Err = p.errorString();
        return r;
    }
    // qWaitFor keeps the event loop turning. A plain waitForFinished would block this thread, the
    // simulator would not answer, and qvl-cli would wait in vain.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
        r.Err = QStringLiteral("qvl-cli did not finish");
        return r;
    }
    // A crash counts as -1, which no row expects.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Gives the device settings and table rows that roundTrip later looks for in the file, and which
// must come back after a factory reset.
void fillDevice(KestrimoSim &sim)
{
    SimConfig &c = sim.config();
    c.BaudIn1 = 2;
    c.BaudOut2 = 5;
    c.TalkerId[1] = QStringLiteral("II");
    c.RouteOut1 = 0x13;
    c.Options = 0x00104809;
    c.DevInst = {9, 8, 7, 6, 5, 4};
    sim.tables().Routing << QStringList{"GPRMC", "01", "0", "30", "255"} << QStringList{"IIMWV", "81", "5", "01", "35"};
    // The empty fifth field and the last field matter to roundTrip: in the file the first stays as
    // two commas in a row, and the closing 00 is left out.
    sim.tables().Modbus << QStringList{"1", "100", "H", "I", "", "0", "P", "B", "OILP", "00"};
    sim.tables().Mob << QStringList{"235012345", ""};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Keeps a proxy configured on the machine away from the simulator's loopback sockets.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void roundTrip_data();
    void roundTrip();
    void failures_data();
    void failures();
    void helpAndVersion();

private:
    // Shared by all rows, so each needs its own file name: roundTrip uses pty.ini and tcp.ini,
    // failures the name of the row.
    QTemporaryDir dir;
};

void TestCli::roundTrip_data()
{
    QTest::addColumn<bool>("pty");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

void TestCli::roundTrip()
{
    QFETCH(bool, pty);
    KestrimoSim sim;
    fillDevice(sim);
    // Both ways of starting return what the client connects to. A failed start shows as an empty
    // path or as port 0, which the next line checks for.
    const QString connection = pty ? sim.startPty() : QStringLiteral("tcp:127.0.0.1:%1").arg(sim.startTcp());
    QVERIFY2(!connection.isEmpty() && !connection.endsWith(":0"), qPrintable(sim.errorString()));
    // Copies, not references, because the factory reset below changes the simulator's own state.
    const SimConfig before = sim.config();
    const SimTables beforeTables = sim.tables();
    const QString file = dir.filePath(pty ? "pty.ini" : "tcp.ini");

    TRun r = run({"--connection", connection, "backup", file});
    QVERIFY2(r.ExitCode == 0, qPrintable(r.Err));
    QVERIFY(r.Err.contains("Reading the configuration of Kestrimo-3 K3-20417"));
    TProfileFile saved(file);
    QVERIFY(saved.Load());
    QCOMPARE(saved.ReadString("Information", "Serial Number", {}), QString("K3-20417"));
    // Routes are written in hexadecimal: 0x13 is saved as 13, where decimal would give 19.
    QCOMPARE(saved.ReadString("Configuration", "Route Inputs to Out1", {}), QString("13"));
    // Rows are numbered from 0, so R1 is the second row added in fillDevice.
    QCOMPARE(saved.ReadString("Filter/Routing", "R1", {}), QString("IIMWV,81,5,01,35"));
    QCOMPARE(saved.ReadString("ModBus", "R0", {}), QString("1,100,H,I,,0,P,B,OILP"));
    QCOMPARE(saved.ReadString("AIS MOB", "R0", {}), QString("235012345"));

    r = run({"-c", connection, "diff", file});
    QCOMPARE(r.ExitCode, 0);
    QCOMPARE(r.Out, QString("No differences\n"));

    // Someone changes the device; diff shows it, restore puts the file back.
    sim.factoryReset();
    r = run({"-c", connection, "diff", file});
    // For diff, 1 means that differences were found; trouble such as a missing file gives 2, as
    // the failure rows show.
    QCOMPARE(r.ExitCode, 1);
    // The change reads from device to file: the reset device has 4800, the backup 19200. In the
    // same sense, a row found in the file alone is called added.
    QVERIFY2(r.Out.contains("Baud In1: 4800 -> 19200\n"), qPrintable(r.Out));
    QVERIFY(r.Out.contains("Filter/Routing: added IIMWV from Input 1, NMEA 2000 source 35 to Output 1, divisor 5\n"));

    r = run({"-c", connection, "restore", file});
    QVERIFY2(r.ExitCode == 0, qPrintable(r.Err));
    QCOMPARE(sim.config().BaudIn1, before.BaudIn1);
    QCOMPARE(sim.config().TalkerId, before.TalkerId);
    QCOMPARE(sim.config().Options, before.Options);
    QCOMPARE(sim.config().DevInst, before.DevInst);
    // The restored rows must also be in their old order, since the lists are compared element by
    // element.
    QCOMPARE(sim.tables().Routing, beforeTables.Routing);
    QCOMPARE(sim.tables().Mob.size(), 1);
    // A last diff confirms through the program itself that device and file agree again.
    r = run({"-c", connection, "diff", file});
    QCOMPARE(r.ExitCode, 0);
}

// In the connection column, words after the first are further arguments. For trouble after the
// command line was accepted, backup and restore end with 1 and diff with 2, because diff needs 1
// for differences.
void TestCli::failures_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("connection"); // "sim" for the simulator's TCP port
    QTest::addColumn<QByteArray>("file");    // written first unless empty; "none" for no file
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QByteArray good("[Configuration]\nBaud In1=1\n");
    // A wrong command line is 2 for every command, as the manual page says.
    QTest::newRow("no connection") << "backup" << "" << QByteArray() << false << 2 << "no connection given";
    QTest::newRow("tcp without port") << "backup" << "tcp:127.0.0.1" << QByteArray() << false << 2 << "needs a host and a port";
    QTest::newRow("bad speed") << "restore" << "/dev/ttyUSB0 -b 1234" << good << false << 2 << "no speed of the host port";
    QTest::newRow("unknown option") << "restore" << "sim --force" << good << false << 2 << "Unknown option";
    QTest::newRow("too many arguments") << "backup" << "sim extra" << QByteArray() << false << 2 << "usage";
    // Relies on nothing listening on port 1 of the loopback address.
    QTest::newRow("refused") << "diff" << "tcp:127.0.0.1:1" << good << false << 2 << "cannot connect";
    // The serial error names the path and what to do, in a terminal's words.
    QTest::newRow("no serial port") << "restore" << "/dev/qvl-no-such-port" << good << false << 1
                                    << "cannot open serial port /dev/qvl-no-such-port: it is not there. Is the "
                                       "multiplexer plugged in? Check the path";
    // The file is looked at before the device is opened: no connection is made at all.
    QTest::newRow("diff missing file, no device") << "diff" << "tcp:127.0.0.1:1" << QByteArray("none") << false << 2
                                                  << "no such file";
    // The address is that of the refused row, so a program that connected first would report
    // "cannot connect" instead.
    QTest::newRow("restore notes file, no device") << "restore" << "tcp:127.0.0.1:1" << QByteArray("just notes\nline two\n")
                                                   << false << 1 << "is no Kestrimo configuration file; nothing was sent";
    // A file written by a version that left blanks unquoted is refused, never sent shifted.
    QTest::newRow("unquoted blank") << "restore" << "sim" << QByteArray("[ModBus]\nR0=1,100,H,F,R,1,C,C,ENGINE 1\n")
                                    << false << 1 << "has a blank inside a field that is not in double quotes";
    // The row has 87 characters: five fields of 15, four of 1 and eight commas. The message counts
    // the finished sentence, which adds 10 and makes 97.
    QTest::newRow("row too long to send") << "restore" << "sim"
                                          << QByteArray("[ModBus]\nR0=" + QByteArray(15, 'A') + ",B,H,I,R,"
                                                        + QByteArray(15, 'C') + "," + QByteArray(15, 'D') + ","
                                                        + QByteArray(15, 'E') + "," + QByteArray(15, 'F') + "\n")
                                          << false << 1 << "is longer than one sentence may be (97 characters); nothing was sent";
    QTest::newRow("restore notes file") << "restore" << "sim" << QByteArray("[Notes]\nboat=Ariel\n") << false << 1
                                        << "is no Kestrimo configuration file; nothing was sent";
    QTest::newRow("silent device") << "backup" << "sim" << QByteArray() << true << 1 << "does not respond";
    QTest::newRow("missing file") << "restore" << "sim" << QByteArray("none") << false << 1 << "no such file";
    QTest::newRow("damaged file") << "restore" << "sim" << QByteArray("[ModBus]\nR0=1,2\n") << false << 1
                                  << "nothing was sent";
    // The length is given because the text starts with a zero byte. Without it the array would be
    // empty and no file would be written.
    QTest::newRow("not text") << "diff" << "sim" << QByteArray("\0\1\2\3", 4) << false << 2 << "not a text file";
    QTest::newRow("unknown command") << "send" << "sim" << QByteArray() << false << 2 << "usage";
}

void TestCli::failures()
{
    QFETCH(QString, command);
    QFETCH(QString, connection);
    QFETCH(QByteArray, file);
    QFETCH(bool, silent);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    KestrimoSim sim;
    // Set before the client starts, so a silent device ignores it from the first query on.
    sim.faults().Silent = silent;
    // Must come before connection is cut to its first word. "/dev/ttyUSB0 -b 1234" leaves -b and
    // 1234 here and the path in connection.
    QStringList extra = connection.split(' ').mid(1);
    connection = connection.section(' ', 0, 0);
    if (connection == "sim") {
        const quint16 port = sim.startTcp();
        QVERIFY(port != 0);
        connection = QStringLiteral("tcp:127.0.0.1:%1").arg(port);
    }
    // The row "missing file" becomes missing_file.ini. When the file column is "none", nothing is
    // written there, so the path leads nowhere.
    QString path = dir.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".ini");
    // Backup rows point into a folder this test does not create, yet they expect messages about
    // the command line or the device, so those must be reported first.
    if (command == "backup")
        path = dir.filePath("no/folder/x.ini");
    if (!file.isEmpty() && file != "none") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QStringList args{command, path};
    // The word extra goes behind the file as one argument too many, while the remaining words are
    // options and go before the command. "sim --force" thus becomes -c, the address, --force,
    // restore and the file.
    if (extra.contains("extra"))
        args << "extra";
    extra.removeAll("extra");
    // With an empty connection -c is left out altogether, which is what the first row is about.
    if (!connection.isEmpty())
        args = QStringList{"-c", connection} + extra + args;
    const SimConfig before = sim.config();
    const TRun r = run(args);
    QCOMPARE(r.ExitCode, exitCode);
    // Messages are looked for in standard error alone, so one printed to standard output would
    // fail.
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
    // Nothing reached the device but queries.
    for (const QString &line : sim.received())
        QVERIFY2(!line.contains(",C,"), qPrintable(line));
    // Looks at the device itself as well: whatever was received, its options are as they were
    // before the run.
    QCOMPARE(sim.config().Options, before.Options);
}

void TestCli::helpAndVersion()
{
    TRun r = run({"--help"});
    QCOMPARE(r.ExitCode, 0);
    QVERIFY(r.Out.contains("backup FILE"));
    QVERIFY(r.Out.contains("tcp:HOST:PORT"));
    r = run({"--version"});
    QCOMPARE(r.ExitCode, 0);
    // The version number itself is left open here; the name in front of it is what counts.
    QVERIFY(r.Out.startsWith("qvl-cli "));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
