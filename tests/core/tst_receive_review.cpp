// The receive thread while the other side of the queue is busy: the window holds the queue's
// lock for a whole drain, message boxes included, and the device goes on sending meanwhile.
#include "core/Comms.h"

#include "support/SocatPair.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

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

QTEST_GUILESS_MAIN(TestReceiveReview)
#include "tst_receive_review.moc"
