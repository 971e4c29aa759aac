#include "core/FirmwareImage.h"

#include <cstring>

namespace {

quint32 Le32(const char *p)
{
    // Read as quint8 because plain char may be signed: a byte from 0x80 up would then sign-extend
    // over the higher bytes.
    const auto *b = reinterpret_cast<const quint8 *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

void PutLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

} // namespace

TFirmwareHeader TFirmwareHeader::FromBytes(const char *bytes)
{
    TFirmwareHeader h;
    h.Magic = Le32(bytes);
    h.FormatVersion = quint8(bytes[4]);
    h.VersionMajor = quint8(bytes[5]);
    h.VersionMinor = quint8(bytes[6]);
    h.VersionBuild = quint8(bytes[7]);
    h.DeviceType = Le32(bytes + 8);
    h.FlashCrc = Le32(bytes + 12);
    h.ImageChecksum = Le32(bytes + 16);
    // The offsets here and the append order in ToBytes describe the same layout and must change
    // together: 20 bytes of fields, then 16 of DecryptionData.
    std::memcpy(h.DecryptionData.data(), bytes + 20, h.DecryptionData.size());
    return h;
}

QByteArray TFirmwareHeader::ToBytes() const
{
    QByteArray out;
    out.reserve(FirmwareHeaderSize);
    PutLe32(out, Magic);
    out += char(FormatVersion);
    out += char(VersionMajor);
    out += char(VersionMinor);
    out += char(VersionBuild);
    PutLe32(out, DeviceType);
    PutLe32(out, FlashCrc);
    PutLe32(out, ImageChecksum);
    out.append(reinterpret_cast<const char *>(DecryptionData.data()), qsizetype(DecryptionData.size()));
    return out;
}

quint32 FirmwareChecksum(const quint8 *area, quint32 byteCount)
{
    quint32 c = 0;
    // c stays below 2^24, so one shift sets bit 24 at most and a single reduction per word is
    // enough.
    for (quint32 i = 0; i + 1 < byteCount; i += 2) {
        const quint32 w = quint32(area[i]) | quint32(area[i + 1]) << 8;
        c = (c << 1) ^ w;
        if (c & 0x1000000)
            c = (c ^ 0x80001B) & 0xFFFFFF;
    }
    return c;
}

QByteArray PaddedImageArea(const QByteArray &data)
{
    QByteArray area = data.left(ImageAreaSize);
    area.append(qsizetype(ImageAreaSize) - area.size(), char(0xFF));
    return area;
}

quint32 StandInFlashCrc(const QByteArray &area)
{
    // Bitwise: this runs once per image, not per page.
    quint32 crc = 0xFFFFFFFF;
    for (const char ch : area) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray StandInImageData(quint8 major, quint8 minor, quint8 build, quint32 length)
{
    QByteArray data(StandInMarker);
    data += char(major);
    data += char(minor);
    data += char(build);
    // A fixed pseudo-random fill (xorshift), the same on every build.
    quint32 x = 0x2545F491u ^ (quint32(major) << 16 | quint32(minor) << 8 | build);
    // A length below 19 (marker 16, version 3) skips this loop and the truncation cuts into the
    // prefix; StandInVersion then returns false.
    while (quint32(data.size()) < length) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data += char(x & 0xFF);
    }
    data.truncate(qsizetype(length));
    return data;
}

bool StandInVersion(const QByteArray &data, quint8 &major, quint8 &minor, quint8 &build)
{
    const QByteArray marker(StandInMarker);
    if (data.size() < marker.size() + 3 || !data.startsWith(marker))
        return false;
    major = quint8(data[marker.size()]);
    minor = quint8(data[marker.size() + 1]);
    build = quint8(data[marker.size() + 2]);
    return true;
}

QByteArray MakeFirmwareImage(TFirmwareHeader header, const QByteArray &data)
{
    const QByteArray area = PaddedImageArea(data);
    header.Magic = FirmwareMagic;
    header.FormatVersion = 1;
    header.ImageChecksum =
        FirmwareChecksum(reinterpret_cast<const quint8 *>(area.constData()), ImageAreaSize);
    if (header.FlashCrc == 0)
        header.FlashCrc = StandInFlashCrc(area);
    return header.ToBytes() + data;
}
