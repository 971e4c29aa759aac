/*
 * Exercises the communication channel from its byte level up to live connections. The line and
 * frame assemblers and the frame encoder are fed bytes directly; TComm is then opened as kind 1
 * (serial, over a socat pair), 2 (UDP) or 3 (TCP), with the test playing the device at the other
 * end. Incoming bytes become lines in a queue that is read under Lock(), or, between
 * EnterFrameMode and LeaveFrameMode, frames that WaitFrame hands out. A lost connection ends
 * Receiving() but leaves Kind() as it was until Close.
 */
#include "core/Comms.h"

#include "support/Ports.h"
#include "support/SocatPair.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxyFactory>
#include <QSerialPort>
#include <QSignalSpy>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <sys/socket.h>

using Lines = QList<QByteArray>;

namespace {

// Takes everything queued so far, the way the read timer does: under the channel's lock.
Lines Drain(TComm &comm)
{
    // The lock covers both the copy and the clear; a line queued between the two would otherwise
    // be lost. DrainStarted is not called here, so the tests that count wake-ups drain by hand.
    QMutexLocker locker(&comm.Lock());
    Lines lines;
    for (const TQueuedLine &entry : comm.Queue())
        lines << entry.Line;
    comm.Queue().clear();
    return lines;
}

qsizetype Queued(TComm &comm)
{
    // The receive thread may add lines at any moment, so even the size is read under the lock.
    QMutexLocker locker(&comm.Lock());
    return qsizetype(comm.Queue().size());
}

// Waits until count lines were queued in all, then returns them all.
Lines DrainCount(TComm &comm, qsizetype count, int timeoutMs = 5000)
{
    Lines lines;
    QElapsedTimer timer;
    timer.start();
    // Each drain takes the whole queue, so more than count lines can come back, and a comparison
    // then shows the surplus. After a timeout the lines so far are returned. qWait keeps the event
    // loop turning, which the UDP socket needs to deliver datagrams.
    while (lines.size() < count && timer.elapsed() < timeoutMs) {
        lines += Drain(comm);
        if (lines.size() < count)
            QTest::qWait(5);
    }
    return lines;
}

// Builds data with 0x00 in it, at which a plain string literal would be cut off.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// The data must fit into the record, as memcpy does not check; the longest used here is 1024
// bytes.
TFrameRecord Record(const QByteArray &data)
{
    TFrameRecord record;
    record.length = quint16(data.size());
    memcpy(record.data, data.constData(), size_t(data.size()));
    return record;
}

QByteArray DataOf(const TFrameRecord &record)
{
    return QByteArray(reinterpret_cast<const char *>(record.data), record.length);
}

// Reads from a device until want bytes have come or the time is up.
QByteArray ReadAtLeast(QIODevice &device, qsizetype want, int timeoutMs = 5000)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < want && timer.elapsed() < timeoutMs) {
        // Waits only when nothing is buffered, because waitForReadyRead waits for new data and
        // would pass over bytes already there. The short wait lets the loop look at its time limit
        // again.
        if (device.bytesAvailable() == 0)
            device.waitForReadyRead(20);
        got += device.readAll();
    }
    return got;
}

// Hands the bytes to the system without an event loop. On return the other end need not have read
// them, so tests still wait for the result there.
void WriteAll(QIODevice &device, const QByteArray &bytes)
{
    device.write(bytes);
    while (device.bytesToWrite() > 0 && device.waitForBytesWritten(1000)) {
    }
}

// The limit counts the start character and the line end: 1 + 125 + 2 = 128 still passes, 1 + 126 +
// 2 = 129 does not.
const QByteArray Line128 = '$' + QByteArray(125, 'A') + "\r\n";  // 128 characters
const QByteArray Line129 = '$' + QByteArray(126, 'B') + "\r\n";  // one too many

} // namespace

class TestComms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lineAssembler_data();
    void lineAssembler();
    void frameAssembler_data();
    void frameAssembler();
    void encodeFrame_data();
    void encodeFrame();
    void frameRoundTrip();
    void serialSpeed();
    void serialPortLess_data();
    void serialPortLess();
    void getSerialPorts();

    void serialLines();
    void serialFrames();
    void serialPeerVanishes();
    void serialOpenFailure();

    void udpLinesAndSend();
    void udpOnlyFromHost_data();
    void udpOnlyFromHost();
    void udpPortInUse();
    void badPortText_data();
    void badPortText();
    void hostAloneUsesDefaultPort();

    void tcpLinesAndFrames();
    void tcpRefused();
    void arrivalWakesConsumer();
    void answerWakesAgain();
    void reopenStartsEmpty();
    void tcpPeerGone_data();
    void tcpPeerGone();
    void destroyWithChannelOpen();
    void closeWhileDrainHoldsLock();
};

void TestComms::initTestCase()
{
    // The test's own sockets need no proxy look-up either.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

// ---- assemblers ----

void TestComms::lineAssembler_data()
{
    // Each entry of feeds is one Feed call to the same assembler, so the borders between entries
    // stand for separate reads.
    QTest::addColumn<Lines>("feeds");
    QTest::addColumn<Lines>("expected");

    QTest::newRow("tail before the first start is ignored")
        << Lines{"GGA,1,2*3F\r\n$GPRMC,A\r\n"} << Lines{"$GPRMC,A\r\n"};
    QTest::newRow("128 characters with LF")
        << Lines{Line128} << Lines{Line128};
    QTest::newRow("129 characters lost with the bytes up to the next start")
        << Lines{Line129 + "junk\r\n!AIVDM,1\r\n"} << Lines{"!AIVDM,1\r\n"};
    // '$' and 127 letters make 128 characters with no LF yet. The next character is one too many,
    // so the line is dropped and DEF with it, up to the '$' of the next line.
    QTest::newRow("128 without LF, then more")
        << Lines{'$' + QByteArray(127, 'C'), "DEF\r\n$II\r\n"} << Lines{"$II\r\n"};
    // Inside a line '$' is ordinary data. Only LF ends a line, so "$A" and "$B" come out as one.
    QTest::newRow("second start inside a line")
        << Lines{"$A", "$B\r\n"} << Lines{"$A$B\r\n"};
    // A backslash starts a line too, and the '$' after the TAG block must not cut the block off.
    QTest::newRow("TAG block line")
        << Lines{"\\s:GP0001,c:1577836800*4A\\$GPGGA,1\r\n"}
        << Lines{"\\s:GP0001,c:1577836800*4A\\$GPGGA,1\r\n"};
    // The noise holds CR and LF before any start character; these must not give empty lines.
    QTest::newRow("binary noise")
        << Lines{Bytes({0x00, 0xFF, 0xFE, 0x80, 0x0D, 0x0A, 0x0A, 0x7F}) + "$X\r\n"} << Lines{"$X\r\n"};
    QTest::newRow("split across feeds")
        << Lines{"$GP", "RMC,1", "\r", "\n$II", "MWV\r\n"} << Lines{"$GPRMC,1\r\n", "$IIMWV\r\n"};
    QTest::newRow("LF alone ends a line")
        << Lines{"$A,1\n$B\r\n"} << Lines{"$A,1\n", "$B\r\n"};
}

void TestComms::lineAssembler()
{
    QFETCH(Lines, feeds);
    QFETCH(Lines, expected);
    TLineAssembler assembler;
    Lines got;
    for (const QByteArray &feed : feeds)
        assembler.Feed(feed.constData(), feed.size(),
                       [&](const char *line, qsizetype n) { got << QByteArray(line, n); });
    QCOMPARE(got, expected);
}

void TestComms::frameAssembler_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QByteArray>("data");

    // 0xFE starts a frame, 0xFD ends it, and 0xFF makes the next byte plain data. Here FF FD gives
    // the data byte FD, and the second FD ends the frame.
    QTest::newRow("escaped end byte") << Bytes({0xFE, 0x01, 0xFF, 0xFD, 0xFD}) << true << Bytes({0x01, 0xFD});
    QTest::newRow("escaped start and escape") << Bytes({0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFD}) << true
                                              << Bytes({0xFE, 0xFF});
    QTest::newRow("empty frame") << Bytes({0xFE, 0xFD}) << false << QByteArray();
    QTest::newRow("noise before the start") << Bytes({0x00, 0x41, 0xFD, 0xFE, 0x05, 0xFD}) << true
                                            << Bytes({0x05});
    // An unescaped start byte throws away what was collected: 01 02 goes and only 03 is delivered.
    QTest::newRow("start again restarts") << Bytes({0xFE, 0x01, 0x02, 0xFE, 0x03, 0xFD}) << true
                                          << Bytes({0x03});
    // The assembler holds one finished frame. Until it is taken, a later one is dropped, so 01
    // comes out and 02 is lost.
    QTest::newRow("a waiting frame is kept") << Bytes({0xFE, 0x01, 0xFD, 0xFE, 0x02, 0xFD}) << true
                                             << Bytes({0x01});
    // Data past 1024 bytes is cut off, and the frame is still delivered at its end byte.
    QTest::newRow("over 1024 bytes") << char(0xFE) + QByteArray(1100, 0x11) + char(0xFD) << true
                                     << QByteArray(1024, 0x11);
}

void TestComms::frameAssembler()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, delivered);
    QFETCH(QByteArray, data);
    TFrameAssembler assembler;
    for (char c : wire)
        assembler.Feed(quint8(c));
    TFrameRecord record;
    QCOMPARE(assembler.TakeFrame(record), delivered);
    if (delivered)
        QCOMPARE(DataOf(record), data);
    // The state is back at 0 whether or not there was a frame to take, and a frame is handed out
    // only once.
    QCOMPARE(assembler.State.load(), quint8(0));
    QVERIFY(!assembler.TakeFrame(record));
}

void TestComms::encodeFrame_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("start byte escaped") << Bytes({0xFE, 0x10}) << Bytes({0xFE, 0xFF, 0xFE, 0x10, 0xFD});
    // 0xFC lies just below the three special bytes and must go out without an escape.
    QTest::newRow("FD and FF escaped, FC plain")
        << Bytes({0xFD, 0xFF, 0xFC, 0x00}) << Bytes({0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFC, 0x00, 0xFD});
    // The encoder writes an empty frame as start and end, although the assembler does not deliver
    // one.
    QTest::newRow("empty") << QByteArray() << Bytes({0xFE, 0xFD});
}

void TestComms::encodeFrame()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, wire);
    QCOMPARE(EncodeFrame(Record(data)), wire);
}

void TestComms::frameRoundTrip()
{
    QByteArray all;
    // Four rounds from 255 down to 0 put each byte value into a record of the full 1024 bytes. On
    // the wire that makes 2 + 1024 + 12 = 1038 bytes.
    for (int i = 0; i < 1024; ++i)
        all += char(255 - i % 256);
    const QByteArray wire = EncodeFrame(Record(all));
    QCOMPARE(wire.size(), 2 + 1024 + 3 * 4); // FD, FE, FF escaped in each of four rounds
    TFrameAssembler assembler;
    for (char c : wire)
        assembler.Feed(quint8(c));
    TFrameRecord back;
    QVERIFY(assembler.TakeFrame(back));
    QCOMPARE(DataOf(back), all);

    TFrameRecord tooLong = Record(all);
    tooLong.length = 5000; // never read past the record
    // The encoder caps the length at 1024, so the result equals that of the full record.
    QCOMPARE(EncodeFrame(tooLong), wire);
}

void TestComms::serialSpeed()
{
    QCOMPARE(SerialSpeed(0), 4800);
    QCOMPARE(SerialSpeed(7), 460800);
    QCOMPARE(SerialSpeed(8), 921600);
    // The table ends at index 8; the indices just outside it, 9 and -1, fall back to 115200.
    QCOMPARE(SerialSpeed(9), 115200);
    QCOMPARE(SerialSpeed(-1), 115200);
}

void TestComms::serialPortLess_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    // As text COM10 would come before COM2; the trailing numbers decide, 2 before 10.
    QTest::newRow("COM2 < COM10") << "COM2" << "COM10" << true;
    QTest::newRow("COM10 !< COM2") << "COM10" << "COM2" << false;
    // A sort needs a strict order, so a name must not be less than itself.
    QTest::newRow("equal") << "COM3" << "COM3" << false;
    QTest::newRow("device paths by number") << "/dev/ttyUSB2" << "/dev/ttyUSB10" << true;
    QTest::newRow("device paths by number, reversed") << "/dev/ttyUSB10" << "/dev/ttyUSB2" << false;
    // Both end in 1, so the text decides: 'S' comes before 'U'.
    QTest::newRow("same number by text") << "/dev/ttyS1" << "/dev/ttyUSB1" << true;
    QTest::newRow("numbered before unnumbered") << "COM1" << "COMx" << true;
    QTest::newRow("unnumbered after numbered") << "COMx" << "COM1" << false;
    QTest::newRow("unnumbered by text") << "/tmp/a-pty" << "/tmp/b-pty" << true;
}

void TestComms::serialPortLess()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(SerialPortLess(a, b), less);
}

void TestComms::getSerialPorts()
{
    const QByteArray saved = qgetenv("QVL_SERIAL_PORTS");
    // The list is separated by colons. COM2 stands in it twice and one entry is empty; the result
    // must hold COM2 once and no empty name.
    qputenv("QVL_SERIAL_PORTS", "/dev/ttyUSB10:COM10:COM2::/tmp/qvl-pty:COM2:/dev/ttyUSB2");
    const QStringList ports = GetSerialPorts();
    // The variable is put back before the checks, because a failing check returns from the
    // function and would leave it changed for later tests.
    if (saved.isNull())
        qunsetenv("QVL_SERIAL_PORTS");
    else
        qputenv("QVL_SERIAL_PORTS", saved);
    QCOMPARE(ports.count(u"COM2"_qs), 1);
    QCOMPARE(ports.count(u"COM10"_qs), 1);
    QVERIFY(ports.contains(u"/tmp/qvl-pty"_qs));
    QVERIFY(!ports.contains(QString()));
    QVERIFY(ports.indexOf(u"COM2"_qs) < ports.indexOf(u"COM10"_qs));
    QVERIFY(ports.indexOf(u"/dev/ttyUSB2"_qs) < ports.indexOf(u"/dev/ttyUSB10"_qs));
    QVERIFY(ports.indexOf(u"COM10"_qs) < ports.indexOf(u"/tmp/qvl-pty"_qs));
}

// ---- serial over a pseudo-terminal pair ----

namespace {
// socat joins two pseudo-terminals: comm opens the first, device the second. Members are destroyed
// in reverse order, so both ends are closed before socat goes.
struct SerialRig {
    SocatPair pair;
    TComm comm;
    QSerialPort device; // the multiplexer's end

    bool start()
    {
        if (!pair.start())
            return false;
        device.setPortName(pair.second());
        if (!device.open(QIODevice::ReadWrite))
            return false;
        device.setBaudRate(460800);
        // Speed index 7 is 460800, the same rate as the device's end.
        return comm.Open(1, pair.first(), 7) == 1;
    }
};
} // namespace

// A macro and not a function, because QFAIL and QVERIFY only return from the function they stand
// in; here that must be the test itself.
#define START_SERIAL(rig)                                                                        \
    if (!SocatPair::available())                                                                 \
        QFAIL("socat is not installed (scripts/setup installs it)");                             \
    SerialRig rig;                                                                               \
    QVERIFY2(rig.start(), qPrintable(rig.pair.errorText() + rig.device.errorString()))

void TestComms::serialLines()
{
    START_SERIAL(rig);
    QCOMPARE(rig.comm.Kind(), quint8(1));
    // The chunk borders cut through two lines, which must be joined again. "cut line" has no start
    // character and Line129 is too long, so neither appears among the four lines expected.
    const Lines chunks{"cut line\r\n$GPRMC,1", "23519,A\r\n$A", "$B\r\n", Line129, "!AIVDM,1,1\r\n", Line128};
    for (const QByteArray &chunk : chunks) {
        WriteAll(rig.device, chunk);
        QTest::qWait(15); // separate reads on the other side
    }
    const Lines expected{"$GPRMC,123519,A\r\n", "$A$B\r\n", "!AIVDM,1,1\r\n", Line128};
    QCOMPARE(DrainCount(rig.comm, expected.size()), expected);

    rig.comm.SendText("PZRTVER");
    rig.comm.SendText("");
    rig.comm.SendText("!AIVDM,x");
    // SendText adds the line end, and a '$' before PZRTVER but not before the text that starts
    // with '!'. The empty text sends nothing, not even a line end.
    const QByteArray sent = "$PZRTVER\r\n!AIVDM,x\r\n";
    QCOMPARE(ReadAtLeast(rig.device, sent.size()), sent);

    rig.comm.Close();
    QCOMPARE(rig.comm.Kind(), quint8(0));
    QVERIFY(!rig.comm.Receiving());
    rig.comm.SendText("PZRTVER"); // no channel: nothing, no error
}

void TestComms::serialFrames()
{
    START_SERIAL(rig);
    // This half line may be read before or after the switch to frames. After it, its bytes are
    // noise before the start byte; either way it must not reach the frame.
    WriteAll(rig.device, "$GPGGA,half");
    rig.comm.EnterFrameMode();
    WriteAll(rig.device, Bytes({0x00, 0xFE, 0x01, 0xFF, 0xFD, 0xFD}));
    TFrameRecord record;
    // WaitFrame answers 3 for a frame, 5 when none came in time, and 0 on a channel that is closed
    // or is UDP.
    QCOMPARE(rig.comm.WaitFrame(record), quint8(3));
    QCOMPARE(DataOf(record), Bytes({0x01, 0xFD}));

    rig.comm.SendFrame(Record(Bytes({0xFE, 0x10})));
    const QByteArray wire = Bytes({0xFE, 0xFF, 0xFE, 0x10, 0xFD});
    QCOMPARE(ReadAtLeast(rig.device, wire.size()), wire);

    // A second frame after the first was taken.
    WriteAll(rig.device, Bytes({0xFE, 0x42, 0xFD}));
    QCOMPARE(rig.comm.WaitFrame(record), quint8(3));
    QCOMPARE(DataOf(record), Bytes({0x42}));

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(rig.comm.WaitFrame(record), quint8(5));
    // The wait without a frame lasts at least two seconds, so a caller on the user-interface
    // thread would be held that long.
    QVERIFY(timer.elapsed() >= 2000);

    // Back to lines: the half line from before frame mode is gone.
    rig.comm.LeaveFrameMode();
    // If the half line had been kept, ",1" would complete it and "$GPGGA,half,1" would come out
    // first.
    WriteAll(rig.device, ",1\r\n$GPGGA,2\r\n");
    QCOMPARE(DrainCount(rig.comm, 1), Lines{"$GPGGA,2\r\n"});
}

void TestComms::serialPeerVanishes()
{
    START_SERIAL(rig);
    QByteArray burst;
    for (int i = 0; i < 200; ++i)
        burst += "$GPGGA," + QByteArray::number(i) + ",1234.56,N,01234.56,E\r\n";
    rig.device.write(burst); // not waited for: socat dies while it streams
    // The first queued line shows that the receive thread is in the middle of the stream when the
    // other end goes.
    QTRY_VERIFY_WITH_TIMEOUT(Queued(rig.comm) > 0, 5000);
    rig.device.close();
    rig.pair.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm.Receiving(), 5000);
    // The loss stops reception only. The channel still counts as open until the owner calls Close.
    QCOMPARE(rig.comm.Kind(), quint8(1));
    rig.comm.SendText("PZRTVER"); // serial write failures are not reported
    rig.comm.Close();
    QCOMPARE(rig.comm.Kind(), quint8(0));
}

void TestComms::serialOpenFailure()
{
    TComm comm;
    // A serial port that cannot be opened gives 0 and no exception, unlike UDP and TCP, which
    // throw ECommError.
    QCOMPARE(comm.Open(1, QString(), 7), quint8(0));
    QCOMPARE(comm.Open(1, u"/dev/qvl-no-such-port"_qs, 7), quint8(0));
    QCOMPARE(comm.Kind(), quint8(0));
    QVERIFY(!comm.Receiving());
    TFrameRecord record;
    QCOMPARE(comm.WaitFrame(record), quint8(0));
}

// ---- UDP over loopback ----

void TestComms::udpLinesAndSend()
{
    const quint16 port = FreeUdpPort();
    TComm comm;
    QCOMPARE(comm.Open(2, u"127.0.0.1:%1"_qs.arg(port), 1), quint8(2));
    QCOMPARE(comm.PortNumber, int(port));
    QCOMPARE(comm.LocalUdpPort(), port);
    QCOMPARE(comm.PeerHost, u"127.0.0.1"_qs);
    QVERIFY(comm.OnlyFromHost);

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    // The datagrams are joined like a stream: "$II" ends the first and "MWV,2" in the second
    // completes the line.
    sender.writeDatagram("junk$GPRMC,1\r\n$II", QHostAddress::LocalHost, port);
    sender.writeDatagram("MWV,2\r\n", QHostAddress::LocalHost, port);
    QCOMPARE(DrainCount(comm, 2), (Lines{"$GPRMC,1\r\n", "$IIMWV,2\r\n"}));

    // Sent to the peer at PortNumber: that is ourselves here, from 127.0.0.1.
    comm.SendText("PZRTVER");
    QCOMPARE(DrainCount(comm, 1), Lines{"$PZRTVER\r\n"});

    QElapsedTimer timer;
    timer.start();
    TFrameRecord record;
    QCOMPARE(comm.WaitFrame(record), quint8(0));
    // UDP carries no frames, so the answer comes at once and not after the two-second wait.
    QVERIFY(timer.elapsed() < 1000);

    comm.Close();
    QCOMPARE(comm.Kind(), quint8(0));
    QCOMPARE(comm.LocalUdpPort(), quint16(0));
}

void TestComms::udpOnlyFromHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("numeric host") << "127.0.0.1" << 1 << "127.0.0.1" << true;
    QTest::newRow("host given by name") << "localhost" << 1 << "127.0.0.1" << false;
    QTest::newRow("by name, from anyone") << "localhost" << 0 << "127.0.0.1" << true;
    QTest::newRow("other sender") << "127.0.0.1" << 1 << "127.0.0.2" << false;
}

void TestComms::udpOnlyFromHost()
{
    QFETCH(QString, host);
    QFETCH(int, option);
    QFETCH(QString, sender);
    QFETCH(bool, accepted);
    TComm comm;
    QCOMPARE(comm.Open(2, host + u":%1"_qs.arg(FreeUdpPort()), option), quint8(2));
    // The receiving socket is found by its object name, so that name and its place among the
    // children of TComm must stay.
    auto *receiver = comm.findChild<QUdpSocket *>(u"UDPServer"_qs);
    QVERIFY(receiver);
    QSignalSpy arrived(receiver, &QUdpSocket::readyRead); // connected after the channel's own slot

    QUdpSocket from;
    if (!from.bind(QHostAddress(sender), 0))
        QSKIP("this loopback address cannot be bound here");
    from.writeDatagram("$GPGLL,1\r\n", QHostAddress::LocalHost, comm.LocalUdpPort());
    // The spy's slot runs after the channel's own. Once it has counted, the channel has dealt with
    // the datagram, so an empty queue means refused and not merely late.
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() > 0, 5000);
    QCOMPARE(Drain(comm), accepted ? Lines{"$GPGLL,1\r\n"} : Lines{});
}

void TestComms::udpPortInUse()
{
    QUdpSocket holder;
    // The port is taken on all IPv4 addresses, so the channel's own bind has to fail.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
    TComm comm;
    try {
        comm.Open(2, u"127.0.0.1:%1"_qs.arg(holder.localPort()), 1);
        QFAIL("a port in use was bound");
    } catch (const ECommError &e) {
        QVERIFY(!e.text().isEmpty());
    }
    QCOMPARE(comm.Kind(), quint8(0));
    // The receiver is ready for the next try.
    QCOMPARE(comm.Open(2, u"127.0.0.1:%1"_qs.arg(FreeUdpPort()), 1), quint8(2));
}

void TestComms::badPortText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // UDP and TCP must refuse the same texts with the same message. The whole text after the colon
    // has to be a number from 1 to 65535, so 20x fails as well as 70000.
    for (int kind : {2, 3}) {
        const char *name = kind == 2 ? "UDP" : "TCP";
        QTest::addRow("%s letters", name) << kind << "127.0.0.1:abc" << "'abc' is not a valid port number";
        QTest::addRow("%s zero", name) << kind << "127.0.0.1:0" << "'0' is not a valid port number";
        // A colon with nothing after it is an error, while an address without a colon takes the
        // default port.
        QTest::addRow("%s empty", name) << kind << "127.0.0.1:" << "'' is not a valid port number";
        QTest::addRow("%s trailing", name) << kind << "127.0.0.1:20x" << "'20x' is not a valid port number";
        QTest::addRow("%s too big", name) << kind << "127.0.0.1:70000" << "'70000' is not a valid port number";
    }
}

void TestComms::badPortText()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QString, message);
    TComm comm;
    try {
        comm.Open(kind, address, 1);
        QFAIL("a bad port text was taken");
    } catch (const ECommError &e) {
        QCOMPARE(e.text(), message);
    }
    QCOMPARE(comm.Kind(), quint8(0));
}

void TestComms::hostAloneUsesDefaultPort()
{
    TComm comm;
    // A value other than the default is set first, so the 10110 below can only come from Open. It
    // must be set even when the connection fails.
    comm.PortNumber = 1;
    try {
        comm.Open(3, u"127.0.0.1"_qs, 0);
    } catch (const ECommError &) {
        // nothing listens there, normally
    }
    QCOMPARE(comm.PortNumber, 10110);
}

// ---- TCP over loopback ----

namespace {
// peer belongs to server, which deletes it. comm is declared after server and so is closed first.
struct TcpRig {
    QTcpServer server;
    TComm comm;
    QTcpSocket *peer = nullptr; // the multiplexer's end

    bool start()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        // Open can finish before the server accepts, because the system completes the connection
        // for a listening socket. That lets one thread play both ends.
        if (comm.Open(3, u"127.0.0.1:%1"_qs.arg(server.serverPort()), 0) != 3)
            return false;
        if (!server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
};
} // namespace

void TestComms::tcpLinesAndFrames()
{
    TcpRig rig;
    QVERIFY(rig.start());
    QCOMPARE(rig.comm.Kind(), quint8(3));
    QCOMPARE(rig.comm.PortNumber, int(rig.server.serverPort()));

    WriteAll(*rig.peer, "cut\r\n$PZRTVER,Kestrimo-3");
    QTest::qWait(15);
    WriteAll(*rig.peer, ",3.10\r\n!AIVDM,1\r\n");
    QCOMPARE(DrainCount(rig.comm, 2), (Lines{"$PZRTVER,Kestrimo-3,3.10\r\n", "!AIVDM,1\r\n"}));

    rig.comm.SendText("PZRTCFQ");
    QCOMPARE(ReadAtLeast(*rig.peer, 10), QByteArray("$PZRTCFQ\r\n"));

    rig.comm.EnterFrameMode();
    WriteAll(*rig.peer, Bytes({0xFE, 0x01, 0xFF, 0xFD, 0xFD}));
    TFrameRecord record;
    QCOMPARE(rig.comm.WaitFrame(record), quint8(3));
    QCOMPARE(DataOf(record), Bytes({0x01, 0xFD}));
    rig.comm.SendFrame(Record(Bytes({0xFE, 0x10})));
    QCOMPARE(ReadAtLeast(*rig.peer, 5), Bytes({0xFE, 0xFF, 0xFE, 0x10, 0xFD}));
    rig.comm.LeaveFrameMode();

    // What is sent just before Close still leaves.
    rig.comm.SendText("PZRTRDY");
    rig.comm.Close();
    QCOMPARE(rig.comm.Kind(), quint8(0));
    QCOMPARE(ReadAtLeast(*rig.peer, 10), QByteArray("$PZRTRDY\r\n"));
}

// The receive thread stamps each line when it reads it and tells the consumer when lines come
// or the connection goes; nothing runs on a clock.
void TestComms::arrivalWakesConsumer()
{
    TcpRig rig;
    QVERIFY(rig.start());
    // Counted on this thread, as the window does; the signal comes from the receive thread.
    int woken = 0;
    QObject counter;
    // counter lives in this thread and the connection is queued, so the lambda runs in this
    // thread's event loop and woken needs no lock.
    connect(&rig.comm, &TComm::LinesQueued, &counter, [&woken] { ++woken; }, Qt::QueuedConnection);
    const qint64 before = ArrivalClockMs();
    WriteAll(*rig.peer, "$GPGGA,1\r\n");
    QTRY_COMPARE(woken, 1);
    {
        QMutexLocker lock(&rig.comm.Lock());
        QCOMPARE(rig.comm.Queue().size(), size_t(1));
        const TQueuedLine &entry = rig.comm.Queue().front();
        QCOMPARE(entry.Line, QByteArray("$GPGGA,1\r\n"));
        QVERIFY(entry.ArrivedMs >= before && entry.ArrivedMs <= ArrivalClockMs());
        QCOMPARE(entry.DroppedBefore, quint64(0));
        // Arms the next wake-up, under the same lock as the clear. Without it the second line
        // would count as covered by the first signal, and woken would stay at 1.
        rig.comm.DrainStarted();
        rig.comm.Queue().clear();
        QCOMPARE(rig.comm.TakeDroppedTail(), quint64(0));
    }
    WriteAll(*rig.peer, "$GPGGA,2\r\n");
    QTRY_COMPARE(woken, 2);
    rig.peer->disconnectFromHost();
    // The end of the connection gives a signal of its own, so a consumer learns of it without a
    // line and without polling.
    QTRY_COMPARE(woken, 3);
    QVERIFY(!rig.comm.Receiving());
}

// Under a stream one wake-up stands for all lines until the next drain, but a line of the
// device's own wakes the consumer once more: an answer need not wait for the stream's pace.
void TestComms::answerWakesAgain()
{
    TcpRig rig;
    QVERIFY(rig.start());
    int woken = 0;
    QObject counter;
    connect(&rig.comm, &TComm::LinesQueued, &counter, [&woken] { ++woken; }, Qt::QueuedConnection);
    const auto queued = [&rig] {
        QMutexLocker lock(&rig.comm.Lock());
        return rig.comm.Queue().size();
    };
    WriteAll(*rig.peer, "$GPGGA,1\r\n");
    QTRY_COMPARE(woken, 1);
    QVERIFY(!rig.comm.AnswerQueued());
    WriteAll(*rig.peer, "$GPGGA,2\r\n");
    QTRY_COMPARE(queued(), size_t(2));
    // Gives a surplus signal time to arrive; without the wait the check for 1 could pass too
    // early.
    QTest::qWait(20);
    QCOMPARE(woken, 1); // a data line behind a wake-up that is still posted
    // The device's sentence stands behind a TAG block and must still be recognised as an answer.
    WriteAll(*rig.peer, "\\s:KM3-1*00\\$PZRTCF,1\r\n");
    QTRY_COMPARE(woken, 2);
    QVERIFY(rig.comm.AnswerQueued());
    WriteAll(*rig.peer, "$PZRTCF,2\r\n$GPGGA,3\r\n");
    // Two data lines, the first answer and these three lines would make six only if one were
    // counted twice: 2 + 1 + 2 = 5 with the second write holding one answer and one data line.
    QTRY_COMPARE(queued(), size_t(5));
    QTest::qWait(20);
    QCOMPARE(woken, 2); // one more for the answers, not one per answer
    {
        QMutexLocker lock(&rig.comm.Lock());
        // Starting a drain clears the answer mark and allows a new wake-up, which the next answer
        // below then uses.
        rig.comm.DrainStarted();
        QVERIFY(!rig.comm.AnswerQueued());
        rig.comm.Queue().clear();
    }
    WriteAll(*rig.peer, "$PZRTCF,3\r\n");
    QTRY_COMPARE(woken, 3);
    QVERIFY(rig.comm.AnswerQueued());
}

// Lines left in the queue by one connection never reach the consumer as the next one's.
void TestComms::reopenStartsEmpty()
{
    TcpRig rig;
    QVERIFY(rig.start());
    WriteAll(*rig.peer, "$PZRTVER,Kestrimo-3,2.4\r\n$GPGGA,1\r\n");
    // Both lines must be in the queue before Close, or there would be nothing left over to test.
    QTRY_COMPARE(rig.comm.ReceivedLines(), quint64(2));
    QVERIFY(rig.comm.AnswerQueued());
    rig.comm.Close();
    QTcpServer next;
    QVERIFY(next.listen(QHostAddress::LocalHost, 0));
    QCOMPARE(rig.comm.Open(3, u"127.0.0.1:%1"_qs.arg(next.serverPort()), 0), quint8(3));
    QVERIFY(next.waitForNewConnection(5000));
    QTcpSocket *peer = next.nextPendingConnection();
    QVERIFY(peer);
    // Checked before the new peer writes, so neither the answer mark nor the line count can come
    // from the new connection.
    QVERIFY(!rig.comm.AnswerQueued());
    QCOMPARE(rig.comm.ReceivedLines(), quint64(0));
    WriteAll(*peer, "$GPRMC,2\r\n");
    QCOMPARE(DrainCount(rig.comm, 1), (Lines{"$GPRMC,2\r\n"}));
}

void TestComms::tcpRefused()
{
    const quint16 port = FreeTcpPort();
    TComm comm;
    try {
        comm.Open(3, u"127.0.0.1:%1"_qs.arg(port), 0);
        QFAIL("connected to a closed port");
    } catch (const ECommError &e) {
        QVERIFY2(e.text().contains(u"refused"_qs, Qt::CaseInsensitive), qPrintable(e.text()));
    }
    QCOMPARE(comm.Kind(), quint8(0));
    QVERIFY(!comm.Receiving());
}

void TestComms::tcpPeerGone_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("reset") << true;
    QTest::newRow("closed") << false;
}

void TestComms::tcpPeerGone()
{
    QFETCH(bool, reset);
    TcpRig rig;
    QVERIFY(rig.start());
    WriteAll(*rig.peer, "$GPGGA,1\r\n");
    QCOMPARE(DrainCount(rig.comm, 1), Lines{"$GPGGA,1\r\n"});
    if (reset) {
        // Lingering for zero seconds makes the close send a reset, so the channel sees an error;
        // the other case is an orderly end of the stream.
        const linger hard{1, 0}; // close with RST
        QCOMPARE(::setsockopt(int(rig.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
        rig.peer->abort();
    } else {
        rig.peer->disconnectFromHost();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm.Receiving(), 5000);
    // Kind stays 3 after the loss, so callers cannot tell from it that a send will throw;
    // Receiving tells them.
    QCOMPARE(rig.comm.Kind(), quint8(3));
    try {
        rig.comm.SendText("PZRTVER");
        QFAIL("a send on a lost connection passed");
    } catch (const ECommError &e) {
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY_THROWS_EXCEPTION(ECommError, rig.comm.SendFrame(Record(Bytes({0x01}))));
    rig.comm.Close();
    QCOMPARE(rig.comm.Kind(), quint8(0));
}

void TestComms::destroyWithChannelOpen()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    auto comm = std::make_unique<TComm>();
    QCOMPARE(comm->Open(3, u"127.0.0.1:%1"_qs.arg(server.serverPort()), 0), quint8(3));
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray burst;
    // 2000 lines keep the receive thread busy while the object is destroyed. The destructor has to
    // stop the thread and still let out the command sent just before.
    for (int i = 0; i < 2000; ++i)
        burst += "$GPVTG," + QByteArray::number(i) + ",T,,M,0.0,N,0.0,K\r\n";
    peer->write(burst);
    peer->flush();
    QTRY_VERIFY_WITH_TIMEOUT(Queued(*comm) > 0, 5000);
    comm->SendText("PZRTVER");
    comm.reset(); // the thread is still reading
    QCOMPARE(ReadAtLeast(*peer, 10), QByteArray("$PZRTVER\r\n"));
}

// The user-interface thread may close the channel from inside a drain, while it holds the lock
// and the receive thread waits for it with a finished line: Close must still return.
void TestComms::closeWhileDrainHoldsLock()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TComm comm;
    QCOMPARE(comm.Open(3, u"127.0.0.1:%1"_qs.arg(server.serverPort()), 0), quint8(3));
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    // Declared after comm, so the lock is released before comm is destroyed.
    QMutexLocker drain(&comm.Lock());
    peer->write("$GPRMC,1\r\n$GPRMC,2\r\n");
    peer->flush();
    QTest::qWait(200); // the thread has a line and waits for the lock
    // Close runs with the lock held by this same thread. It must not wait without end for a
    // receive thread that itself waits for that lock; a mistake here shows as a hanging test.
    comm.Close();
    QCOMPARE(comm.Kind(), quint8(0));
}

QTEST_GUILESS_MAIN(TestComms)
#include "tst_comms.moc"
