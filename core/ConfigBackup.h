#pragma once

#include "core/ConfigFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Configuration backups: ordinary configuration files in one folder, named after the device's
// serial number and the time they were taken.
struct TBackupEntry {
    QString Path;
    QString DeviceName;
    QString SerialNumber;
    QDateTime Time;
};

namespace ConfigBackup {
// The program's backup folder: "backups" in its data location.
QString Folder();
// "K3-000123_20261222-061500.ini"; characters that are not safe in a file name become '_'.
QString FileName(const QString &serialNumber, const QDateTime &time);
// Writes a backup into folder (created when missing) and returns its path; EInOutError on failure.
QString Write(const QString &folder, const TDeviceConfig &config, const TDeviceIdentity &identity,
              const TDeviceTables &tables, const QDateTime &time = QDateTime::currentDateTime());
// The device and time of one backup file; nothing when it cannot be read.
std::optional<TBackupEntry> Describe(const QString &path);
// The backups in folder, newest first. Files that cannot be read are left out.
QList<TBackupEntry> List(const QString &folder);
} // namespace ConfigBackup
