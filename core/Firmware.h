#pragma once

// Firmware image loading and the bootloader upload over the channel's frame mode.

#include "core/Comms.h"
#include "core/FileError.h"
#include "core/FirmwareImage.h"

#include <QString>

// Whatever shows an upload's progress; the window adapts its progress window to it.
class TUploadProgress {
public:
    virtual ~TUploadProgress() = default;
    virtual void SetTask(const QString &text) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // Lets pending window messages run once. True when the user asked to stop.
    virtual bool ProcessMessages() = 0;
};

// The user stopped an upload between two frames. The device stays in its bootloader.
class EUploadCancelled : public ECommError {
public:
    EUploadCancelled() : ECommError(QStringLiteral("The firmware update was cancelled")) {}
};

// The one loaded image: header, area (0xFF beyond the data) and the number of data bytes.
const quint8 *ImageArea();
quint32 ImageLength();
quint32 ImagePageCount();

// source: a file path, or "RCDATA" for the image built into the program. Throws EInOutError;
// a failed load leaves no image (the area is refilled first).
const TFirmwareHeader &LoadFirmwareImage(const QString &source);

// The text of the failure message for a reply other than an acknowledge ("" for an acknowledge).
QString BootloaderReplyError(quint8 commandCode, const TFrameRecord &reply);
// Returns for an acknowledge, throws ECommError otherwise.
void CheckBootloaderReply(quint8 commandCode, const TFrameRecord &reply);

// One upload of the loaded image: erase, encryption, every page, CRC. Returns when the device
// reports the image's FlashCrc; throws ECommError on any failure, EUploadCancelled when the
// progress says stop. The channel is in frame mode only while this runs.
void UploadFirmware(TComm &channel, TUploadProgress *progress);
