#include "ui/tools/N2K.h"

TN2KDeviceList::TN2KDeviceList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TN2KDeviceList"));
    setWindowTitle(QStringLiteral("NMEA 2000 Devices"));
}

void TN2KDeviceList::ClearDevices() {}

void TN2KDeviceList::HandleN2KSentence(int, const QByteArray &) {}
