// The main window's File menu: loading and saving configuration files.
#include "ui/MainForm.h"

void TMainForm::LoadConfigFile(const QString &) {}
void TMainForm::miLoadConfigClick() {}
void TMainForm::miSaveConfigClick() {}
void TMainForm::miSaveConfigAsClick() {}
void TMainForm::SaveBackupBeforeUpdate() {}
