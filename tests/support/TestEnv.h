#pragma once

#include <QString>
#include <QTemporaryDir>

// Points QSettings and the program's data folder at a fresh temporary folder for the life of the
// object, so that tests never touch the user's settings or backups, and shortens the program's
// blocking pauses.
class TIsolatedSettings {
public:
    TIsolatedSettings();
    ~TIsolatedSettings();
    QString Path() const { return FDir.path(); }
    // Removes every saved value (a first run).
    void Reset();

private:
    QTemporaryDir FDir;
};

// The file that holds the program's saved settings inside the isolated folder.
QString SettingsFilePath();
