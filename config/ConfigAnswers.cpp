// The version answer and the configuration answers of a read.
#include "core/MainForm.h"

// The handlers here have empty bodies: whatever bytes an answer brings, none is read, and no
// member of the form changes.
void TMainForm::HandleVERAnswer(const QByteArray &) {}
void TMainForm::ApplyCapabilities(const QByteArray &) {}
void TMainForm::HandleCFAnswer(const QByteArray &) {}
void TMainForm::HandleDRAnswer(const QByteArray &) {}
void TMainForm::HandleIDAnswer(const QByteArray &) {}
void TMainForm::HandleSPAnswer(const QByteArray &) {}
void TMainForm::HandleOPAnswer(const QByteArray &) {}
void TMainForm::HandlePRAnswer(const QByteArray &) {}
void TMainForm::HandleINAnswer(const QByteArray &) {}
void TMainForm::HandleUIAnswer(const QByteArray &) {}
void TMainForm::HandleNAAnswer(const QByteArray &) {}
void TMainForm::HandleNDAnswer(const QByteArray &) {}
void TMainForm::HandleNFAnswer(const QByteArray &) {}
void TMainForm::HandleNOAnswer(const QByteArray &) {}
// Neither this nor the handler below has a body, so the click sends nothing and asks nothing.
void TMainForm::miResetFactorySettingsClick() {}
void TMainForm::cbBaudHostChange() {}
