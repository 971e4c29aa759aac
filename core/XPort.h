#pragma once

#include "core/NetAdapters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QTcpSocket;
class QUdpSocket;

// The Ethernet module's own configuration port, on UDP and TCP alike.
constexpr quint16 XPortPortNumber = 30718;
constexpr int XPortSetupSize = 124;
constexpr int XPortBlockSize = 130;
constexpr int XPortSearchReplySize = 30;
constexpr int XPortAssignSize = 20;
constexpr int XPortShortReplySize = 4;

// Byte 3 of every message: its command or reply code.
namespace XPortCode {
enum : quint8 {
    SearchQuery = 0xF6,
    SearchReply = 0xF7,
    SetupQuery = 0xF8,
    SetupReply = 0xF9,
    StoreKeepIP = 0xFA,
    StoreReply = 0xFB,
    Assign = 0xFC,
    StoreNewIP = 0xFD,
    ResetQuery = 0xE3,
    ResetBlock = 0xD3,
    ResetBlockStore = 0xC3,
    ResetBlockReply = 0xB3,
    DefaultBlock = 0xC7,
    DefaultBlockReply = 0xB7,
};
}

// The module's 124-byte setup record, header included.
using TXPortSetup = std::array<quint8, XPortSetupSize>;
using TMacAddress = std::array<quint8, 6>;

// ---- messages ----
// 00 00 00 and the code.
QByteArray XPortHeader(quint8 code);
// True when reply is exactly size bytes long and carries code in byte 3.
bool XPortReplyIs(QByteArrayView reply, int size, quint8 code);
// The record with its header replaced by the store code (0xFD with a new address, else 0xFA).
QByteArray XPortSetupStore(const TXPortSetup &setup, bool ipChanged);
// The module's reset block, turned into the store of the reset chain's second step.
QByteArray XPortResetBlockStore(QByteArray block);
QByteArray XPortDefaultBlock();
// What the last step of a factory reset stores: no fixed address, UDP broadcast on 10110.
TXPortSetup XPortFactorySetup();
// Gives the module with the MAC ending in mac5, mac6 the address ip (first byte most significant).
QByteArray XPortAssignPacket(quint8 mac5, quint8 mac6, quint32 ip);

// One answer to a search.
struct TXPortModule {
    QHostAddress Address;
    TMacAddress Mac = {};
    // The address of this computer's adapter that the answer came in on; 0 when unknown.
    quint32 Via = 0;
    // "192.168.1.20  (00-20-4A-C9-19-08)"
    QString Line() const;
};
// A search reply from sender; false for any other length or code.
bool ParseSearchReply(QByteArrayView datagram, const QHostAddress &sender, TXPortModule &module);
QString MacText(const TMacAddress &mac);

// ---- dotted IPv4 text ----
// Strict: four decimal numbers 0 to 255 with dots, blanks around the whole allowed. A leading
// zero is refused: other readers take "010" for octal, so the text would name two addresses.
bool ParseIPv4(const QString &text, quint32 &ip);
QString IPv4Text(quint32 ip);
// The mask of a prefix length 0 to 32, and back; masks with holes have no length.
quint32 MaskOfLength(int length);
bool MaskLength(quint32 mask, int &length);

// ---- the setup record's network settings as the dialog shows them ----
struct TNetworkSettings {
    QString IP;
    QString Mask;
    QString Gateway;
    QString Port;
    bool Udp = false;
    bool Directed = false; // with UDP: a directed destination instead of broadcast
    QString Destination;
};
TNetworkSettings SettingsFromSetup(const TXPortSetup &setup);
enum class TSettingsField { None, IP, Mask, Gateway, Port, Destination };
// Writes settings into setup in field order and stops at the first field that does not read;
// returns that field, or None when everything went in.
TSettingsField ApplySettings(const TNetworkSettings &settings, TXPortSetup &setup);

// ---- the IP assignment's input ----
enum class TAssignField { None, MAC, IP };
// Checks the MAC text (six groups with hyphens) and the address; on None packet holds the
// assignment packet.
TAssignField BuildAssignPacket(const QString &macText, const QString &ipText, QByteArray &packet);

// A connection or read failure of a factory reset, carrying the socket's own error text.
class EXPortError : public std::runtime_error {
public:
    explicit EXPortError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Where and how the client talks; the defaults are what a user's program uses.
struct TXPortOptions {
    // Empty: the search and the assignment go out on every adapter, each to its own broadcast
    // address. An address here, or in QVL_BROADCAST_ADDRESS, replaces all of that.
    QString Broadcast;
    // The adapters to use; tests give loopback stand-ins.
    std::function<QList<TAdapter>()> Adapters = MachineAdapters;
    quint16 Port = XPortPortNumber;
    int SearchTimeoutMs = 1000;
    int ConnectTimeoutMs = 5000;
    int ReadTimeoutMs = 500;
};

// The client of the module's configuration protocol. Every call blocks until its exchange is
// over; each TCP operation connects, exchanges and disconnects.
class TXPort {
public:
    explicit TXPort(const TXPortOptions &options = DefaultOptions());
    ~TXPort();
    TXPort(const TXPort &) = delete;
    TXPort &operator=(const TXPort &) = delete;

    // What a new client uses; tests point it at a loopback module on a free port.
    static TXPortOptions &DefaultOptions();
    // The address QVL_BROADCAST_ADDRESS names; empty when unset (every adapter is used).
    static QString BroadcastAddress();

    // Returns the number of modules found and fills FoundDevices and Found with one entry
    // each; a module that answers again is listed once. Ends after the search time-out
    // whatever still arrives, or at a datagram that is no search reply's length.
    int FindDevices();
    bool ReadSetupRecord(const QString &host, TXPortSetup &record);
    bool WriteSetupRecord(const QString &host, const TXPortSetup &record, bool ipChanged);
    // True when all four steps were confirmed; throws EXPortError when the module cannot be
    // reached or stays silent.
    bool RestoreFactorySetup(const QString &host);
    // Sends a packet as the search goes (the IP assignment).
    void SendBroadcast(const QByteArray &packet);
    // One connection attempt to the module's TCP port, taking all of timeoutMs even when it is
    // refused at once (a restarting module refuses for a while); Disconnect ends it.
    bool TryConnect(const QString &host, int timeoutMs);
    void Disconnect();
    // Why the last TCP exchange failed, naming the host and port it went to:
    // "Cannot connect to Kestrimo at 192.168.1.20, TCP port 30718:\rConnection refused".
    QString FailureText() const;

    const TXPortOptions &Options() const { return FOptions; }
    QStringList FoundDevices;
    QList<TXPortModule> Found;
    // Where the last search or assignment went.
    TSearchScope Scope;

private:
    struct Target {
        QUdpSocket *Socket = nullptr;
        QHostAddress To;
        quint32 Via = 0;
    };
    // The sockets to send on, one bound to each searchable adapter; fills Scope.
    QList<Target> OpenTargets();
    bool Connect(const QString &host, int timeoutMs);
    bool Send(const QByteArray &bytes);
    bool ReadExactly(int size, QByteArray &out);
    void ResetStep(bool ok, const char *what);

    // Where the last TCP exchange went, and why it failed (empty while nothing failed).
    QString FHost;
    QString FFailure;
    void NoteFailure(const QString &why);

    TXPortOptions FOptions;
    QHostAddress FBroadcast;
    std::unique_ptr<QTcpSocket> TcpClient;
    std::unique_ptr<QUdpSocket> UdpClient;
    std::vector<std::unique_ptr<QUdpSocket>> AdapterClients;
};
