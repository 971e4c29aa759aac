// Writes the stand-in firmware image that the program carries when no product image is given:
//   make-firmware OUTPUT MAJOR.MINOR.BUILD DEVICETYPE DATABYTES
// The data is a fixed pseudo-random fill behind a marker that names the version, so that the
// simulated device can tell what it was given. The header's checksum and CRC are filled in.
#include "core/FirmwareImage.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fputs("usage: make-firmware OUTPUT MAJOR.MINOR.BUILD DEVICETYPE DATABYTES\n", stderr);
        return 2;
    }
    const QStringList version = QString::fromLocal8Bit(argv[2]).split(u'.');
    bool okType = false, okLength = false;
    const uint deviceType = QString::fromLocal8Bit(argv[3]).toUInt(&okType, 0);
    const uint length = QString::fromLocal8Bit(argv[4]).toUInt(&okLength);
    if (version.size() != 3 || !okType || !okLength || length > ImageAreaSize) {
        std::fputs("make-firmware: bad arguments\n", stderr);
        return 2;
    }
    TFirmwareHeader header;
    header.VersionMajor = quint8(version[0].toUInt());
    header.VersionMinor = quint8(version[1].toUInt());
    header.VersionBuild = quint8(version[2].toUInt());
    header.DeviceType = deviceType;
    for (size_t i = 0; i < header.DecryptionData.size(); ++i)
        header.DecryptionData[i] = quint8(0xA5 ^ (i * 17));
    const QByteArray image = MakeFirmwareImage(
        header, StandInImageData(header.VersionMajor, header.VersionMinor, header.VersionBuild, length));

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size()) {
        std::fprintf(stderr, "make-firmware: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
