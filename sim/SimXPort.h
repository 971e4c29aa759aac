#pragma once

#include "core/XPort.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The Ethernet model's network module in software: it answers searches, the setup read and
// store, the IP assignment and the factory-reset chain on one UDP and TCP port. It binds only
// the address it is given (loopback unless told otherwise), and an address assigned to it
// only when that is a loopback address too.
class SimXPort : public QObject {
    Q_OBJECT
public:
    explicit SimXPort(QObject *parent = nullptr);
    ~SimXPort() override;

    // Binds UDP and TCP on the same port; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 start(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    void stop();
    quint16 port() const { return Port; }
    QString errorString() const { return LastError; }

    // Faults on purpose, for the error paths.
    struct Faults {
        bool SilentSearch = false;      // no answer to a search
        bool SilentSetup = false;       // accepts the connection, never answers
        int SetupReplySize = XPortSetupSize; // fewer bytes cut the setup reply short
        quint8 SetupReplyCode = XPortCode::SetupReply;
        bool RefuseStore = false;       // answers a store with a wrong code
        quint8 ResetBlockCode = XPortCode::ResetBlock;
        bool KeepAddress = false;       // a store or assignment never moves the module
        // The answer to a search sent again this many times, RepeatEveryMs apart.
        int RepeatReplies = 0;
        int RepeatEveryMs = 50;
        // Further datagrams answering a search, each from its own sender address.
        QList<std::pair<QHostAddress, QByteArray>> ExtraReplies;
    };
    Faults &faults() { return FFaults; }

    // The module's state.
    TMacAddress Mac = {0x00, 0x20, 0x4A, 0xC9, 0x19, 0x08};
    TXPortSetup Setup = {};
    QByteArray ResetBlock;
    // How long the module is away after a store, as the real one restarts.
    int RestartMs = 0;

    // What happened, for the tests.
    int Searches = 0;
    int SearchReplies = 0;          // answers sent, repeated ones included
    int SetupReads = 0;
    QList<QByteArray> Stores;       // every setup record stored, as received
    QList<QByteArray> ResetStores;  // the reset block as it came back
    int DefaultBlocks = 0;
    QList<QByteArray> Assignments;  // every assignment packet taken
    quint32 address() const;        // the module's IP address as its setup holds it

signals:
    void changed();

private:
    struct Connection {
        QByteArray Buffer;
        bool InReset = false;
    };
    void udpRead();
    void tcpNewConnection(QTcpServer *server);
    void tcpRead(QTcpSocket *socket);
    void handleMessage(QTcpSocket *socket, Connection &c, const QByteArray &message);
    void applyStore(const QByteArray &record);
    void followAddress();
    void restart();
    bool listenOn(const QHostAddress &address);

    Faults FFaults;
    QHostAddress BindAddress;
    QHostAddress MovedTo; // the loopback address an assignment or a store moved the module to
    quint16 Port = 0;
    QString LastError;
    QUdpSocket *Udp = nullptr;
    QList<QTcpServer *> Servers;
    QHash<QTcpSocket *, Connection> Connections;
};
