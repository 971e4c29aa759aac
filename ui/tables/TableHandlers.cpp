// The main window's table operations; the table editors fill these in.
#include "ui/MainForm.h"

void TMainForm::HandleFLAnswer(const QByteArray &) {}
void TMainForm::HandleMBAnswer(const QByteArray &) {}
void TMainForm::HandleMOBAnswer(const QByteArray &) {}
void TMainForm::AddCapturedSentence(int, const QByteArray &) {}
void TMainForm::StopRouteCapture() {}
void TMainForm::LoadConfigFile(const QString &) {}
void TMainForm::miLoadConfigClick() {}
void TMainForm::miSaveConfigClick() {}
void TMainForm::miSaveConfigAsClick() {}
