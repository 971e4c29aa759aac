#include "ui/tools/N2K.h"

#include "core/Comms.h"
#include "core/ConfigSentences.h"
#include "core/N2KName.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "ui/Application.h"
#include "ui/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 PgnAddressClaim = 60928;
constexpr quint32 PgnProductInfo = 126996;

// The list's own columns, then the NAME in words.
enum { colDevice, colSerial, colSA, colDI, colMaker, colFunction, colClass, colSystem, colUnique, colCount };

QByteArray request(quint32 pgn, int address)
{
    return "PZRTNR," + QByteArray::number(pgn) + ',' + QByteArray::number(address);
}

} // namespace

TN2KDeviceList::TN2KDeviceList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TN2KDeviceList"));
    setWindowTitle(QStringLiteral("NMEA 2000 Devices"));

    Grid = named<QTableWidget>("Grid", 0, int(colCount), this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Device"), QStringLiteral("Serial Number"),
                                     QStringLiteral("SA"), QStringLiteral("DI"),
                                     QStringLiteral("Manufacturer"), QStringLiteral("Function"),
                                     QStringLiteral("Class"), QStringLiteral("SI"),
                                     QStringLiteral("Unique No.")});
    const int widths[colCount] = {200, 200, 32, 32, 110, 180, 210, 28, 70};
    int total = 0;
    for (int c = 0; c < colCount; ++c) {
        Grid->setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setMinimumSectionSize(20);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The highlight belongs to the selected address, not to the current row.
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setFocusPolicy(Qt::StrongFocus);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setMinimumSize(total + 24, 260);

    lblMessage = named<QLabel>("lblMessage", QStringLiteral("Scanning NMEA 2000 network..."), this);
    QFont f = lblMessage->font();
    f.setPixelSize(13);
    lblMessage->setFont(f);
    lblMessage->hide();
    lblSelected = named<QLabel>("lblSelected", this);
    lblSelected->hide();
    btnScan = named<QPushButton>("btnScan", QStringLiteral("Refresh"), this);
    btnOK = named<QPushButton>("btnOK", QStringLiteral("OK"), this);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);
    ReqTimer = named<QTimer>("ReqTimer", this);
    ReqTimer->setInterval(500);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Grid);
    lay->addWidget(lblMessage);
    lay->addWidget(lblSelected);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnScan);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnScan, &QPushButton::clicked, this, [this] { Guarded([this] { btnScanClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReqTimer, &QTimer::timeout, this, [this] { Guarded([this] { ReqTimerTimer(); }); });
    connect(Grid, &QTableWidget::cellClicked, this, [this] { GridClick(); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] {
        GridClick();
        btnOK->click();
    });
}

bool TN2KDeviceList::ChannelOpen() const { return Comm && Comm->Kind() != 0; }

// Requests go straight to the channel: neither logged nor shown.
void TN2KDeviceList::Send(const QByteArray &text)
{
    if (Comm)
        Comm->SendText(text);
}

void TN2KDeviceList::ClearDevices()
{
    NameTable.fill(0);
    Devices.clear();
    FillGrid();
}

void TN2KDeviceList::StartScan()
{
    btnScan->setEnabled(false);
    ClearDevices();
    lblMessage->setText(QStringLiteral("Scanning NMEA 2000 network..."));
    lblMessage->show();
    CollectingClaims = true;
    ReqTimer->start(500);
    Send(request(PgnAddressClaim, 255));
}

void TN2KDeviceList::RequestProductInfo(int address) { Send(request(PgnProductInfo, address)); }

qint32 TN2KDeviceList::FirstKnownAddress()
{
    ScanIndex = 0;
    if (NameTable[0] == 0)
        ScanIndex = NextKnownAddress();
    return ScanIndex;
}

qint32 TN2KDeviceList::NextKnownAddress()
{
    while (ScanIndex <= 250) {
        ++ScanIndex;
        if (NameTable[size_t(ScanIndex)] != 0)
            return ScanIndex;
    }
    return 255;
}

void TN2KDeviceList::ReqTimerTimer()
{
    if (!ChannelOpen()) {
        ReqTimer->stop();
        RequestedAddress = 255;
        lblMessage->hide();
        return;
    }
    if (CollectingClaims) {
        CollectingClaims = false;
        lblMessage->setText(QStringLiteral("Retrieving Product info..."));
        RequestedAddress = FirstKnownAddress();
        if (RequestedAddress == 255) {
            ReqTimer->stop();
            lblMessage->setText(QStringLiteral("No NMEA 2000 devices found"));
            btnScan->setEnabled(true);
        } else {
            RequestProductInfo(RequestedAddress);
        }
        return;
    }
    // The requested device did not answer within a tick: leave it out and move on.
    RequestedAddress = NextKnownAddress();
    if (RequestedAddress == 255) {
        ReqTimer->stop();
        lblMessage->hide();
        btnScan->setEnabled(true);
    } else {
        RequestProductInfo(RequestedAddress);
    }
}

void TN2KDeviceList::HandleN2KSentence(int type, const QByteArray &line)
{
    switch (type) {
    case stNC: HandleNCReport(line); break;
    case stNP: HandleNPReport(line); break;
    case stQKPGN: HandleAddressClaim(line); break;
    default: break;
    }
}

void TN2KDeviceList::HandleAddressClaim(const QByteArray &line)
{
    const QByteArray pgn = FieldOf(line, 1), attr = FieldOf(line, 2), data = FieldOf(line, 3);
    quint32 v = 0, a = 0;
    if (pgn.size() != 6 || !ReadHex(pgn, v) || v != 0xEEFF)
        return;
    if (attr.size() != 4 || !ReadHex(attr, a))
        return;
    a &= 0xFF;
    quint64 name = 0;
    if (a <= 251 && ReadN2KName(data, name)) {
        NameTable[a] = name;
        FillGrid();
    }
}

void TN2KDeviceList::HandleNCReport(const QByteArray &line)
{
    quint64 name = 0;
    qint32 a = -1;
    if (!ReadN2KName(FieldOf(line, 1), name) || !ReadDecimal(FieldOf(line, 2), a))
        return;
    if (a >= 0 && a <= 251) {
        NameTable[size_t(a)] = name;
        FillGrid();
    }
}

void TN2KDeviceList::HandleNPReport(const QByteArray &line)
{
    qint32 a = -1;
    if (ReadDecimal(FieldOf(line, 3), a) && a == RequestedAddress) {
        ReqTimer->stop();
        Devices.append({quint8(a), QString::fromLatin1(FieldOf(line, 1)), QString::fromLatin1(FieldOf(line, 2))});
        FillGrid();
    }
    RequestedAddress = NextKnownAddress();
    if (RequestedAddress == 255) {
        lblMessage->hide();
        btnScan->setEnabled(true);
    } else {
        RequestProductInfo(RequestedAddress);
        if (!ReqTimer->isActive())
            ReqTimer->start(500);
    }
}

void TN2KDeviceList::FillGrid()
{
    Grid->setRowCount(int(Devices.size()));
    const QPalette pal = palette();
    int selectedRow = -1;
    for (int r = 0; r < Devices.size(); ++r) {
        const TDeviceInfo &d = Devices[r];
        const TN2KName n = DecodeN2KName(NameOf(d));
        const bool known = NameOf(d) != 0;
        const QString cells[colCount] = {
            d.DeviceText,
            d.SerialText,
            QString::number(d.Address),
            QString::number(n.DeviceInstance),
            known ? N2KManufacturerName(n.ManufacturerCode) : QString(),
            known ? N2KDeviceFunctionName(n.DeviceClass, n.DeviceFunction) : QString(),
            known ? N2KDeviceClassName(n.DeviceClass) : QString(),
            known ? QString::number(n.SystemInstance) : QString(),
            known ? QString::number(n.UniqueNumber) : QString(),
        };
        const bool hl = d.Address == SelectedAddress;
        if (hl)
            selectedRow = r;
        for (int c = 0; c < colCount; ++c) {
            auto *it = new QTableWidgetItem(cells[c]);
            it->setBackground(hl ? pal.color(QPalette::Highlight) : QColor(Qt::white));
            it->setForeground(hl ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
            it->setToolTip(cells[colMaker].isEmpty() ? QString() : DescribeN2KName(NameOf(d)));
            Grid->setItem(r, c, it);
        }
    }
    if (selectedRow >= 0 && Grid->currentRow() != selectedRow)
        Grid->setCurrentCell(selectedRow, 0);
    ShowSelected();
}

void TN2KDeviceList::GridClick()
{
    if (SelectedAddress == 255)
        return;
    const TDeviceInfo *d = SelectedDevice();
    if (!d)
        return;
    SelectedAddress = d->Address;
    FillGrid();
}

// In the picker, the highlighted device in words.
void TN2KDeviceList::ShowSelected()
{
    const TDeviceInfo *d = nullptr;
    for (const TDeviceInfo &dev : Devices)
        if (dev.Address == SelectedAddress)
            d = &dev;
    if (SelectedAddress == 255 || !d) {
        lblSelected->clear();
        return;
    }
    lblSelected->setText(QStringLiteral("Source %1: %2 %3").arg(d->Address).arg(d->DeviceText,
                                                                              DescribeN2KName(NameOf(*d))));
}

const TDeviceInfo *TN2KDeviceList::SelectedDevice() const
{
    const int r = Grid->currentRow();
    if (Devices.isEmpty() || r < 0 || r >= Devices.size())
        return nullptr;
    return &Devices[r];
}

int TN2KDeviceList::ShowModal()
{
    if (Devices.isEmpty())
        StartScan();
    return exec();
}

void TN2KDeviceList::ShowInformation()
{
    SelectedAddress = 255;
    btnCancel->hide();
    btnOK->setText(QStringLiteral("Close"));
    lblSelected->hide();
    FillGrid();
    ShowModal();
}

std::optional<int> TN2KDeviceList::PickAddress(int preset)
{
    SelectedAddress = preset;
    btnCancel->show();
    btnOK->setText(QStringLiteral("OK"));
    lblSelected->show();
    FillGrid();
    if (ShowModal() != QDialog::Accepted)
        return std::nullopt;
    const TDeviceInfo *d = SelectedDevice();
    if (!d)
        return std::nullopt;
    return d->Address;
}
