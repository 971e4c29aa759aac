/*
 * Loads a firmware image into one static area and sends it page by page to the bootloader in
 * framed exchanges. LoadFirmwareImage has to succeed before UploadFirmware, which takes its pages,
 * decryption data and expected CRC from the header and buffer kept here. Problems leave as
 * exceptions: EInOutError for the image, ECommError for a missing or bad reply, EUploadCancelled
 * for a requested stop. Because this state is shared, no load may run while an upload is under
 * way.
 */
#include "core/Firmware.h"

#include <QFile>

#include <cstring>

namespace {

TFirmwareHeader loadedHeader;
quint8 imageArea[ImageAreaSize];
quint32 imageLength = 0;

// Command codes and their names in messages; index = code.
const char *const CommandNames[] = {
    "",
    "Erase application command:\r",
    "Erase application page command:\r",
    "Program application page command:\r",
    "Erase/program application page command:\r",
    "Calculate CRC command:\r",
    "Encryption command:\r",
    "Program USR command:\r",
    "Read USR command:\r",
    "Read Multiplexer ID command:\r",
};

constexpr quint8 CmdErase = 1;
constexpr quint8 CmdProgramPage = 3;
constexpr quint8 CmdCrc = 5;
constexpr quint8 CmdEncryption = 6;
constexpr quint8 DecryptionMethod = 2;
constexpr quint8 Acknowledge = 0xC0;

// The sum runs over the whole area, not just the loaded bytes, so the 0xFF fill behind a short
// image is part of what the header's checksum must match.
bool AreaMatches(const TFirmwareHeader &header)
{
    return FirmwareChecksum(imageArea, ImageAreaSize) == header.ImageChecksum;
}

// A length of 0 makes ImagePageCount 0 as well. The area itself is not touched; the loader refills
// it.
void Forget()
{
    loadedHeader = TFirmwareHeader{};
    imageLength = 0;
}

// One command: send it and wait for its reply; a missing reply fails with timeoutMessage.
void Exchange(TComm &channel, const TFrameRecord &command, TFrameRecord &reply,
              const char *timeoutMessage)
{
    channel.SendFrame(command);
    // 0 (a channel without frames) counts as a time-out too.
    if (channel.WaitFrame(reply) != 3)
        throw ECommError(QString::fromLatin1(timeoutMessage));
}

QString Hex2(quint8 v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

const quint8 *ImageArea() { return imageArea; }
quint32 ImageLength() { return imageLength; }
// Rounds up, so a partly filled last page counts: one byte more than a full page gives 2 pages,
// and an empty image gives 0.
quint32 ImagePageCount() { return (imageLength + FirmwarePageSize - 1) / FirmwarePageSize; }

const TFirmwareHeader &LoadFirmwareImage(const QString &source)
{
    // The fill comes before the copy so that the unused tail is 0xFF for the checksum and for the
    // rest of the last page. The old image is gone from here on, even if the load fails.
    std::memset(imageArea, 0xFF, sizeof imageArea);
    Forget();
    if (source == QLatin1String("RCDATA")) {
        QFile resource(QStringLiteral(":/FIRMWARE"));
        if (!resource.open(QIODevice::ReadOnly))
            throw EInOutError(resource.errorString());
        const QByteArray all = resource.readAll();
        // Magic and format version of the built-in image are not examined; the checksum is.
        if (all.size() < FirmwareHeaderSize)
            throw EInOutError(QStringLiteral("Firmware image is corrupt"));
        const TFirmwareHeader header = TFirmwareHeader::FromBytes(all.constData());
        // Bytes beyond the area are dropped without an error of their own; the checksum then
        // decides on what was kept.
        const quint32 length = quint32(qMin<qsizetype>(all.size() - FirmwareHeaderSize, ImageAreaSize));
        std::memcpy(imageArea, all.constData() + FirmwareHeaderSize, length);
        if (!AreaMatches(header)) {
            std::memset(imageArea, 0xFF, sizeof imageArea);
            throw EInOutError(QStringLiteral("Firmware image is corrupt"));
        }
        // Header and length are set only after the checksum matched, so a failed load leaves them
        // blank.
        loadedHeader = header;
        imageLength = length;
        return loadedHeader;
    }

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(file.errorString());
    char head[FirmwareHeaderSize];
    const qint64 got = file.read(head, FirmwareHeaderSize);
    if (got < 0)
        throw EInOutError(file.errorString());
    // At the end of a file, read returns fewer bytes than asked and no error, hence a test apart
    // from the negative one.
    if (got < FirmwareHeaderSize)
        throw EInOutError(QStringLiteral("Read beyond end of file"));
    const TFirmwareHeader header = TFirmwareHeader::FromBytes(head);
    if (header.Magic != FirmwareMagic)
        throw EInOutError(QStringLiteral("Not a valid firmware file"));
    if (header.FormatVersion != 1)
        throw EInOutError(QStringLiteral("Unsupported firmware file version"));
    // The read stops at ImageAreaSize, so a longer file is judged by its first part alone.
    const qint64 length = file.read(reinterpret_cast<char *>(imageArea), ImageAreaSize);
    if (length < 0) {
        std::memset(imageArea, 0xFF, sizeof imageArea);
        throw EInOutError(file.errorString());
    }
    if (!AreaMatches(header)) {
        std::memset(imageArea, 0xFF, sizeof imageArea);
        throw EInOutError(QStringLiteral("Firmware file is corrupt"));
    }
    loadedHeader = header;
    imageLength = quint32(length);
    return loadedHeader;
}

// An empty result means the single byte 0xC0 came. Otherwise the text is the command's name and
// the reason: code 3 answered by the one byte 0xE0 gives "Program application page command:", a
// line break and "Frame size error".
QString BootloaderReplyError(quint8 commandCode, const TFrameRecord &reply)
{
    if (reply.length == 1 && reply.data[0] == Acknowledge)
        return {};
    // The range keeps the index inside CommandNames; any other code gets the reason without a
    // name.
    QString message = commandCode >= 1 && commandCode <= 9 ? QString::fromLatin1(CommandNames[commandCode])
                                                           : QString();
    if (reply.length != 1) {
        message += QStringLiteral("Response has wrong size");
    } else {
        switch (reply.data[0]) {
        case 0xE0: message += QStringLiteral("Frame size error"); break;
        case 0xE1: message += QStringLiteral("Unknown command"); break;
        case 0xE2: message += QStringLiteral("Unknown decryption method"); break;
        default: message += QStringLiteral("Unknown response"); break;
        }
    }
    return message;
}

void CheckBootloaderReply(quint8 commandCode, const TFrameRecord &reply)
{
    const QString error = BootloaderReplyError(commandCode, reply);
    if (!error.isEmpty())
        throw ECommError(error);
}

void UploadFirmware(TComm &channel, TUploadProgress *progress)
{
    channel.EnterFrameMode();
    // The destructor leaves frame mode on every way out: a thrown error, a cancel or the early
    // return after a matching CRC.
    struct Leave {
        TComm &channel;
        ~Leave() { channel.LeaveFrameMode(); }
    } leave{channel};

    // Both records live for the whole upload: nothing is allocated per page.
    TFrameRecord command;
    TFrameRecord reply;
    const auto stopRequested = [progress] { return progress && progress->ProcessMessages(); };

    static constexpr quint8 start[] = {0xF0, 0xF1, 0xF2, 0xF3};
    command.length = sizeof start;
    std::memcpy(command.data, start, sizeof start);
    channel.SendFrame(command); // no reply is awaited

    const quint32 pages = ImagePageCount();
    if (progress) {
        progress->SetMaximum(int(pages) - 1);
        progress->SetTask(QStringLiteral("Erasing..."));
    }
    // A stop here ends the upload before the erase command is sent. Later stops are seen only
    // between pages and leave before the CRC comparison.
    if (stopRequested())
        throw EUploadCancelled();

    command.length = 1;
    command.data[0] = CmdErase;
    Exchange(channel, command, reply, "Bootloader: Erase command timeout");
    CheckBootloaderReply(CmdErase, reply);

    // 18 bytes: the command code, the method and 16 bytes of decryption data from the image's
    // header. They go out ahead of the first page.
    command.length = 18;
    command.data[0] = CmdEncryption;
    command.data[1] = DecryptionMethod;
    std::memcpy(command.data + 2, loadedHeader.DecryptionData.data(), 16);
    Exchange(channel, command, reply, "Bootloader: Encryption command timeout");
    CheckBootloaderReply(CmdEncryption, reply);

    if (progress)
        progress->SetTask(QStringLiteral("Programming..."));
    // Length and command code hold for all pages; the loop rewrites only the page number and the
    // data.
    command.length = 3 + FirmwarePageSize;
    command.data[0] = CmdProgramPage;
    for (quint32 p = 0; p < pages; ++p) {
        // The page number goes low byte first: page 300 (0x012C) is sent as 0x2C, 0x01.
        command.data[1] = quint8(p & 0xFF);
        command.data[2] = quint8(p >> 8);
        std::memcpy(command.data + 3, imageArea + p * FirmwarePageSize, FirmwarePageSize);
        Exchange(channel, command, reply, "Bootloader: Programming timeout");
        CheckBootloaderReply(CmdProgramPage, reply);
        if (progress)
            progress->SetPosition(int(p));
        if (stopRequested())
            throw EUploadCancelled();
    }

    command.length = 1;
    command.data[0] = CmdCrc;
    Exchange(channel, command, reply, "Bootloader: CRC command timeout");
    // The device's CRC follows the first byte, lowest byte first, so 0x12345678 has to arrive as
    // 0x78, 0x56, 0x34, 0x12.
    if (reply.length == 5 && (reply.data[0] == 0x05 || reply.data[0] == 0x85)) {
        const quint32 crc = loadedHeader.FlashCrc;
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && reply.data[1 + i] == quint8(crc >> (8 * i));
        if (same)
            return;
        throw ECommError(QStringLiteral("Bootloader: CRC error\rFile CRC: %1\rMult.CRC: %2%3%4%5")
                             .arg(QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper(),
                                  Hex2(reply.data[4]), Hex2(reply.data[3]), Hex2(reply.data[2]),
                                  Hex2(reply.data[1])));
    }
    // An error reply throws here with its own text; only the single byte 0xC0 gets past.
    CheckBootloaderReply(CmdCrc, reply);
    // A bare acknowledge carries no CRC: nothing says the image arrived whole.
    throw ECommError(QString::fromLatin1(CommandNames[CmdCrc]) + QStringLiteral("Response has wrong size"));
}
