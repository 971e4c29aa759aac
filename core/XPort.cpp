/*
 * Speaks the Ethernet module's configuration protocol: it builds and checks the binary messages,
 * converts between the 124-byte setup record and editable text, and runs the exchanges over UDP
 * and TCP. The free functions do no input or output, so TXPort's methods mostly move bytes and
 * leave their meaning to those functions. Searching and address assignment go out as datagrams on
 * the sockets that OpenTargets picks. Setup reads and writes and the factory reset go over one TCP
 * socket, in the order Connect, Send, ReadExactly, Disconnect. Connect clears the recorded failure
 * and the later steps may set it, so FailureText describes the latest TCP attempt. A settings
 * change reads the record, edits it with ApplySettings and writes it back, so bytes the settings
 * do not cover keep their values.
 */
#include "core/XPort.h"

#include "core/Pause.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

namespace {

quint32 readIPv4(const TXPortSetup &s, int offset)
{
    // Each byte is widened before the shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int. C0 A8 01 14 gives 0xC0A80114, which is 192.168.1.20.
    return quint32(s[size_t(offset)]) << 24 | quint32(s[size_t(offset) + 1]) << 16
           | quint32(s[size_t(offset) + 2]) << 8 | quint32(s[size_t(offset) + 3]);
}

void writeIPv4(TXPortSetup &s, int offset, quint32 ip)
{
    // The shifts run 24, 16, 8, 0, so the most significant byte lands at the lowest offset, the
    // order readIPv4 expects.
    for (int i = 0; i < 4; ++i)
        s[size_t(offset + i)] = quint8(ip >> (24 - 8 * i));
}

int hexDigit(QChar c)
{
    // A character outside Latin-1 becomes 0 here and so falls through to -1.
    const char l = c.toLatin1();
    if (l >= '0' && l <= '9')
        return l - '0';
    if (l >= 'A' && l <= 'F')
        return l - 'A' + 10;
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

// The caller must make sure that text reaches at least to index at + 1. On failure out keeps its
// old value.
bool hexByte(const QString &text, int at, quint8 &out)
{
    const int hi = hexDigit(text[at]);
    const int lo = hexDigit(text[at + 1]);
    if (hi < 0 || lo < 0)
        return false;
    out = quint8(hi << 4 | lo);
    return true;
}

} // namespace

// ---- messages ----

QByteArray XPortHeader(quint8 code)
{
    QByteArray h(4, '\0');
    h[3] = char(code);
    return h;
}

bool XPortReplyIs(QByteArrayView reply, int size, quint8 code)
{
    // The length is compared first, so byte 3 is read only from a reply of the expected size. That
    // size must be at least 4.
    return reply.size() == size && quint8(reply[3]) == code;
}

QByteArray XPortSetupStore(const TXPortSetup &setup, bool ipChanged)
{
    // Works on a copy, so the caller's record keeps the header it had.
    QByteArray bytes(reinterpret_cast<const char *>(setup.data()), XPortSetupSize);
    bytes[0] = bytes[1] = bytes[2] = 0;
    bytes[3] = char(ipChanged ? XPortCode::StoreNewIP : XPortCode::StoreKeepIP);
    return bytes;
}

QByteArray XPortResetBlockStore(QByteArray block)
{
    block.resize(XPortBlockSize);
    block[1] = 0x01;
    block[3] = char(XPortCode::ResetBlockStore);
    // Clears bit 0x20, sets bit 0x80 and leaves the other six as the module sent them: 0x21
    // becomes 0x81. The rest of the block goes back unchanged except for bytes 1 and 3.
    block[120] = char((quint8(block[120]) & ~0x20) | 0x80);
    return block;
}

QByteArray XPortDefaultBlock()
{
    QByteArray block(XPortBlockSize, '\0');
    block[1] = 0x01;
    block[3] = char(XPortCode::DefaultBlock);
    block[5] = 0x06;
    block[6] = 0x01;
    return block;
}

TXPortSetup XPortFactorySetup()
{
    TXPortSetup s{};
    // The header is already that of a store command, so the record can be sent as it is, without
    // XPortSetupStore.
    s[3] = XPortCode::StoreNewIP;
    s[11] = 0x2D;
    s[20] = 0x4C;
    s[21] = 0x0B;
    s[22] = 0x02;
    // The port is stored low byte first and twice: 10110 is 0x277E, so bytes 24 and 26 get 0x7E
    // and bytes 25 and 27 get 0x27.
    s[24] = s[26] = 10110 & 0xFF;
    s[25] = s[27] = 10110 >> 8;
    s[28] = s[29] = s[30] = s[31] = 0xFF;
    s[32] = 0xCC;
    s[33] = 0x01;
    s[36] = 0x0D;
    s[37] = 0x0A;
    s[38] = 0xF7;
    s[39] = 0x30;
    return s;
}

// The length is fixed by its parts: 4 header bytes, 8 of text, 2 zeros, 2 of MAC and 4 of address
// make the 20 of XPortAssignSize. Only the last two MAC bytes travel in the packet.
QByteArray XPortAssignPacket(quint8 mac5, quint8 mac6, quint32 ip)
{
    QByteArray p = XPortHeader(XPortCode::Assign);
    p += "IP-SETUP";
    p += QByteArray(2, '\0');
    p += char(mac5);
    p += char(mac6);
    for (int i = 0; i < 4; ++i)
        p += char(ip >> (24 - 8 * i));
    return p;
}

QString MacText(const TMacAddress &mac)
{
    QStringList parts;
    // The field width of 2 with '0' as fill keeps single-digit values aligned: 9 becomes "09".
    for (quint8 b : mac)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

QString TXPortModule::Line() const
{
    return Address.toString() + QStringLiteral("  (") + MacText(Mac) + QLatin1Char(')');
}

bool ParseSearchReply(QByteArrayView datagram, const QHostAddress &sender, TXPortModule &module)
{
    if (!XPortReplyIs(datagram, XPortSearchReplySize, XPortCode::SearchReply))
        return false;
    // The address comes from the datagram's sender, not from its contents; the MAC is the last six
    // of the 30 bytes. A datagram that fails the check leaves module untouched.
    module.Address = sender;
    for (int i = 0; i < 6; ++i)
        module.Mac[size_t(i)] = quint8(datagram[24 + i]);
    return true;
}

// ---- dotted IPv4 text ----

bool ParseIPv4(const QString &text, quint32 &ip)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString &part : parts) {
        // The empty test catches texts such as "1..2.3", and the limit of three characters keeps
        // the number small enough for toUInt. A lone "0" passes, "00" and "01" do not.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == QLatin1Char('0')))
            return false;
        // isDigit also accepts the digits of other scripts, so the code point is limited to ASCII
        // as well.
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        const uint n = part.toUInt();
        if (n > 255)
            return false;
        v = v << 8 | n;
    }
    // Assigned only after all four parts were accepted; on failure the caller's ip is unchanged.
    ip = v;
    return true;
}

QString IPv4Text(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg(ip >> 16 & 0xFF).arg(ip >> 8 & 0xFF).arg(ip & 0xFF);
}

quint32 MaskOfLength(int length)
{
    // The two ends are handled apart: length 0 would shift a 32-bit value by 32, which is
    // undefined in C++. In between, length 24 gives 1 << 8 = 256, less 1 is 255, and inverted that
    // is 255.255.255.0.
    if (length <= 0)
        return 0;
    if (length >= 32)
        return 0xFFFFFFFFu;
    return ~((quint32(1) << (32 - length)) - 1);
}

bool MaskLength(quint32 mask, int &length)
{
    for (int n = 0; n <= 32; ++n)
        if (MaskOfLength(n) == mask) {
            length = n;
            return true;
        }
    return false;
}

// ---- network settings ----

TNetworkSettings SettingsFromSetup(const TXPortSetup &setup)
{
    TNetworkSettings s;
    s.IP = IPv4Text(readIPv4(setup, 4));
    // A host-bit count above 32 is no mask at all; it shows as the empty mask.
    s.Mask = IPv4Text(MaskOfLength(32 - int(setup[10])));
    s.Gateway = IPv4Text(readIPv4(setup, 16));
    // Low byte first, unlike the addresses: 0x7E and 0x27 read as 0x277E, which is 10110.
    s.Port = QString::number(int(setup[24]) | int(setup[25]) << 8);
    // Both bits of 0x0C must be set. The two values ApplySettings writes here read back as
    // intended: 0xCC gives UDP, 0xC0 does not.
    s.Udp = (setup[32] & 0x0C) == 0x0C;
    s.Destination = QStringLiteral("0.0.0.0");
    if (s.Udp) {
        const quint32 dest = readIPv4(setup, 28);
        s.Directed = dest != 0xFFFFFFFFu;
        if (s.Directed)
            s.Destination = IPv4Text(dest);
    }
    return s;
}

// Works in two halves: all fields are checked first and setup is written only afterwards, so a
// returned error leaves the record exactly as it was. When several fields are wrong, the first
// failing check decides which one is returned.
TSettingsField ApplySettings(const TNetworkSettings &settings, TXPortSetup &setup)
{
    quint32 ip = 0, mask = 0, gateway = 0;
    int maskLength = 0;
    if (!ParseIPv4(settings.IP, ip))
        return TSettingsField::IP;
    // A mask shown as read goes back as read, whatever the module keeps in that byte.
    const bool maskAsRead = settings.Mask.trimmed() == SettingsFromSetup(setup).Mask;
    // The text is compared with what SettingsFromSetup shows for the same record. An untouched
    // mask therefore skips the checks below, even when its length is 0, and byte 10 is not
    // rewritten.
    if (maskAsRead) {
        mask = MaskOfLength(32 - int(setup[10]));
    } else {
        // A mask of length 0 puts every address on the module's own network: no gateway is used.
        if (!ParseIPv4(settings.Mask, mask) || !MaskLength(mask, maskLength) || maskLength == 0)
            return TSettingsField::Mask;
    }
    const quint32 hostBits = ~mask;
    if (!ParseIPv4(settings.Gateway, gateway))
        return TSettingsField::Gateway;
    bool ok = false;
    const int port = settings.Port.trimmed().toInt(&ok, 10);
    // The record holds 16 bits: anything beyond would be stored as another port.
    if (!ok || port < 1 || port > 65535)
        return TSettingsField::Port;
    // Stays at the broadcast value unless a directed UDP destination is given, so
    // SettingsFromSetup reads it back as not directed.
    quint32 dest = 0xFFFFFFFFu;
    if (settings.Udp && settings.Directed) {
        // Neither names one host to send the data to.
        if (!ParseIPv4(settings.Destination, dest) || dest == 0 || dest == 0xFFFFFFFFu)
            return TSettingsField::Destination;
    }
    // The network's own address and its broadcast address cannot be a host's.
    if (ip != 0) {
        const quint32 host = ip & hostBits;
        if (host == 0 || host == hostBits)
            return TSettingsField::IP;
    }
    writeIPv4(setup, 4, ip);
    // Byte 10 holds the number of host bits, not the prefix length: a mask of length 24 is stored
    // as 8.
    if (!maskAsRead)
        setup[10] = quint8(32 - maskLength);
    writeIPv4(setup, 16, gateway);
    // Both copies of the port must change together, low byte in 24 and 26, high byte in 25 and 27.
    setup[24] = setup[26] = quint8(port & 0xFF);
    setup[25] = setup[27] = quint8(port >> 8 & 0xFF);
    if (settings.Udp) {
        writeIPv4(setup, 28, dest);
        setup[32] = 0xCC;
        setup[33] = 1;
        setup[39] = 0x30;
    } else {
        writeIPv4(setup, 28, 0);
        setup[32] = 0xC0;
        setup[33] = 0;
        setup[39] = 0;
    }
    return TSettingsField::None;
}

TAssignField BuildAssignPacket(const QString &macText, const QString &ipText, QByteArray &packet)
{
    // The exact length makes the fixed positions used below valid, including those hexByte reads
    // without a check of its own.
    if (macText.size() != 17)
        return TAssignField::MAC;
    for (int at : {2, 5, 8, 11, 14})
        if (macText[at] != QLatin1Char('-'))
            return TAssignField::MAC;
    quint32 ip = 0;
    if (!ParseIPv4(ipText, ip))
        return TAssignField::IP;
    const quint32 first = ip >> 24, last = ip & 0xFF;
    if (ip != 0 && (first == 0 || first == 255 || last == 0 || last == 255))
        return TAssignField::IP;
    quint8 mac5 = 0, mac6 = 0;
    // The MAC is what is wrong here, so its edit gets the focus.
    if (!hexByte(macText, 12, mac5) || !hexByte(macText, 15, mac6))
        return TAssignField::MAC;
    packet = XPortAssignPacket(mac5, mac6, ip);
    return TAssignField::None;
}

// ---- the client ----

TXPortOptions &TXPort::DefaultOptions()
{
    // One object for the whole process, handed out by reference: a change reaches clients
    // constructed later, while existing ones keep the copy they took.
    static TXPortOptions options;
    return options;
}

QString TXPort::BroadcastAddress() { return qEnvironmentVariable("QVL_BROADCAST_ADDRESS").trimmed(); }

TXPort::TXPort(const TXPortOptions &options)
    : FOptions(options), TcpClient(std::make_unique<QTcpSocket>()),
      UdpClient(std::make_unique<QUdpSocket>())
{
    // The environment variable wins over the options passed in, and it is read once for each
    // client.
    const QString env = BroadcastAddress();
    if (!env.isEmpty())
        FOptions.Broadcast = env;
    FBroadcast = QHostAddress(FOptions.Broadcast.trimmed());
    // The module sits on the local network: a proxy has no business in between.
    TcpClient->setProxy(QNetworkProxy::NoProxy);
    UdpClient->setProxy(QNetworkProxy::NoProxy);
    TcpClient->setReadBufferSize(2048);
    // Port 0 lets the system choose a free port, on which the answers to a search come back.
    UdpClient->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

TXPort::~TXPort() { Disconnect(); }

// Returns bare pointers into UdpClient and AdapterClients. The next call may destroy the adapter
// sockets, so targets must not be kept beyond it. Scope is rebuilt on each call to record where
// the packets go.
QList<TXPort::Target> TXPort::OpenTargets()
{
    Scope = TSearchScope{};
    Scope.Adapters = FOptions.Adapters ? FOptions.Adapters() : QList<TAdapter>{};
    QList<Target> targets;
    if (!FOptions.Broadcast.trimmed().isEmpty()) {
        Scope.Only = FOptions.Broadcast.trimmed();
        // A text that is no address gives an empty list, so nothing is sent; there is no falling
        // back to the adapters.
        if (!FBroadcast.isNull())
            targets.append({UdpClient.get(), FBroadcast, 0});
        return targets;
    }
    // One datagram to 255.255.255.255 leaves by one adapter only: each adapter gets its own,
    // from a socket bound to it, so that its answers come back on that socket too.
    AdapterClients.clear();
    for (const TAdapter &a : Scope.Adapters) {
        if (!IsSearchable(a))
            continue;
        auto socket = std::make_unique<QUdpSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        // An adapter whose address cannot be bound is passed over and does not appear in
        // Scope.Searched.
        if (!socket->bind(QHostAddress(a.Address), 0))
            continue;
        targets.append({socket.get(), QHostAddress(BroadcastOf(a)), a.Address});
        // The vector takes over ownership; the pointer stored in the target stays valid because
        // the move does not relocate the socket itself.
        AdapterClients.push_back(std::move(socket));
        Scope.Searched << a;
    }
    return targets;
}

int TXPort::FindDevices()
{
    FoundDevices.clear();
    Found.clear();
    const QList<Target> targets = OpenTargets();
    for (const Target &t : targets) {
        // Late answers to an earlier search are no answers to this one.
        while (t.Socket->hasPendingDatagrams())
            t.Socket->receiveDatagram();
        t.Socket->writeDatagram(XPortHeader(XPortCode::SearchQuery), t.To, FOptions.Port);
    }
    if (targets.isEmpty())
        return 0;
    // A fixed end: a module that keeps answering cannot keep the search (and the window) going.
    const QDeadlineTimer end(FOptions.SearchTimeoutMs);
    for (;;) {
        bool any = false;
        for (const Target &t : targets) {
            // Checked per datagram: answers that come faster than they are read would keep
            // this loop, and the search, going for as long as they come.
            while (!end.hasExpired() && t.Socket->hasPendingDatagrams()) {
                any = true;
                const QNetworkDatagram d = t.Socket->receiveDatagram();
                if (d.data().size() != XPortSearchReplySize)
                    return int(FoundDevices.size());
                // An IPv4 sender may be reported in its IPv6-mapped form. Reducing it to plain
                // IPv4 makes the comparison with earlier entries and the displayed text uniform.
                QHostAddress sender = d.senderAddress();
                bool isV4 = false;
                const quint32 v4 = sender.toIPv4Address(&isV4);
                if (isV4)
                    sender = QHostAddress(v4);
                TXPortModule module;
                if (!ParseSearchReply(d.data(), sender, module))
                    continue;
                module.Via = t.Via;
                // Address and MAC must both match. Two modules sharing one address are therefore
                // both listed, and so is one module seen under two addresses.
                const bool known = std::any_of(Found.cbegin(), Found.cend(), [&](const TXPortModule &m) {
                    return m.Address == module.Address && m.Mac == module.Mac;
                });
                if (!known) {
                    // The two lists grow together, so an index into FoundDevices also fits Found.
                    Found.append(module);
                    FoundDevices.append(module.Line());
                }
            }
        }
        if (end.hasExpired())
            break;
        // After a round that read something, the sockets are looked at again at once; waiting
        // starts only when all were empty.
        if (any)
            continue;
        // Wait on one socket at a time; with several, in short turns.
        const int left = int(end.remainingTime());
        const int slice = targets.size() == 1 ? left : qMin(left, 10);
        // The first socket with data ends the round of waiting, so that it is read without delay.
        // With three targets and nothing arriving, a round takes about 30 ms. The lower bound of 1
        // keeps the wait from being given zero or a negative time.
        for (const Target &t : targets)
            if (t.Socket->waitForReadyRead(qMax(slice, 1)) || end.hasExpired())
                break;
    }
    return int(FoundDevices.size());
}

bool TXPort::Connect(const QString &host, int timeoutMs)
{
    // Drops whatever an earlier exchange left open or unread, so its bytes cannot be taken for the
    // answer to this one.
    TcpClient->abort();
    const QString text = host.trimmed();
    // Set before any check, so that FailureText can name the text even when it is rejected without
    // a connection attempt.
    FHost = text;
    FFailure.clear();
    if (text.isEmpty()) {
        NoteFailure(QStringLiteral("No address to connect to"));
        return false;
    }
    quint32 ip = 0;
    // Strict IPv4 text is connected to directly; what passes the checks in the other branch is
    // handed to Qt as a host name or other address.
    if (ParseIPv4(text, ip)) {
        TcpClient->connectToHost(QHostAddress(ip), FOptions.Port);
    } else {
        // Qt's reader takes "010" for octal and fills in short forms ("127.1"): such a text would
        // reach another host than the one it shows, so any IPv4-like text must be strict.
        const bool numeric = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char(' ');
        });
        if (numeric || QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol) {
            NoteFailure(QStringLiteral("\"%1\" is no valid IP address").arg(text));
            return false;
        }
        TcpClient->connectToHost(text, FOptions.Port);
    }
    if (TcpClient->waitForConnected(timeoutMs))
        return true;
    NoteFailure(TcpClient->error() == QAbstractSocket::SocketTimeoutError
                    ? QStringLiteral("No connection within %1 ms").arg(timeoutMs)
                    : TcpClient->errorString());
    return false;
}

void TXPort::NoteFailure(const QString &why)
{
    // The first reason since Connect is kept, because later errors are usually consequences of it.
    if (FFailure.isEmpty())
        FFailure = why;
}

QString TXPort::FailureText() const
{
    // With no failure noted, the bytes did arrive but had the wrong code: XPortReplyIs records
    // nothing, so this general sentence stands in.
    QString why = FFailure.isEmpty() ? QStringLiteral("The module did not answer as expected") : FFailure;
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    return QStringLiteral("Cannot connect to Kestrimo at %1, TCP port %2:\r%3").arg(FHost).arg(FOptions.Port).arg(why);
}

bool TXPort::Send(const QByteArray &bytes)
{
    // True means that all bytes were passed to the system, not that the module has them; only its
    // reply shows that. The time limit applies to each wait, not to the whole send.
    if (TcpClient->write(bytes) == bytes.size()) {
        while (TcpClient->bytesToWrite() > 0)
            if (!TcpClient->waitForBytesWritten(FOptions.ReadTimeoutMs))
                break;
        if (TcpClient->bytesToWrite() == 0)
            return true;
    }
    NoteFailure(TcpClient->errorString());
    return false;
}

bool TXPort::ReadExactly(int size, QByteArray &out)
{
    out.clear();
    // One deadline covers the whole reply, however many pieces it comes in. A 124-byte record may
    // arrive as 100 and then 24 bytes, and the second piece gets only the time that is left.
    const QDeadlineTimer deadline(FOptions.ReadTimeoutMs);
    while (out.size() < size) {
        if (TcpClient->bytesAvailable() == 0) {
            const int left = int(deadline.remainingTime());
            if (left <= 0 || !TcpClient->waitForReadyRead(left)) {
                // Still connected means the module was merely silent; otherwise the socket's own
                // error says why the connection ended.
                NoteFailure(TcpClient->state() == QAbstractSocket::ConnectedState
                                ? QStringLiteral("No answer within %1 ms").arg(FOptions.ReadTimeoutMs)
                                : TcpClient->errorString());
                return false;
            }
        }
        // Asks for no more than is missing, so surplus bytes stay in the socket for the next read.
        out += TcpClient->read(size - out.size());
    }
    return true;
}

// Closes politely first, then aborts if the socket is not unconnected at once, so the call never
// waits for the other side. Calling it again on a closed socket does nothing.
void TXPort::Disconnect()
{
    if (TcpClient->state() != QAbstractSocket::UnconnectedState) {
        TcpClient->disconnectFromHost();
        if (TcpClient->state() != QAbstractSocket::UnconnectedState)
            TcpClient->abort();
    }
}

bool TXPort::TryConnect(const QString &host, int timeoutMs)
{
    // Started before the attempt, so the time Connect used is deducted: refused after 3 ms of
    // 1000, the calling thread sleeps for about 997. On success it returns at once with the
    // connection open.
    const QDeadlineTimer end(timeoutMs);
    if (Connect(host, timeoutMs))
        return true;
    // Refused at once: the attempt still takes its time, or ten of them pass in a few
    // milliseconds while the module restarts.
    const qint64 left = end.remainingTime();
    if (left > 0)
        QThread::msleep(ulong(left));
    return false;
}

bool TXPort::ReadSetupRecord(const QString &host, TXPortSetup &record)
{
    QByteArray reply;
    // The chain stops at the first step that fails, while Disconnect below runs in either case.
    const bool ok = Connect(host, FOptions.ConnectTimeoutMs)
                    && Send(XPortHeader(XPortCode::SetupQuery)) && ReadExactly(XPortSetupSize, reply);
    Disconnect();
    if (!ok || !XPortReplyIs(reply, XPortSetupSize, XPortCode::SetupReply))
        return false;
    // Reached only with a checked reply of exactly the record's size, so a failed read leaves the
    // caller's record alone. The copied header still has the reply code, which XPortSetupStore
    // replaces before a write.
    std::copy(reply.cbegin(), reply.cend(), record.begin());
    return true;
}

bool TXPort::WriteSetupRecord(const QString &host, const TXPortSetup &record, bool ipChanged)
{
    QByteArray reply;
    const bool ok = Connect(host, FOptions.ConnectTimeoutMs) && Send(XPortSetupStore(record, ipChanged))
                    && ReadExactly(XPortShortReplySize, reply);
    Disconnect();
    return ok && XPortReplyIs(reply, XPortShortReplySize, XPortCode::StoreReply);
}

void TXPort::ResetStep(bool ok, const char *what)
{
    if (ok)
        return;
    // Text and state must be taken before Disconnect, which changes the state. The step's own
    // wording is used when the connection still stands, as after a silent wait, or when the socket
    // has no specific error to tell.
    QString text = TcpClient->errorString();
    if (TcpClient->state() == QAbstractSocket::ConnectedState
        || TcpClient->error() == QAbstractSocket::UnknownSocketError)
        text = QString::fromLatin1(what);
    Disconnect();
    throw EXPortError(QStringLiteral("%1\r(Kestrimo at %2, TCP port %3)").arg(text, FHost).arg(FOptions.Port));
}

// All four steps share one connection, and each must be confirmed before the next is sent. A
// connection or transfer failure leaves through ResetStep's exception, while a complete reply with
// the wrong code returns false.
bool TXPort::RestoreFactorySetup(const QString &host)
{
    // Its destructor closes the connection on every way out, the early returns and exceptions
    // included.
    struct Closer {
        TXPort *x;
        ~Closer() { x->Disconnect(); }
    } closer{this};

    ResetStep(Connect(host, FOptions.ConnectTimeoutMs), "Connect timed out.");
    QByteArray reply;
    ResetStep(Send(XPortHeader(XPortCode::ResetQuery)) && ReadExactly(XPortBlockSize, reply),
              "Read timed out.");
    if (!XPortReplyIs(reply, XPortBlockSize, XPortCode::ResetBlock))
        return false;
    // The block just read is the input of this step. Send has finished with it before ReadExactly
    // clears reply for the short answer.
    ResetStep(Send(XPortResetBlockStore(reply)) && ReadExactly(XPortShortReplySize, reply),
              "Read timed out.");
    if (!XPortReplyIs(reply, XPortShortReplySize, XPortCode::ResetBlockReply))
        return false;
    Pause(500);
    ResetStep(Send(XPortDefaultBlock()) && ReadExactly(XPortShortReplySize, reply), "Read timed out.");
    if (!XPortReplyIs(reply, XPortShortReplySize, XPortCode::DefaultBlockReply))
        return false;
    Pause(500);
    const TXPortSetup factory = XPortFactorySetup();
    ResetStep(Send(QByteArray(reinterpret_cast<const char *>(factory.data()), XPortSetupSize))
                  && ReadExactly(XPortShortReplySize, reply),
              "Read timed out.");
    return XPortReplyIs(reply, XPortShortReplySize, XPortCode::StoreReply);
}

void TXPort::SendBroadcast(const QByteArray &packet)
{
    // Waits for no answer and reports no result; Scope tells afterwards which adapters or address
    // were used.
    for (const Target &t : OpenTargets())
        t.Socket->writeDatagram(packet, t.To, FOptions.Port);
}
