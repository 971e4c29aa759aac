#include "SocatPair.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

bool SocatPair::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

SocatPair::~SocatPair()
{
    kill();
}

bool SocatPair::start(int timeoutMs)
{
    kill();
    FFirst.clear();
    FSecond.clear();
    FError.clear();
    FProcess.setProgram(QStringLiteral("socat"));
    FProcess.setArguments({QStringLiteral("-d"), QStringLiteral("-d"),
                           QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.setReadChannel(QProcess::StandardError);
    FProcess.start();
    if (!FProcess.waitForStarted(timeoutMs)) {
        FError = QStringLiteral("socat did not start: ") + FProcess.errorString();
        return false;
    }
    // With -d -d socat names each pty on stderr ("N PTY is /dev/pts/3"), then reports the
    // transfer loop once both ends are ready.
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
    QDeadlineTimer deadline(timeoutMs);
    QByteArray log;
    bool ready = false;
    while (!ready && !deadline.hasExpired()) {
        if (!FProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (FProcess.state() != QProcess::Running)
                break;
            continue;
        }
        log += FProcess.readAll();
        ready = log.contains("starting data transfer loop");
    }
    QStringList paths;
    for (auto it = ptyLine.globalMatch(QString::fromLocal8Bit(log)); it.hasNext();)
        paths << it.next().captured(1);
    if (!ready || paths.size() < 2) {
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
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(3000);
}

bool SocatPair::isRunning() const
{
    return FProcess.state() != QProcess::NotRunning;
}
