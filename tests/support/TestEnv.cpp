#include "TestEnv.h"

#include "core/Pause.h"

#include <QSettings>

TIsolatedSettings::TIsolatedSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
    SetPauseScale(0.0);
    Reset();
}

TIsolatedSettings::~TIsolatedSettings() { SetPauseScale(1.0); }

void TIsolatedSettings::Reset()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                QStringLiteral("QVLConfig-3"));
    s.clear();
    s.sync();
}

QString SettingsFilePath()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                QStringLiteral("QVLConfig-3"));
    return s.fileName();
}
