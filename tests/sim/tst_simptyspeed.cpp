// The simulator's pseudo-terminal as a serial host port with a speed: bytes pass only while the
// line is set to the speed the device runs at, its host speed or, in the bootloader, 38400.

#include "sim/KestrimoSim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t SpeedConstant(qint32 baud)
{
    switch (baud) {
    case 38400: return B38400;
    case 115200: return B115200;
    case 460800: return B460800;
    default: return B9600;
    }
}

// The slave end, opened raw at a speed, as the program's serial port would be.
int OpenLine(const QString &path, qint32 baud)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fd;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, SpeedConstant(baud));
    ::cfsetospeed(&t, SpeedConstant(baud));
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// What arrives on the line within ms milliseconds.
QByteArray ReadFor(int fd, int ms)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTest::qWait(10);
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, qsizetype(n));
    }
    return got;
}

} // namespace

class TestSimPtySpeed : public QObject {
    Q_OBJECT
private slots:
    void lineSpeed_data();
    void lineSpeed();
    void bootloaderAt38400();
};

void TestSimPtySpeed::lineSpeed_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("hostCode");
    QTest::addColumn<int>("lineBaud");
    QTest::addColumn<bool>("answered");
    QTest::newRow("same speed") << true << 7 << 460800 << true;
    QTest::newRow("device at 38400, line at 460800") << true << 3 << 460800 << false;
    QTest::newRow("device at 460800, line at 38400") << true << 7 << 38400 << false;
    QTest::newRow("unchecked: any speed") << false << 3 << 460800 << true;
}

void TestSimPtySpeed::lineSpeed()
{
    QFETCH(bool, checked);
    QFETCH(int, hostCode);
    QFETCH(int, lineBaud);
    QFETCH(bool, answered);
    KestrimoSim sim;
    sim.setPtySpeedChecked(checked);
    sim.config().BaudHost = hostCode;
    const QString path = sim.startPty();
    QVERIFY(!path.isEmpty());
    const int fd = OpenLine(path, lineBaud);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "$PZRTVER\r\n", 10) == 10);
    const QByteArray got = ReadFor(fd, 300);
    ::close(fd);
    QCOMPARE(got.contains("$PZRTVER,"), answered);
    // At the wrong speed the device heard nothing it understood.
    QCOMPARE(sim.versionQueries(), answered ? 1 : 0);
}

// After the reset the bootloader talks at 38400, whatever the host speed was.
void TestSimPtySpeed::bootloaderAt38400()
{
    KestrimoSim sim;
    sim.setPtySpeedChecked(true);
    sim.config().BaudHost = 7;
    const QString path = sim.startPty();
    const int fd = OpenLine(path, 460800);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "$PZRTRESET\r\n", 12) == 12);
    QTRY_COMPARE_WITH_TIMEOUT(sim.hostPortSpeed(), 38400, 1000);
    // Before the announcement (it comes after the restart time), the line goes to 38400.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfsetispeed(&t, B38400);
    ::cfsetospeed(&t, B38400);
    ::tcsetattr(fd, TCSANOW, &t);
    const QByteArray got = ReadFor(fd, 300);
    ::close(fd);
    QVERIFY2(got.contains("$PZRTLDR,"), got.constData());
}

QTEST_GUILESS_MAIN(TestSimPtySpeed)
#include "tst_simptyspeed.moc"
