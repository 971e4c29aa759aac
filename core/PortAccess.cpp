#include "core/PortAccess.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TPortFailure ClassifyPortFailure(const QString &path, QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return TPortFailure::NotFound;
    case QSerialPort::PermissionError:
        break;
    default:
        return TPortFailure::Other;
    }
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) != 0)
        return errno == ENOENT ? TPortFailure::NotFound : TPortFailure::PermissionDenied;
    // We may open the device, so someone else has it: an exclusive open or a lock file.
    return TPortFailure::Busy;
#else
    // Windows opens serial ports exclusively and says "access denied" when one is in use.
    return TPortFailure::Busy;
#endif
}

QString DeviceGroup(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (const struct group *g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
#else
    Q_UNUSED(path);
#endif
    return {};
}

QString PortFailureAdvice(const QString &path, TPortFailure failure, const QString &group,
                          const QString &systemText)
{
    switch (failure) {
    case TPortFailure::NotFound:
        return QStringLiteral("%1 is not there.\rIs the multiplexer plugged in? Pick the port "
                              "again from the list.")
            .arg(path);
    case TPortFailure::PermissionDenied:
        // Joining the root group is no advice to give; serial devices normally belong to a
        // group made for them (dialout on Debian and Ubuntu, uucp on Arch and Fedora).
        if (group.isEmpty() || group == u"root")
            return QStringLiteral("%1: permission denied.\rYour user may not open this port: "
                                  "ask the administrator of this computer for access.")
                .arg(path);
        return QStringLiteral("%1: permission denied.\rThe port belongs to the group \"%2\". "
                              "Add your user to it:\r    sudo usermod -aG %2 $USER\rthen log "
                              "out and log in again (a new group counts from the next login).")
            .arg(path, group);
    case TPortFailure::Busy:
        return QStringLiteral("%1 is busy: another program has it open (another copy of "
                              "QVL-Config-3, a chart plotter, a terminal program or "
                              "ModemManager).\rClose that program and connect again.")
            .arg(path);
    case TPortFailure::Other:
        break;
    }
    return systemText.isEmpty() ? path : QStringLiteral("%1: %2").arg(path, systemText);
}

QString DescribePortFailure(const QString &path, TPortFailure failure, const QString &systemText)
{
    return PortFailureAdvice(path, failure,
                             failure == TPortFailure::PermissionDenied ? DeviceGroup(path)
                                                                       : QString(),
                             systemText);
}
