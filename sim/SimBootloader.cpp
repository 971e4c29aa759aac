/*
 * Plays the device's side of a firmware upload. enter() opens a session and announces it, feed()
 * sorts incoming bytes into frames or typed text, handleFrame() carries out one command per
 * finished frame, and reply() encodes and sends the answer. Commands count only after the start
 * frame, and once a fault sets Dead, frames are ignored until the next enter(). The CRC command
 * ends the session through a timer that runs restartApplication().
 */
#include "sim/SimBootloader.h"

#include "core/FirmwareImage.h"
#include "sim/SimSentences.h"

#include <QTimer>

#include <cstring>
#include <thread>

namespace {

constexpr quint8 Ack = 0xC0;
constexpr quint8 FrameSizeError = 0xE0;
constexpr quint8 UnknownCommand = 0xE1;
constexpr quint8 UnknownMethod = 0xE2;

QByteArray Byte(quint8 b) { return QByteArray(1, char(b)); }

// Bytes a payload takes on the wire, start, escapes and end included.
qint64 WireBytes(const quint8 *data, int length)
{
    // The 2 is for the start and end bytes; a byte from 0xFD up is escaped and takes two. Payload
    // 03 FE 10 gives 2 + 1 + 2 + 1 = 6.
    qint64 n = 2;
    for (int i = 0; i < length; ++i)
        n += data[i] >= 0xFD ? 2 : 1;
    return n;
}

} // namespace

SimBootloader::SimBootloader(Sender send, QObject *parent) : QObject(parent), Send(std::move(send))
{
    Clock.start();
}

void SimBootloader::enter()
{
    Active = true;
    Started = false;
    Dead = false;
    Pages = 0;
    Frames.Reset();
    Text.Reset();
    // Only the first entry creates the flash, all erased. Later ones keep its content, so pages
    // from a broken-off upload stay until an erase command.
    if (Flash.isEmpty())
        Flash = QByteArray(ImageAreaSize, char(0xFF));
    if (Faults.NoAnnounce)
        return;
    const QByteArray announcement = SimSentence(
        "PZRTLDR," + QByteArray::number(DeviceType, 16).toUpper().rightJustified(2, '0'));
    QTimer::singleShot(RestartMs, this, [this, announcement] {
        if (Active)
            Send(announcement);
    });
}

void SimBootloader::feed(const QByteArray &bytes)
{
    TFrameRecord frame;
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        // Taken before the byte is fed: 0 means no frame is open, and only then can 0xFE start one
        // or another byte be text. Inside a frame every byte goes to the assembler.
        const quint8 before = Frames.State.load();
        if (before == 0 && b != 0xFE) {
            // Outside a frame the bootloader still hears a reset typed as text, so that a host
            // can start a new attempt after one that broke off.
            Text.Feed(&c, 1, [this](const char *line, qsizetype n) {
                if (QByteArrayView(line, n).startsWith("$PZRTRESET"))
                    enter();
            });
            continue;
        }
        if (before == 0)
            FrameStartNs = Clock.nsecsElapsed();
        Frames.Feed(b);
        if (Frames.TakeFrame(frame))
            handleFrame(frame);
    }
}

void SimBootloader::reply(const QByteArray &payload, int delayMs)
{
    TFrameRecord record;
    record.length = quint16(payload.size());
    std::memcpy(record.data, payload.constData(), size_t(payload.size()));
    const QByteArray wire = EncodeFrame(record);
    if (Faults.PaceBaud > 0) {
        // The command came in at once over the pseudo-terminal; a serial line would still be
        // carrying it, and then the reply. Wait for that moment (sub-millisecond, so sleep).
        const qint64 bits = (CommandWireBytes + wire.size()) * 10;
        // Ten bits per byte, with start and stop bit. 100 bytes at 115200 baud are 1000 bits, due
        // about 8.68 ms after the command's first byte.
        const qint64 dueNs = FrameStartNs + bits * 1000000000 / Faults.PaceBaud;
        const qint64 waitNs = dueNs - Clock.nsecsElapsed();
        if (waitNs > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
    }
    if (delayMs > 0)
        QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, wire] { Send(wire); });
    else
        Send(wire);
}

void SimBootloader::handleFrame(const TFrameRecord &frame)
{
    if (Dead)
        return;
    static constexpr quint8 start[] = {0xF0, 0xF1, 0xF2, 0xF3};
    if (frame.length == sizeof start && std::memcmp(frame.data, start, sizeof start) == 0) {
        Started = true;
        Pages = 0;
        return; // no reply
    }
    if (!Started)
        return; // not listening yet
    CommandWireBytes = WireBytes(frame.data, frame.length);
    const quint8 code = frame.data[0];
    // With SilentAfterPages at 2, two pages are acknowledged and the third page command silences
    // the device; 0 silences it at the first.
    if (code == 3 && Faults.SilentAfterPages >= 0 && Pages >= Faults.SilentAfterPages) {
        Dead = true; // hangs until the next reset
        return;
    }
    if (code == Faults.SilentOn)
        return;
    if (code == Faults.RefuseOn) {
        reply(Faults.RefuseReply);
        return;
    }
    switch (code) {
    case 1: // erase application
        if (frame.length != 1)
            return reply(Byte(FrameSizeError));
        Flash.fill(char(0xFF));
        return reply(Byte(Ack));
    case 6: // encryption
        if (frame.length != 18)
            return reply(Byte(FrameSizeError));
        if (frame.data[1] != 2)
            return reply(Byte(UnknownMethod));
        return reply(Byte(Ack));
    case 3: { // program application page
        // Low byte first: 02 01 is page 0x0102, or 258. The range check below keeps the copy
        // inside Flash.
        const int page = frame.data[1] | frame.data[2] << 8;
        if (frame.length != 3 + int(FirmwarePageSize) || page >= int(ImageAreaSize / FirmwarePageSize))
            return reply(Byte(FrameSizeError));
        std::memcpy(Flash.data() + page * FirmwarePageSize, frame.data + 3, FirmwarePageSize);
        ++Pages;
        return reply(Byte(Ack), Faults.PageDelayMs);
    }
    case 5: { // calculate CRC
        if (frame.length != 1)
            return reply(Byte(FrameSizeError));
        quint32 crc = StandInFlashCrc(Flash);
        if (Faults.WrongCrc)
            crc ^= 0x01000000;
        // The code, then the CRC low byte first: 0x12345678 goes out as 05 78 56 34 12.
        QByteArray answer = Byte(0x05);
        for (int i = 0; i < 4; ++i)
            answer += char((crc >> (8 * i)) & 0xFF);
        reply(answer);
        // Settled with the answer and captured by value, so a change of Pages or Faults before the
        // timer fires does not alter what is reported.
        const bool programmed = Pages > 0 && !Faults.WrongCrc;
        const int restartMs = Faults.AppRestartMs >= 0 ? Faults.AppRestartMs : RestartMs;
        QTimer::singleShot(restartMs, this, [this, programmed] { restartApplication(programmed); });
        return;
    }
    default:
        return reply(Byte(UnknownCommand));
    }
}

void SimBootloader::restartApplication(bool programmed)
{
    // A second CRC command before the restart leaves a second timer, which ends here instead of
    // signalling twice.
    if (!Active)
        return;
    Active = false;
    emit restarted(programmed);
}
