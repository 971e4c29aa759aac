// Placeholder until the channel implementation lands.
#include <QThread>
class TRXThread : public QThread {};
#include "core/Comms.h"

TComm::TComm(QObject *parent) : QObject(parent) {}
TComm::~TComm() = default;
quint8 TComm::Open(int, const QString &, int) { return 0; }
void TComm::Close() { FKind = 0; }
void TComm::SendText(const QByteArray &) {}
void TComm::EnterFrameMode() {}
void TComm::LeaveFrameMode() {}
void TComm::SendFrame(const TFrameRecord &) {}
quint8 TComm::WaitFrame(TFrameRecord &) { return 0; }
void TComm::UDPRead(const QByteArray &, const QHostAddress &) {}
quint16 TComm::LocalUdpPort() const { return 0; }
void TComm::PushLine(const char *, qsizetype, bool) {}
QStringList GetSerialPorts() { return {}; }
bool SerialPortLess(const QString &a, const QString &b) { return a < b; }
