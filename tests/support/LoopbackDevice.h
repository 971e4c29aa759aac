#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A bare device on loopback TCP: records the lines the program sends and sends lines back.
// For tests that need to see the exact bytes on the wire without the simulator's answers.
class TLoopbackDevice : public QObject {
    Q_OBJECT
public:
    TLoopbackDevice()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            FPeer = FServer.nextPendingConnection();
            connect(FPeer, &QTcpSocket::readyRead, this, [this] {
                FBuffer += FPeer->readAll();
                qsizetype nl;
                while ((nl = FBuffer.indexOf('\n')) >= 0) {
                    Lines << FBuffer.left(nl + 1);
                    FBuffer.remove(0, nl + 1);
                }
            });
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    bool Connected() const { return FPeer && FPeer->state() == QAbstractSocket::ConnectedState; }
    void Send(const QByteArray &bytes)
    {
        if (FPeer) {
            FPeer->write(bytes);
            FPeer->flush();
        }
    }
    void Drop()
    {
        if (FPeer)
            FPeer->abort();
    }
    // Lines received so far, each with its CR LF.
    QList<QByteArray> Lines;

private:
    QTcpServer FServer;
    QPointer<QTcpSocket> FPeer;
    QByteArray FBuffer;
};
