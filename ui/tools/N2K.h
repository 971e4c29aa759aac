#pragma once

#include <QByteArray>
#include <QDialog>

class TComm;

// The list of devices on the NMEA 2000 network.
class TN2KDeviceList : public QDialog {
    Q_OBJECT
public:
    explicit TN2KDeviceList(QWidget *parent = nullptr);

    void SetChannel(TComm *comm) { FComm = comm; }
    void ClearDevices();
    // Every received sentence passes here; types 19, 23 and 25 are the list's own.
    void HandleN2KSentence(int type, const QByteArray &line);

private:
    TComm *FComm = nullptr;
};
