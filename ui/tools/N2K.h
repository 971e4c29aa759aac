#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TComm;

// One listed device: its address and the texts of its product information report. Its NAME is
// read from the list's NameTable whenever the row is drawn.
struct TDeviceInfo {
    quint8 Address = 0;
    QString DeviceText;
    QString SerialText;
};

// The list of devices on the NMEA 2000 network. It listens to every received sentence, open or not.
class TN2KDeviceList : public QDialog {
    Q_OBJECT
public:
    explicit TN2KDeviceList(QWidget *parent = nullptr);

    void SetChannel(TComm *comm) { Comm = comm; }
    void ClearDevices();
    // Every received sentence passes here; types 19, 23 and 25 are the list's own.
    void HandleN2KSentence(int type, const QByteArray &line);
    void StartScan();
    // Scans first when the list is empty, then shows the window modally.
    int ShowModal();
    // The two ways of opening: for information, and as the routing table's picker. The picker
    // gives the chosen device's address, or nothing when it was closed without a choice.
    void ShowInformation();
    std::optional<int> PickAddress(int preset);
    const TDeviceInfo *SelectedDevice() const;
    quint64 NameOf(const TDeviceInfo &device) const { return NameTable[device.Address]; }

    std::array<quint64, 252> NameTable = {};
    QList<TDeviceInfo> Devices;
    qint32 ScanIndex = 0;
    qint32 RequestedAddress = 255;
    bool CollectingClaims = false;
    TComm *Comm = nullptr;
    qint32 SelectedAddress = 255;

    QTableWidget *Grid = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblSelected = nullptr; // the picked device in words
    QPushButton *btnScan = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *ReqTimer = nullptr;

    void ReqTimerTimer();
    void btnScanClick() { StartScan(); }

private:
    void HandleNCReport(const QByteArray &line);
    void HandleNPReport(const QByteArray &line);
    void HandleAddressClaim(const QByteArray &line);
    qint32 FirstKnownAddress();
    qint32 NextKnownAddress();
    void RequestProductInfo(int address);
    void Send(const QByteArray &text);
    bool ChannelOpen() const;
    void FillGrid();
    void GridClick();
    void ShowSelected();
};
