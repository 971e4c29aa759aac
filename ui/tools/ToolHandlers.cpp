// The main window's maintenance and network tools; each tool fills its handlers in.
#include "ui/MainForm.h"

void TMainForm::HandleLDRAnswer(const QByteArray &) {}
void TMainForm::HandleSTATReport(const QByteArray &) {}
bool TMainForm::HandleDBAnswer(const QByteArray &) { return true; }
void TMainForm::FirmwareUpload() {}
void TMainForm::miUpdateFirmwareClick() {}
void TMainForm::miAutomaticUpdateClick() {}
void TMainForm::miShowNavDBClick() {}
void TMainForm::miStatsClick() {}
void TMainForm::miNetworkSetupClick() {}
void TMainForm::miSearchClick() {}
void TMainForm::miAssignIPClick() {}
void TMainForm::miAboutClick() {}
