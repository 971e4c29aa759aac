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
class TAnswerTable;
class TComm;

// One listed device: its address and the texts of its product information report. Its NAME is
// read from the list's NameTable whenever the row is drawn. A device that claimed its address
// but gave no product information is listed too, by its NAME alone.
struct TDeviceInfo {
    quint8 Address = 0;
    QString DeviceText;
    QString SerialText;
    bool HasProductInfo = true;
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
    // Takes every received line from the table, as long as the list exists.
    void Register(TAnswerTable &answers);
    void StartScan();
    // Scans first when the list is empty, then shows the window modally.
    int ShowModal();
    // The two ways of opening: for information, and as the routing table's picker. The picker
    // gives the chosen device's address, or nothing when it was closed without a choice.
    void ShowInformation();
    std::optional<int> PickAddress(int preset);
    // The highlighted device, the one OK returns; none while no row is highlighted.
    const TDeviceInfo *SelectedDevice() const;
    quint64 NameOf(const TDeviceInfo &device) const
    {
        return device.Address < NameTable.size() ? NameTable[device.Address] : 0;
    }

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
    QTimer *RowTimer = nullptr; // gathers new rows while the window is on screen

    void ReqTimerTimer();
    void btnScanClick() { StartScan(); }

private:
    void HandleNCReport(const QByteArray &line);
    void HandleNPReport(const QByteArray &line);
    void HandleAddressClaim(const QByteArray &line);
    void StoreName(int address, quint64 name);
    void NameChanged(int address);
    qint32 FirstKnownAddress();
    qint32 NextKnownAddress();
    void MoveOn();
    void FinishScan();
    bool Scanning() const { return CollectingClaims || RequestedAddress != 255; }
    bool WaitingFor(int address) const;
    int RowOf(int address) const;
    void TakeProductInfo(int address, const QString &device, const QString &serial);
    void ListWithoutProductInfo(int address);
    void RequestProductInfo(int address);
    void Send(const QByteArray &text);
    bool ChannelOpen() const;
    // The whole grid from Devices; after that each change redraws its own row only.
    void FillGrid();
    void AppendRow();
    void FlushRows();
    void ShowRow(int row);
    void SetHighlight(int address);
    void SyncCurrentRow();
    void GridClick(int row);
    void GridCurrentChanged(int row);
    void ShowSelected();

    bool MovingCursor = false; // the program itself moves the current row
};
