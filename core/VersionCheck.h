#pragma once

#include <QString>
#include <QtGlobal>

struct TVersion {
    quint32 Major = 0;
    quint32 Minor = 0;
    quint32 Build = 0;
    friend bool operator==(const TVersion &, const TVersion &) = default;
};

// The program's own version as "major.minor.release".
QString GetProgramVersion();
// "2.4.1" -> 2,4,1; "2.4" -> 2,4,0; text without '.' -> 0,0,0.
TVersion ParseVersion(const QString &text);
// Whether the program can configure a device with this firmware (2.4 and later).
bool FirmwareSupported(const TVersion &version);
