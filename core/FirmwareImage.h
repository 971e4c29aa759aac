#pragma once

// The firmware image format on its own: header, checksum and the making of stand-in images.
// Qt Core only, so that the build's image generator can use it without the rest of the core.

#include <QByteArray>
#include <QtGlobal>

#include <array>

inline constexpr quint32 FirmwareMagic = 0x004C5651;   // 'Q' 'V' 'L' 0, little-endian
inline constexpr int FirmwareHeaderSize = 36;
inline constexpr quint32 ImageAreaSize = 262144;       // 256 KiB of the device's flash
inline constexpr quint32 FirmwarePageSize = 512;

// The 36 bytes in front of an image; all numbers little-endian.
struct TFirmwareHeader {
    quint32 Magic = 0;
    quint8 FormatVersion = 0;
    quint8 VersionMajor = 0;
    quint8 VersionMinor = 0;
    quint8 VersionBuild = 0;
    quint32 DeviceType = 0;    // 0: any device
    quint32 FlashCrc = 0;      // what the bootloader reports once the image is programmed
    quint32 ImageChecksum = 0; // FirmwareChecksum of the whole image area
    std::array<quint8, 16> DecryptionData = {};

    // bytes holds at least FirmwareHeaderSize bytes.
    static TFirmwareHeader FromBytes(const char *bytes);
    QByteArray ToBytes() const;
};

// The 24-bit cyclic checksum over 16-bit little-endian words (x^24+x^23+x^4+x^3+x+1, start 0).
// byteCount is even.
quint32 FirmwareChecksum(const quint8 *area, quint32 byteCount);

// The image area as the loader fills it: data, then 0xFF up to ImageAreaSize. Longer data is cut.
QByteArray PaddedImageArea(const QByteArray &data);

// The flash CRC of stand-in images: the CRC-32 (as zlib computes it) of the padded image area.
// The simulated bootloader reports the same over its flash; real images carry the device's own.
quint32 StandInFlashCrc(const QByteArray &area);

// Stand-in image data begins with this marker and the version bytes, so that a simulated device
// can tell which version it was given; the rest is opaque, as enciphered data would be.
inline constexpr char StandInMarker[] = "KESTRIMO-STANDIN";
QByteArray StandInImageData(quint8 major, quint8 minor, quint8 build, quint32 length);
// The version a stand-in image's data names; false for data without the marker.
bool StandInVersion(const QByteArray &data, quint8 &major, quint8 &minor, quint8 &build);

// A whole image file: header (magic, format 1, checksum filled in) and data. flashCrc 0 asks for
// the stand-in CRC of the data.
QByteArray MakeFirmwareImage(TFirmwareHeader header, const QByteArray &data);
