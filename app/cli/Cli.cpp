// qvl-cli's commands: backup, restore and diff of a multiplexer's configuration, in the same file
// format as the window program.
#include "app/cli/Cli.h"
#include "app/cli/Stats.h"

#include "core/Comms.h"
#include "core/ConfigFile.h"
#include "core/PortAccess.h"
#include "core/Session.h"
#include "core/VersionCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <optional>

namespace {

// Exit codes: diff follows diff(1), the others succeed with 0 and fail with 1; a wrong command
// line is 2 for every command, as diff's "could not compare".
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
// Shares the value 1 with ExitFailed, so a status of 1 can only be understood together with the
// command that ran. This is why diff reports its own failures as ExitTrouble.
constexpr int ExitDifferent = 1;
constexpr int ExitTrouble = 2;
constexpr int ExitUsage = 2;

// Device messages use CR as their line break.
QString oneLine(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char(' ')); }

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The three arguments of TComm::Open. Kind is 1 for serial, 2 for UDP and 3 for TCP. Address is
// the device path, or HOST:PORT with the prefix removed. Option is the index of the speed for
// serial, 1 for UDP and 0 for TCP.
struct TConnection {
    int Kind = 0; // as TComm::Open takes it
    QString Address;
    int Option = 0;
};

// "tcp:HOST:PORT", "udp:HOST:PORT" or a serial device path.
std::optional<TConnection> parseConnection(const QString &text, const QString &baudText, QString &why)
{
    // The prefix is matched without regard to case, so "TCP:host:10110" works too. Text with
    // neither prefix falls through the loop and is taken as a serial path.
    for (const auto &[prefix, kind] : {std::pair{QStringLiteral("tcp:"), 3}, std::pair{QStringLiteral("udp:"), 2}}) {
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = text.mid(prefix.size());
        // The last colon separates the port, so the host part may contain colons itself:
        // "tcp:::1:10110" gives the port 10110. With "tcp::10110" the colon is at position 0, the
        // host is empty, ok stays false and the text is refused.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = colon > 0 ? rest.mid(colon + 1).toUInt(&ok) : 0;
        // toUInt accepts numbers far beyond a port's 16 bits: 70000 parses with ok set, and only
        // the range test refuses it.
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
    bool ok = false;
    // The speed is looked at only after the network forms have returned, so a bad --baud does not
    // stop a TCP or UDP connection. The connection needs the index of the speed, not the speed:
    // text that is no number leaves ok false, the loop does not run and index stays -1, as it does
    // for a number that is not in the table.
    const int baud = baudText.toInt(&ok);
    int index = -1;
    for (int i = 0; ok && i <= 8; ++i)
        if (SerialSpeed(i) == baud)
            index = i;
    if (index < 0) {
        why = QStringLiteral("\"%1\" is no speed of the host port (4800 to 921600)").arg(baudText);
        return std::nullopt;
    }
    return TConnection{1, text, index};
}

// What stands in the way of a serial port, with what to do about it from a terminal.
QString serialAdvice(const QString &path, TPortFailure failure, const QString &openError)
{
    // Looked up only for a refused permission, as no other message names the group.
    const QString group = failure == TPortFailure::PermissionDenied ? DeviceGroup(path) : QString();
    switch (failure) {
    case TPortFailure::NotFound:
        return QStringLiteral("cannot open serial port %1: it is not there. Is the multiplexer plugged in? "
                              "Check the path (ls /dev/ttyUSB* /dev/ttyACM*) and run qvl-cli again.")
            .arg(path);
    case TPortFailure::PermissionDenied:
        // Without a known group there is nothing to join, and membership of root would give the
        // user far more than this port, so both cases point to the administrator instead.
        if (group.isEmpty() || group == u"root")
            return QStringLiteral("cannot open serial port %1: permission denied. Ask the administrator of "
                                  "this computer for access to it.")
                .arg(path);
        return QStringLiteral("cannot open serial port %1: permission denied. The port belongs to the group "
                              "\"%2\": add your user to it (sudo usermod -aG %2 $USER), log out and log in "
                              "again, then run qvl-cli again.")
            .arg(path, group);
    case TPortFailure::Busy:
        return QStringLiteral("cannot open serial port %1: another program has it open (QVL-Config-3, a "
                              "chart plotter, a terminal program or ModemManager). Close it and run qvl-cli "
                              "again.")
            .arg(path);
    // Leaves the switch for the general message below, which adds the system's own error text if
    // there is one.
    case TPortFailure::Other: break;
    }
    return openError.isEmpty() ? QStringLiteral("cannot open serial port %1").arg(path)
                               : QStringLiteral("cannot open serial port %1: %2").arg(path, oneLine(openError));
}

// Runs one command and turns its outcome into an exit status. The helpers that return a bool or an
// optional have already printed the reason when they return false or nothing, so their callers
// only choose the status and must not report the failure again. The class keeps references to the
// two streams, which must outlive it.
class TCli {
public:
    TCli(QTextStream &out, QTextStream &err) : Out(out), Err(err) {}

    int Run(const QStringList &arguments);

private:
    // Qt::endl flushes, so progress shows while the device is still being read. Each message
    // becomes one line with the program's name in front, even when the device's text contains CRs.
    void say(const QString &text) { Err << "qvl-cli: " << oneLine(text) << Qt::endl; }
    bool open(TComm &comm, const TConnection &c, const QString &text);
    std::optional<TDeviceSnapshot> readDevice(TComm &comm);
    std::optional<TProfileFile> loadFile(const QString &path);
    std::optional<TDeviceSnapshot> readFile(const TProfileFile &file, const TDeviceSnapshot &device);
    QStringList differences(const TDeviceSnapshot &device, const TDeviceSnapshot &file);
    int backup(TComm &comm, const QString &path);
    int diff(TComm &comm, const TProfileFile &file);
    int restore(TComm &comm, const TProfileFile &file);

    QTextStream &Out;
    QTextStream &Err;
};

// Handles both ways in which Open fails: a result of 0 is explained as a serial port problem, and
// an ECommError is reported with its own text. The text parameter is the connection as the user
// typed it and serves the messages only.
bool TCli::open(TComm &comm, const TConnection &c, const QString &text)
{
    try {
        if (comm.Open(c.Kind, c.Address, c.Option) == 0) {
            say(serialAdvice(text, comm.OpenFailure(), comm.OpenError()));
            return false;
        }
    } catch (const ECommError &e) {
        say(QStringLiteral("cannot connect to %1: %2").arg(text, e.text()));
        return false;
    }
    return true;
}

std::optional<TDeviceSnapshot> TCli::readDevice(TComm &comm)
{
    TConfigSession session(comm);
    session.Progress = [this](const QString &text) { say(text); };
    if (!session.Read()) {
        say(session.Error().isEmpty() ? QStringLiteral("the multiplexer does not respond") : session.Error());
        return std::nullopt;
    }
    for (const QString &p : session.Problems())
        say(QStringLiteral("warning: ") + p);
    // Any problem makes the whole reading void, after all of them have been listed. A partly read
    // configuration would otherwise be saved as a full backup or show up as differences that do
    // not exist.
    if (!session.Problems().isEmpty()) {
        say(QStringLiteral("the multiplexer sent broken reports; its configuration was not read whole"));
        return std::nullopt;
    }
    return session.Snapshot();
}

// Load returns false for a missing file and throws EInOutError for other failures; both end here
// as a message and an empty result. The trial reading uses an empty snapshot and its result is
// dropped: diff and restore read the file again over the real device's values.
std::optional<TProfileFile> TCli::loadFile(const QString &path)
{
    TProfileFile file(path);
    try {
        if (!file.Load()) {
            say(QStringLiteral("%1: no such file").arg(native(path)));
            return std::nullopt;
        }
    } catch (const EInOutError &e) {
        say(e.text());
        return std::nullopt;
    }
    // Read once now, so that a file that cannot be sent is refused before the device is opened.
    if (!readFile(file, TDeviceSnapshot()))
        return std::nullopt;
    return file;
}

// The file's configuration over the device's, as the window's load does it.
std::optional<TDeviceSnapshot> TCli::readFile(const TProfileFile &file, const TDeviceSnapshot &device)
{
    // Works on a copy, so the caller can still compare the untouched device snapshot with the
    // result. Only Config and Tables are handed to Read, which leaves Identity as the device's.
    TDeviceSnapshot s = device;
    const TConfigRead read = ConfigFile::Read(file, s.Config, s.Tables);
    if (read.NoConfiguration) {
        say(read.Messages.value(0));
        return std::nullopt;
    }
    for (const QString &m : read.Messages)
        say(native(file.FileName) + QStringLiteral(": ") + m);
    // One message is enough to refuse the file, so a damaged file is not sent in part.
    if (!read.Messages.isEmpty()) {
        say(QStringLiteral("%1 is damaged; nothing was sent").arg(native(file.FileName)));
        return std::nullopt;
    }
    return s;
}

// The device's state goes first and the wanted state second. diff uses it to show what would
// change, restore to find what did not arrive; an empty list means that both agree.
QStringList TCli::differences(const TDeviceSnapshot &device, const TDeviceSnapshot &file)
{
    QStringList lines;
    for (const TConfigDifference &d : CompareConfigurations(device.Config, device.Tables, file.Config, file.Tables))
        lines << d.Text();
    return lines;
}

// The device is read before the file is touched, so a failed reading leaves an earlier backup as
// it was.
int TCli::backup(TComm &comm, const QString &path)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitFailed;
    TProfileFile file(path);
    try {
        // The result is ignored because a new backup file does not exist yet. A file that exists
        // but cannot be read throws, and Save is then not reached.
        file.Load(); // other content of an existing file stays, as in the window
        ConfigFile::Write(file, device->Config, device->Identity, device->Tables);
        file.Save();
    } catch (const EInOutError &e) {
        say(e.text());
        return ExitFailed;
    }
    // These notes come after the save and do not change the exit status.
    for (const QString &odd : ConfigFile::ValuesOutsideRanges(device->Config, device->Tables))
        say(QStringLiteral("note: %1; saved as the multiplexer holds it").arg(odd));
    say(QStringLiteral("saved the configuration of %1 %2 to %3")
            .arg(device->Identity.DeviceName, device->Identity.SerialNumber, native(path)));
    return ExitOk;
}

int TCli::diff(TComm &comm, const TProfileFile &f)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitTrouble;
    const auto file = readFile(f, *device);
    if (!file)
        return ExitTrouble;
    // Results go to Out and messages to Err, so a script can capture the differences without the
    // progress lines.
    const QStringList lines = differences(*device, *file);
    for (const QString &line : lines)
        Out << line << Qt::endl;
    if (lines.isEmpty())
        Out << "No differences" << Qt::endl;
    return lines.isEmpty() ? ExitOk : ExitDifferent;
}

// Reads the device, lays the file over its values, sends the result, then reads again to verify.
// Every check that can refuse the file stands before Write, so a refusal leaves the device
// unchanged.
int TCli::restore(TComm &comm, const TProfileFile &f)
{
    const auto device = readDevice(comm);
    if (!device)
        return ExitFailed;
    const auto file = readFile(f, *device);
    if (!file)
        return ExitFailed;
    // Another serial number only causes a warning, so a configuration can be moved to a different
    // multiplexer. A file without one is shown as "(none)".
    const QString fileSerial = ConfigFile::ReadIdentity(f).SerialNumber;
    if (fileSerial != device->Identity.SerialNumber)
        say(QStringLiteral("warning: %1 was saved from serial number %2, the connected multiplexer has "
                           "serial number %3; its configuration is replaced all the same")
                .arg(native(f.FileName), fileSerial.isEmpty() ? QStringLiteral("(none)") : fileSerial,
                     device->Identity.SerialNumber));
    // Checked before the first command goes out; found halfway through, it would leave the device
    // with a mixture of old and new settings.
    if (const QString tooLong = CommandTooLong(*file, true); !tooLong.isEmpty()) {
        say(native(f.FileName) + QStringLiteral(": ") + tooLong);
        return ExitFailed;
    }
    // Used on the two exits where the device's state is unknown: a write that broke off, and a
    // check that could not read the device.
    const QString partial = QStringLiteral("the multiplexer may now hold part of the configuration of %1; "
                                           "run restore again to finish")
                                .arg(native(f.FileName));
    TConfigSession session(comm);
    session.Progress = [this](const QString &text) { say(text); };
    // The window leaves the MOB list to its own "Store List"; a restore puts back all of it.
    if (!session.Write(*file, true, true)) {
        say(session.Error());
        say(partial);
        return ExitFailed;
    }
    // Nothing acknowledges a change command: read the device again and compare what it holds
    // with what was sent.
    say(QStringLiteral("Checking..."));
    const auto after = readDevice(comm);
    if (!after) {
        say(partial);
        return ExitFailed;
    }
    // Compares with the merged snapshot that was sent, not with the device's earlier state. Each
    // line left over is a setting the device did not take over.
    const QStringList left = differences(*after, *file);
    if (!left.isEmpty()) {
        for (const QString &line : left)
            say(QStringLiteral("not taken by the device: ") + line);
        return ExitFailed;
    }
    say(QStringLiteral("restored %1 to %2 %3")
            .arg(native(f.FileName), after->Identity.DeviceName, after->Identity.SerialNumber));
    return ExitOk;
}

int TCli::Run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Backs up, restores and compares the configuration of a Kestrimo-3 multiplexer.\n\n"
        "Commands:\n"
        "  backup FILE   read the device's configuration and save it to FILE\n"
        "  restore FILE  send the configuration in FILE to the device and check it\n"
        "  diff FILE     show what FILE would change in the device\n"
        "  stats FILE    statistics of a recorded NMEA file, per address and source (no device)\n\n"
        "Exit status: 0 on success (diff: no differences), 1 on failure (diff: differences),\n"
        "2 when diff could not compare or the command line is wrong."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption connection(
        {QStringLiteral("c"), QStringLiteral("connection")},
        QStringLiteral("The multiplexer: a serial device path (/dev/ttyUSB0, COM3), tcp:HOST:PORT or udp:HOST:PORT."),
        QStringLiteral("connection"));
    // The default goes through parseConnection like a typed speed, so it has to stay one of the
    // values of SerialSpeed.
    const QCommandLineOption baud({QStringLiteral("b"), QStringLiteral("baud")},
                                  QStringLiteral("Speed of a serial connection (default 460800)."),
                                  QStringLiteral("bps"), QStringLiteral("460800"));
    parser.addOption(connection);
    parser.addOption(baud);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("backup, restore, diff or stats"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the configuration file (.ini)"));
    // parse() reports errors to the caller, whereas process() would print and end the program
    // itself. That is why help and version are answered by hand below, through the given streams
    // and with a returned status.
    if (!parser.parse(arguments)) {
        say(parser.errorText());
        Err << parser.helpText();
        return ExitUsage;
    }
    if (parser.isSet(help)) {
        Out << parser.helpText();
        return ExitOk;
    }
    if (parser.isSet(version)) {
        Out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return ExitOk;
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // Handled before the connection is examined, since stats needs no device. With a wrong number
    // of arguments stats falls through to the usage message below.
    if (command == QLatin1String("stats") && args.size() == 2)
        return RunStats(args.at(1), Out, Err);
    if (args.size() != 2 || !(command == QLatin1String("backup") || command == QLatin1String("restore")
                              || command == QLatin1String("diff"))) {
        say(args.isEmpty() ? QStringLiteral("no command given")
                           : QStringLiteral("usage: qvl-cli [options] backup|restore|diff|stats FILE"));
        Err << parser.helpText();
        return ExitUsage;
    }
    const QString path = args.at(1);
    // An empty argument still counts as one, for example a quoted shell variable that is not set,
    // so the size test above lets it pass.
    if (path.isEmpty()) {
        say(QStringLiteral("no FILE given"));
        return ExitUsage;
    }
    QString why;
    const auto conn = parseConnection(parser.value(connection), parser.value(baud), why);
    if (!conn) {
        say(why);
        return ExitUsage;
    }
    // Failures before the command itself starts need its own code too: a diff that cannot connect
    // must return 2, as 1 would mean that differences were found.
    const int trouble = command == QLatin1String("diff") ? ExitTrouble : ExitFailed;
    // A file that cannot be sent or compared is refused before the device is touched.
    std::optional<TProfileFile> file;
    // backup creates its file and has nothing to load, so file stays empty for it. For restore and
    // diff it holds a value from here on, which the dereferences below rely on.
    if (command != QLatin1String("backup")) {
        file = loadFile(path);
        if (!file)
            return trouble;
    }
    TComm comm;
    if (!open(comm, *conn, parser.value(connection)))
        return trouble;
    int result = trouble;
    if (command == QLatin1String("backup"))
        result = backup(comm, path);
    else if (command == QLatin1String("restore"))
        result = restore(comm, *file);
    else
        result = diff(comm, *file);
    comm.Close();
    return result;
}

} // namespace

int RunQvlCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    return TCli(out, err).Run(arguments);
}
