// qvl-cli: backs up, restores and compares a multiplexer's configuration from the command line,
// in the same file format as the window program.
#include "core/Comms.h"
#include "core/ConfigFile.h"
#include "core/Session.h"
#include "core/VersionCheck.h"
#include "app/cli/Stats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// Exit codes: diff follows diff(1), the others succeed with 0 and fail with 1.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDifferent = 1;
constexpr int ExitTrouble = 2;

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Device messages use CR as their line break.
QString oneLine(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char(' ')); }

void say(const QString &text) { err() << "qvl-cli: " << oneLine(text) << Qt::endl; }

struct TConnection {
    int Kind = 0; // as TComm::Open takes it
    QString Address;
    int Option = 0;
};

// "tcp:HOST:PORT", "udp:HOST:PORT" or a serial device path.
std::optional<TConnection> parseConnection(const QString &text, int baud, QString &why)
{
    for (const auto &[prefix, kind] : {std::pair{QStringLiteral("tcp:"), 3}, std::pair{QStringLiteral("udp:"), 2}}) {
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = text.mid(prefix.size());
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = colon > 0 ? rest.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || port == 0 || port > 65535) {
            why = QStringLiteral("\"%1\" needs a host and a port 1..65535, as in %2")
                      .arg(text, prefix + QStringLiteral("127.0.0.1:10110"));
            return std::nullopt;
        }
        // UDP: answers are taken from that host only.
        return TConnection{kind, rest, kind == 2 ? 1 : 0};
    }
    if (text.isEmpty()) {
        why = QStringLiteral("no connection given; use --connection");
        return std::nullopt;
    }
    int index = -1;
    for (int i = 0; i <= 8; ++i)
        if (SerialSpeed(i) == baud)
            index = i;
    if (index < 0) {
        why = QStringLiteral("%1 is no speed of the host port (4800 to 921600)").arg(baud);
        return std::nullopt;
    }
    return TConnection{1, text, index};
}

bool open(TComm &comm, const TConnection &c, const QString &text)
{
    try {
        if (comm.Open(c.Kind, c.Address, c.Option) == 0) {
            const QString why = comm.OpenError();
            say(why.isEmpty() ? QStringLiteral("cannot open serial port %1").arg(text)
                              : QStringLiteral("cannot open serial port %1: %2").arg(text, why));
            return false;
        }
    } catch (const ECommError &e) {
        say(QStringLiteral("cannot connect to %1: %2").arg(text, e.text()));
        return false;
    }
    return true;
}

std::optional<TDeviceSnapshot> readDevice(TComm &comm)
{
    TConfigSession session(comm);
    session.Progress = [](const QString &text) { say(text); };
    if (!session.Read()) {
        say(session.Error().isEmpty() ? QStringLiteral("the multiplexer does not respond") : session.Error());
        return std::nullopt;
    }
    for (const QString &p : session.Problems())
        say(QStringLiteral("warning: ") + p);
    if (!session.Problems().isEmpty()) {
        say(QStringLiteral("the multiplexer sent broken reports; its configuration was not read whole"));
        return std::nullopt;
    }
    return session.Snapshot();
}

// The file's configuration over the device's, as the window's load does it.
std::optional<TDeviceSnapshot> readFile(const QString &path, const TDeviceSnapshot &device)
{
    TProfileFile file(path);
    try {
        if (!file.Load()) {
            say(QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(path)));
            return std::nullopt;
        }
    } catch (const EInOutError &e) {
        say(e.text());
        return std::nullopt;
    }
    TDeviceSnapshot s = device;
    const TConfigRead read = ConfigFile::Read(file, s.Config, s.Tables);
    for (const QString &m : read.Messages)
        say(QDir::toNativeSeparators(path) + QStringLiteral(": ") + m);
    if (!read.Messages.isEmpty()) {
        say(QStringLiteral("%1 is damaged; nothing was sent").arg(QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    return s;
}

QStringList differences(const TDeviceSnapshot &device, const TDeviceSnapshot &file)
{
    QStringList lines;
    for (const TConfigDifference &d : CompareConfigurations(device.Config, device.Tables, file.Config, file.Tables))
        lines << d.Text();
    return lines;
}

int backup(TComm &comm, const QString &path)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitFailed;
    TProfileFile file(path);
    try {
        file.Load(); // other content of an existing file stays, as in the window
        ConfigFile::Write(file, device->Config, device->Identity, device->Tables);
        file.Save();
    } catch (const EInOutError &e) {
        say(e.text());
        return ExitFailed;
    }
    say(QStringLiteral("saved the configuration of %1 %2 to %3")
            .arg(device->Identity.DeviceName, device->Identity.SerialNumber, QDir::toNativeSeparators(path)));
    return ExitOk;
}

int diff(TComm &comm, const QString &path)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitTrouble;
    const auto file = readFile(path, *device);
    if (!file)
        return ExitTrouble;
    const QStringList lines = differences(*device, *file);
    for (const QString &line : lines)
        out() << line << Qt::endl;
    if (lines.isEmpty())
        out() << "No differences" << Qt::endl;
    return lines.isEmpty() ? ExitOk : ExitDifferent;
}

int restore(TComm &comm, const QString &path)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitFailed;
    const auto file = readFile(path, *device);
    if (!file)
        return ExitFailed;
    TConfigSession session(comm);
    session.Progress = [](const QString &text) { say(text); };
    // The window leaves the MOB list to its own "Store List"; a restore puts back all of it.
    if (!session.Write(*file, true, true)) {
        say(session.Error());
        return ExitFailed;
    }
    // Nothing acknowledges a change command: read the device again and look.
    say(QStringLiteral("Checking..."));
    const auto after = readDevice(comm);
    if (!after)
        return ExitFailed;
    const QStringList left = differences(*after, *file);
    if (!left.isEmpty()) {
        for (const QString &line : left)
            say(QStringLiteral("not taken by the device: ") + line);
        return ExitFailed;
    }
    say(QStringLiteral("restored %1 to %2 %3")
            .arg(QDir::toNativeSeparators(path), after->Identity.DeviceName, after->Identity.SerialNumber));
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvl-cli"));
    QCoreApplication::setApplicationVersion(GetProgramVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Backs up, restores and compares the configuration of a Kestrimo-3 multiplexer.\n\n"
        "Commands:\n"
        "  backup FILE   read the device's configuration and save it to FILE\n"
        "  restore FILE  send the configuration in FILE to the device and check it\n"
        "  diff FILE     show what FILE would change in the device\n"
        "  stats FILE    statistics of a recorded NMEA file, per address and source (no device)\n\n"
        "Exit status: 0 on success (diff: no differences), 1 on failure (diff: differences),\n"
        "2 when diff could not compare."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption connection(
        {QStringLiteral("c"), QStringLiteral("connection")},
        QStringLiteral("The multiplexer: a serial device path (/dev/ttyUSB0, COM3), tcp:HOST:PORT or udp:HOST:PORT."),
        QStringLiteral("connection"));
    const QCommandLineOption baud({QStringLiteral("b"), QStringLiteral("baud")},
                                  QStringLiteral("Speed of a serial connection (default 460800)."),
                                  QStringLiteral("bps"), QStringLiteral("460800"));
    parser.addOption(connection);
    parser.addOption(baud);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("backup, restore or diff"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the configuration file (.ini)"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command == QLatin1String("stats") && args.size() == 2)
        return RunStats(args.at(1));
    const int trouble = command == QLatin1String("diff") ? ExitTrouble : ExitFailed;
    if (args.size() != 2 || !(command == QLatin1String("backup") || command == QLatin1String("restore")
                              || command == QLatin1String("diff"))) {
        say(args.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("usage: qvl-cli [options] "
                                                                                  "backup|restore|diff FILE"));
        err() << parser.helpText();
        return command == QLatin1String("backup") || command == QLatin1String("restore") ? ExitFailed
                                                                                         : ExitTrouble;
    }
    bool baudOk = false;
    const int bps = parser.value(baud).toInt(&baudOk);
    QString why;
    const auto conn = parseConnection(parser.value(connection), baudOk ? bps : -1, why);
    if (!conn) {
        say(why);
        return trouble;
    }
    TComm comm;
    if (!open(comm, *conn, parser.value(connection)))
        return trouble;
    const QString path = args.at(1);
    int result = trouble;
    if (command == QLatin1String("backup"))
        result = backup(comm, path);
    else if (command == QLatin1String("restore"))
        result = restore(comm, path);
    else
        result = diff(comm, path);
    comm.Close();
    return result;
}
