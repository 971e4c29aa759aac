// The main window's network, database, statistics and about tools.
#include "ui/MainForm.h"

void TMainForm::HandleSTATReport(const QByteArray &) {}
bool TMainForm::HandleDBAnswer(const QByteArray &) { return true; }
void TMainForm::miShowNavDBClick() {}
void TMainForm::miStatsClick() {}
void TMainForm::miNetworkSetupClick() {}
void TMainForm::miSearchClick() {}
void TMainForm::miAssignIPClick() {}
void TMainForm::miAboutClick() {}
