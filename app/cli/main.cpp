// qvl-cli: backs up, restores and compares a multiplexer's configuration from the command line,
// in the same file format as the window program.
#include "app/cli/Cli.h"
#include "core/VersionCheck.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit must end a save with a message, not end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvl-cli"));
    QCoreApplication::setApplicationVersion(GetProgramVersion());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunQvlCli(QCoreApplication::arguments(), out, err);
}
