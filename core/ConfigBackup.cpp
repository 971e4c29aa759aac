/*
 * Stores device configurations as ordinary INI profiles in one folder and finds them again. Write
 * builds a path from serial number and time, fills a profile through ConfigFile::Write and saves
 * it; List runs Describe over the .ini files and sorts the entries it could read. The time of a
 * backup stands in its file name, not in the profile, so FileName and Describe must agree on
 * TimeFormat and on the underscore in front of it.
 */
#include "core/ConfigBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace ConfigBackup {
namespace {
// Gives 15 characters, as in 20261222-061500; Describe cuts the stamp to that length.
const QString TimeFormat = QStringLiteral("yyyyMMdd-HHmmss");
}

QString Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
}

QString FileName(const QString &serialNumber, const QDateTime &time)
{
    // The ASCII test is needed because isLetterOrNumber also accepts letters beyond ASCII: "K3/12
    // é" becomes "K3_12__".
    QString serial = serialNumber.left(40);
    for (QChar &ch : serial)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != QLatin1Char('-'))
            ch = QLatin1Char('_');
    if (serial.isEmpty())
        serial = QStringLiteral("unknown");
    return serial + QLatin1Char('_') + time.toString(TimeFormat) + QStringLiteral(".ini");
}

QString Write(const QString &folder, const TDeviceConfig &config, const TDeviceIdentity &identity,
              const TDeviceTables &tables, const QDateTime &time)
{
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(folder)));
    QString path = QDir(folder).filePath(FileName(identity.SerialNumber, time));
    // Two backups in one second (a retried update) must not overwrite each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(FileName(identity.SerialNumber, time).replace(
            QStringLiteral(".ini"), QStringLiteral("-%1.ini").arg(n)));
    TProfileFile file(path);
    ConfigFile::Write(file, config, identity, tables);
    file.Save();
    return path;
}

std::optional<TBackupEntry> Describe(const QString &path)
{
    const QFileInfo info(path);
    TProfileFile file(info.filePath());
    try {
        if (!file.Load())
            return std::nullopt;
    } catch (const EInOutError &) {
        return std::nullopt; // not ours to judge here; the list shows what can be restored
    }
    const TDeviceIdentity id = ConfigFile::ReadIdentity(file);
    // The time stands in the name; a file copied in by hand has its modification time.
    const QString stamp = info.completeBaseName().section(QLatin1Char('_'), -1).left(15);
    // For "K3-1_20261222-061500-2" the text after the last underscore is "20261222-061500-2"; its
    // first 15 characters leave out the "-2" that Write adds to a repeated name.
    QDateTime time = QDateTime::fromString(stamp, TimeFormat);
    if (!time.isValid())
        time = info.lastModified();
    return TBackupEntry{info.filePath(), id.DeviceName, id.SerialNumber, time};
}

QList<TBackupEntry> List(const QString &folder)
{
    QList<TBackupEntry> out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QFileInfo &info : files)
        if (const auto entry = Describe(info.filePath()))
            out.append(*entry);
    // Entries of equal time keep the order of the folder listing.
    std::stable_sort(out.begin(), out.end(),
                     [](const TBackupEntry &a, const TBackupEntry &b) { return a.Time > b.Time; });
    return out;
}

} // namespace ConfigBackup
