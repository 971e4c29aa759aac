// The receive thread while the other side of the queue is busy: the window holds the queue's
// lock for a whole drain, message boxes included, and the device goes on sending meanwhile.
#include "core/Comms.h"
#include "core/Nmea.h"

#include "support/SocatPair.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <future>
#include <poll.h>
#include <unistd.h>
#include <memory>

namespace {

// The device's end of a serial or TCP channel, used with blocking calls only: the test thread
// holds the queue's lock meanwhile and runs no event loop.
struct DeviceEnd {
    SocatPair pair;
    QSerialPort serial;
    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    QIODevice *io = nullptr;
    QString error;

    bool open(TComm &comm, int kind)
    {
        if (kind == 1) {
            if (!pair.start()) {
                error = pair.errorText();
                return false;
            }
            serial.setPortName(pair.second());
            if (!serial.open(QIODevice::ReadWrite)) {
                error = serial.errorString();
                return false;
            }
            serial.setBaudRate(460800);
            io = &serial;
            if (comm.Open(1, pair.first(), 7) != 1) {
                error = comm.OpenError();
                return false;
            }
            return true;
        }
        if (!server.listen(QHostAddress::LocalHost)) {
            error = server.errorString();
            return false;
        }
        comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), 0);
        if (!server.waitForNewConnection(5000)) {
            error = QStringLiteral("no connection");
            return false;
        }
        socket.reset(server.nextPendingConnection());
        io = socket.get();
        return true;
    }

    void send(const QByteArray &bytes)
    {
        io->write(bytes);
        while (io->bytesToWrite() > 0 && io->waitForBytesWritten(1000)) {
        }
    }

    // What arrives within the time, up to the line end the text ends with.
    QByteArray receive(const QByteArray &until, int timeoutMs)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.contains(until) && !timer.hasExpired(timeoutMs)) {
            if (io == &serial) {
                // The plain descriptor: the pair's end may hang up once the program closes its
                // port, with bytes still to read.
                got += io->readAll();
                pollfd p{int(serial.handle()), POLLIN, 0};
                char buffer[4096];
                if (::poll(&p, 1, 50) > 0) {
                    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                    if (n > 0)
                        got.append(buffer, n);
                }
                continue;
            }
            if (io->bytesAvailable() > 0 || io->waitForReadyRead(50))
                got += io->readAll();
        }
        return got;
    }
};

QList<TQueuedLine> takeQueued(TComm &comm)
{
    QMutexLocker lock(&comm.Lock());
    QList<TQueuedLine> lines(comm.Queue().begin(), comm.Queue().end());
    comm.Queue().clear();
    return lines;
}

} // namespace

class TestReceiveReview : public QObject {
    Q_OBJECT
private slots:
    void busyWindow_data();
    void busyWindow();
    void floodWhileBusyCountsExactly();
    void sendsKeepOrder_data();
    void sendsKeepOrder();
    void reopenQuickly_data();
    void reopenQuickly();
};

void TestReceiveReview::busyWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("serial") << 1;
    QTest::newRow("TCP") << 3;
}

// While the window holds the lock (a message box opened by a handler), the thread goes on
// reading: each line keeps the moment it arrived, and what the window sends meanwhile (a timer's
// query) goes out at once rather than after the message box.
void TestReceiveReview::busyWindow()
{
    QFETCH(int, kind);
    if (kind == 1 && !SocatPair::available())
        QFAIL("socat is not installed (scripts/setup installs it)");
    TComm comm;
    DeviceEnd device;
    QVERIFY2(device.open(comm, kind), qPrintable(device.error));

    QByteArray sent;
    qint64 firstSent = 0;
    qint64 secondSent = 0;
    {
        QMutexLocker lock(&comm.Lock());
        firstSent = ArrivalClockMs();
        device.send("$GPRMC,1\r\n");
        QThread::msleep(100);
        comm.SendText("PZRTVER");
        sent = device.receive("\r\n", 1500);
        QThread::msleep(300);
        secondSent = ArrivalClockMs();
        device.send("$GPRMC,2\r\n");
        QThread::msleep(200);
    }

    QList<TQueuedLine> lines;
    QTRY_VERIFY_WITH_TIMEOUT((lines += takeQueued(comm)).size() >= 2, 3000);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].Line, QByteArray("$GPRMC,1\r\n"));
    QCOMPARE(lines[1].Line, QByteArray("$GPRMC,2\r\n"));
    // Arrived when sent, give or take a scheduling delay, not when the lock came free.
    QVERIFY2(lines[0].ArrivedMs - firstSent < 100, qPrintable(QString::number(lines[0].ArrivedMs - firstSent)));
    QVERIFY2(lines[1].ArrivedMs - secondSent < 100, qPrintable(QString::number(lines[1].ArrivedMs - secondSent)));
    QCOMPARE(sent, QByteArray("$PZRTVER\r\n"));
    comm.Close();
}

// A flood while the window holds the lock, then silence: the lines held meanwhile are bounded
// as the queue is, and every line given up is counted at its place, the device's report kept.
void TestReceiveReview::floodWhileBusyCountsExactly()
{
    TComm comm;
    DeviceEnd device;
    QVERIFY2(device.open(comm, 3), qPrintable(device.error));
    const int data = 2 * int(TComm::MaxQueuedLines) + 500;
    QByteArray flood;
    for (int i = 0; i < data; ++i)
        flood += "$GPTXT," + QByteArray::number(i) + "\r\n";
    flood += "$PZRTOV,0\r\n";
    for (int i = 0; i < 10; ++i)
        flood += "$GPGGA," + QByteArray::number(i) + "\r\n";
    const quint64 total = quint64(data) + 11;
    {
        QMutexLocker lock(&comm.Lock());
        device.send(flood);
        QElapsedTimer timer;
        timer.start();
        while (comm.DroppedLines() < total - TComm::MaxQueuedLines - 1 && !timer.hasExpired(10000))
            QThread::msleep(10);
    }
    QTRY_COMPARE_WITH_TIMEOUT(comm.ReceivedLines(), total, 10000);
    QCOMPARE(comm.DroppedLines(), total - TComm::MaxQueuedLines - 1);
    QMutexLocker lock(&comm.Lock());
    const auto &queue = comm.Queue();
    QCOMPARE(queue.size(), TComm::MaxQueuedLines + 1);
    for (size_t i = 0; i < TComm::MaxQueuedLines; ++i) {
        QCOMPARE(queue[i].Line, "$GPTXT," + QByteArray::number(qulonglong(i)) + "\r\n");
        QCOMPARE(queue[i].DroppedBefore, quint64(0));
    }
    QCOMPARE(queue.back().Line, QByteArray("$PZRTOV,0\r\n"));
    QCOMPARE(queue.back().DroppedBefore, quint64(data) - TComm::MaxQueuedLines);
    comm.Queue().clear();
    QCOMPARE(comm.TakeDroppedTail(), quint64(10));
}

void TestReceiveReview::sendsKeepOrder_data()
{
    // Serial is left out: a pseudo-terminal discards what its other end has not read yet
    // when the program closes its end, whatever the program waited for.
    QTest::addColumn<int>("kind");
    QTest::newRow("TCP") << 3;
}

// Many sends in a row, the last just before Close: every line goes out, in order.
void TestReceiveReview::sendsKeepOrder()
{
    QFETCH(int, kind);
    TComm comm;
    DeviceEnd device;
    QVERIFY2(device.open(comm, kind), qPrintable(device.error));
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray text = "PZRTSP," + QByteArray::number(i);
        comm.SendText(text);
        expected += FrameOutgoing(text);
    }
    // The device reads on while Close waits for the bytes to leave.
    auto closed = std::async(std::launch::async, [&] { comm.Close(); });
    const QByteArray got = device.receive("PZRTSP,2999", 10000);
    closed.wait();
    QVERIFY2(got.size() == expected.size(),
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(got.size()).arg(expected.size())));
    QCOMPARE(got, expected);
}

void TestReceiveReview::reopenQuickly_data()
{
    busyWindow_data();
}

// Open and Close many times in a row, with lines coming in: the last channel still reads.
void TestReceiveReview::reopenQuickly()
{
    QFETCH(int, kind);
    if (kind == 1 && !SocatPair::available())
        QFAIL("socat is not installed (scripts/setup installs it)");
    TComm comm;
    DeviceEnd device;
    QVERIFY2(device.open(comm, kind), qPrintable(device.error));
    for (int i = 0; i < 40; ++i) {
        if (kind == 1) {
            device.send("$GPRMC," + QByteArray::number(i) + "\r\n");
            comm.Close();
            QCOMPARE(comm.Open(1, device.pair.first(), 7), quint8(1));
        } else {
            comm.Close();
            device.socket.reset();
            device.server.close();
            QVERIFY2(device.open(comm, kind), qPrintable(device.error));
            device.send("$GPRMC," + QByteArray::number(i) + "\r\n");
        }
    }
    device.send("$GPGGA,last\r\n");
    QList<TQueuedLine> lines;
    const auto lastArrived = [&] {
        lines += takeQueued(comm);
        return !lines.isEmpty() && lines.back().Line == "$GPGGA,last\r\n";
    };
    QTRY_VERIFY_WITH_TIMEOUT(lastArrived(), 3000);
    QVERIFY(comm.Receiving());
}

QTEST_GUILESS_MAIN(TestReceiveReview)
#include "tst_receive_review.moc"
