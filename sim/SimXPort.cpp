/*
 * Answers the UDP and TCP messages of an Ethernet module from a setup record held in memory.
 * start() opens both kinds of socket on one port; udpRead() handles searches and address
 * assignments, while tcpRead() collects bytes per connection, cuts them into messages and passes
 * these to handleMessage(). A store or an assignment rewrites Setup, which address() and the setup
 * reply read, and then goes through followAddress(), which may open a further loopback listener.
 * FFaults is consulted along the way and spoils replies on request. Delayed work runs by
 * single-shot timers in the event loop.
 */
#include "sim/SimXPort.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

// The bytes a message of this code takes, header included; 0 for codes the module ignores.
int messageSize(quint8 code)
{
    switch (code) {
    case XPortCode::SetupQuery:
    case XPortCode::ResetQuery: return 4;
    case XPortCode::StoreKeepIP:
    case XPortCode::StoreNewIP: return XPortSetupSize;
    case XPortCode::ResetBlockStore:
    case XPortCode::DefaultBlock: return XPortBlockSize;
    default: return 0;
    }
}

QByteArray bytesOf(const TXPortSetup &s) { return QByteArray(reinterpret_cast<const char *>(s.data()), int(s.size())); }

} // namespace

SimXPort::SimXPort(QObject *parent) : QObject(parent)
{
    // Fixed at 127.0.0.1/8, TCP on 10110 until someone changes it.
    Setup[3] = XPortCode::SetupReply;
    Setup[4] = 127;
    Setup[7] = 1;
    // Counts the host bits of the mask: 24 of 32 leave the 8 network bits of /8.
    Setup[10] = 24;
    // Low byte first, in two places: 10110 is 0x277E, so 0x7E goes to 24 and 26, 0x27 to 25 and
    // 27.
    Setup[24] = Setup[26] = 10110 & 0xFF;
    Setup[25] = Setup[27] = 10110 >> 8;
    Setup[32] = 0xC0;
    Setup[11] = 0x2D;
    ResetBlock = QByteArray(XPortBlockSize, '\0');
    ResetBlock[3] = char(XPortCode::ResetBlock);
    ResetBlock[120] = 0x25;
}

SimXPort::~SimXPort() { stop(); }

quint32 SimXPort::address() const
{
    return quint32(Setup[4]) << 24 | quint32(Setup[5]) << 16 | quint32(Setup[6]) << 8 | Setup[7];
}

// Serves the address on Port, so Port must be set first. An address already served counts as
// success, which lets followAddress() and restart() call this repeatedly.
bool SimXPort::listenOn(const QHostAddress &address)
{
    for (QTcpServer *s : Servers)
        if (s->serverAddress() == address)
            return true;
    auto *server = new QTcpServer(this);
    if (!server->listen(address, Port)) {
        LastError = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { tcpNewConnection(server); });
    Servers.append(server);
    return true;
}

quint16 SimXPort::start(const QHostAddress &address, quint16 port)
{
    stop();
    BindAddress = address;
    MovedTo.clear();
    // A free port for TCP that is free for UDP as well; a few tries when asked for any port.
    for (int attempt = 0; attempt < (port == 0 ? 20 : 1); ++attempt) {
        // Port still holds the number found by the attempt before, so each try starts again from
        // the requested one.
        Port = port;
        if (!listenOn(address))
            return Port = 0;
        Port = Servers.first()->serverPort();
        Udp = new QUdpSocket(this);
        // The TCP server has fixed the number; if UDP cannot have the same one, both are closed
        // and the next try asks for another.
        if (Udp->bind(address, Port)) {
            connect(Udp, &QUdpSocket::readyRead, this, &SimXPort::udpRead);
            return Port;
        }
        LastError = Udp->errorString();
        stop();
    }
    return Port = 0;
}

void SimXPort::stop()
{
    for (auto it = Connections.begin(); it != Connections.end(); ++it)
        it.key()->deleteLater();
    Connections.clear();
    qDeleteAll(Servers);
    Servers.clear();
    delete Udp;
    Udp = nullptr;
}

void SimXPort::udpRead()
{
    // A slot on changed() may call stop(), which clears Udp, so it is tested before each datagram.
    while (Udp && Udp->hasPendingDatagrams()) {
        const QNetworkDatagram d = Udp->receiveDatagram();
        const QByteArray data = d.data();
        if (XPortReplyIs(data, 4, XPortCode::SearchQuery)) {
            ++Searches;
            if (FFaults.SilentSearch)
                continue;
            QByteArray reply = XPortHeader(XPortCode::SearchReply) + QByteArray(26, '\0');
            for (int i = 0; i < 6; ++i)
                reply[24 + i] = char(Mac[size_t(i)]);
            // A module that has moved answers from its new address, as the real one does once it
            // runs with it (on loopback, where that address can be served).
            QUdpSocket moved;
            if (!MovedTo.isNull() && moved.bind(MovedTo, 0))
                moved.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            else
                Udp->writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            ++SearchReplies;
            // With 2 repeats 50 ms apart the copies go out after 50 and 100 ms. They hold their
            // own copy of reply and sender, and find Udp null if stop() came first.
            for (int i = 1; i <= FFaults.RepeatReplies; ++i)
                QTimer::singleShot(i * FFaults.RepeatEveryMs, this,
                                   [this, reply, to = d.senderAddress(), port = quint16(d.senderPort())] {
                                       if (Udp && Udp->writeDatagram(reply, to, port) > 0)
                                           ++SearchReplies;
                                   });
            for (const auto &[from, bytes] : FFaults.ExtraReplies) {
                QUdpSocket other;
                if (other.bind(from, 0))
                    other.writeDatagram(bytes, d.senderAddress(), quint16(d.senderPort()));
            }
        } else if (XPortReplyIs(data, XPortAssignSize, XPortCode::Assign)
                   && data.mid(4, 8) == "IP-SETUP" && quint8(data[14]) == Mac[4]
                   && quint8(data[15]) == Mac[5]) {
            // Reached only when bytes 14 and 15 hold the last two bytes of Mac, by default 0x19
            // and 0x08; a packet for another module is ignored.
            Assignments.append(data);
            if (!FFaults.KeepAddress) {
                for (int i = 0; i < 4; ++i)
                    Setup[size_t(4 + i)] = quint8(data[16 + i]);
                followAddress();
            }
            emit changed();
        }
    }
}

void SimXPort::tcpNewConnection(QTcpServer *server)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        socket->setParent(this); // outlives a restart of its server
        Connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { tcpRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void SimXPort::tcpRead(QTcpSocket *socket)
{
    auto it = Connections.find(socket);
    if (it == Connections.end())
        return;
    Connection &c = it.value();
    c.Buffer += socket->readAll();
    // TCP may deliver a message in pieces or several at once. Whole ones are taken off the front;
    // a rest stays in Buffer for the next readyRead.
    while (c.Buffer.size() >= 4) {
        const int size = messageSize(quint8(c.Buffer[3]));
        if (size == 0 || c.Buffer[0] || (c.Buffer[1] && c.Buffer[1] != 1) || c.Buffer[2]) {
            // c lives in Connections, and abort() can emit disconnected(), whose handler removes
            // the entry, so nothing may use c after this.
            socket->abort(); // no message of ours
            return;
        }
        if (c.Buffer.size() < size)
            return;
        const QByteArray message = c.Buffer.left(size);
        c.Buffer.remove(0, size);
        handleMessage(socket, c, message);
    }
}

void SimXPort::handleMessage(QTcpSocket *socket, Connection &c, const QByteArray &message)
{
    switch (quint8(message[3])) {
    case XPortCode::SetupQuery: {
        ++SetupReads;
        if (FFaults.SilentSetup)
            return;
        QByteArray reply = bytesOf(Setup);
        reply[3] = char(FFaults.SetupReplyCode);
        socket->write(reply.left(FFaults.SetupReplySize));
        return;
    }
    case XPortCode::StoreKeepIP:
    case XPortCode::StoreNewIP:
        if (FFaults.RefuseStore) {
            socket->write(XPortHeader(XPortCode::SetupReply));
            return;
        }
        Stores.append(message);
        // Sent and flushed before applyStore(), which may close the servers for a restart.
        socket->write(XPortHeader(XPortCode::StoreReply));
        socket->flush();
        applyStore(message);
        return;
    case XPortCode::ResetQuery: {
        QByteArray block = ResetBlock;
        block[3] = char(FFaults.ResetBlockCode);
        socket->write(block);
        c.InReset = true;
        return;
    }
    case XPortCode::ResetBlockStore:
        ResetStores.append(message);
        socket->write(XPortHeader(XPortCode::ResetBlockReply));
        return;
    case XPortCode::DefaultBlock:
        ++DefaultBlocks;
        socket->write(XPortHeader(XPortCode::DefaultBlockReply));
        return;
    default: return;
    }
}

void SimXPort::applyStore(const QByteArray &record)
{
    const quint32 before = address();
    std::copy(record.cbegin(), record.cend(), Setup.begin());
    // The record began with the header of a store. Turned back into that of a setup reply, it can
    // be sent as it stands.
    Setup[0] = Setup[1] = Setup[2] = 0;
    Setup[3] = XPortCode::SetupReply;
    if (FFaults.KeepAddress)
        for (int i = 0; i < 4; ++i)
            Setup[size_t(4 + i)] = quint8(before >> (24 - 8 * i));
    // Before restart(), which brings back just the addresses listening at that moment.
    followAddress();
    emit changed();
    if (RestartMs > 0)
        restart();
}

void SimXPort::followAddress()
{
    // A loopback address given to the module can be served as well; any other is only noted.
    const QHostAddress own(address());
    if (own.isLoopback() && own != BindAddress && listenOn(own))
        MovedTo = own;
    else
        MovedTo.clear(); // back at its first address, or at one that only the real network has
}

void SimXPort::restart()
{
    // Away for a while, as the real module is while it restarts with its new settings: nobody
    // can connect until it listens again.
    QList<QHostAddress> addresses;
    // The connections are children of this object, not of the servers, and stay open, as does UDP.
    for (QTcpServer *s : Servers)
        addresses.append(s->serverAddress());
    qDeleteAll(Servers);
    Servers.clear();
    QTimer::singleShot(RestartMs, this, [this, addresses] {
        for (const QHostAddress &a : addresses)
            listenOn(a);
    });
}
