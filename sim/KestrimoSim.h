#pragma once

#include "sim/SimN2K.h"
#include "sim/SimState.h"
#include "sim/SimTraffic.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class SimBootloader;
class SimPty;

// A Kestrimo-3 multiplexer in software: the device side of every sentence the program sends or
// reads. It serves TCP, UDP and a pseudo-terminal at once; answers and data go to every client.
// Everything runs on the thread that owns the object, driven by its event loop.
class KestrimoSim : public QObject {
    Q_OBJECT
public:
    explicit KestrimoSim(QObject *parent = nullptr);
    ~KestrimoSim() override;

    // The local address the sockets bind to; loopback unless told otherwise. Set it before
    // starting a transport.
    void setBindAddress(const QHostAddress &address) { BindAddress = address; }
    QHostAddress bindAddress() const { return BindAddress; }

    // Each returns the bound port (or the slave path), 0 (empty) on failure. Port 0 picks a
    // free one.
    quint16 startTcp(quint16 port = 0);
    // peer "host:port": a fixed address for answers and data; empty: the sender of the last
    // datagram received.
    quint16 startUdp(quint16 port = 0, const QString &peer = {});
    QString startPty();
    void stop();
    // Resets every TCP connection at once; the server keeps listening (a link that breaks).
    void dropTcpClients();
    // On: the pseudo-terminal carries bytes only while the program has it set to the speed of
    // the device's port (the host speed, 38400 in the bootloader), as a real serial line would.
    // Off (at start): a pseudo-terminal has no line speed, so every speed works.
    void setPtySpeedChecked(bool on) { PtySpeedChecked = on; }
    // The speed the device's port runs at now.
    qint32 hostPortSpeed() const;

    quint16 tcpPort() const;
    quint16 udpPort() const;
    QString ptyPath() const;
    int tcpClientCount() const { return int(TcpClients.size()); }
    QString errorString() const { return LastError; }

    // The device's state, to be read and changed directly.
    SimIdentity &identity() { return Identity; }
    SimConfig &config() { return Config; }
    SimTables &tables() { return Tables; }
    SimFaults &faults() { return Faults; }
    SimN2KBus &n2kBus() { return N2KBus; }
    // The bootloader that "PZRTRESET" starts; its device type and faults are set there.
    SimBootloader &bootloader() { return *Boot; }
    const SimConfig &config() const { return Config; }
    const SimTables &tables() const { return Tables; }
    // What "PZRTRESET,1" restores: the factory configuration and empty tables.
    void factoryReset();

    // Data stream in sentences per second; 0 stops it; MaxRate: as fast as the link takes
    // (about 1150 lines of 80 characters a second, a 921600 baud host port).
    static constexpr double MaxRate = -1;
    void setRate(double perSecond);
    double rate() const { return Rate; }

    // Unsolicited reports.
    void sendOverflow(quint32 mask);
    // Every ms milliseconds an overflow report cycling through output 1, output 2, both;
    // 0 stops it.
    void setOverflowInterval(int ms);
    bool statisticsRunning() const;
    // One broken piece of stream right now.
    void sendMalformed(SimTraffic::Malformed kind);
    // Any bytes, as they stand, to every client.
    void sendRaw(const QByteArray &bytes);

    // Every line received, as it came but without its line end.
    QStringList received() const { return Received; }
    void clearReceived() { Received.clear(); }
    int versionQueries() const { return VersionQueries; }

signals:
    void lineReceived(const QString &line);
    // A change command was applied.
    void configChanged();

private:
    struct Client {
        QByteArray Line;
        bool Collecting = false;
    };

    void feed(Client &client, const QByteArray &bytes);
    void handleLine(const QByteArray &line);
    void applyChange(const QByteArray &line, int type);
    void answer(const QByteArray &bytes);
    void send(const QByteArray &bytes, bool stream);
    bool linkMuted() const;
    bool streamRoom() const;

    QByteArray versionAnswer() const;
    QByteArray configurationReports() const;
    QByteArray report(const QString &type, QList<QByteArray> fields, int firstNumeric) const;

    void streamTick();
    void statisticsTick();
    void overflowTick();

    void applicationRestarted(bool programmed);

    void tcpNewConnection();
    void udpRead();

    SimIdentity Identity;
    SimConfig Config;
    SimTables Tables;
    SimFaults Faults;
    SimN2KBus N2KBus;

    QHostAddress BindAddress = QHostAddress::LocalHost;
    QString LastError;
    QTcpServer *TcpServer = nullptr;
    QHash<QTcpSocket *, Client> TcpClients;
    QUdpSocket *Udp = nullptr;
    Client UdpClient;
    QHostAddress UdpPeer;
    quint16 UdpPeerPort = 0;
    bool UdpFixedPeer = false;
    SimPty *Pty = nullptr;
    Client PtyClient;
    bool PtySpeedChecked = false;
    bool ptyLineMatches() const;
    SimBootloader *Boot = nullptr;

    SimTraffic Traffic;
    double Rate = 0;
    double Due = 0; // stream lines owed to the rate
    QElapsedTimer StreamClock;
    qint64 StreamMs = 0;
    QTimer *StreamTimer = nullptr;
    int SinceMalformed = 0;
    int NextMalformed = 0;
    QTimer *StatTimer = nullptr;
    QTimer *OverflowTimer = nullptr;
    int NextOverflow = 0;
    qint64 LinesSent = 0;

    QStringList Received;
    int VersionQueries = 0;
};
