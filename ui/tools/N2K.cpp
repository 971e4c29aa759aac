#include "ui/tools/N2K.h"

#include "core/AnswerTable.h"
#include "core/Comms.h"
#include "core/ConfigSentences.h"
#include "core/N2KName.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "ui/Application.h"
#include "ui/Named.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 PgnAddressClaim = 60928;
constexpr quint32 PgnProductInfo = 126996;

// The list's own columns, then the NAME in words.
enum { colDevice, colSerial, colSA, colDI, colMaker, colFunction, colClass, colSystem, colUnique, colCount };

// Narrow enough for the dialog to fit a 1024-pixel screen; a cell's tooltip shows what it cuts.
constexpr int ColumnWidths[colCount] = {170, 110, 30, 30, 120, 170, 170, 28, 72};

const QString NoProductInfo = QStringLiteral("no product information");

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
    const std::pair<int, const char *> headingTips[] = {
        {colSA, "Source address: the device's address on the NMEA 2000 network (0 to 251)"},
        {colDI, "Device instance: tells apart devices of the same kind, e.g. two depth sounders"},
        {colSystem, "System instance: the network segment or system the device belongs to"},
        {colUnique, "Unique number: the maker's serial number in the device's NAME"},
    };
    for (const auto &[col, tip] : headingTips)
        Grid->horizontalHeaderItem(col)->setToolTip(QString::fromLatin1(tip));
    int total = 0;
    for (int c = 0; c < colCount; ++c) {
        Grid->setColumnWidth(c, ColumnWidths[c]);
        total += ColumnWidths[c];
    }
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setMinimumSectionSize(20);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The highlight belongs to the selected address, not to Qt's selection.
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setFocusPolicy(Qt::StrongFocus);
    // Told once that no row is current, the grid no longer makes its first row current when it
    // gets the focus: in the picker that would highlight a device nobody chose.
    Grid->setCurrentIndex(QModelIndex());
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    // All columns where the screen has room; on a small screen they scroll sideways.
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setMinimumSize(qMin(total, 560), 260);
    Grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);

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
    // Each new row makes the grid repaint all it shows; on screen they come in a few at a time.
    RowTimer = named<QTimer>("RowTimer", this);
    RowTimer->setSingleShot(true);
    RowTimer->setInterval(250);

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
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint); // opens at its columns, smaller on a small screen

    connect(btnScan, &QPushButton::clicked, this, [this] { Guarded([this] { btnScanClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReqTimer, &QTimer::timeout, this, [this] { Guarded([this] { ReqTimerTimer(); }); });
    connect(RowTimer, &QTimer::timeout, this, [this] { FlushRows(); });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row) { GridClick(row); });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) { GridCurrentChanged(row); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        GridClick(row);
        if (btnOK->isEnabled())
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
    RequestedAddress = 255;
    CollectingClaims = true;
    ReqTimer->start(500);
    Send(request(PgnAddressClaim, 255));
}

void TN2KDeviceList::RequestProductInfo(int address) { Send(request(PgnProductInfo, address)); }

int TN2KDeviceList::RowOf(int address) const
{
    for (int r = 0; r < Devices.size(); ++r)
        if (Devices[r].Address == address)
            return r;
    return -1;
}

// A claimed address that has no row yet; a device whose answer came early is not asked again.
bool TN2KDeviceList::WaitingFor(int address) const
{
    return NameTable[size_t(address)] != 0 && RowOf(address) < 0;
}

qint32 TN2KDeviceList::FirstKnownAddress()
{
    ScanIndex = 0;
    if (!WaitingFor(0))
        ScanIndex = NextKnownAddress();
    return ScanIndex;
}

qint32 TN2KDeviceList::NextKnownAddress()
{
    while (ScanIndex <= 250) {
        ++ScanIndex;
        if (WaitingFor(ScanIndex))
            return ScanIndex;
    }
    return 255;
}

void TN2KDeviceList::MoveOn()
{
    RequestedAddress = NextKnownAddress();
    if (RequestedAddress == 255)
        FinishScan();
    else
        RequestProductInfo(RequestedAddress);
}

// Every device that claimed is listed, with its product information or without.
void TN2KDeviceList::FinishScan()
{
    ReqTimer->stop();
    RequestedAddress = 255;
    for (int a = 0; a < int(NameTable.size()); ++a)
        if (WaitingFor(a))
            ListWithoutProductInfo(a);
    FlushRows();
    lblMessage->hide();
    btnScan->setEnabled(true);
}

void TN2KDeviceList::ReqTimerTimer()
{
    if (!ChannelOpen()) {
        ReqTimer->stop();
        RequestedAddress = 255;
        CollectingClaims = false;
        lblMessage->hide();
        return;
    }
    if (CollectingClaims) {
        CollectingClaims = false;
        lblMessage->setText(QStringLiteral("Retrieving Product info..."));
        RequestedAddress = FirstKnownAddress();
        if (RequestedAddress != 255) {
            RequestProductInfo(RequestedAddress);
        } else if (Devices.isEmpty()) {
            ReqTimer->stop();
            lblMessage->setText(QStringLiteral("No NMEA 2000 devices found"));
            btnScan->setEnabled(true);
        } else {
            FinishScan(); // every device answered before it was asked
        }
        return;
    }
    // The requested device did not answer within its tick: list it by its NAME and move on.
    // Should its answer still come, it fills the row in.
    if (RequestedAddress >= 0 && RequestedAddress <= 251 && WaitingFor(RequestedAddress))
        ListWithoutProductInfo(RequestedAddress);
    MoveOn();
}

void TN2KDeviceList::Register(TAnswerTable &answers)
{
    answers.AddLineSink([list = QPointer<TN2KDeviceList>(this)](const TReceivedLine &rx) {
        if (list)
            list->HandleN2KSentence(rx.Type, rx.Line);
    });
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
    if (a <= 251 && ReadN2KName(data, name))
        StoreName(int(a), name);
}

void TN2KDeviceList::HandleNCReport(const QByteArray &line)
{
    quint64 name = 0;
    qint32 a = -1;
    if (!ReadN2KName(FieldOf(line, 1), name) || !ReadDecimal(FieldOf(line, 2), a))
        return;
    if (a >= 0 && a <= 251)
        StoreName(a, name);
}

// Maker and unique number say which device it is; the instances can be set anew on the same device.
// Another device at a listed address has not given its product information: the texts were the
// one's before it.
void TN2KDeviceList::StoreName(int address, quint64 name)
{
    constexpr quint64 identity = 0xFFFFFFFFull;
    const quint64 before = NameTable[size_t(address)];
    NameTable[size_t(address)] = name;
    if (const int r = RowOf(address); r >= 0 && (before & identity) != (name & identity))
        Devices[r] = {quint8(address), QString(), QString(), false};
    NameChanged(address);
}

// A NAME shows in its device's row only; the other rows and the highlight stay as they are.
void TN2KDeviceList::NameChanged(int address)
{
    const int r = RowOf(address);
    if (r < 0)
        return;
    ShowRow(r);
    if (address == SelectedAddress)
        ShowSelected();
}

// A report is taken from any device that claimed and has given no product information yet,
// whether it was asked or its answer comes late; only the asked device's answer moves the scan
// on, the tick does the rest. Outside a scan only a row already listed without it is filled in.
void TN2KDeviceList::HandleNPReport(const QByteArray &line)
{
    qint32 a = -1;
    if (!ReadDecimal(FieldOf(line, 3), a) || a < 0 || a > 251 || NameTable[size_t(a)] == 0)
        return;
    const int r = RowOf(a);
    if (r < 0 ? Scanning() : !Devices[r].HasProductInfo)
        TakeProductInfo(a, QString::fromLatin1(FieldOf(line, 1)), QString::fromLatin1(FieldOf(line, 2)));
    if (a == RequestedAddress) {
        ReqTimer->stop();
        MoveOn();
        if (RequestedAddress != 255)
            ReqTimer->start(500);
    }
}

void TN2KDeviceList::TakeProductInfo(int address, const QString &device, const QString &serial)
{
    const int r = RowOf(address);
    if (r >= 0) {
        TDeviceInfo &d = Devices[r];
        d.DeviceText = device;
        d.SerialText = serial;
        d.HasProductInfo = true;
        ShowRow(r);
        if (address == SelectedAddress)
            ShowSelected();
        return;
    }
    Devices.append({quint8(address), device, serial, true});
    AppendRow();
}

void TN2KDeviceList::ListWithoutProductInfo(int address)
{
    Devices.append({quint8(address), QString(), QString(), false});
    AppendRow();
}

void TN2KDeviceList::FillGrid()
{
    RowTimer->stop();
    Grid->setRowCount(int(Devices.size()));
    for (int r = 0; r < Devices.size(); ++r)
        ShowRow(r);
    SyncCurrentRow();
    ShowSelected();
}

void TN2KDeviceList::AppendRow()
{
    if (!isVisible())
        FlushRows(); // nothing is painted
    else if (!RowTimer->isActive())
        RowTimer->start();
    if (Devices.constLast().Address == SelectedAddress)
        ShowSelected();
}

// The devices listed since the last time get their rows.
void TN2KDeviceList::FlushRows()
{
    RowTimer->stop();
    const int from = Grid->rowCount();
    if (from >= Devices.size())
        return;
    Grid->setRowCount(int(Devices.size()));
    for (int r = from; r < Devices.size(); ++r)
        ShowRow(r);
    SyncCurrentRow();
}

void TN2KDeviceList::ShowRow(int r)
{
    if (r >= Grid->rowCount())
        return; // drawn when the new rows come in
    const TDeviceInfo &d = Devices[r];
    const quint64 name = NameOf(d);
    const TN2KName n = DecodeN2KName(name);
    const bool known = name != 0;
    const QString cells[colCount] = {
        d.HasProductInfo ? d.DeviceText : NoProductInfo,
        d.SerialText,
        QString::number(d.Address),
        QString::number(n.DeviceInstance),
        known ? N2KManufacturerName(n.ManufacturerCode) : QString(),
        known ? N2KDeviceFunctionName(n.DeviceClass, n.DeviceFunction) : QString(),
        known ? N2KDeviceClassName(n.DeviceClass) : QString(),
        known ? QString::number(n.SystemInstance) : QString(),
        known ? QString::number(n.UniqueNumber) : QString(),
    };
    const QPalette pal = palette();
    const bool hl = d.Address == SelectedAddress;
    const QColor back = hl ? pal.color(QPalette::Highlight) : QColor(Qt::white);
    const QColor text = hl ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText);
    for (int c = 0; c < colCount; ++c) {
        QTableWidgetItem *it = Grid->item(r, c);
        if (!it) {
            it = new QTableWidgetItem;
            Grid->setItem(r, c, it);
        }
        it->setText(cells[c]);
        // A name cut by its column shows whole in the tooltip.
        const bool named = c == colDevice || c == colSerial || c == colMaker || c == colFunction || c == colClass;
        it->setToolTip(named ? cells[c] : QString());
        it->setBackground(back);
        const bool placeholder = c == colDevice && !d.HasProductInfo && !hl;
        it->setForeground(placeholder ? pal.color(QPalette::Disabled, QPalette::WindowText) : text);
    }
}

void TN2KDeviceList::SetHighlight(int address)
{
    if (address == SelectedAddress)
        return;
    const int before = RowOf(SelectedAddress);
    SelectedAddress = address;
    if (before >= 0)
        ShowRow(before);
    if (const int r = RowOf(address); r >= 0)
        ShowRow(r);
    SyncCurrentRow();
    ShowSelected();
}

// In the picker the current row is the highlighted one, so that the arrow keys start from it.
void TN2KDeviceList::SyncCurrentRow()
{
    if (SelectedAddress == 255)
        return;
    const int r = RowOf(SelectedAddress);
    if (r < 0 || r >= Grid->rowCount() || Grid->currentRow() == r)
        return;
    MovingCursor = true;
    Grid->setCurrentCell(r, qMax(Grid->currentColumn(), 0));
    MovingCursor = false;
    Grid->scrollToItem(Grid->item(r, 0));
}

void TN2KDeviceList::GridClick(int row)
{
    if (SelectedAddress == 255 || row < 0 || row >= Devices.size())
        return;
    SetHighlight(Devices[row].Address);
}

// Up and Down move the highlight with the current row.
void TN2KDeviceList::GridCurrentChanged(int row)
{
    if (!MovingCursor)
        GridClick(row);
}

// In the picker, the highlighted device in words; OK only while there is one.
void TN2KDeviceList::ShowSelected()
{
    const TDeviceInfo *d = SelectedDevice();
    btnOK->setEnabled(SelectedAddress == 255 || d);
    if (!d) {
        lblSelected->clear();
        return;
    }
    QStringList words;
    if (d->HasProductInfo && !d->DeviceText.isEmpty())
        words << d->DeviceText;
    if (const QString name = DescribeN2KName(NameOf(*d)); !name.isEmpty())
        words << name;
    lblSelected->setText(QStringLiteral("Source %1: %2").arg(d->Address).arg(words.join(u' ')));
}

const TDeviceInfo *TN2KDeviceList::SelectedDevice() const
{
    if (SelectedAddress == 255)
        return nullptr;
    const int r = RowOf(SelectedAddress);
    return r < 0 ? nullptr : &Devices[r];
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
    // 255 would mean the information mode; a cell holds 0 to 251.
    SelectedAddress = preset >= 0 && preset <= 251 ? preset : 0;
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
