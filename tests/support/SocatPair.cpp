/*
 * Launches one socat child, waits until its log names two pseudo-terminals and reports the
 * transfer loop, and keeps the two paths for the caller. start() first ends a child left from an
 * earlier call, so one object can be started again. When it fails, it leaves a reason in FError
 * and no child running. FPid is the state the methods share: it is above zero while a child has
 * not been reaped, and kill() and isRunning() both set it back to 0.
 */
#include "SocatPair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

bool SocatPair::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

SocatPair::~SocatPair()
{
    kill();
    if (!FLogPath.isEmpty())
        QFile::remove(FLogPath);
}

bool SocatPair::start(int timeoutMs)
{
    kill();
    FFirst.clear();
    FSecond.clear();
    FError.clear();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (program.isEmpty()) {
        FError = QStringLiteral("socat is not installed");
        return false;
    }
    // One log name serves the object for life. O_TRUNC below empties the file at each start, so an
    // earlier run's "PTY is" lines are not taken for new ones.
    if (FLogPath.isEmpty())
        FLogPath = QDir::temp().filePath(QStringLiteral("qvl-socat-%1.log")
                                             .arg(QUuid::createUuid().toString(QUuid::Id128)));

    // A file, not a pipe, takes socat's diagnostics: nobody has to keep reading it.
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray logPath = QFile::encodeName(FLogPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char arg0[] = "socat", d[] = "-d", pty1[] = "pty,raw,echo=0", pty2[] = "pty,raw,echo=0";
    char *argv[] = {arg0, d, d, pty1, pty2, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, programPath.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
        FError = QStringLiteral("socat did not start: ") + QString::fromLocal8Bit(strerror(rc));
        return false;
    }
    FPid = pid;

    // With -d -d socat names each pty ("N PTY is /dev/pts/3"), then reports the transfer loop
    // once both ends are ready.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray log;
    for (;;) {
        QFile file(FLogPath);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
        if (log.contains("starting data transfer loop"))
            break;
        // isRunning() is asked too, so that a socat that exits early fails the start at once
        // instead of using up the timeout.
        if (deadline.hasExpired() || !isRunning()) {
            FError = QStringLiteral("socat gave no pty pair: ") + QString::fromLocal8Bit(log);
            kill();
            return false;
        }
        QThread::msleep(5);
    }
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
    QStringList paths;
    for (auto it = ptyLine.globalMatch(QString::fromLocal8Bit(log)); it.hasNext();)
        paths << it.next().captured(1);
    if (paths.size() < 2) {
        FError = QStringLiteral("socat gave no pty pair: ") + QString::fromLocal8Bit(log);
        kill();
        return false;
    }
    FFirst = paths[0];
    FSecond = paths[1];
    return true;
}

void SocatPair::kill()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    // Waiting after the signal reaps the child, which would otherwise stay as a zombie.
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = 0;
}

bool SocatPair::isRunning()
{
    if (FPid <= 0)
        return false;
    int status = 0;
    // With WNOHANG, 0 means still running; the child's pid or -1 both count as ended.
    if (::waitpid(FPid, &status, WNOHANG) == 0)
        return true;
    FPid = 0; // ended by itself and now reaped
    return false;
}
