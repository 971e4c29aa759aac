/*
 * Collects what the system knows about its serial ports and joins it into one label per port.
 * SerialPortFactsByName asks Qt for the ports and, except on Windows, adds the by-id links that
 * SerialPortByIdNames finds; SerialPortLabel works on such facts alone.
 */
#include "core/SerialPortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QString SerialPortLabel(const TSerialPortFacts &facts)
{
    QStringList parts;
    const QString description = facts.Description.trimmed();
    const QString maker = facts.Manufacturer.trimmed();
    if (!description.isEmpty())
        parts << description;
    if (!maker.isEmpty() && !description.contains(maker, Qt::CaseInsensitive))
        parts << maker;
    if (!facts.SerialNumber.trimmed().isEmpty())
        parts << QStringLiteral("serial %1").arg(facts.SerialNumber.trimmed());
    QString label = parts.join(QStringLiteral(", "));
    if (!facts.ById.isEmpty()) {
        const QString byId = facts.ById.join(QStringLiteral(", "));
        // The link names go in brackets behind the other facts, or stand alone when there are
        // none.
        label = label.isEmpty() ? byId : QStringLiteral("%1 (%2)").arg(label, byId);
    }
    return label;
}

QStringList SerialPortByIdNames(const QString &location, const QString &byIdDir)
{
    const QString target = QFileInfo(location).canonicalFilePath();
    QStringList names;
    // canonicalFilePath() is empty for a missing file. Going on would match every dangling link,
    // whose canonical path is empty too.
    if (target.isEmpty())
        return names;
    // The links lead to device files, which QDir lists only with QDir::System.
    const QFileInfoList links = QDir(byIdDir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links)
        if (link.isSymLink() && link.canonicalFilePath() == target)
            names << link.fileName();
    return names;
}

QHash<QString, TSerialPortFacts> SerialPortFactsByName(const QString &byIdDir)
{
    QHash<QString, TSerialPortFacts> out;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        TSerialPortFacts f;
        f.Description = info.description();
        f.Manufacturer = info.manufacturer();
        f.SerialNumber = info.serialNumber();
#ifdef Q_OS_WIN
        const QString name = info.portName();
        (void)byIdDir;
#else
        // The full device path serves both as key and as the location whose links are looked up.
        const QString name = info.systemLocation();
        f.ById = SerialPortByIdNames(name, byIdDir);
#endif
        out.insert(name, f);
    }
    return out;
}
