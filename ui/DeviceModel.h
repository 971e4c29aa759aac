#pragma once

#include "core/ConfigSentences.h"
#include "core/DeviceConfig.h"
#include "core/VersionCheck.h"

#include <QString>
#include <QtGlobal>

// What the window knows of the connected device, shared by its parts: the identity from the
// version answer and the configuration as read or edited. No widgets.
struct TDeviceModel {
    TDeviceConfig Config;
    QString FirmwareVersion;
    QString DeviceName;
    QString SerialNumber;
    TVersion FirmwareVersionNumber;
    quint16 Capabilities = 0;
    qint32 HostInterface = -1;
    // A whole configuration has been read (or the channel needs none, "UDP All"): until then the
    // configuration groups stay closed, whatever else opens the window.
    bool ConfigLoaded = false;
    // Controls are being filled from the device: their change handlers send nothing.
    bool UpdatingControls = false;
    // What the last read delivered; a backup is taken only of a whole one.
    TReadTally ReadTally;
};
