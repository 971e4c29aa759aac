#include "core/VersionCheck.h"
#include "ui/Application.h"
#include "ui/MainForm.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstring>

namespace {

// The window takes no arguments. --help and --version are answered before any window system is
// touched, so that they work without a display (over ssh, in a package check); every other
// start is the window's own, whatever else the command line holds.
bool AsksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

int AnswerHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QVL-Config-3"));
    QCoreApplication::setApplicationVersion(GetProgramVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Configuration tool for the Kestrimo-3 NMEA multiplexers. Started without options it "
        "opens its window; connect to the device over a serial (USB) port, UDP or TCP."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app); // prints and exits
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (AsksForHelpOrVersion(argc, argv))
        return AnswerHelpOrVersion(argc, argv);
#ifdef SIGXFSZ
    // A file-size limit must end a save with "The disk is full.", not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    TApplication app(argc, argv);
    TMainForm mainForm;
    mainForm.CreateOtherWindows();
    mainForm.show();
    return app.exec();
}
