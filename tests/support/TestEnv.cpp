/*
 * Redirects the process-wide settings paths, data folder, pause scale and network defaults when
 * the object is built, and puts the pause scale and the network defaults back when it goes. It has
 * to exist before code that reads any of these.
 */
#include "TestEnv.h"

#include "core/Pause.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

TIsolatedSettings::TIsolatedSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
    // The program's data folder (configuration backups) too: inside the temporary folder where
    // the platform reads it from the environment, else Qt's own test location.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("data"))));
#else
    QStandardPaths::setTestModeEnabled(true);
#endif
    SetPauseScale(0.0);
    // Copied before the two changes below, so that the destructor can put the defaults back.
    FXPortOptions = TXPort::DefaultOptions();
    TXPort::DefaultOptions().Broadcast = QStringLiteral("127.0.0.1");
    TXPort::DefaultOptions().Adapters = nullptr;
    Reset();
}

TIsolatedSettings::~TIsolatedSettings()
{
    TXPort::DefaultOptions() = FXPortOptions;
    SetPauseScale(1.0);
}

void TIsolatedSettings::Reset()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                QStringLiteral("QVLConfig-3"));
    s.clear();
    // Writes the emptied settings out at once, so a QSettings opened later starts from nothing.
    s.sync();
}

QString SettingsFilePath()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                QStringLiteral("QVLConfig-3"));
    return s.fileName();
}
