/*
 * Plays the device's side of the link. Bytes from a transport enter feed, which collects them into
 * lines in that connection's Client record; handleLine then answers a query, starts the bootloader
 * or passes a change to applyChange, which edits Config and Tables. Answers, the timed stream and
 * the unsolicited reports meet in send, which copies them to the open transports. While the
 * bootloader is active, incoming bytes bypass line handling, and the stream and statistics pause.
 * Starting a transport starts no traffic: the stream needs setRate, before or after, and again
 * after stop.
 */
#include "sim/KestrimoSim.h"

#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "core/FirmwareImage.h"
#include "sim/SimBootloader.h"
#include "sim/SimDatabase.h"
#include "sim/SimPty.h"
#include "sim/SimSentences.h"
#include "sim/SimTables.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Longest command line the device takes; longer ones are dropped whole.
constexpr qsizetype MaxCommandLength = 256;
// A TCP client that lags this far behind loses stream lines (answers still queue).
constexpr qint64 MaxTcpBacklog = 32 * 1024;
// One UDP datagram carries whole lines up to about one Ethernet frame.
constexpr qsizetype MaxDatagram = 1400;
// "max": what a 921600 baud host port carries in lines of 80 characters.
constexpr double LinkLinesPerSecond = 1150;
// Ticks rarely match a whole number of lines: 1150 lines a second make 11.5 per tick, so
// streamTick carries the fraction over in Due.
constexpr int StreamTickMs = 10;
// A malformed piece comes after this many stream lines.
constexpr int MalformedEvery = 25;

QByteArray dec(int v) { return QByteArray::number(v); }

// Pads with zeros but never cuts: 0x1F at width 4 gives "001F", while 0x123 at width 2 stays
// "123". The width is a minimum, so callers keep values in range themselves.
QByteArray hex(quint32 v, int width)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(width, '0');
}

// Field n of a command as a number; false when it is missing, empty or no number.
bool decimalField(QByteArrayView line, int n, int &out)
{
    QByteArray f;
    if (GetField(line, n, f) <= 0)
        return false;
    bool ok = false;
    const int v = f.toInt(&ok);
    // On failure out keeps its old value, which lets a caller preload it with the current setting.
    if (ok)
        out = v;
    return ok;
}

// Eight digits are the most a 32-bit word can hold, so longer fields are refused before
// conversion. As in decimalField, out changes only on success.
bool hexField(QByteArrayView line, int n, quint32 &out)
{
    QByteArray f;
    if (GetField(line, n, f) <= 0 || f.size() > 8)
        return false;
    bool ok = false;
    const quint32 v = f.toUInt(&ok, 16);
    if (ok)
        out = v;
    return ok;
}

// Fields first..first+count-1 as decimal numbers, all or nothing.
template <size_t N> bool decimalFields(QByteArrayView line, int first, std::array<int, N> &out)
{
    // Values gather in a local array first, so a bad third field can't leave the caller with two
    // new values and the rest old.
    std::array<int, N> v{};
    for (size_t i = 0; i < N; ++i)
        if (!decimalField(line, first + int(i), v[i]))
            return false;
    out = v;
    return true;
}

// Every value within 0..last, as the device keeps only what its lists have.
template <size_t N> bool within(const std::array<int, N> &v, const std::array<int, N> &last)
{
    for (size_t i = 0; i < N; ++i)
        if (v[i] < 0 || v[i] > last[i])
            return false;
    return true;
}

// A talker ID as the device keeps it: at most two capital letters or digits.
bool talkerId(const QByteArray &f)
{
    // An empty field passes, since a blank talker ID is a legal setting; applyChange tells blank
    // from missing by the result of GetField.
    if (f.size() > 2)
        return false;
    for (char c : f)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

KestrimoSim::KestrimoSim(QObject *parent) : QObject(parent)
{
    StreamTimer = new QTimer(this);
    StreamTimer->setTimerType(Qt::PreciseTimer);
    StreamTimer->setInterval(StreamTickMs);
    connect(StreamTimer, &QTimer::timeout, this, &KestrimoSim::streamTick);
    StatTimer = new QTimer(this);
    StatTimer->setInterval(1000);
    connect(StatTimer, &QTimer::timeout, this, &KestrimoSim::statisticsTick);
    OverflowTimer = new QTimer(this);
    connect(OverflowTimer, &QTimer::timeout, this, &KestrimoSim::overflowTick);
    // Bootloader output goes straight to send and not through answer, so the Silent and
    // AnswerDelayMs faults don't touch it, though linkMuted still does.
    Boot = new SimBootloader([this](const QByteArray &bytes) { send(bytes, false); }, this);
    connect(Boot, &SimBootloader::restarted, this, &KestrimoSim::applicationRestarted);
}

// Stops timers and closes transports while the members are still alive; the child objects
// themselves are deleted later, by the QObject base.
KestrimoSim::~KestrimoSim() { stop(); }

// ---- transports ----

quint16 KestrimoSim::startTcp(quint16 port)
{
    if (!TcpServer) {
        TcpServer = new QTcpServer(this);
        connect(TcpServer, &QTcpServer::newConnection, this, &KestrimoSim::tcpNewConnection);
    }
    // A server that is already listening can't listen again, so a second start closes it first.
    // Clients already connected stay in TcpClients and keep working.
    if (TcpServer->isListening())
        TcpServer->close();
    if (!TcpServer->listen(BindAddress, port)) {
        LastError = TcpServer->errorString();
        return 0;
    }
    return TcpServer->serverPort();
}

void KestrimoSim::tcpNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QTcpSocket *socket = TcpServer->nextPendingConnection()) {
        TcpClients.insert(socket, Client{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The record is looked up by socket at each read, because a QHash may move its entries
            // when another client is inserted and a kept reference would dangle.
            auto it = TcpClients.find(socket);
            if (it != TcpClients.end())
                feed(it.value(), socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            TcpClients.remove(socket);
            // The socket is still emitting its own signal here, so it must be deleted later from
            // the event loop, not at once.
            socket->deleteLater();
        });
    }
}

quint16 KestrimoSim::startUdp(quint16 port, const QString &peer)
{
    // Forgets the peer of an earlier start. Port 0 means there is nobody to send to, so without a
    // fixed peer send skips UDP until a first datagram arrives.
    UdpFixedPeer = false;
    UdpPeer.clear();
    UdpPeerPort = 0;
    if (!peer.isEmpty()) {
        const qsizetype colon = peer.lastIndexOf(u':');
        bool ok = false;
        const uint peerPort = colon > 0 ? peer.mid(colon + 1).toUInt(&ok) : 0;
        QString host = colon > 0 ? peer.left(colon) : QString();
        // QHostAddress parses numeric addresses and resolves no names, so this one name is
        // translated by hand; other names end as a null address and an error.
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
            host = QStringLiteral("127.0.0.1");
        const QHostAddress address(host);
        if (!ok || peerPort == 0 || peerPort > 65535 || address.isNull()) {
            LastError = QStringLiteral("Bad UDP peer \"%1\": expected address:port").arg(peer);
            return 0;
        }
        UdpPeer = address;
        UdpPeerPort = quint16(peerPort);
        UdpFixedPeer = true;
    }
    if (!Udp) {
        Udp = new QUdpSocket(this);
        connect(Udp, &QUdpSocket::readyRead, this, &KestrimoSim::udpRead);
    }
    Udp->close();
    // Shared, so that the sim can sit on a second loopback address beside a program that
    // listens on the same port on all addresses.
    if (!Udp->bind(BindAddress, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        LastError = Udp->errorString();
        return 0;
    }
    return Udp->localPort();
}

void KestrimoSim::udpRead()
{
    while (Udp->hasPendingDatagrams()) {
        const QNetworkDatagram d = Udp->receiveDatagram();
        if (!d.isValid())
            continue;
        // Our own datagrams come back when the peer is our own address.
        if (d.senderPort() == Udp->localPort() && d.senderAddress().isEqual(Udp->localAddress()))
            continue;
        // The peer is set before feed runs, so an answer produced by this very datagram already
        // goes to its sender.
        if (!UdpFixedPeer) {
            UdpPeer = d.senderAddress();
            UdpPeerPort = quint16(d.senderPort());
        }
        // UDP senders share one Client, so a line may be split over datagrams, and pieces from two
        // senders would join in the same buffer.
        feed(UdpClient, d.data());
    }
}

QString KestrimoSim::startPty()
{
    if (!Pty) {
        Pty = new SimPty(this);
        connect(Pty, &SimPty::received, this, [this](const QByteArray &b) {
            // At another speed the device hears only noise.
            if (ptyLineMatches())
                feed(PtyClient, b);
        });
    }
    const QString path = Pty->open();
    if (path.isEmpty())
        LastError = QStringLiteral("Cannot create a pseudo-terminal");
    return path;
}

void KestrimoSim::dropTcpClients()
{
    // The order matters: abort emits disconnected at once, and with the slot still connected it
    // would change TcpClients and schedule the deletion a second time. Hence the copied keys, the
    // cleared hash and the disconnect before abort.
    const QList<QTcpSocket *> sockets = TcpClients.keys();
    TcpClients.clear();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

// The transports can be started again afterwards, but the timers stay off until setRate, a STAT
// command or setOverflowInterval starts them. Rate keeps its value, so rate() may be nonzero while
// nothing streams.
void KestrimoSim::stop()
{
    StreamTimer->stop();
    StatTimer->stop();
    OverflowTimer->stop();
    if (TcpServer)
        TcpServer->close();
    dropTcpClients();
    if (Udp)
        Udp->close();
    if (Pty)
        Pty->close();
}

quint16 KestrimoSim::tcpPort() const
{
    return TcpServer && TcpServer->isListening() ? TcpServer->serverPort() : 0;
}

quint16 KestrimoSim::udpPort() const
{
    return Udp && Udp->state() == QAbstractSocket::BoundState ? Udp->localPort() : 0;
}

qint32 KestrimoSim::hostPortSpeed() const
{
    constexpr qint32 BootloaderSpeed = 38400;
    // Follows Config at once: after a CF command changes the host speed, a speed-checked
    // pseudo-terminal goes quiet until the program switches as well.
    return Boot->active() ? BootloaderSpeed : SerialSpeed(Config.BaudHost);
}

bool KestrimoSim::ptyLineMatches() const
{
    return !PtySpeedChecked || (Pty && Pty->lineSpeed() == hostPortSpeed());
}

QString KestrimoSim::ptyPath() const { return Pty ? Pty->path() : QString(); }

bool KestrimoSim::linkMuted() const
{
    // With AnswerNth at 3 the first two version queries leave the count at 1 and 2 and stay
    // unanswered; the third raises it to 3 and is answered, as handleLine counts before it asks.
    // Both directions use this test.
    return Faults.AnswerNth > 0 && VersionQueries < Faults.AnswerNth;
}

// Common exit for outgoing bytes. The stream flag marks data that a lagging client may lose;
// answers are queued whatever the backlog.
void KestrimoSim::send(const QByteArray &bytes, bool stream)
{
    if (bytes.isEmpty() || linkMuted())
        return;
    for (QTcpSocket *s : TcpClients.keys()) {
        if (s->state() != QAbstractSocket::ConnectedState)
            continue;
        if (stream && s->bytesToWrite() > MaxTcpBacklog)
            continue;
        s->write(bytes);
    }
    if (Udp && UdpPeerPort != 0) {
        // Whole lines per datagram; a piece without line end goes in with the next line.
        qsizetype start = 0;
        while (start < bytes.size()) {
            // Extends the datagram line by line while it fits. With lines of 80 bytes, 17 make
            // 1360 and an 18th would make 1440, so 17 go out. The end > start test lets a first
            // line longer than MaxDatagram through whole; without it the loop would never advance.
            qsizetype end = start;
            for (;;) {
                const qsizetype lf = bytes.indexOf('\n', end);
                const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
                if (end > start && next - start > MaxDatagram)
                    break;
                end = next;
                if (end >= bytes.size())
                    break;
            }
            Udp->writeDatagram(bytes.mid(start, end - start), UdpPeer, UdpPeerPort);
            start = end;
        }
    }
    if (Pty && ptyLineMatches())
        Pty->write(bytes, stream);
}

// One client with room is enough to make producing lines worthwhile; send then skips the TCP
// clients that lag. UDP has no backlog to test, so a known peer counts as room.
bool KestrimoSim::streamRoom() const
{
    for (QTcpSocket *s : TcpClients.keys())
        if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() <= MaxTcpBacklog)
            return true;
    if (Udp && UdpPeerPort != 0)
        return true;
    return Pty && Pty->canTakeStream();
}

void KestrimoSim::sendRaw(const QByteArray &bytes) { send(bytes, false); }

// ---- receiving ----

void KestrimoSim::feed(Client &client, const QByteArray &bytes)
{
    // The bootloader gets the bytes as they came, without line collecting, and regardless of which
    // client sent them.
    if (Boot->active()) {
        Boot->feed(bytes);
        return;
    }
    for (char c : bytes) {
        if (!client.Collecting) {
            // Bytes ahead of a start character are dropped as noise. Once collecting, a further
            // start character is plain content and doesn't begin a new line.
            if (c == '$' || c == '!' || c == '\\') {
                client.Line = QByteArray(1, c);
                client.Collecting = true;
            }
            continue;
        }
        // The limit includes the line end: a line of 256 bytes with its LF is handled, one of 257
        // is dropped when the last byte arrives. The rest of an overlong line is then skipped
        // until a start character shows up.
        if (client.Line.size() >= MaxCommandLength) {
            client.Collecting = false;
            client.Line.clear();
            continue;
        }
        client.Line += c;
        if (c == '\n') {
            // The record is reset before the line is handled, since handling emits signals and may
            // take a while; the next byte then finds a clean state.
            client.Collecting = false;
            const QByteArray line = client.Line;
            client.Line.clear();
            handleLine(line);
        }
    }
}

void KestrimoSim::handleLine(const QByteArray &raw)
{
    QByteArray text = raw;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    // Logged before the mute test, so received() also shows lines that the device ignores.
    Received.append(QString::fromLatin1(text));
    emit lineReceived(Received.constLast());

    // Fields are read from a line with a proper CR LF; a checksum stops the last field as it
    // would in any received sentence.
    const QByteArray line = text + "\r\n";
    const QByteArray address = FieldOf(line, 0);
    const int type = GetSentenceType(address);
    if (type == stVER)
        ++VersionQueries;
    if (linkMuted())
        return; // at the wrong speed the device hears nothing it understands

    if (type == stVER) {
        answer(versionAnswer());
    } else if (address == "PZRTCFQ") {
        answer(configurationReports());
    } else if (type == stMB && FieldOf(line, 1).isEmpty()) {
        answer(SimTableCommands::ModbusReadBack(Tables));
    } else if (address == "PZRTNR") {
        // The answer is built now, from the bus state at this moment, and only its delivery waits.
        // A general AnswerDelayMs adds to this delay, because answer applies it on top.
        const QByteArray bytes = N2KBus.Answer(line);
        if (const int late = N2KBus.AnswerDelayMs(line); late > 0)
            QTimer::singleShot(late, this, [this, bytes] { answer(bytes); });
        else
            answer(bytes);
    } else if (address == "PZRTRESET") {
        if (FieldOf(line, 1) == "1") {
            factoryReset();
            emit configChanged();
        } else {
            Boot->enter(); // the device restarts into its bootloader
        }
    } else if (type == stMB && FieldOf(line, 1).isEmpty()) {
        // The read-back after a Modbus store: the rows, then RDY.
        QByteArray all;
        for (const QStringList &row : Tables.Modbus)
            all += SimSentence(("PZRTMB,R,X," + row.join(QLatin1Char(','))).toLatin1());
        answer(all + SimSentence("PZRTRDY"));
    } else if (type == stDB) {
        answer(SimDatabaseAnswer());
    } else if (type == stSTAT) {
        // Neither form is acknowledged; the reports themselves show that it worked. Other values
        // leave the timer as it is.
        const QByteArray f = FieldOf(line, 1);
        if (f == "1")
            StatTimer->start();
        else if (f == "0")
            StatTimer->stop();
    } else if (type != stNone && FieldOf(line, 1) == "C") {
        applyChange(line, type);
    }
}

// Each case parses into locals, checks ranges and only then stores. No answer is sent: the program
// sees the result by asking for the configuration again, while local observers get one
// configChanged.
void KestrimoSim::applyChange(const QByteArray &line, int type)
{
    // A command is taken whole or not at all.
    bool applied = false;
    switch (type) {
    case stCF: {
        // "C,d" host speed; "C,d,t" speed and time-out; "C,,t" time-out alone.
        QByteArray speed, timeout;
        const int speedLen = GetField(line, 2, speed);
        const int timeoutLen = GetField(line, 3, timeout);
        // The current values are preloaded, so an empty field keeps its setting: "C,,3" leaves the
        // speed and sets the time-out to 3. A field that is present but no number rejects the
        // whole command.
        int s = Config.BaudHost, t = Config.PrioTimeout;
        if (speedLen > 0 && !decimalField(line, 2, s))
            break;
        if (timeoutLen > 0 && !decimalField(line, 3, t))
            break;
        if (speedLen <= 0 && timeoutLen <= 0)
            break;
        if (s < 0 || s > 8) // 4800 .. 921600; anything else is no speed the port can take
            break;
        if (t < 0 || t > 5)
            break;
        Config.BaudHost = s;
        Config.PrioTimeout = t;
        applied = true;
        break;
    }
    case stDR: {
        // These start unset and are read only once the && chain has filled them, so the range
        // tests must stay behind the hexField calls. "C,3F,1,0A,2" stores masks 0x3F and 0x0A with
        // modes 1 and 2.
        quint32 r1, m1, r2, m2;
        // The route masks are bytes, the host-data modes 0..2.
        if (hexField(line, 2, r1) && hexField(line, 3, m1) && hexField(line, 4, r2)
            && hexField(line, 5, m2) && r1 <= 0xFF && r2 <= 0xFF && m1 <= 2 && m2 <= 2) {
            Config.RouteOut1 = r1;
            Config.ModeOut1 = int(m1);
            Config.RouteOut2 = r2;
            Config.ModeOut2 = int(m2);
            applied = true;
        }
        break;
    }
    case stID: {
        std::array<QString, 5> ids;
        bool ok = true;
        for (int i = 0; i < 5 && ok; ++i) {
            QByteArray f;
            // Zero length is accepted and clears that ID, while a negative result means the field
            // is missing and rejects the five together.
            ok = GetField(line, 2 + i, f) >= 0 && talkerId(f);
            ids[size_t(i)] = QString::fromLatin1(f);
        }
        if (ok) {
            Config.TalkerId = ids;
            applied = true;
        }
        break;
    }
    case stSP: {
        std::array<int, 5> v{};
        if (decimalFields(line, 2, v) && within(v, {4, 4, 4, 4, 5})) {
            Config.BaudIn1 = v[0];
            Config.BaudIn2 = v[1];
            Config.BaudIn3 = v[2];
            Config.BaudIn4Out1 = v[3];
            Config.BaudOut2 = v[4];
            applied = true;
        }
        break;
    }
    case stOP: {
        QByteArray third;
        // The mere presence of a third field picks the form, even an empty one, which then fails.
        // "C,5,1" sets bit 5, with a decimal bit number; "C,20" is hexadecimal and replaces the
        // whole word with 0x20.
        if (GetField(line, 3, third) >= 0) {
            // The one-bit form changes the live option word, as the device keeps only one.
            int bit = 0, value = 0;
            if (decimalField(line, 2, bit) && decimalField(line, 3, value) && bit >= 0
                && bit < 32 && (value == 0 || value == 1)) {
                SetBit(Config.Options, bit, value == 1);
                applied = true;
            }
        } else {
            quint32 mask;
            if (hexField(line, 2, mask)) {
                Config.Options = mask;
                applied = true;
            }
        }
        break;
    }
    case stPR: {
        std::array<int, 5> v{};
        if (decimalFields(line, 2, v) && within(v, {5, 5, 5, 5, 5})) {
            // The first four priorities belong to the inputs; the fifth is kept apart in PrioN2K.
            std::copy(v.begin(), v.begin() + 4, Config.PrioIn.begin());
            Config.PrioN2K = v[4];
            applied = true;
        }
        break;
    }
    case stIN: {
        std::array<int, 4> v{};
        applied = decimalFields(line, 2, v) && within(v, {6, 5, 5, 5}); // SeaTalk on input 1 only
        if (applied)
            Config.ModeIn = v;
        break;
    }
    case stND: {
        std::array<int, 6> v{};
        applied = decimalFields(line, 2, v) && within(v, {251, 251, 251, 251, 251, 251});
        if (applied)
            Config.DevInst = v;
        break;
    }
    case stNF: {
        std::array<int, 6> v{};
        applied = decimalFields(line, 2, v) && within(v, {33, 33, 33, 33, 33, 33});
        if (applied)
            Config.DevFunc = v;
        break;
    }
    case stNO: {
        quint32 mask;
        if (hexField(line, 2, mask)) {
            Config.N2KOptions = mask;
            applied = true;
        }
        break;
    }
    case stFL:
    case stMB:
    // The table code does its own checking and reports whether it accepted the command, which
    // decides the signal below.
    case stMOB: applied = SimTableCommands::Apply(Tables, type, line); break;
    default: break;
    }
    if (applied)
        emit configChanged();
}

void KestrimoSim::applicationRestarted(bool programmed)
{
    quint8 major = 0, minor = 0, build = 0;
    // The version is taken from the flash before the announcement, so that names the new firmware.
    // An image that StandInVersion doesn't recognise leaves the old version in place.
    if (programmed && StandInVersion(Boot->flash(), major, minor, build))
        Identity.FirmwareVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
    if (programmed && Boot->Faults.LoseConfig) {
        factoryReset();
        emit configChanged();
    }
    // The restarted application announces itself.
    answer(versionAnswer());
}

// Identity and Faults survive, so the firmware version and injected faults outlast a reset. It
// emits nothing; callers that need configChanged emit it themselves.
void KestrimoSim::factoryReset()
{
    Config = SimConfig{};
    Tables = SimTables{};
}

// ---- answers ----

void KestrimoSim::answer(const QByteArray &bytes)
{
    // Silence is judged when the answer is made, but muting when it is sent, so an answer already
    // waiting on the delay still goes out if Silent is switched on meanwhile.
    if (Faults.Silent || bytes.isEmpty())
        return;
    if (Faults.AnswerDelayMs > 0)
        QTimer::singleShot(Faults.AnswerDelayMs, this, [this, bytes] { send(bytes, false); });
    else
        send(bytes, false);
}

QByteArray KestrimoSim::versionAnswer() const
{
    QByteArray body = "PZRTVER," + Identity.FirmwareVersion.toLatin1() + ','
        + Identity.DeviceName.toLatin1() + ',' + Identity.SerialNumber.toLatin1();
    if (Identity.SendCapabilities) {
        body += ',';
        // A set CapabilityText replaces the number and can hold text that isn't hexadecimal;
        // otherwise 0x3 goes out as "0003".
        body += Identity.CapabilityText ? Identity.CapabilityText->toLatin1()
                                        : hex(Identity.Capabilities, 4);
    }
    return SimSentence(body);
}

// Builds one sentence and applies the fault set for its type. fields is a private copy, so damage
// stays in this sentence. badIndex names the field that NonNumeric spoils, counting the leading
// "R" as 0; with -1 none is spoiled. An omitted report is empty and simply adds nothing when
// appended.
QByteArray KestrimoSim::report(const QString &type, QList<QByteArray> fields, int badIndex) const
{
    switch (Faults.Reports.value(type, ReportFault::None)) {
    case ReportFault::None: break;
    case ReportFault::Omit: return {};
    case ReportFault::NotR:
        if (!fields.isEmpty())
            fields[0] = "X";
        break;
    case ReportFault::Short:
        if (fields.size() > 1)
            fields.removeLast();
        break;
    case ReportFault::NonNumeric:
        // One character becomes "Z" and longer text "Z9", neither a decimal nor a hexadecimal
        // number: "4" turns into "Z", "FF" into "Z9".
        if (badIndex >= 0 && badIndex < fields.size())
            fields[badIndex] = fields[badIndex].size() == 1 ? QByteArray("Z") : QByteArray("Z9");
        break;
    }
    QByteArray body = "PZRT" + type.toLatin1();
    for (const QByteArray &f : fields)
        body += ',' + f;
    return SimSentence(body);
}

QByteArray KestrimoSim::configurationReports() const
{
    const SimConfig &c = Config;
    // Turns a list of strings or integers into fields; the choice falls at compile time, as dec
    // wouldn't compile for a QString.
    auto list = [](const auto &values) {
        QList<QByteArray> out;
        for (const auto &v : values) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                out << v.toLatin1();
            else
                out << dec(v);
        }
        return out;
    };
    const QByteArray r = "R";
    QByteArray all;
    all += report("CF", {r, dec(c.BaudHost), dec(c.PrioTimeout)}, 2);
    all += report("DR", {r, hex(c.RouteOut1, 2), dec(c.ModeOut1), hex(c.RouteOut2, 2),
                         dec(c.ModeOut2)}, 1);
    all += report("ID", QList<QByteArray>{r} + list(c.TalkerId), -1);
    all += report("SP", {r, dec(c.BaudIn1), dec(c.BaudIn2), dec(c.BaudIn3), dec(c.BaudIn4Out1),
                         dec(c.BaudOut2)}, 1);
    all += report("OP", {r, hex(c.Options, 8)}, 1);
    all += report("PR", QList<QByteArray>{r} + list(c.PrioIn) + QList<QByteArray>{dec(c.PrioN2K)},
                  1);
    all += report("IN", QList<QByteArray>{r} + list(c.ModeIn), 1);
    // A broken identifier is one too long for the program to take.
    QList<QByteArray> ui{r, c.TagSource.toLatin1()};
    if (Faults.Reports.value("UI") == ReportFault::NonNumeric)
        ui[1] = "ZZZZZZZZZZZZ";
    all += report("UI", ui, -1);
    all += report("NA", QList<QByteArray>{r} + list(c.N2KAddress), -1);
    all += report("ND", QList<QByteArray>{r} + list(c.DevInst), 1);
    all += report("NF", QList<QByteArray>{r} + list(c.DevFunc), 1);
    all += report("NO", {r, hex(c.N2KOptions, 8)}, 1);
    // Tables give one sentence per row, so an empty table gives none and a fault for "FL" hits
    // every routing row.
    for (const QStringList &row : Tables.Routing)
        all += report("FL", QList<QByteArray>{r} + list(row), 2);
    for (const QStringList &row : Tables.Modbus)
        all += report("MB", QList<QByteArray>{r, "X"} + list(row), 2);
    for (const QStringList &row : Tables.Mob)
        all += report("MOB", QList<QByteArray>{r} + list(row), 1);
    // RDY closes the list. It doesn't pass through report, so Omit is the one fault that affects
    // it.
    if (Faults.Reports.value("RDY") != ReportFault::Omit)
        all += SimSentence("PZRTRDY");
    return all;
}

// ---- unsolicited traffic ----

void KestrimoSim::setRate(double perSecond)
{
    Rate = perSecond;
    // Clearing the debt and restarting the clock keeps time that passed at the old rate from being
    // charged at the new one.
    Due = 0;
    if (Rate == 0) {
        StreamTimer->stop();
        return;
    }
    StreamClock.start();
    StreamMs = 0;
    StreamTimer->start();
}

void KestrimoSim::streamTick()
{
    if (Boot->active())
        return; // the bootloader sends no data
    const qint64 now = StreamClock.elapsed();
    const double seconds = (now - StreamMs) / 1000.0;
    // Measured time is used because timer ticks can come late. A tick that returned early for the
    // bootloader leaves StreamMs alone, so the first tick afterwards sees one long gap, which the
    // cap on Due cuts short.
    StreamMs = now;
    const double perSecond = Rate < 0 ? LinkLinesPerSecond : Rate;
    // Catch up at most 50 ms after a stall rather than flooding the link.
    Due = qMin(Due + perSecond * seconds, qMax(1.0, perSecond * 0.05));
    const int n = int(Due);
    if (n == 0)
        return;
    // The debt is paid before the room test, so lines that can't be sent are lost rather than
    // saved up for a burst. From 11.5 owed, 11 go out and 0.5 stays.
    Due -= n;
    if (linkMuted() || !streamRoom())
        return;

    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    QByteArray batch;
    for (int i = 0; i < n; ++i) {
        // Broken pieces come on top of the n lines owed and aren't counted in LinesSent. The
        // counter lives across ticks, so the spacing holds even at one line per tick.
        if (Faults.MalformedStream && ++SinceMalformed >= MalformedEvery) {
            SinceMalformed = 0;
            batch += Traffic.malformed(SimTraffic::Malformed(NextMalformed));
            NextMalformed = (NextMalformed + 1) % SimTraffic::MalformedKinds;
        }
        batch += Traffic.next(Config, Identity.hasN2K(), stamp);
    }
    LinesSent += n;
    send(batch, true);
}

void KestrimoSim::sendMalformed(SimTraffic::Malformed kind) { send(Traffic.malformed(kind), false); }

bool KestrimoSim::statisticsRunning() const { return StatTimer->isActive(); }

void KestrimoSim::statisticsTick()
{
    // Returning before LinesSent is cleared lets the count build up, so the first report after a
    // pause covers the lines of the whole pause.
    if (Faults.Silent || Boot->active())
        return;
    // Processing time grows with the traffic; the NMEA 2000 loads only with an interface.
    QRandomGenerator *rng = QRandomGenerator::global();
    const qint64 lines = LinesSent;
    LinesSent = 0;
    // The processing time goes out in 1/460.8 ms: 20736 stand for 45 ms.
    const int processing = int(qMin<qint64>(20000, 1400 + lines * 30 + rng->bounded(400)));
    const int database = 18 + int(rng->bounded(5));
    const bool n2k = Identity.hasN2K();
    const int n2kRx = n2k ? 11 + int(rng->bounded(6)) : 0;
    const int n2kTx = n2k ? 2 + int(rng->bounded(2)) : 0;
    send(SimSentence("PZRTSTAT," + dec(processing) + ',' + dec(database) + ',' + dec(n2kRx) + ','
                     + dec(n2kTx)),
         false);
}

// Goes through send, so it is sent even when the Silent fault holds back answers; mask 3 gives
// "PZRTOV,3".
void KestrimoSim::sendOverflow(quint32 mask) { send(SimSentence("PZRTOV," + hex(mask, 1)), false); }

void KestrimoSim::setOverflowInterval(int ms)
{
    if (ms <= 0) {
        OverflowTimer->stop();
        return;
    }
    OverflowTimer->start(ms);
}

void KestrimoSim::overflowTick()
{
    static constexpr quint32 masks[] = {1, 2, 3};
    sendOverflow(masks[NextOverflow]);
    // The modulus must match the length of masks, or the index would run past the array. The
    // position is kept when the interval changes.
    NextOverflow = (NextOverflow + 1) % 3;
}
