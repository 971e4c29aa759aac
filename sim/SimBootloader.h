#pragma once

#include "core/Comms.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

// Ways the simulated bootloader goes wrong on purpose.
struct SimBootFaults {
    bool NoAnnounce = false;   // never sends "PZRTLDR"
    int SilentAfterPages = -1; // >= 0: stops answering anything after that many pages
    quint8 SilentOn = 0;       // a command code that never gets a reply
    quint8 RefuseOn = 0;       // a command code answered with RefuseReply instead
    QByteArray RefuseReply = QByteArray(1, char(0xE1));
    bool WrongCrc = false;     // reports a CRC one bit off; the device keeps its old firmware
    bool LoseConfig = false;   // restarts with factory settings after programming
    int PageDelayMs = 0;       // programming time of one page
    int AppRestartMs = -1;     // >= 0: the application answers this long after the CRC command
    // > 0: no reply leaves before the command and the reply would have crossed a serial line
    // at this speed, counted from the command's first byte (for the upload benchmark).
    qint32 PaceBaud = 0;
};

// The device's bootloader after "PZRTRESET": announces itself with "PZRTLDR" and its device
// type, then speaks the frame protocol: start frame, erase, encryption, program page, CRC.
// After the CRC command it restarts into the application (restarted()).
class SimBootloader : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(const QByteArray &)>;
    explicit SimBootloader(Sender send, QObject *parent = nullptr);

    // The device restarts into the bootloader; it announces itself after RestartMs.
    void enter();
    bool active() const { return Active; }
    // Bytes from the host while active.
    void feed(const QByteArray &bytes);

    quint8 DeviceType = 0;
    int RestartMs = 50;
    SimBootFaults Faults;

    int pagesProgrammed() const { return Pages; }
    const QByteArray &flash() const { return Flash; }

signals:
    // The application runs again. programmed: the flash holds a new image whose CRC the
    // bootloader reported unchanged.
    void restarted(bool programmed);

private:
    void handleFrame(const TFrameRecord &frame);
    void reply(const QByteArray &payload, int delayMs = 0);
    void restartApplication(bool programmed);

    Sender Send;
    bool Active = false;
    bool Started = false; // the start frame has come
    bool Dead = false;    // stopped answering on purpose
    int Pages = 0;
    QByteArray Flash;
    TFrameAssembler Frames;
    TLineAssembler Text;
    QElapsedTimer Clock;
    qint64 FrameStartNs = 0;     // when the frame's start byte came
    qint64 CommandWireBytes = 0; // the frame being answered, as it crossed the wire
};
