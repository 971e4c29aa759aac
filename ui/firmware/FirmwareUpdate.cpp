// The main window's firmware update.
#include "ui/MainForm.h"

void TMainForm::HandleLDRAnswer(const QByteArray &) {}
void TMainForm::FirmwareUpload() {}
void TMainForm::miUpdateFirmwareClick() {}
void TMainForm::miAutomaticUpdateClick() {}
