// The main window's table operations: answers, capture and the NMEA 2000 device list.
#include "ui/MainForm.h"

void TMainForm::HandleFLAnswer(const QByteArray &) {}
void TMainForm::HandleMBAnswer(const QByteArray &) {}
void TMainForm::HandleMOBAnswer(const QByteArray &) {}
void TMainForm::AddCapturedSentence(int, const QByteArray &) {}
void TMainForm::StopRouteCapture() {}
void TMainForm::btnShowN2KDevicesClick() {}
TDeviceTables TMainForm::TablesFromGrids() const { return {}; }
void TMainForm::FillGridsFromTables(const TDeviceTables &) {}
void TMainForm::btnRouteStoreClick() {}
void TMainForm::btnModbusStoreClick() {}
void TMainForm::btnMobStoreClick() {}
