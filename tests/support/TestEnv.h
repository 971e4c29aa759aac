#pragma once

#include "core/XPort.h"

#include <QString>
#include <QTemporaryDir>

// Points QSettings and the program's data folder at a fresh temporary folder for the life of the
// object, so that tests never touch the user's settings or backups, shortens the program's
// blocking pauses, and keeps the network tools off this computer's adapters (a test that wants
// adapters gives loopback stand-ins).
class TIsolatedSettings {
public:
    TIsolatedSettings();
    ~TIsolatedSettings();
    QString Path() const { return FDir.path(); }
    // Removes every saved value (a first run).
    void Reset();

private:
    QTemporaryDir FDir;
    TXPortOptions FXPortOptions;
};

// The file that holds the program's saved settings inside the isolated folder.
QString SettingsFilePath();
