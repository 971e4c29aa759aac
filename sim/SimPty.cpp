#include "sim/SimPty.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Answers that pile up while nobody reads are cut off here.
constexpr qsizetype MaxPending = 256 * 1024;

} // namespace

SimPty::SimPty(QObject *parent) : QObject(parent) {}

SimPty::~SimPty() { close(); }

QString SimPty::open()
{
    close();
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        ::close(fd);
        return {};
    }
    const char *name = ::ptsname(fd);
    if (!name) {
        ::close(fd);
        return {};
    }
    SlavePath = QString::fromLocal8Bit(name);

    // Raw mode on the slave: no echo of what we write, no CR to LF mapping. The line settings
    // stay with the pair while the master is open, so a reader that sets nothing gets raw bytes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
        ::close(slave);
    }
    Master = fd;

    ReadNotifier = new QSocketNotifier(Master, QSocketNotifier::Read, this);
    connect(ReadNotifier, &QSocketNotifier::activated, this, &SimPty::readMaster);
    ReadNotifier->setEnabled(false);
    WriteNotifier = new QSocketNotifier(Master, QSocketNotifier::Write, this);
    connect(WriteNotifier, &QSocketNotifier::activated, this, &SimPty::flushPending);
    WriteNotifier->setEnabled(false);
    // A closed slave shows as a hang-up on the master; reading it then fails at once, so the
    // read notifier runs only while someone has the slave open.
    PresenceTimer = new QTimer(this);
    PresenceTimer->setInterval(20);
    connect(PresenceTimer, &QTimer::timeout, this, &SimPty::checkPresence);
    PresenceTimer->start();
    checkPresence();
    return SlavePath;
}

qint32 SimPty::lineSpeed() const
{
    // On the master, the line settings read are the slave's.
    termios t{};
    if (Master < 0 || ::tcgetattr(Master, &t) != 0)
        return 0;
    switch (::cfgetospeed(&t)) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
    }
}

void SimPty::close()
{
    delete ReadNotifier;
    ReadNotifier = nullptr;
    delete WriteNotifier;
    WriteNotifier = nullptr;
    delete PresenceTimer;
    PresenceTimer = nullptr;
    if (Master >= 0)
        ::close(Master);
    Master = -1;
    Present = false;
    Pending.clear();
    SlavePath.clear();
}

void SimPty::checkPresence()
{
    if (Master < 0)
        return;
    pollfd p{Master, POLLIN, 0};
    ::poll(&p, 1, 0);
    const bool present = !(p.revents & POLLHUP);
    if (present == Present)
        return;
    Present = present;
    if (!present) {
        // What the last reader left unread would reach the next one as stale data.
        ::tcflush(Master, TCIOFLUSH);
        Pending.clear();
        WriteNotifier->setEnabled(false);
    }
    ReadNotifier->setEnabled(present);
}

void SimPty::readMaster()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(Master, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, qsizetype(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: the last reader closed the slave.
        checkPresence();
        if (Present) { // the hang-up is not visible yet; wait for the presence check
            Present = false;
            ReadNotifier->setEnabled(false);
        }
        return;
    }
}

bool SimPty::canTakeStream() const { return Master >= 0 && Present && Pending.isEmpty(); }

void SimPty::write(const QByteArray &bytes, bool stream)
{
    if (Master < 0 || !Present || bytes.isEmpty())
        return;
    if (stream ? !Pending.isEmpty() : Pending.size() + bytes.size() > MaxPending)
        return;
    Pending += bytes;
    flushPending();
}

void SimPty::flushPending()
{
    while (!Pending.isEmpty()) {
        const ssize_t n = ::write(Master, Pending.constData(), size_t(Pending.size()));
        if (n > 0) {
            Pending.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) { // the reader is gone
            Pending.clear();
            break;
        }
        break; // full: the write notifier says when there is room again
    }
    if (WriteNotifier)
        WriteNotifier->setEnabled(!Pending.isEmpty());
}
