// kestrimo-sim: a Kestrimo-3 multiplexer in software, for trying the program without a device
// and for the integration tests. It prints what it listens on ("TCP 10110", "UDP 10110",
// "PTY /dev/pts/7") so that scripts can pick the ports up.

#include "core/Nmea.h"
#include "core/VersionCheck.h"
#include "sim/KestrimoSim.h"
#include "sim/SimTables.h"
#include "sim/SimBootloader.h"
#include "sim/SimXPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

namespace {

// stdout is buffered in blocks when it goes to a pipe, so without the flush a waiting script would
// not see the port while the event loop runs.
void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// The result 2 becomes the exit code: main() prints and gives up with one return.
int fail(const QString &message)
{
    std::fputs(qPrintable(QStringLiteral("kestrimo-sim: %1\n").arg(message)), stderr);
    return 2;
}

// port changes only on success, so the caller's value survives a failure. 0 passes and asks for
// any free port; 65536 and text do not pass.
bool parsePort(const QString &text, quint16 &port)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v > 65535)
        return false;
    port = quint16(v);
    return true;
}

// "TYPE:KIND", such as "RDY:omit" or "PR:short".
bool parseFault(const QString &text, SimFaults &faults)
{
    // There must be exactly one colon. Case does not matter, since the halves are brought to upper
    // and lower case below: rdy:OMIT equals RDY:omit.
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return false;
    static const QStringList types = {"CF", "DR", "ID", "SP", "OP", "PR", "IN", "UI",
                                      "NA", "ND", "NF", "NO", "FL", "MB", "MOB", "RDY"};
    const QString type = parts[0].toUpper();
    const QString kind = parts[1].toLower();
    // Checked here so that a mistyped type stops the program at the start instead of being stored
    // under a name outside the list.
    if (!types.contains(type))
        return false;
    ReportFault fault;
    if (kind == u"omit")
        fault = ReportFault::Omit;
    else if (kind == u"nonnumeric")
        fault = ReportFault::NonNumeric;
    else if (kind == u"short")
        fault = ReportFault::Short;
    else if (kind == u"notr")
        fault = ReportFault::NotR;
    else
        return false;
    // Reached only with both halves valid, so a wrong text leaves faults unchanged.
    faults.Reports.insert(type, fault);
    return true;
}

// "no-announce", "silent-after:PAGES", "silent:CODE", "refuse:CODE[:REPLYHEX]", "crc".
bool parseBootFault(const QString &text, SimBootFaults &faults)
{
    // split() yields at least one part even for an empty text, so parts[0] exists.
    const QStringList parts = text.toLower().split(u':');
    const QString kind = parts[0];
    // Stays true for the kinds that take no number; argument() overwrites it for the others.
    bool ok = true;
    // The decimal number after the kind; a missing or broken one makes the option wrong.
    const auto argument = [&] { return parts.size() > 1 ? parts[1].toUInt(&ok) : (ok = false, 0u); };
    // The part counts belong to the test: crc:1, or silent alone, falls through to the last branch
    // and is refused.
    if (kind == u"no-announce" && parts.size() == 1) {
        faults.NoAnnounce = true;
    } else if (kind == u"silent-after" && parts.size() == 2) {
        faults.SilentAfterPages = int(argument());
    } else if (kind == u"silent" && parts.size() == 2) {
        faults.SilentOn = quint8(argument());
    } else if (kind == u"refuse" && (parts.size() == 2 || parts.size() == 3)) {
        faults.RefuseOn = quint8(argument());
        if (parts.size() == 3)
            faults.RefuseReply = QByteArray::fromHex(parts[2].toLatin1());
        // fromHex() skips what is no hex digit, so a reply of other characters alone ends up empty
        // and is refused. Without a third part the value already in RefuseReply is tested.
        ok = ok && !faults.RefuseReply.isEmpty();
    } else if (kind == u"crc" && parts.size() == 1) {
        faults.WrongCrc = true;
    } else {
        return false;
    }
    // On false a field may already hold the result of a broken number; main() then ends the
    // program, so it is not used.
    return ok;
}

} // namespace

// Works in stages: parse the options, fill sim from them, open the transports and the network
// module, set the data rate, run the event loop. A bad value ends it through fail(), in the case
// of the rate and the overflow interval only after the ports have been printed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrimo-sim"));
    QCoreApplication::setApplicationVersion(GetProgramVersion());

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated Kestrimo-3 NMEA multiplexer. Without a transport option it serves TCP on "
        "127.0.0.1:10110. Port 0 picks a free port; the bound ports are printed on stdout."));
    p.addHelpOption();
    p.addVersionOption();
    // The option objects are used twice, to describe the option to the parser and later as the key
    // for isSet() and value().
    const QCommandLineOption tcp("tcp", "Serve TCP on PORT (several clients may connect).",
                                 "PORT");
    const QCommandLineOption udp("udp", "Listen for UDP on PORT; answer the last sender.", "PORT");
    const QCommandLineOption udpPeer("udp-peer",
                                     "Send UDP answers and data to HOST:PORT instead of the "
                                     "last sender.",
                                     "HOST:PORT");
    const QCommandLineOption pty("pty", "Serve a pseudo-terminal; its slave path is printed.");
    const QCommandLineOption ptySpeed("pty-speed",
                                      "The host port runs at speed CODE (0 4800 .. 7 460800, "
                                      "8 921600); the pseudo-terminal then carries bytes only "
                                      "while it is set to that speed (38400 in the bootloader).",
                                      "CODE");
    const QCommandLineOption bind("bind", "Local address to listen on (default 127.0.0.1).",
                                  "ADDRESS", "127.0.0.1");
    // With its default, value() gives 10 when the option is absent, so the code that reads it
    // needs no isSet().
    const QCommandLineOption rate("rate",
                                  "Data sentences per second, 0 for none, or \"max\" for as "
                                  "fast as a 921600 baud link (default 10).",
                                  "N|max", "10");
    const QCommandLineOption fw("fw", "Firmware version text (default 2.6.1).", "VERSION");
    const QCommandLineOption name("name", "Device name (default Kestrimo-3).", "NAME");
    const QCommandLineOption serial("serial", "Serial number.", "TEXT");
    const QCommandLineOption caps("caps",
                                  "Capability field as sent (default A010); \"none\" leaves "
                                  "the field out.",
                                  "HEX");
    const QCommandLineOption demo("demo",
                                  "Be the demo's device: the Ethernet model (capabilities A012, firmware "
                                  "update over TCP, as Automatic Update needs it) with the built-in "
                                  "firmware's version and a few rows in each table. Other options "
                                  "still apply on top.");
    const QCommandLineOption tags("tags", "Start with TAG blocks on (option bit 12).");
    const QCommandLineOption silent("silent", "Never answer.");
    const QCommandLineOption answerNth("answer-nth",
                                       "Behave as at a wrong speed until the N-th version "
                                       "query; answer from then on.",
                                       "N");
    const QCommandLineOption malformed("malformed",
                                       "Mix garbage, overlong, cut and doubly started lines into "
                                       "the data.");
    const QCommandLineOption fault("fault",
                                   "Break a configuration report: TYPE:KIND with TYPE one of "
                                   "CF DR ID SP OP PR IN UI NA ND NF NO FL MB MOB RDY and KIND "
                                   "one of omit, nonnumeric, short, notr. Repeatable.",
                                   "TYPE:KIND");
    const QCommandLineOption overflow("overflow-every",
                                      "Send an overflow report every MS milliseconds.", "MS");
    const QCommandLineOption delay("answer-delay", "Answer MS milliseconds late.", "MS");
    const QCommandLineOption demoTables("tables", "Start with a few rows in each of the three tables.");
    const QCommandLineOption oversized("oversized-rows",
                                       "Add table rows with more than the program's tables carry.");
    const QCommandLineOption n2kDevices("n2k-devices",
                                        "Put N made-up devices on the NMEA 2000 bus instead of the five real ones.",
                                        "N");
    const QCommandLineOption n2kLate("n2k-late", "NMEA 2000 devices answer a product information request MS "
                                                 "milliseconds late.",
                                     "MS");
    const QCommandLineOption n2kUnrequested("n2k-unrequested",
                                            "Send NMEA 2000 product information reports nobody asked for.");
    // Read in base 16, while the numbers in --boot-fault are decimal: 10 means sixteen here and
    // ten there.
    const QCommandLineOption bootType("boot-type",
                                      "Device type the bootloader announces (hex, default 00).", "HEX");
    const QCommandLineOption bootFault("boot-fault",
                                       "Break the bootloader: no-announce, silent-after:PAGES, "
                                       "silent:CODE, refuse:CODE[:REPLYHEX] or crc. Repeatable.",
                                       "KIND");
    const QCommandLineOption bootPageMs("boot-page-ms", "Programming time of one page.", "MS");
    const QCommandLineOption bootRestartMs("boot-restart-ms",
                                           "The application answers MS milliseconds after the bootloader's "
                                           "CRC command, as a slowly restarting device does.",
                                           "MS");
    const QCommandLineOption bootLoseConfig("boot-lose-config",
                                            "Restart with factory settings after a firmware update.");
    const QCommandLineOption xport("xport",
                                   "Also be the Ethernet model's network module on UDP and TCP "
                                   "PORT (the real one uses 30718).",
                                   "PORT");
    const QCommandLineOption xportRestart("xport-restart",
                                          "The network module is away MS milliseconds after a "
                                          "store, as it restarts (default 3000).",
                                          "MS", "3000");
    // process() refuses an option that is not in this list, even if its object exists above.
    p.addOptions({tcp, udp, udpPeer, pty, ptySpeed, bind, rate, fw, name, serial, caps, demo, tags, silent,
                  answerNth, malformed, fault, overflow, delay, bootType, bootFault, bootPageMs,
                  bootRestartMs, bootLoseConfig, xport, xportRestart, demoTables, oversized, n2kDevices, n2kLate, n2kUnrequested});
    // Ends the program itself for --help, --version and unknown options, so what follows sees
    // known options only.
    p.process(app);

    KestrimoSim sim;
    // QHostAddress does not look up names: localhost gives a null address and is refused.
    const QHostAddress address(p.value(bind));
    if (address.isNull())
        return fail(QStringLiteral("--bind needs a numeric address, not \"%1\"").arg(p.value(bind)));
    sim.setBindAddress(address);

    if (p.isSet(ptySpeed)) {
        bool ok = false;
        const int code = p.value(ptySpeed).toInt(&ok);
        // toInt() gives 0 for a text that is no number, and 0 is a valid code, so ok has to be
        // tested as well.
        if (!ok || code < 0 || code > 8)
            return fail(QStringLiteral("--pty-speed needs a speed code 0 to 8, not \"%1\"").arg(p.value(ptySpeed)));
        sim.config().BaudHost = code;
        sim.setPtySpeedChecked(true);
    }

    SimIdentity &id = sim.identity();
    // Has to stay ahead of the single options, which overwrite what it sets: --demo with --fw
    // 2.6.1 ends up at 2.6.1 and keeps the other demo values.
    if (p.isSet(demo)) {
        id.DeviceName = QStringLiteral("Kestrimo-3E");
        id.FirmwareVersion = QStringLiteral("2.4.0");
        id.Capabilities = 0xA012;
        sim.tables() = SimTableCommands::DemoTables();
    }
    if (p.isSet(fw))
        id.FirmwareVersion = p.value(fw);
    if (p.isSet(name))
        id.DeviceName = p.value(name);
    if (p.isSet(serial))
        id.SerialNumber = p.value(serial);
    if (p.isSet(caps)) {
        const QString text = p.value(caps);
        if (text.compare(u"none", Qt::CaseInsensitive) == 0) {
            id.SendCapabilities = false;
        } else {
            // Sent as given, so that broken words can be tried; a proper one also decides
            // whether NMEA 2000 data is streamed.
            bool ok = false;
            const uint word = text.toUInt(&ok, 16);
            // Four characters that read as hex become the value, A012 for instance. Anything else,
            // such as A01 or WXYZ, is kept as text and leaves Capabilities as it was.
            if (ok && text.size() == 4)
                id.Capabilities = quint16(word);
            else
                id.CapabilityText = text;
            // A valid word in lower case, such as a012, sets both: the value decides on streaming,
            // and the text keeps the spelling, which the number alone would lose.
            if (ok && text.size() == 4 && text != text.toUpper())
                id.CapabilityText = text;
        }
    }

    SimFaults &faults = sim.faults();
    faults.Silent = p.isSet(silent);
    faults.MalformedStream = p.isSet(malformed);
    if (p.isSet(answerNth)) {
        bool ok = false;
        // Stored before it is checked; a bad number is not used because fail() ends the program.
        // The millisecond options below work alike.
        faults.AnswerNth = p.value(answerNth).toInt(&ok);
        if (!ok || faults.AnswerNth < 1)
            return fail(QStringLiteral("--answer-nth needs a number of 1 or more"));
    }
    if (p.isSet(delay)) {
        bool ok = false;
        faults.AnswerDelayMs = p.value(delay).toInt(&ok);
        if (!ok || faults.AnswerDelayMs < 0)
            return fail(QStringLiteral("--answer-delay needs milliseconds"));
    }
    // values() gives all occurrences of a repeatable option, value() just the last.
    for (const QString &f : p.values(fault))
        if (!parseFault(f, faults))
            return fail(QStringLiteral("bad --fault \"%1\"").arg(f));
    // SimTraffic::next() tests this bit for each sentence, so the blocks are there from the first
    // one on.
    if (p.isSet(tags))
        SetBit(sim.config().Options, 12, true);
    if (p.isSet(demoTables))
        sim.tables() = SimTableCommands::DemoTables();
    // Comes after the two places that assign DemoTables(): this one appends, and an assignment
    // behind it would throw the extra rows away.
    if (p.isSet(oversized))
        SimTableCommands::AddOversizedRows(sim.tables());
    if (p.isSet(n2kDevices)) {
        bool ok = false;
        const int n = p.value(n2kDevices).toInt(&ok);
        if (!ok || n < 0 || n > 252)
            return fail(QStringLiteral("--n2k-devices needs a number from 0 to 252"));
        sim.n2kBus().FillSynthetic(n);
    }
    if (p.isSet(n2kLate)) {
        bool ok = false;
        sim.n2kBus().ProductInfoDelayMs = p.value(n2kLate).toInt(&ok);
        if (!ok || sim.n2kBus().ProductInfoDelayMs < 0)
            return fail(QStringLiteral("--n2k-late needs milliseconds"));
    }
    sim.n2kBus().UnrequestedReports = p.isSet(n2kUnrequested);

    SimBootloader &boot = sim.bootloader();
    if (p.isSet(bootType)) {
        bool ok = false;
        const uint type = p.value(bootType).toUInt(&ok, 16);
        if (!ok || type > 0xFF)
            return fail(QStringLiteral("--boot-type needs a hexadecimal byte"));
        boot.DeviceType = quint8(type);
    }
    // Each text adds to the same Faults, so different kinds can be combined; of two with the same
    // kind the later number counts.
    for (const QString &f : p.values(bootFault))
        if (!parseBootFault(f, boot.Faults))
            return fail(QStringLiteral("bad --boot-fault \"%1\"").arg(f));
    if (p.isSet(bootPageMs)) {
        bool ok = false;
        boot.Faults.PageDelayMs = p.value(bootPageMs).toInt(&ok);
        if (!ok || boot.Faults.PageDelayMs < 0)
            return fail(QStringLiteral("--boot-page-ms needs milliseconds"));
    }
    if (p.isSet(bootRestartMs)) {
        bool ok = false;
        boot.Faults.AppRestartMs = p.value(bootRestartMs).toInt(&ok);
        if (!ok || boot.Faults.AppRestartMs < 0)
            return fail(QStringLiteral("--boot-restart-ms needs milliseconds"));
    }
    boot.Faults.LoseConfig = p.isSet(bootLoseConfig);

    // --udp-peer and --xport do not count as a transport here: --udp-peer alone opens UDP and the
    // default TCP port as well.
    const bool anyTransport = p.isSet(tcp) || p.isSet(udp) || p.isSet(pty);
    if (p.isSet(tcp) || !anyTransport) {
        quint16 port = 10110;
        if (p.isSet(tcp) && !parsePort(p.value(tcp), port))
            return fail(QStringLiteral("bad TCP port \"%1\"").arg(p.value(tcp)));
        // For port 0 the system chooses, so the result is printed, not the request. A result of 0
        // means failure.
        const quint16 bound = sim.startTcp(port);
        if (!bound)
            return fail(QStringLiteral("TCP: %1").arg(sim.errorString()));
        say(QStringLiteral("TCP %1").arg(bound));
    }
    if (p.isSet(udp) || p.isSet(udpPeer)) {
        // Holds when only --udp-peer is given. With --udp alone the peer text passed below is
        // empty.
        quint16 port = 10110;
        if (p.isSet(udp) && !parsePort(p.value(udp), port))
            return fail(QStringLiteral("bad UDP port \"%1\"").arg(p.value(udp)));
        const quint16 bound = sim.startUdp(port, p.value(udpPeer));
        if (!bound)
            return fail(QStringLiteral("UDP: %1").arg(sim.errorString()));
        say(QStringLiteral("UDP %1").arg(bound));
    }
    if (p.isSet(pty)) {
        const QString path = sim.startPty();
        if (path.isEmpty())
            return fail(sim.errorString());
        say(QStringLiteral("PTY %1").arg(path));
    }

    // Declared outside the block so that it lives until exec() returns. Without --xport it is not
    // started and opens no socket.
    SimXPort module;
    if (p.isSet(xport)) {
        quint16 port = 0;
        if (!parsePort(p.value(xport), port))
            return fail(QStringLiteral("bad --xport port \"%1\"").arg(p.value(xport)));
        bool ok = false;
        // Without the option this is 3000, not the member's own 0. A 0 given by hand turns the
        // restart off, as applyStore() restarts only above 0.
        module.RestartMs = p.value(xportRestart).toInt(&ok);
        if (!ok || module.RestartMs < 0)
            return fail(QStringLiteral("--xport-restart needs milliseconds"));
        // The module starts out at the simulator's own address.
        const quint32 own = address.toIPv4Address(&ok);
        if (ok)
            for (int i = 0; i < 4; ++i)
                module.Setup[size_t(4 + i)] = quint8(own >> (24 - 8 * i));
        const quint16 bound = module.start(address, port);
        if (!bound)
            return fail(QStringLiteral("network module: %1").arg(module.errorString()));
        say(QStringLiteral("XPORT %1").arg(bound));
    }

    const QString rateText = p.value(rate);
    if (rateText.compare(u"max", Qt::CaseInsensitive) == 0) {
        sim.setRate(KestrimoSim::MaxRate);
    } else {
        bool ok = false;
        const double r = rateText.toDouble(&ok);
        if (!ok || r < 0)
            return fail(QStringLiteral("--rate needs a number or \"max\""));
        sim.setRate(r);
    }
    if (p.isSet(overflow)) {
        bool ok = false;
        const int ms = p.value(overflow).toInt(&ok);
        // Unlike the delays above, 0 is refused, because this is a period and not a delay.
        if (!ok || ms <= 0)
            return fail(QStringLiteral("--overflow-every needs milliseconds"));
        sim.setOverflowInterval(ms);
    }
    // The module's sockets are served only while this runs. A script may connect as soon as it has
    // read a port; the connection waits until then.
    return app.exec();
}
