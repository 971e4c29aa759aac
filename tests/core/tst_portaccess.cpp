// What the user is told when a serial port will not open: the device path and what to do.
// The real cases run on socat pseudo-terminals whose permissions and holders the test sets.
#include "core/Comms.h"
#include "core/PortAccess.h"

#include "support/SocatPair.h"

#include <QSerialPort>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root passes every permission check and ignores exclusive opens, so as root the opening side
// runs with the effective ids of "nobody", as an ordinary user would.
class TAsOrdinaryUser {
public:
    TAsOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        const struct passwd *nobody = ::getpwnam("nobody");
        Ok = nobody && ::setegid(nobody->pw_gid) == 0 && ::seteuid(nobody->pw_uid) == 0;
        Dropped = Ok;
    }
    ~TAsOrdinaryUser()
    {
        if (Dropped) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    bool Ok = true;

private:
    bool Dropped = false;
};

// Opens the port the way the program does and returns what the user would read below
// "Unable to open communication channel"; empty when the port opened.
QString OpenFailure(const QString &path)
{
    TComm comm;
    TAsOrdinaryUser user;
    if (!user.Ok)
        return QStringLiteral("could not take the ids of nobody");
    const quint8 kind = comm.Open(1, path, 7);
    comm.Close();
    return kind == 0 ? comm.OpenError() : QString();
}

} // namespace

class TestPortAccess : public QObject {
    Q_OBJECT
private slots:
    void advice_data();
    void advice();
    void permissionDenied();
    void busy_data();
    void busy();
    void missingDevice();
};

void TestPortAccess::advice_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("neverSays");
    const auto denied = int(TPortFailure::PermissionDenied);
    QTest::newRow("denied, dialout")
        << denied << "dialout"
        << QStringList{"/dev/ttyUSB0", "permission denied", "\"dialout\"",
                       "sudo usermod -aG dialout $USER", "log in again"}
        << QStringList{"busy"};
    QTest::newRow("denied, uucp") << denied << "uucp"
                                  << QStringList{"\"uucp\"", "usermod -aG uucp", "log in again"}
                                  << QStringList{"dialout"};
    // Nobody should be told to join root.
    QTest::newRow("denied, root group") << denied << "root"
                                        << QStringList{"/dev/ttyUSB0", "permission denied",
                                                       "administrator"}
                                        << QStringList{"usermod", "\"root\""};
    QTest::newRow("denied, group unknown") << denied << ""
                                           << QStringList{"/dev/ttyUSB0", "administrator"}
                                           << QStringList{"usermod"};
    QTest::newRow("busy") << int(TPortFailure::Busy) << ""
                          << QStringList{"/dev/ttyUSB0 is busy", "another program",
                                         "Close that program"}
                          << QStringList{"permission", "usermod"};
    QTest::newRow("not found") << int(TPortFailure::NotFound) << ""
                               << QStringList{"/dev/ttyUSB0 is not there", "plugged in"}
                               << QStringList{"busy", "usermod"};
    QTest::newRow("other") << int(TPortFailure::Other) << ""
                           << QStringList{"/dev/ttyUSB0: Input/output error"}
                           << QStringList{"busy", "usermod"};
}

void TestPortAccess::advice()
{
    QFETCH(int, failure);
    QFETCH(QString, group);
    QFETCH(QStringList, says);
    QFETCH(QStringList, neverSays);
    const QString text = PortFailureAdvice(QStringLiteral("/dev/ttyUSB0"), TPortFailure(failure),
                                           group, QStringLiteral("Input/output error"));
    for (const QString &s : says)
        QVERIFY2(text.contains(s), qPrintable(s + " missing in: " + text));
    for (const QString &s : neverSays)
        QVERIFY2(!text.contains(s), qPrintable(s + " found in: " + text));
    QVERIFY2(!text.contains(u'\n'), "lines are separated by CR");
}

void TestPortAccess::permissionDenied()
{
    SocatPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorText()));
    const QByteArray path = QFile::encodeName(pair.first());
    QString group;
    if (::geteuid() == 0) {
        // As udev sets up a USB serial adapter: root's, group dialout, rw for the group only.
        const struct group *dialout = ::getgrnam("dialout");
        QVERIFY2(dialout, "no group dialout on this system");
        QCOMPARE(::chown(path.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(path.constData(), 0660), 0);
        group = QStringLiteral("dialout");
    } else {
        QCOMPARE(::chmod(path.constData(), 0), 0);
        group = DeviceGroup(pair.first());
    }
    const QString text = OpenFailure(pair.first());
    QVERIFY2(text.startsWith(pair.first() + QStringLiteral(": permission denied")),
             qPrintable(text));
    if (group != u"root" && !group.isEmpty()) {
        QVERIFY2(text.contains(QStringLiteral("usermod -aG %1 ").arg(group)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("log in again")), qPrintable(text));
    }
}

void TestPortAccess::busy_data()
{
    QTest::addColumn<bool>("qtHolder");
    // Another copy of this program (or any Qt program) holds a lock file and opens exclusively.
    QTest::newRow("held by a Qt program") << true;
    // A program that only asks the kernel for an exclusive open (TIOCEXCL).
    QTest::newRow("opened exclusively") << false;
}

void TestPortAccess::busy()
{
    QFETCH(bool, qtHolder);
    SocatPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorText()));
    const QByteArray path = QFile::encodeName(pair.first());
    QCOMPARE(::chmod(path.constData(), 0666), 0); // anyone may open it: only the holder stands in the way
    QSerialPort qtPort(pair.first());
    int fd = -1;
    if (qtHolder) {
        QVERIFY2(qtPort.open(QIODevice::ReadWrite), qPrintable(qtPort.errorString()));
    } else {
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QCOMPARE(::ioctl(fd, TIOCEXCL), 0);
    }
    const QString text = OpenFailure(pair.first());
    if (fd >= 0)
        ::close(fd);
    QVERIFY2(text.startsWith(pair.first() + QStringLiteral(" is busy")), qPrintable(text));
}

void TestPortAccess::missingDevice()
{
    const QString text = OpenFailure(QStringLiteral("/dev/qvl-no-such-port"));
    QVERIFY2(text.startsWith(QStringLiteral("/dev/qvl-no-such-port is not there")),
             qPrintable(text));
}

QTEST_GUILESS_MAIN(TestPortAccess)
#include "tst_portaccess.moc"
