// The network module's messages to the byte, the setup record's settings, the assignment input,
// and the client against the simulated module on loopback.
#include "Ports.h"
#include "TestEnv.h"
#include "XPortSimThread.h"

#include "core/XPort.h"

#include <QNetworkProxy>
#include <QTest>

namespace {

// The blanks only group the digits for the reader and are removed before decoding.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// Copies the raw record, so that a comparison covers every byte and not only the ones with a
// meaning here.
QByteArray bytesOf(const TXPortSetup &s) { return QByteArray(reinterpret_cast<const char *>(s.data()), int(s.size())); }

// Bytes that are not given stay zero, and bytes beyond the record's size are dropped. The data
// rows can therefore spell out just the first 40 bytes, or even fewer.
TXPortSetup setupOf(const QByteArray &bytes)
{
    TXPortSetup s{};
    std::copy(bytes.cbegin(), bytes.cbegin() + qMin<qsizetype>(bytes.size(), XPortSetupSize), s.begin());
    return s;
}

// A 30-byte search reply with the MAC 00-20-4A-C9-19-08, under another code or cut to size.
QByteArray searchReply(quint8 code = XPortCode::SearchReply, int size = XPortSearchReplySize)
{
    // Header and filling make 30 bytes, with the MAC in the last six. Cutting to 29 therefore
    // loses part of the MAC.
    QByteArray r = XPortHeader(code) + QByteArray(26, '\0');
    r.replace(24, 6, hex("00 20 4A C9 19 08"));
    r.resize(size);
    return r;
}

// Loopback addresses standing in for adapters: "eth0 127.0.0.2", with " down" after it. Each is
// its own network of one, so that its broadcast address is the address itself.
QList<TAdapter> standIns(const QStringList &texts)
{
    QList<TAdapter> list;
    for (const QString &t : texts) {
        const QStringList parts = t.split(' ');
        TAdapter a;
        a.Name = parts[0];
        ParseIPv4(parts[1], a.Address);
        // Aborts the whole run, because an address outside 127 would send test packets into a real
        // network.
        if ((a.Address >> 24) != 127)
            qFatal("stand-ins stay on loopback");
        a.PrefixLength = 32;
        a.Broadcast = a.Address;
        a.Up = !parts.contains("down");
        list << a;
    }
    return list;
}

QStringList namesOf(const QList<TAdapter> &adapters)
{
    QStringList names;
    for (const TAdapter &a : adapters)
        names << a.Name;
    return names;
}

} // namespace

// The first tests need no socket: they compare built messages, parsed replies and settings with
// bytes written out by hand. The later ones run TXPort against a simulated module in its own
// thread, whose state is read and changed through Run and Get.
class TestXPort : public QObject {
    Q_OBJECT
    TIsolatedSettings Settings; // pauses shortened

private slots:
    // Connections to loopback must go out directly, whatever proxy the system has set.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        // A query is the bare header: three zero bytes and the code.
        QTest::newRow("search query") << XPortHeader(XPortCode::SearchQuery) << hex("00 00 00 F6");
        QTest::newRow("setup query") << XPortHeader(XPortCode::SetupQuery) << hex("00 00 00 F8");
        QTest::newRow("reset query") << XPortHeader(XPortCode::ResetQuery) << hex("00 00 00 E3");
        // After the header and the text come two zero bytes, the last two bytes of the MAC and the
        // new address, high byte first: C0 A8 01 32 is 192.168.1.50.
        QTest::newRow("assignment") << XPortAssignPacket(0x19, 0x08, 0xC0A80132)
                                    << hex("00 00 00 FC") + "IP-SETUP" + hex("00 00 19 08 C0 A8 01 32");
        QTest::newRow("default block") << XPortDefaultBlock()
                                       << hex("00 01 00 C7 00 06 01") + QByteArray(123, '\0');
        // A block of one repeated value, so that a change to any byte other than the three named
        // below would show.
        QByteArray block(XPortBlockSize, '\x11');
        block[3] = char(0xD3);
        block[120] = 0x25;
        QByteArray stored = block;
        stored[1] = 0x01;
        stored[3] = char(0xC3);
        stored[120] = char(0x85); // 0x20 cleared, 0x80 set
        // Bytes 1, 3 and 120 change and all others are returned as read. Byte 120 goes from 0x25
        // to 0x05 when 0x20 is cleared, and to 0x85 when 0x80 is set.
        QTest::newRow("reset block store") << XPortResetBlockStore(block) << stored;
        QByteArray factory(XPortSetupSize, '\0');
        // Only the first 40 bytes are set, the rest of the record is zero. The port is stored
        // twice, low byte first: 7E 27 is 0x277E, which is 10110.
        factory.replace(0, 40, hex("000000FD 00000000 000000 2D 00000000 00000000 4C0B02 00"
                                   "7E27 7E27 FFFFFFFF CC 01 0000 0D0A F7 30"));
        QTest::newRow("factory setup") << bytesOf(XPortFactorySetup()) << factory;
    }
    void messages()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex, so that a failure shows readable bytes.
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void setupStoreKeepsTheRecord_data()
    {
        QTest::addColumn<bool>("ipChanged");
        QTest::addColumn<quint8>("code");
        // The code of the store message tells whether the module's address changes; the record
        // itself is sent the same way in both cases.
        QTest::newRow("address kept") << false << quint8(0xFA);
        QTest::newRow("address changed") << true << quint8(0xFD);
    }
    void setupStoreKeepsTheRecord()
    {
        QFETCH(bool, ipChanged);
        QFETCH(quint8, code);
        TXPortSetup s;
        // Steps of 7 modulo 256 do not repeat a value within 256 bytes, so a lost, shifted or
        // swapped byte cannot go unnoticed.
        for (int i = 0; i < XPortSetupSize; ++i)
            s[size_t(i)] = quint8(i * 7 + 3);
        const QByteArray store = XPortSetupStore(s, ipChanged);
        QCOMPARE(store.left(4), XPortHeader(code));
        // Only the four header bytes are replaced. Whatever the record held there is not sent
        // back.
        QCOMPARE(store.mid(4), bytesOf(s).mid(4));
    }

    void searchReplies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("line"); // empty: not listed
        QTest::newRow("reply") << searchReply() << "192.168.1.20  (00-20-4A-C9-19-08)";
        // This datagram has the right length and is refused for its code alone.
        QTest::newRow("another tool's query") << searchReply(0xF6) << "";
        // The length must be exactly 30 bytes; one fewer or one more is refused although the code
        // is right.
        QTest::newRow("29 bytes") << searchReply(0xF7, 29) << "";
        QTest::newRow("31 bytes") << searchReply(0xF7, 31) << "";
        QTest::newRow("header only") << searchReply(0xF7, 4) << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void searchReplies()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, line);
        TXPortModule m;
        // The reply does not give the IP address to be listed: that comes from the sender, and the
        // MAC from the datagram.
        const bool listed = ParseSearchReply(datagram, QHostAddress("192.168.1.20"), m);
        QCOMPARE(listed, !line.isEmpty());
        if (listed)
            QCOMPARE(m.Line(), line);
    }

    void dottedAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("value");
        QTest::newRow("plain") << "192.168.1.50" << true << 0xC0A80132u;
        // Blanks around the address are accepted, but they do not come back in the text made from
        // the number.
        QTest::newRow("blanks around") << " 10.0.0.1 " << true << 0x0A000001u;
        QTest::newRow("zero") << "0.0.0.0" << true << 0u;
        QTest::newRow("all ones") << "255.255.255.255" << true << 0xFFFFFFFFu;
        QTest::newRow("256") << "192.168.1.256" << false << 0u;
        QTest::newRow("three parts") << "192.168.1" << false << 0u;
        QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
        QTest::newRow("empty part") << "1..3.4" << false << 0u;
        // Only digits count as a part, so a plus sign is refused even before a valid number.
        QTest::newRow("sign") << "1.+2.3.4" << false << 0u;
        QTest::newRow("letters") << "abc" << false << 0u;
        // Read as octal elsewhere, so refused rather than taken for 192.168.10.20.
        QTest::newRow("leading zeros") << "192.168.010.020" << false << 0u;
        // A single 0 is a valid part, 00 is not: the rule on leading zeros also covers zero
        // itself.
        QTest::newRow("double zero") << "10.00.0.1" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
    }
    void dottedAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint32, value);
        quint32 ip = 0;
        QCOMPARE(ParseIPv4(text, ip), ok);
        // The value is compared only for accepted text; for refused text the column holds a
        // filler.
        if (ok) {
            QCOMPARE(ip, value);
            QCOMPARE(IPv4Text(ip), text.trimmed());
        }
    }

    void settingsShown_data()
    {
        QTest::addColumn<QByteArray>("record"); // bytes 0 to 39
        QTest::addColumn<QStringList>("shown"); // ip, mask, gateway, port, protocol, destination
        // Byte 10 counts the host bits: 08 leaves 24 network bits, hence 255.255.255.0. Bytes 24
        // and 25 hold the port, low byte first, and the next two repeat it.
        QTest::newRow("TCP") << hex("000000F9 C0A80114 0000 08 00 00000000 C0A80101 00000000 7E27 7E27 "
                                    "00000000 C0 00 00000000 00 00")
                             << QStringList{"192.168.1.20", "255.255.255.0", "192.168.1.1", "10110",
                                            "TCP", "0.0.0.0"};
        QTest::newRow("UDP broadcast")
            << hex("000000F9 00000000 0000 10 00 00000000 00000000 00000000 E803 E803 FFFFFFFF CC 01 "
                   "00000000 00 30")
            << QStringList{"0.0.0.0", "255.255.0.0", "0.0.0.0", "1000", "Broadcast", "0.0.0.0"};
        // No host bits at all read as the full mask. Any destination other than all ones makes the
        // protocol Directed.
        QTest::newRow("UDP directed")
            << hex("000000F9 0A000005 0000 00 00 00000000 00000000 00000000 7E27 7E27 0A000009 0C 01 "
                   "00000000 00 30")
            << QStringList{"10.0.0.5", "255.255.255.255", "0.0.0.0", "10110", "Directed", "10.0.0.9"};
        // 0xFF would be 255 host bits out of 32, so the mask is shown as 0.0.0.0. The record stops
        // after byte 10, and the zeros behind it read as port 0 and TCP.
        QTest::newRow("impossible mask") << hex("000000F9 0A000005 0000 FF")
                                         << QStringList{"10.0.0.5", "0.0.0.0", "0.0.0.0", "0", "TCP",
                                                        "0.0.0.0"};
    }
    void settingsShown()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, shown);
        const TNetworkSettings s = SettingsFromSetup(setupOf(record));
        // Directed has a meaning only with UDP, so Udp is looked at first.
        const QString protocol = !s.Udp ? "TCP" : s.Directed ? "Directed" : "Broadcast";
        QCOMPARE((QStringList{s.IP, s.Mask, s.Gateway, s.Port, protocol, s.Destination}), shown);
    }

    void settingsStored_data()
    {
        QTest::addColumn<QStringList>("typed"); // ip, mask, gateway, port, protocol, destination
        QTest::addColumn<int>("failed");        // TSettingsField
        QTest::addColumn<QByteArray>("bytes");  // bytes 4 to 39 when stored
        // The text begins at byte 4 of the record, so a record byte is found here four places
        // earlier: the mask byte 10 is at 6.
        const QByteArray tcp60 = hex("C0A8013C 0000 08 00 00000000 C0A80101 00000000 7E27 7E27 00000000 C0 00 "
                                     "00000000 00 00");
        using F = TSettingsField;
        // Refused rows leave out the bytes, which settingsStored() then does not look at.
        auto row = [](const char *name, QStringList typed, F failed, QByteArray bytes = {}) {
            QTest::newRow(name) << typed << int(failed) << bytes;
        };
        row("TCP", {"192.168.1.60", "255.255.255.0", "192.168.1.1", "10110", "TCP", "1.2.3.4"}, F::None, tcp60);
        // Broadcast does not parse the destination at all, so nonsense there is no error, and all
        // ones are stored.
        row("UDP broadcast ignores the destination edit",
            {"0.0.0.0", "255.255.0.0", "0.0.0.0", "1000", "Broadcast", "nonsense"}, F::None,
            hex("00000000 0000 10 00 00000000 00000000 00000000 E803 E803 FFFFFFFF CC 01 00000000 00 30"));
        row("UDP directed", {"10.0.0.5", "255.0.0.0", "0.0.0.0", "10110", "Directed", "10.0.0.9"}, F::None,
            hex("0A000005 0000 18 00 00000000 00000000 00000000 7E27 7E27 0A000009 CC 01 00000000 00 30"));
        // The highest port is accepted. Position 20 here is record byte 24, where both copies of
        // the port begin.
        row("port 65535", {"192.168.1.60", "255.255.255.0", "192.168.1.1", "65535", "TCP", ""}, F::None,
            QByteArray(tcp60).replace(20, 4, hex("FFFF FFFF")));
        // The record's byte 10 is 0x5A here, no mask at all, shown as 0.0.0.0: left so, it stays.
        row("mask left as read", {"192.168.1.60", "0.0.0.0", "192.168.1.1", "10110", "TCP", ""}, F::None,
            QByteArray(tcp60).replace(6, 1, hex("5A")));
        // A port has 16 bits. Stored without this check, 70000 would turn into 4464.
        row("port 70000", {"192.168.1.60", "255.255.255.0", "192.168.1.1", "70000", "TCP", ""}, F::Port);
        row("port 0", {"192.168.1.60", "255.255.255.0", "192.168.1.1", "0", "TCP", ""}, F::Port);
        row("port -1", {"192.168.1.60", "255.255.255.0", "192.168.1.1", "-1", "TCP", ""}, F::Port);
        row("address with leading zeros",
            {"192.168.010.020", "255.255.255.0", "192.168.1.1", "10110", "TCP", ""}, F::IP);
        row("directed to nobody", {"10.0.0.5", "255.0.0.0", "0.0.0.0", "10110", "Directed", "0.0.0.0"},
            F::Destination);
        // All ones would be read back as Broadcast, so they cannot be stored as Directed.
        row("directed to everybody",
            {"10.0.0.5", "255.0.0.0", "0.0.0.0", "10110", "Directed", "255.255.255.255"}, F::Destination);
        row("network address", {"192.168.1.0", "255.255.255.0", "0.0.0.0", "10110", "TCP", ""}, F::IP);
        row("broadcast address", {"192.168.1.255", "255.255.255.0", "0.0.0.0", "10110", "TCP", ""}, F::IP);
        // The full mask leaves no host bits, so the host part is always 0. The error is put on the
        // address and not on the mask.
        row("host part 0 under a full mask",
            {"192.168.1.5", "255.255.255.255", "0.0.0.0", "10110", "TCP", ""}, F::IP);
        row("IP typed wrong", {"192.168.1", "255.255.255.0", "0.0.0.0", "10110", "TCP", ""}, F::IP);
        row("mask with a hole", {"192.168.1.5", "255.0.255.0", "0.0.0.0", "10110", "TCP", ""}, F::Mask);
        row("gateway typed wrong", {"192.168.1.5", "255.255.255.0", "192.168.1.300", "10110", "TCP", ""},
            F::Gateway);
        row("port abc", {"192.168.1.5", "255.255.255.0", "0.0.0.0", "abc", "TCP", ""}, F::Port);
        row("directed destination typed wrong",
            {"192.168.1.5", "255.255.255.0", "0.0.0.0", "10110", "Directed", "x"}, F::Destination);
    }
    void settingsStored()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, failed);
        QFETCH(QByteArray, bytes);
        // The order follows the members of TNetworkSettings. Any protocol other than TCP counts as
        // UDP.
        TNetworkSettings s{typed[0], typed[1], typed[2], typed[3], typed[4] != "TCP",
                           typed[4] == "Directed", typed[5]};
        TXPortSetup setup;
        // A marker in each byte shows which ones ApplySettings writes. As a mask, 0x5A is 90 host
        // bits, which is impossible and so reads as 0.0.0.0.
        setup.fill(0x5A);
        QCOMPARE(int(ApplySettings(s, setup)), failed);
        if (failed != int(TSettingsField::None)) {
            // Refused settings leave the record as it was.
            QCOMPARE(bytesOf(setup), QByteArray(XPortSetupSize, 0x5A));
            // Nothing was stored, so there are no bytes to compare.
            return;
        }
        // Despite its name this is the record as ApplySettings left it; the wanted content is in
        // bytes, with the marker put back below where nothing may be written.
        QByteArray expected = bytesOf(setup);
        // Only the settings' own bytes change; the rest goes back as the module sent it.
        for (int i : {8, 9, 11, 12, 13, 14, 15, 20, 21, 22, 23, 34, 35, 36, 37, 38})
            bytes[i - 4] = 0x5A;
        // The header is left out, so the comparison covers bytes 4 to 39; the next one shows that
        // everything after them still holds the marker.
        QCOMPARE(expected.mid(4, 36).toHex(' '), bytes.toHex(' '));
        QCOMPARE(expected.mid(40), QByteArray(XPortSetupSize - 40, 0x5A));
    }

    void maskOfLengthZeroIsRefused()
    {
        TXPortSetup setup{};
        setup[10] = 8; // read as 255.255.255.0
        const TXPortSetup read = setup;
        TNetworkSettings s = SettingsFromSetup(setup);
        s.IP = "192.168.1.60";
        s.Mask = "0.0.0.0";
        QCOMPARE(ApplySettings(s, setup), TSettingsField::Mask);
        // The address was valid and typed before the mask, but it may not reach the record when
        // the mask is refused.
        QCOMPARE(bytesOf(setup), bytesOf(read));
    }

    void assignInput_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QByteArray>("tail"); // bytes 12 to 19
        using F = TAssignField;
        // The tail is empty for refused input, where no packet is compared.
        auto row = [](const char *name, const char *mac, const char *ip, F f, const char *tail = "") {
            QTest::newRow(name) << mac << ip << int(f) << hex(tail);
        };
        // Only the last two bytes of the MAC go into the packet, here 19 08, followed by the
        // address.
        row("example", "00-20-4A-C9-19-08", "192.168.1.50", F::None, "0000 19 08 C0A80132");
        row("lower-case hex", "00-20-4a-c9-ab-cd", "10.1.2.3", F::None, "0000 AB CD 0A010203");
        row("no fixed address", "00-20-4A-C9-19-08", "0.0.0.0", F::None, "0000 19 08 00000000");
        // The parts must be joined by hyphens; the same MAC with colons is refused.
        row("colons", "00:20:4A:C9:19:08", "192.168.1.50", F::MAC);
        row("too short", "00-20-4A-C9-19-0", "192.168.1.50", F::MAC);
        row("empty MAC", "", "192.168.1.50", F::MAC);
        row("no hex digits", "00-20-4A-C9-1G-08", "192.168.1.50", F::MAC);
        row("first byte 0", "00-20-4A-C9-19-08", "0.1.2.3", F::IP);
        // There is no mask to judge by, so a last byte of 0 or 255 is refused in general.
        row("last byte 0", "00-20-4A-C9-19-08", "10.0.0.0", F::IP);
        row("last byte 255", "00-20-4A-C9-19-08", "10.0.0.255", F::IP);
        row("first byte 255", "00-20-4A-C9-19-08", "255.1.1.1", F::IP);
        row("IP typed wrong", "00-20-4A-C9-19-08", "192.168.1.", F::IP);
    }
    void assignInput()
    {
        QFETCH(QString, mac);
        QFETCH(QString, ip);
        QFETCH(int, failed);
        QFETCH(QByteArray, tail);
        QByteArray packet;
        QCOMPARE(int(BuildAssignPacket(mac, ip, packet)), failed);
        // The packet has a defined content only when no field was refused.
        if (failed == int(TAssignField::None))
            QCOMPARE(packet.toHex(' '), (hex("000000FC") + "IP-SETUP" + tail).toHex(' '));
    }

    void broadcastAddressFromEnvironment()
    {
        // Nothing is sent here: only the address a client would use.
        qunsetenv("QVL_BROADCAST_ADDRESS");
        QCOMPARE(TXPort::BroadcastAddress(), QString()); // every adapter, each to its broadcast
        qputenv("QVL_BROADCAST_ADDRESS", "127.0.0.1");
        QCOMPARE(TXPort::BroadcastAddress(), QStringLiteral("127.0.0.1"));
        // Options that name no address themselves must still end up with the one from the
        // environment.
        TXPort x(TXPortOptions{});
        QCOMPARE(x.Options().Broadcast, QStringLiteral("127.0.0.1"));
        // The environment belongs to the whole process, so the later tests would inherit the
        // address.
        qunsetenv("QVL_BROADCAST_ADDRESS");
    }

    // ---- against the simulated module ----

    void searchFindsTheModule()
    {
        TXPortSimThread module;
        TXPort x;
        // The result is the number of modules. FoundDevices holds the lines to show, Found the
        // same modules as records.
        QCOMPARE(x.FindDevices(), 1);
        QCOMPARE(x.FoundDevices, QStringList{"127.0.0.1  (00-20-4A-C9-19-08)"});
        QCOMPARE(x.Found.first().Address, QHostAddress(QHostAddress::LocalHost));
    }

    void searchWithOddReplies_data()
    {
        QTest::addColumn<QList<QByteArray>>("extra"); // sent from 127.0.0.2, .3 ... after the module's
        QTest::addColumn<QStringList>("lines");
        const QString first = "127.0.0.1  (00-20-4A-C9-19-08)";
        QTest::newRow("three modules")
            << QList<QByteArray>{searchReply(), searchReply()}
            << QStringList{first, "127.0.0.2  (00-20-4A-C9-19-08)", "127.0.0.3  (00-20-4A-C9-19-08)"};
        QTest::newRow("a query among the replies is skipped")
            << QList<QByteArray>{searchReply(0xF6), searchReply()}
            << QStringList{first, "127.0.0.3  (00-20-4A-C9-19-08)"};
        // A wrong length is treated differently from a wrong code: it ends the search, and the
        // good reply after it is not listed.
        QTest::newRow("29 bytes end the search") << QList<QByteArray>{searchReply(0xF7, 29), searchReply()}
                                                 << QStringList{first};
        QTest::newRow("31 bytes end the search") << QList<QByteArray>{searchReply(0xF7, 31), searchReply()}
                                                 << QStringList{first};
    }
    void searchWithOddReplies()
    {
        QFETCH(QList<QByteArray>, extra);
        QFETCH(QStringList, lines);
        TXPortSimThread module;
        module.Run([&](SimXPort &sim) {
            // Each extra reply comes from its own loopback address, since the listed address is
            // that of the sender.
            for (int i = 0; i < extra.size(); ++i)
                sim.faults().ExtraReplies.append({QHostAddress(0x7F000002u + quint32(i)), extra[i]});
        });
        TXPort x;
        QCOMPARE(x.FindDevices(), int(lines.size()));
        QCOMPARE(x.FoundDevices, lines);
    }

    void searchWithNoModule()
    {
        TXPortSimThread module;
        module.Run([](SimXPort &sim) { sim.faults().SilentSearch = true; });
        TXPort x;
        // A search must start from an empty list, or the old line would look like a module that
        // answered.
        x.FoundDevices << "old line";
        QCOMPARE(x.FindDevices(), 0);
        QVERIFY(x.FoundDevices.isEmpty());
    }

    void searchGoesOutOnEveryAdapter()
    {
        // Modules on two stand-ins, one stand-in with nobody, and one down with a module on it.
        TXPortSimThread first(QHostAddress("127.0.0.2"));
        // The other two modules are put on this port as well, because the options have room for
        // only one.
        QVERIFY(first.Port() != 0);
        TXPortSimThread second(QHostAddress("127.0.0.4"), first.Port());
        TXPortSimThread down(QHostAddress("127.0.0.5"), first.Port());
        QCOMPARE(second.Port(), first.Port());
        QCOMPARE(down.Port(), first.Port());
        TXPortOptions o = TXPort::DefaultOptions();
        // An empty address makes the search go out on the adapters instead of to one destination.
        o.Broadcast.clear();
        // The function replaces the reading of the real adapters. eth1 has no module and must
        // still be searched; eth2 is down and must not be.
        o.Adapters = [] { return standIns({"eth0 127.0.0.2", "eth1 127.0.0.3", "wlan0 127.0.0.4", "eth2 127.0.0.5 down"}); };
        TXPort x(o);
        QCOMPARE(x.FindDevices(), 2);
        QStringList lines = x.FoundDevices;
        // Either module may answer first, so the order of the lines is not fixed.
        lines.sort();
        QCOMPARE(lines, (QStringList{"127.0.0.2  (00-20-4A-C9-19-08)", "127.0.0.4  (00-20-4A-C9-19-08)"}));
        for (const TXPortModule &m : x.Found)
            QCOMPARE(m.Via, m.Address.toIPv4Address()); // each answer on its own adapter
        QCOMPARE(namesOf(x.Scope.Searched), (QStringList{"eth0", "eth1", "wlan0"}));
        QVERIFY(x.Scope.Only.isEmpty());
        // One query for each adapter: a count of 2 would mean that it was sent twice on the same
        // way.
        QCOMPARE(first.Get<int>([](SimXPort &s) { return s.Searches; }), 1);
        QCOMPARE(second.Get<int>([](SimXPort &s) { return s.Searches; }), 1);
        QCOMPARE(down.Get<int>([](SimXPort &s) { return s.Searches; }), 0);

        // The assignment goes the same ways.
        QByteArray packet;
        QCOMPARE(BuildAssignPacket("00-20-4A-C9-19-08", "127.0.0.9", packet), TAssignField::None);
        x.SendBroadcast(packet);
        // Asks the module's own thread how many assignments it has read.
        auto taken = [](TXPortSimThread &m) { return m.Get<int>([](SimXPort &s) { return int(s.Assignments.size()); }); };
        // The datagrams are read in other threads at some later moment, so the count is polled and
        // not read once.
        QTRY_COMPARE(taken(first), 1);
        QTRY_COMPARE(taken(second), 1);
        x.FindDevices(); // a round trip: everything sent before has been read
        // Polling cannot prove that nothing arrives, so this is read only after the round trip
        // above.
        QCOMPARE(taken(down), 0);
    }

    void searchToOneAddressReplacesTheAdapters()
    {
        TXPortSimThread module;
        TXPortOptions o = TXPort::DefaultOptions();
        // Counts how often the client reads the adapters.
        int asked = 0;
        o.Adapters = [&] {
            ++asked;
            return standIns({"eth0 127.0.0.2"});
        };
        // The variable is set only while the client is built. The search comes after it is gone
        // and still goes to that address.
        qputenv("QVL_BROADCAST_ADDRESS", "127.0.0.1");
        TXPort x(o);
        qunsetenv("QVL_BROADCAST_ADDRESS");
        QCOMPARE(x.FindDevices(), 1);
        // 0 means that no adapter was chosen for the way to the module.
        QCOMPARE(x.Found.first().Via, 0u);
        QCOMPARE(x.Scope.Only, QStringLiteral("127.0.0.1"));
        QVERIFY(x.Scope.Searched.isEmpty());
        QCOMPARE(namesOf(x.Scope.Adapters), QStringList{"eth0"}); // read for the advice only
        // Reading the adapters for the advice must not happen a second time during one search.
        QCOMPARE(asked, 1);
    }

    void searchEndsWhileAModuleKeepsAnswering()
    {
        TXPortSimThread module;
        // Answers for two seconds, far beyond the search's time-out.
        module.Run([](SimXPort &s) {
            // 40 repeats at 50 ms make the two seconds.
            s.faults().RepeatReplies = 40;
            s.faults().RepeatEveryMs = 50;
        });
        TXPort x;
        // The repeated answers of one module count once; the search neither lists it again nor
        // waits for it to fall silent.
        QCOMPARE(x.FindDevices(), 1);
        QCOMPARE(x.FoundDevices, QStringList{"127.0.0.1  (00-20-4A-C9-19-08)"});
        // The search is over while the module still answers.
        QVERIFY(module.Get<int>([](SimXPort &s) { return s.SearchReplies; }) < 41);
    }

    void setupReadAndWriteBack()
    {
        TXPortSimThread module;
        TXPort x;
        TXPortSetup record{};
        QVERIFY(x.ReadSetupRecord("127.0.0.1", record));
        const QByteArray read = bytesOf(record);
        // The simulator's record is fetched in its own thread and compared whole, header included.
        QCOMPARE(read, module.Get<QByteArray>([](SimXPort &s) { return bytesOf(s.Setup); }));
        QVERIFY(x.WriteSetupRecord("127.0.0.1", record, false));
        // value(0) gives an empty array when nothing was stored, so the comparison fails instead
        // of the test crashing.
        const QByteArray stored = module.Get<QByteArray>([](SimXPort &s) { return s.Stores.value(0); });
        // The address is passed as unchanged, hence the code FA and not FD.
        QCOMPARE(stored.left(4), hex("000000FA"));
        QCOMPARE(stored.mid(4), read.mid(4));
    }

    void setupFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("readOk");
        QTest::addColumn<bool>("writeOk");
        // The first three faults spoil only the answer to the query. Writing needs no read before
        // it and still succeeds.
        QTest::newRow("cut to 100 bytes") << 0 << false << true;
        QTest::newRow("wrong code") << 1 << false << true;
        QTest::newRow("silent after the search") << 2 << false << true;
        // Here the record can be read, but a store counts as done only with the right answer.
        QTest::newRow("store answered wrongly") << 3 << true << false;
        QTest::newRow("nobody listens") << 4 << false << false;
    }
    void setupFailures()
    {
        QFETCH(int, fault);
        QFETCH(bool, readOk);
        QFETCH(bool, writeOk);
        TXPortSimThread module;
        module.Run([&](SimXPort &sim) {
            switch (fault) {
            case 0: sim.faults().SetupReplySize = 100; break;
            // A code that exists but belongs to the answer to a store, so a check for any known
            // code would not be enough.
            case 1: sim.faults().SetupReplyCode = XPortCode::StoreReply; break;
            case 2: sim.faults().SilentSetup = true; break;
            case 3: sim.faults().RefuseStore = true; break;
            }
        });
        TXPortOptions o = TXPort::DefaultOptions();
        // A port that was just free has no listener, so the connection itself fails.
        if (fault == 4)
            o.Port = FreeTcpPort();
        TXPort x(o);
        TXPortSetup record{};
        // A marker in the caller's record, to see whether a failed read touches it.
        record[3] = 0x77;
        QCOMPARE(x.ReadSetupRecord("127.0.0.1", record), readOk);
        if (!readOk)
            QCOMPARE(record[3], quint8(0x77)); // a failed read leaves the record alone
        // Tried whatever the read gave, because the two must fail independently.
        QCOMPARE(x.WriteSetupRecord("127.0.0.1", XPortFactorySetup(), false), writeOk);
    }

    void factoryReset()
    {
        TXPortSimThread module;
        TXPort x;
        // Three things reach the module: its reset block with a few bytes changed, the default
        // block, and the factory record. The checks below take them one by one.
        QVERIFY(x.RestoreFactorySetup("127.0.0.1"));
        const auto resetStore = module.Get<QByteArray>([](SimXPort &s) { return s.ResetStores.value(0); });
        QCOMPARE(resetStore.size(), XPortBlockSize);
        QCOMPARE(resetStore.left(4), hex("000100C3"));
        // The module's own block must come back with 0x20 cleared and 0x80 set in this byte, as
        // XPortResetBlockStore does it.
        QCOMPARE(quint8(resetStore[120]), quint8(0x85));
        QCOMPARE(module.Get<int>([](SimXPort &s) { return s.DefaultBlocks; }), 1);
        const auto stored = module.Get<QByteArray>([](SimXPort &s) { return s.Stores.value(0); });
        // The factory record already carries its own header, so the whole message equals the
        // record.
        QCOMPARE(stored, bytesOf(XPortFactorySetup()));
    }

    void factoryResetRefused()
    {
        TXPortSimThread module;
        // An answer with another code than the D3 of a reset block must stop the reset at its
        // first step.
        module.Run([](SimXPort &s) { s.faults().ResetBlockCode = 0xD4; });
        TXPort x;
        QVERIFY(!x.RestoreFactorySetup("127.0.0.1"));
        // Returning false is not enough: the module must not have received any block to store.
        QCOMPARE(module.Get<int>([](SimXPort &s) { return int(s.ResetStores.size()); }), 0);
    }

    void factoryResetUnreachableThrows()
    {
        TXPortOptions o = TXPort::DefaultOptions();
        o.Port = FreeTcpPort();
        // Bounds the wait should the connection not be refused at once.
        o.ConnectTimeoutMs = 1000;
        TXPort x(o);
        // An unreachable module throws, while one that answers wrongly gives false. Reading and
        // writing the setup record return false in both cases.
        QVERIFY_THROWS_EXCEPTION(EXPortError, x.RestoreFactorySetup("127.0.0.1"));
    }

    void assignmentMovesTheModule()
    {
        TXPortSimThread module;
        TXPort x;
        QByteArray packet;
        QCOMPARE(BuildAssignPacket("00-20-4A-C9-19-08", "127.0.0.9", packet), TAssignField::None);
        x.SendBroadcast(packet);
        // The packet has no answer, so the only sign of success is the module's address, polled
        // for up to five seconds. 0x7F000009 is 127.0.0.9.
        QVERIFY(QTest::qWaitFor(
            [&] { return module.Get<quint32>([](SimXPort &s) { return s.address(); }) == 0x7F000009u; },
            5000));
        // Another module's MAC moves nothing.
        QCOMPARE(BuildAssignPacket("00-20-4A-C9-19-09", "127.0.0.7", packet), TAssignField::None);
        // This MAC ends in 09 and not 08, so the module must compare it and stay where it is.
        x.SendBroadcast(packet);
        x.FindDevices(); // a round trip: the module has read everything sent before
        // Still the address from the first assignment, not 127.0.0.7.
        QCOMPARE(module.Get<quint32>([](SimXPort &s) { return s.address(); }), 0x7F000009u);
    }
};

QTEST_GUILESS_MAIN(TestXPort)
#include "tst_xport.moc"
