// The simulated multiplexer seen from outside: plain sockets and a pseudo-terminal, as the
// program will see it.

#include "core/Nmea.h"
#include "sim/KestrimoSim.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Computed here rather than taken from the simulator, so that its checksums are checked.
QByteArray checksumOf(QByteArrayView text)
{
    // An XOR of all the characters, which the caller passes without "$" and "*". toUpper() matters
    // because number() gives lower-case hex, and the padding keeps a small sum at two digits: 0x0A
    // becomes "a", "A", then "0A".
    quint8 sum = 0;
    for (char c : text)
        sum ^= quint8(c);
    return QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

// "$" body "*hh" CR LF with a checksum that matches.
bool wellFormed(const QByteArray &line)
{
    // The size test comes first so that the indexing below stays inside the line: the tail "*hh"
    // CR LF alone takes five characters.
    if (!line.endsWith("\r\n") || line.size() < 8)
        return false;
    // Counted from the end. For "$PZRTVER*hh" CR LF, 13 characters, star is 8, and the checksum
    // covers the 7 characters from index 1 to 7.
    const qsizetype star = line.size() - 5;
    return (line[0] == '$' || line[0] == '!') && line[star] == '*'
        && line.mid(star + 1, 2) == checksumOf(line.mid(1, star - 1));
}

// Field 0 comes without the leading "$" or "!", so callers compare with plain text such as
// "PZRTVER".
QByteArray address(const QByteArray &line) { return FieldOf(line, 0); }

// The data fields of a report after its "R", joined by commas.
QByteArray valuesOf(const QByteArray &line)
{
    // Field 0 is the address and field 1 the "R", which is skipped here without being checked. An
    // empty field does not end the loop, only a negative result does, so "GP,,II,AB,XY" keeps its
    // gap.
    QByteArrayList values;
    QByteArray f;
    for (int n = 2; GetField(line, n, f) >= 0; ++n)
        values << f;
    return values.join(',');
}

// Every field with the address first, so index 1 is the "R" of a report. reportFaults() compares
// reports field by field with it.
QByteArrayList fieldsOf(const QByteArray &line)
{
    QByteArrayList fields;
    QByteArray f;
    for (int n = 0; GetField(line, n, f) >= 0; ++n)
        fields << f;
    return fields;
}

// Cuts a byte stream into lines at LF, as the program's receiver does.
class LineCollector {
public:
    // Takes pieces of any size: "$PZ" leaves Lines alone and waits in Buffer until a later piece
    // brings the LF. One piece may also complete several lines, hence the loop.
    void add(const QByteArray &bytes)
    {
        Buffer += bytes;
        qsizetype lf;
        while ((lf = Buffer.indexOf('\n')) >= 0) {
            Lines << Buffer.left(lf + 1);
            Buffer.remove(0, lf + 1);
        }
    }
    // Complete lines in order of arrival, each still with its CR LF, which wellFormed() needs.
    QList<QByteArray> Lines;
    // The start of a line whose LF has not come yet; empty when the bytes so far ended on a line
    // boundary.
    QByteArray Buffer;
};

class TcpClient {
public:
    // The system completes a loopback connection from the listen queue, so true does not yet mean
    // that the simulator has taken the client on. Callers wait for tcpClientCount() as well.
    bool connectTo(quint16 port)
    {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { In.add(Socket.readAll()); });
        Socket.connectToHost(QHostAddress::LocalHost, port);
        return Socket.waitForConnected(3000);
    }
    // Adds no checksum; a caller that wants one puts "*hh" into the text. The write is only
    // queued, and goes out while a later wait runs the event loop.
    void send(const QByteArray &text) { Socket.write("$" + text + "\r\n"); }
    QList<QByteArray> &lines() { return In.Lines; }
    // The first line at or after from with this address, or -1. Passing the line count taken
    // before a query keeps older answers from matching.
    int indexOf(const QByteArray &addr, int from = 0) const
    {
        for (int i = from; i < In.Lines.size(); ++i)
            if (address(In.Lines[i]) == addr)
                return i;
        return -1;
    }
    int count(const QByteArray &addr) const
    {
        int n = 0;
        for (const QByteArray &l : In.Lines)
            n += address(l) == addr;
        return n;
    }

    QTcpSocket Socket;
    LineCollector In;
};

// The answer lines from a configuration query through its RDY, or from the RDY before.
QList<QByteArray> readConfiguration(TcpClient &client)
{
    // Taken before the query is sent, so that the RDY of an earlier read is not mistaken for this
    // one.
    const int from = int(client.lines().size());
    client.send("PZRTCFQ");
    int rdy = -1;
    // qWaitFor() runs the event loop, which the sockets need to deliver anything. On a time-out
    // the result is an empty list, which callers must tell from an answer.
    if (!QTest::qWaitFor([&] { return (rdy = client.indexOf("PZRTRDY", from)) >= 0; }, 3000))
        return {};
    // The + 1 takes in the RDY itself: from 5 and rdy 17 give 13 lines. Whatever else arrived in
    // between would be in the list too.
    return client.lines().mid(from, rdy - from + 1);
}

// The first match only, so with several rows of a table it gives the first row. An empty result
// means that no such report came; reportFaults() relies on that for a report left out.
QByteArray reportOf(const QList<QByteArray> &lines, const QByteArray &addr)
{
    for (const QByteArray &l : lines)
        if (address(l) == addr)
            return l;
    return {};
}

} // namespace

class TestSim : public QObject {
    Q_OBJECT

private slots:
    // Loopback only: never ask the system for proxies.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    // QtTest runs init() and cleanup() around each test function, and around each row where there
    // is a _data partner, so every row meets a new simulator with its defaults.
    void init();
    void cleanup();

    void versionAnswer_data();
    void versionAnswer();
    void configurationRead();
    void changeCommands_data();
    void changeCommands();
    void factoryReset();
    void reportFaults_data();
    void reportFaults();
    void tagBlocksFollowOption12();
    void unsolicitedReports();
    void answerNth();
    void silent();
    void everyClientHearsAnswers();
    void udpAnswersLastSenderOrFixedPeer();
    void ptyReopens();
    void programPrintsItsPorts();

private:
    // Declared before Client, so that it is destroyed after it, the same order as in cleanup().
    std::unique_ptr<KestrimoSim> Sim;
    std::unique_ptr<TcpClient> Client;
    // Fills Client with a connection that the simulator has already counted. Without the last
    // wait, something the simulator sends by itself could go out before there is a client to hear
    // it. Tests that need a certain state from the first byte set it before calling this.
    void connectClient()
    {
        const quint16 port = Sim->startTcp();
        QVERIFY(port != 0);
        Client = std::make_unique<TcpClient>();
        QVERIFY(Client->connectTo(port));
        QTRY_COMPARE(Sim->tcpClientCount(), 1);
    }
};

void TestSim::init() { Sim = std::make_unique<KestrimoSim>(); }

void TestSim::cleanup()
{
    // The client goes first, while the simulator it is connected to still exists. QtTest calls
    // this after a failed check too, so nothing is left over for the next row.
    Client.reset();
    Sim.reset();
}

void TestSim::versionAnswer_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("caps"); // -1: no capability field
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("factory word") << QByteArray("PZRTVER") << 0xA010
                                  << QByteArray("PZRTVER,2.4,Kestrimo-3,300417,A010");
    // The query carries a correct "*hh" of its own. The checksum is taken over the text without
    // "$", which send() puts in front.
    QTest::newRow("query with checksum") << QByteArray("PZRTVER*" + checksumOf("PZRTVER")) << 0xA013
                                         << QByteArray("PZRTVER,2.4,Kestrimo-3,300417,A013");
    // 0x0010 must be sent as "0010", not "10": the word has a fixed width of four hex digits.
    QTest::newRow("small word keeps four digits")
        << QByteArray("PZRTVER") << 0x0010 << QByteArray("PZRTVER,2.4,Kestrimo-3,300417,0010");
    // Here the answer ends after the serial number, without even a trailing comma.
    QTest::newRow("no capability field")
        << QByteArray("PZRTVER") << -1 << QByteArray("PZRTVER,2.4,Kestrimo-3,300417");
}

void TestSim::versionAnswer()
{
    QFETCH(QByteArray, query);
    QFETCH(int, caps);
    QFETCH(QByteArray, expected);

    SimIdentity &id = Sim->identity();
    id.FirmwareVersion = "2.4";
    id.SerialNumber = "300417";
    // The capability word is set only when it is sent, since -1 cast to quint16 would turn into
    // 0xFFFF.
    id.SendCapabilities = caps >= 0;
    if (caps >= 0)
        id.Capabilities = quint16(caps);
    connectClient();
    Client->send(query);
    // Waits for exactly one line, then compares it whole, so the checksum and the CR LF are
    // checked along with the text.
    QTRY_COMPARE_WITH_TIMEOUT(Client->lines().size(), 1, 3000);
    QCOMPARE(Client->lines().first(), "$" + expected + "*" + checksumOf(expected) + "\r\n");
}

void TestSim::configurationRead()
{
    connectClient();
    const QList<QByteArrayList> routing = {{"GPRMC", "01", "0", "21", "255"},
                                           {"HCHDG", "02", "5", "02", "255"}};
    // The row as the table holds it. The report puts an "X" in front of these fields, as the
    // comparison below expects.
    const QByteArrayList modbus = {"1", "100", "H", "I", "R", "0", "P", "XDR1", "C", "OK"};

    // Twelve settings reports in a fixed order, then RDY at index 12. With empty tables no row of
    // any table is sent.
    QList<QByteArray> expected = {"PZRTCF", "PZRTDR", "PZRTID", "PZRTSP", "PZRTOP",
                                  "PZRTPR", "PZRTIN", "PZRTUI", "PZRTNA", "PZRTND",
                                  "PZRTNF", "PZRTNO", "PZRTRDY"};
    // Both passes use the same connection and simulator, so the second also shows that a query can
    // be repeated and picks up tables filled since the first.
    for (int withTables = 0; withTables < 2; ++withTables) {
        if (withTables) {
            for (const QByteArrayList &row : routing)
                Sim->tables().Routing << QString::fromLatin1(row.join(',')).split(u',');
            Sim->tables().Modbus << QString::fromLatin1(modbus.join(',')).split(u',');
            Sim->tables().Mob << QStringList{"235012345", "A"};
            // Each insertion at index 12 pushes the earlier ones back, so the list is written in
            // reverse. The order expected is FL, FL, MB, MOB at 12 to 15 and RDY at 16.
            for (const char *row : {"PZRTMOB", "PZRTMB", "PZRTFL", "PZRTFL"})
                expected.insert(12, row);
        }
        const QList<QByteArray> lines = readConfiguration(*Client);
        QList<QByteArray> addresses;
        for (const QByteArray &l : lines) {
            QVERIFY2(wellFormed(l), l.constData());
            addresses << address(l);
            // RDY only marks the end and carries no "R" field.
            if (address(l) != "PZRTRDY")
                QCOMPARE(FieldOf(l, 1), "R");
        }
        QCOMPARE(addresses, expected);
        if (withTables) {
            QCOMPARE(valuesOf(lines[12]), routing[0].join(','));
            QCOMPARE(valuesOf(lines[13]), routing[1].join(','));
            QCOMPARE(valuesOf(lines[14]), "X," + modbus.join(','));
            QCOMPARE(valuesOf(lines[15]), "235012345,A");
        }
    }
}

void TestSim::changeCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("values");

    // Before each command: host speed 7, time-out 4, options 0x4001, port speeds 1,
    // priorities 0.
    QTest::newRow("CF speed alone") << QByteArray("PZRTCF,C,5") << QByteArray("PZRTCF")
                                    << QByteArray("5,4");
    QTest::newRow("CF time-out with speed 3") << QByteArray("PZRTCF,C,3,2") << QByteArray("PZRTCF")
                                              << QByteArray("3,2");
    // An empty speed field leaves the speed at 7, while the 0 after it is a real value and not a
    // missing one.
    QTest::newRow("CF time-out alone") << QByteArray("PZRTCF,C,,0") << QByteArray("PZRTCF")
                                       << QByteArray("7,0");
    // The command is refused as a whole: the time-out of 2 would be valid, but stays at 4 because
    // speed 9 is not.
    QTest::newRow("CF speed out of range is refused") << QByteArray("PZRTCF,C,9,2")
                                                      << QByteArray("PZRTCF") << QByteArray("7,4");
    QTest::newRow("DR") << QByteArray("PZRTDR,C,9F,1,03,2") << QByteArray("PZRTDR")
                        << QByteArray("9F,1,03,2");
    QTest::newRow("DR zero") << QByteArray("PZRTDR,C,00,0,00,0") << QByteArray("PZRTDR")
                             << QByteArray("00,0,00,0");
    QTest::newRow("ID with an empty one") << QByteArray("PZRTID,C,GP,,II,AB,XY")
                                          << QByteArray("PZRTID") << QByteArray("GP,,II,AB,XY");
    QTest::newRow("SP") << QByteArray("PZRTSP,C,0,2,3,4,5") << QByteArray("PZRTSP")
                        << QByteArray("0,2,3,4,5");
    QTest::newRow("SP with checksum")
        << QByteArray("PZRTSP,C,4,4,4,4,5*" + checksumOf("PZRTSP,C,4,4,4,4,5"))
        << QByteArray("PZRTSP") << QByteArray("4,4,4,4,5");
    // One bad field refuses all five; the valid 2s around it are not taken over either.
    QTest::newRow("SP with no number is refused") << QByteArray("PZRTSP,C,2,x,2,2,2")
                                                  << QByteArray("PZRTSP") << QByteArray("1,1,1,1,1");
    // With a single field the value is the complete mask in hex and replaces the old one; bits 14
    // and 0 of 0x4001 are gone afterwards.
    QTest::newRow("OP whole mask") << QByteArray("PZRTOP,C,0001F000") << QByteArray("PZRTOP")
                                   << QByteArray("0001F000");
    // With two fields the first is a decimal bit number and the second its new state. Bit 12 is
    // 0x1000, so 0x4001 becomes 0x5001 and the other bits stay.
    QTest::newRow("OP bit 12 on") << QByteArray("PZRTOP,C,12,1") << QByteArray("PZRTOP")
                                  << QByteArray("00005001");
    // Bit 14 is 0x4000; clearing it in 0x4001 leaves 0x0001.
    QTest::newRow("OP bit 14 off") << QByteArray("PZRTOP,C,14,0") << QByteArray("PZRTOP")
                                   << QByteArray("00000001");
    QTest::newRow("PR") << QByteArray("PZRTPR,C,1,2,3,4,5") << QByteArray("PZRTPR")
                        << QByteArray("1,2,3,4,5");
    // Four values where five are needed change nothing, not even the four that were given.
    QTest::newRow("PR one short is refused") << QByteArray("PZRTPR,C,1,2,3,4")
                                             << QByteArray("PZRTPR") << QByteArray("0,0,0,0,0");
    QTest::newRow("IN") << QByteArray("PZRTIN,C,6,1,2,3") << QByteArray("PZRTIN")
                        << QByteArray("6,1,2,3");
    QTest::newRow("ND") << QByteArray("PZRTND,C,10,11,12,13,14,251") << QByteArray("PZRTND")
                        << QByteArray("10,11,12,13,14,251");
    QTest::newRow("NF") << QByteArray("PZRTNF,C,1,2,3,4,5,33") << QByteArray("PZRTNF")
                        << QByteArray("1,2,3,4,5,33");
    QTest::newRow("NO") << QByteArray("PZRTNO,C,C0000100") << QByteArray("PZRTNO")
                        << QByteArray("C0000100");
}

void TestSim::changeCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, values);

    // Values that the commands can be seen to change or leave alone. They are set directly in the
    // simulator, before the client connects.
    SimConfig &c = Sim->config();
    c.BaudHost = 7;
    c.PrioTimeout = 4;
    c.Options = 0x4001;
    c.BaudIn1 = c.BaudIn2 = c.BaudIn3 = c.BaudIn4Out1 = c.BaudOut2 = 1;
    c.PrioIn = {0, 0, 0, 0};
    c.PrioN2K = 0;
    connectClient();
    // Nothing is awaited for the command itself. The configuration query follows on the same
    // connection, so it is handled afterwards and its reports show the effect, or the old values
    // after a refusal.
    Client->send(command);
    const QList<QByteArray> lines = readConfiguration(*Client);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(valuesOf(reportOf(lines, report)), values);
}

void TestSim::factoryReset()
{
    connectClient();
    // The reference is what this simulator reports when new, so the test holds no list of
    // defaults.
    const QList<QByteArray> factory = readConfiguration(*Client);
    QVERIFY(!factory.isEmpty());

    for (const char *change : {"PZRTSP,C,4,4,4,4,5", "PZRTOP,C,00001000", "PZRTNO,C,C0000000",
                               "PZRTID,C,AA,BB,CC,DD,EE", "PZRTCF,C,8,5", "PZRTDR,C,01,2,02,2"})
        Client->send(change);
    // These two are set in the simulator itself, not by command, so the reset has to undo more
    // than what the client changed.
    Sim->tables().Mob << QStringList{"235012345", "A"};
    Sim->config().TagSource = "XY";
    const QList<QByteArray> changed = readConfiguration(*Client);
    // The one line more is the MOB row. It shows that the changes had arrived before the reset is
    // sent.
    QCOMPARE(changed.size(), factory.size() + 1);

    Client->send("PZRTRESET,1");
    // Whole lines are compared in order, so every reported setting must be back and the MOB row
    // gone.
    QCOMPARE(readConfiguration(*Client), factory);
}

void TestSim::reportFaults_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("fault");

    // The type is the part of the address after "PZRT". The fault travels as int and is cast back
    // in the test, which spares registering the enum as a test data type.
    QTest::newRow("CF time-out no number") << "CF" << int(ReportFault::NonNumeric);
    QTest::newRow("SP no number") << "SP" << int(ReportFault::NonNumeric);
    QTest::newRow("OP mask no number") << "OP" << int(ReportFault::NonNumeric);
    QTest::newRow("PR one short") << "PR" << int(ReportFault::Short);
    QTest::newRow("FL row one short") << "FL" << int(ReportFault::Short);
    QTest::newRow("DR not R") << "DR" << int(ReportFault::NotR);
    QTest::newRow("NO left out") << "NO" << int(ReportFault::Omit);
    QTest::newRow("RDY left out") << "RDY" << int(ReportFault::Omit);
}

void TestSim::reportFaults()
{
    QFETCH(QString, type);
    QFETCH(int, fault);

    // One routing row, so that there is an FL report to damage and no doubt about which one
    // reportOf() finds.
    Sim->tables().Routing << QStringList{"GPRMC", "01", "0", "21", "255"};
    connectClient();
    // Read before the fault is set; the damaged report is judged against this one.
    const QList<QByteArray> good = readConfiguration(*Client);
    const QByteArray addr = "PZRT" + type.toLatin1();
    const QByteArray goodReport = reportOf(good, addr);
    QVERIFY(!goodReport.isEmpty());

    Sim->faults().Reports.insert(type, ReportFault(fault));
    const int from = int(Client->lines().size());
    // readConfiguration() cannot be used here: it ends at the RDY, which one of the rows leaves
    // out. The version answer serves as the end mark instead.
    Client->send("PZRTCFQ");
    Client->send("PZRTVER"); // answered after the whole configuration, RDY or not
    QTRY_VERIFY(Client->indexOf("PZRTVER", from) >= 0);
    // From the first answer line up to, but not including, the version answer. This matches the
    // extent of good, which ends with its RDY.
    const QList<QByteArray> bad = Client->lines().mid(from, Client->indexOf("PZRTVER", from) - from);
    const QByteArray badReport = reportOf(bad, addr);
    // A faulty report still has a correct checksum, so a reader has to notice the fault in the
    // fields and cannot reject the line earlier.
    for (const QByteArray &l : bad)
        QVERIFY2(wellFormed(l), l.constData());

    const QByteArrayList g = fieldsOf(goodReport);
    const QByteArrayList b = fieldsOf(badReport);
    switch (ReportFault(fault)) {
    case ReportFault::Omit:
        QVERIFY(badReport.isEmpty());
        QCOMPARE(bad.size(), good.size() - 1);
        break;
    case ReportFault::NotR:
        // Only the "R" is replaced; the number of fields and all the values stay.
        QCOMPARE(b.size(), g.size());
        QCOMPARE(b[1], "X");
        QCOMPARE(b.mid(2), g.mid(2));
        break;
    case ReportFault::Short:
        // The last field is missing together with its comma; an emptied field would leave the
        // count the same and fail here.
        QCOMPARE(b, g.mid(0, g.size() - 1));
        break;
    case ReportFault::NonNumeric: {
        QCOMPARE(b.size(), g.size());
        // Exactly one field may differ, and it must be unreadable both as decimal and as hex. Hex
        // is tried as well because a value such as "AB" is no decimal number but would still pass
        // for a mask.
        int differing = 0;
        for (int i = 0; i < g.size(); ++i) {
            if (b[i] == g[i])
                continue;
            ++differing;
            bool dec = false, hex = false;
            b[i].toInt(&dec);
            b[i].toUInt(&hex, 16);
            QVERIFY2(!dec && !hex, b[i].constData());
            // A one-character field stays one character, or the program would not read it.
            if (g[i].size() == 1)
                QCOMPARE(b[i].size(), 1);
        }
        QCOMPARE(differing, 1);
        break;
    }
    case ReportFault::None: break;
    }
}

void TestSim::tagBlocksFollowOption12()
{
    // A steady flow of data sentences, so that there is something to tag. The first 30 lines show
    // that tags are off before the option is set.
    Sim->setRate(400);
    connectClient();
    QTRY_VERIFY_WITH_TIMEOUT(Client->lines().size() >= 30, 5000);
    for (const QByteArray &l : Client->lines()) {
        QVERIFY2(!l.startsWith('\\'), l.constData());
        QVERIFY2(wellFormed(l), l.constData());
    }

    Client->send("PZRTOP,C,12,1");
    // Index of the first line with a tag block, or -1. Lines sent before the command took effect
    // stay untagged ahead of it, so checking starts there.
    auto firstTagged = [&] {
        for (int i = 0; i < Client->lines().size(); ++i)
            if (Client->lines()[i].startsWith('\\'))
                return i;
        return -1;
    };
    // The 100 lines from the first tagged one on give every input a chance to appear; the check on
    // sources further down depends on that.
    QTRY_VERIFY_WITH_TIMEOUT(firstTagged() >= 0
                                 && Client->lines().size() - firstTagged() >= 100, 5000);
    QSet<int> sources;
    // A copy, because the client's list goes on growing. Its size is also the mark from which the
    // last part of the test counts.
    const QList<QByteArray> lines = Client->lines();
    for (int i = firstTagged(); i < lines.size(); ++i) {
        const QByteArray &l = lines[i];
        QByteArray block;
        // From the first tagged line on, each one must have a block; a single untagged line fails
        // here.
        QVERIFY2(ExtractTagBlock(l, block), l.constData());
        // The block is "\s:KM3-n*hh\" or "\s:KM3=nnn*hh\" with a checksum of its text.
        const qsizetype star = block.indexOf('*');
        QVERIFY2(star > 0 && block.mid(star + 1, 2) == checksumOf(block.mid(1, star - 1)),
                 block.constData());
        // The block includes both of its backslashes, so what follows it must be a complete
        // sentence with a checksum of its own, independent of the block's.
        QVERIFY2(wellFormed(l.mid(block.size())), l.constData());
        const int source = GetTagSource(block, "KM3");
        // Numbers 1 to 4 are inputs; the other sources start at 1000. Anything between, or below
        // 1, is a wrong tag.
        QVERIFY2((source >= 1 && source <= 4) || source >= 1000, block.constData());
        sources << source;
        // Input numbers are the ones the program's view filter uses: the GPS is on input 1,
        // the AIS receiver on input 4.
        const QByteArray addr = FieldOf(l, 0);
        if (source == 4)
            QCOMPARE(addr, "AIVDM");
        if (source == 1)
            QVERIFY2(addr == "GPRMC" || addr == "GPGGA", addr.constData());
    }
    // The checks in the loop would pass if an input never appeared, so its presence is required
    // here, and that of a source from 1000 up below.
    for (int input = 1; input <= 4; ++input)
        QVERIFY2(sources.contains(input), QByteArray::number(input).constData());
    QVERIFY(std::any_of(sources.begin(), sources.end(), [](int s) { return s >= 1000; }));

    // Clears the whole mask, bit 12 with it.
    Client->send("PZRTOP,C,00000000");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Tagged lines may still be on their way when the command arrives, so the first ones
            // after it are not judged. At least 30 new lines must have come and the last 20 be
            // free of tags; the macro evaluates this again until it holds or 5 seconds are over.
            const QList<QByteArray> &all = Client->lines();
            if (all.size() < lines.size() + 30)
                return false;
            for (qsizetype i = all.size() - 20; i < all.size(); ++i)
                if (all[i].startsWith('\\'))
                    return false;
            return true;
        }(),
        5000);
}

void TestSim::unsolicitedReports()
{
    connectClient();
    Client->send("PZRTSTAT,1");
    QTRY_VERIFY_WITH_TIMEOUT(Client->indexOf("PZRTSTAT") >= 0, 3000);
    const QByteArray stat = Client->lines()[Client->indexOf("PZRTSTAT")];
    QVERIFY2(wellFormed(stat), stat.constData());
    const QByteArrayList f = fieldsOf(stat);
    // The address and four counts; this report has no "R" field, so the values start at index 1.
    QCOMPARE(f.size(), 5);
    for (int i = 1; i <= 4; ++i) {
        bool ok = false;
        f[i].toUInt(&ok);
        QVERIFY2(ok, stat.constData());
    }
    Client->send("PZRTSTAT,0");
    // Switching off brings no answer, so the simulator is asked for its state.
    QTRY_VERIFY(!Sim->statisticsRunning());

    // Triggered from the simulator's side, without any query from the client.
    Sim->sendOverflow(3);
    QTRY_VERIFY(Client->indexOf("PZRTOV") >= 0);
    QCOMPARE(Client->lines()[Client->indexOf("PZRTOV")], "$PZRTOV,3*" + checksumOf("PZRTOV,3") + "\r\n");
}

void TestSim::answerNth()
{
    // As at a wrong host speed: nothing leaves the device, not even data, until the third query.
    Sim->faults().AnswerNth = 3;
    // With data running, the check that the first line is a version answer also proves that no
    // data got out before it.
    Sim->setRate(200);
    connectClient();
    for (const char *cmd : {"PZRTVER", "PZRTCFQ", "PZRTVER", "PZRTVER"})
        Client->send(cmd);
    QTRY_VERIFY_WITH_TIMEOUT(!Client->lines().isEmpty(), 3000);
    QCOMPARE(address(Client->lines().first()), "PZRTVER");

    // From then on it answers every query.
    Client->send("PZRTVER");
    // Only version queries count towards the three. The third one and the one just sent give two
    // answers; the first two, and the configuration query between them, get none, hence no RDY.
    QTRY_COMPARE_WITH_TIMEOUT(Client->count("PZRTVER"), 2, 3000);
    QCOMPARE(Client->count("PZRTRDY"), 0);
    // Counts queries heard, not answers given: three in the loop and one after it.
    QCOMPARE(Sim->versionQueries(), 4);
}

void TestSim::silent()
{
    Sim->faults().Silent = true;
    connectClient();
    Client->send("PZRTVER");
    Client->send("PZRTCFQ");
    // The fault may be lifted only after both queries have been handled; one still under way would
    // otherwise be answered. A silent simulator still records what it receives.
    QTRY_COMPARE(Sim->received().size(), 2);

    // Answers go out in order, so the one answer proves the two queries before got none.
    Sim->faults().Silent = false;
    Client->send("PZRTVER");
    QTRY_COMPARE_WITH_TIMEOUT(Client->lines().size(), 1, 3000);
    QCOMPARE(address(Client->lines().first()), "PZRTVER");
    // Commands are kept with their "$" but without CR LF.
    QCOMPARE(Sim->received(), QStringList({"$PZRTVER", "$PZRTCFQ", "$PZRTVER"}));
}

void TestSim::everyClientHearsAnswers()
{
    const quint16 port = Sim->startTcp();
    TcpClient a, b;
    QVERIFY(a.connectTo(port));
    QVERIFY(b.connectTo(port));
    // Both must be counted before the query goes out, or the answer could be sent while b is not
    // yet among the clients.
    QTRY_COMPARE(Sim->tcpClientCount(), 2);
    a.send("PZRTVER");
    // b never asked for anything; its copy shows that answers go to all connections.
    QTRY_COMPARE_WITH_TIMEOUT(b.count("PZRTVER"), 1, 3000);
    QTRY_COMPARE(a.count("PZRTVER"), 1);
}

void TestSim::udpAnswersLastSenderOrFixedPeer()
{
    QUdpSocket client, peer;
    // Port 0 lets the system choose a free one, so the test does not depend on a fixed port.
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    LineCollector atClient, atPeer;
    connect(&client, &QUdpSocket::readyRead, this, [&] {
        while (client.hasPendingDatagrams())
            atClient.add(client.receiveDatagram().data());
    });
    connect(&peer, &QUdpSocket::readyRead, this, [&] {
        while (peer.hasPendingDatagrams())
            atPeer.add(peer.receiveDatagram().data());
    });

    // Without a second argument there is no fixed peer, and answers go to whoever sent last, here
    // the client.
    quint16 port = Sim->startUdp(0);
    QVERIFY(port != 0);
    client.writeDatagram("$PZRTVER\r\n", QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(atClient.Lines.size(), 1, 3000);
    QCOMPARE(address(atClient.Lines.first()), "PZRTVER");

    // A whole configuration read comes back in datagrams of whole lines.
    client.writeDatagram("$PZRTCFQ\r\n", QHostAddress::LocalHost, port);
    // The version answer before plus 13 lines of configuration: twelve reports and RDY, since the
    // tables are empty.
    QTRY_COMPARE_WITH_TIMEOUT(atClient.Lines.size(), 14, 3000);
    QVERIFY(atClient.Buffer.isEmpty());

    // Starts UDP anew with a fixed peer. The port may differ from the one before, so it is taken
    // again.
    port = Sim->startUdp(0, QStringLiteral("127.0.0.1:%1").arg(peer.localPort()));
    QVERIFY(port != 0);
    client.writeDatagram("$PZRTVER\r\n", QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(atPeer.Lines.size(), 1, 3000);
    // Still the 14 from before: the client asked, but the answer went to the peer alone.
    QCOMPARE(atClient.Lines.size(), 14);
}

void TestSim::ptyReopens()
{
    const QString path = Sim->startPty();
    QVERIFY2(path.startsWith(u"/dev/"), qPrintable(path));
    const QByteArray expected = "$PZRTVER,2.6.1,Kestrimo-3,";
    // The second round shows that the same path still works after its user has closed it, as when
    // the program disconnects and connects again.
    for (int round = 0; round < 2; ++round) {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
        // O_NONBLOCK makes read() return at once when there is nothing, so the wait below can keep
        // the event loop running.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "$PZRTVER\r\n", 10) == 10);
        LineCollector in;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buf[512];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    in.add(QByteArray(buf, qsizetype(n)));
                return !in.Lines.isEmpty();
            }(),
            3000);
        ::close(fd);
        // Raw mode: the line arrives with its CR LF untouched.
        QVERIFY2(in.Lines.first().startsWith(expected), in.Lines.first().constData());
        QVERIFY2(wellFormed(in.Lines.first()), in.Lines.first().constData());
    }
    // One query for each round, heard by the same simulator.
    QCOMPARE(Sim->versionQueries(), 2);
}

void TestSim::programPrintsItsPorts()
{
    QProcess sim;
    // The built program itself, as a separate process. Port 0 leaves the choice to the system,
    // which is why the printed lines are needed; rate 0 keeps data sentences out, so that the
    // version answer is the only line.
    sim.start(QStringLiteral(QVL_SIM_BINARY),
              {"--tcp", "0", "--udp", "0", "--pty", "--rate", "0", "--fw", "3.1", "--serial", "77",
               "--caps", "none"});
    QVERIFY(sim.waitForStarted(5000));
    QHash<QString, QString> printed;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Output may arrive in pieces, so only complete lines are taken. Those with exactly
            // two words, such as "TCP" and a port, are kept; others are ignored.
            while (sim.canReadLine()) {
                const QStringList parts = QString::fromLocal8Bit(sim.readLine()).trimmed().split(u' ');
                if (parts.size() == 2)
                    printed.insert(parts[0], parts[1]);
            }
            return printed.size() == 3;
        }(),
        5000);
    QVERIFY(printed.value("UDP").toUInt() != 0);
    QVERIFY(printed.value("PTY").startsWith(u"/dev/"));

    TcpClient client;
    QVERIFY(client.connectTo(quint16(printed.value("TCP").toUInt())));
    client.send("PZRTVER");
    QTRY_COMPARE_WITH_TIMEOUT(client.lines().size(), 1, 3000);
    // The firmware and serial number come from the command line, and "--caps none" leaves the
    // capability field out.
    QCOMPARE(client.lines().first(), "$PZRTVER,3.1,Kestrimo-3,77*" + checksumOf("PZRTVER,3.1,Kestrimo-3,77")
                 + "\r\n");
    sim.kill();
    // Waits for the end of the process, so that the QProcess object is not destroyed while it is
    // still running.
    sim.waitForFinished(3000);
}

// A core application is enough: the sockets need an event loop, but no display. The .moc include
// below is required because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
