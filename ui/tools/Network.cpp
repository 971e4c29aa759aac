/*
 * Reads the settings record of a network module over a TXPort client, lets the user edit it, and
 * writes it back on OK. Showing the dialog runs FormShow, which fills Setup from HostAddress, so
 * the caller must set HostAddress beforehand. OK passes the controls through ReadControls into
 * Setup, calls BeforeStore, stores the record and waits for the module to answer again. Every way
 * out goes through done, where Busy and CloseAllowed can refuse the close. The controls keep their
 * texts after closing, so the caller can still read the accepted values from them.
 */
#include "ui/tools/Network.h"

#include "core/Pause.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tools/ToolWindows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Stands for "no address given": the fields start with it, and btnOKClick compares the IP text
// against it before using that text as a target.
const QString NoAddress = QStringLiteral("0.0.0.0");
}

TNetworkDlg::TNetworkDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TNetworkDlg"));
    setWindowTitle(QStringLiteral("Kestrimo-3E Network Settings"));

    gbSettings = named<QGroupBox>("gbSettings", QStringLiteral("IP Settings"));
    lblIP = named<QLabel>("lblIP", QStringLiteral("IP Address:"), gbSettings);
    edtIP = named<QLineEdit>("edtIP", NoAddress, gbSettings);
    lblMask = named<QLabel>("lblMask", QStringLiteral("Netmask:"), gbSettings);
    edtMask = named<QLineEdit>("edtMask", NoAddress, gbSettings);
    lblGateway = named<QLabel>("lblGateway", QStringLiteral("Gateway IP:"), gbSettings);
    edtGatewayIP = named<QLineEdit>("edtGatewayIP", NoAddress, gbSettings);
    Label1 = named<QLabel>("Label1", QStringLiteral("Port Number:"), gbSettings);
    edtPort = named<QLineEdit>("edtPort", QStringLiteral("10110"), gbSettings);
    auto *settings = new QGridLayout(gbSettings);
    const std::pair<QLabel *, QLineEdit *> rows[] = {
        {lblIP, edtIP}, {lblMask, edtMask}, {lblGateway, edtGatewayIP}, {Label1, edtPort}};
    // Label and field share a grid row, and the increment comes with the field: lblIP and edtIP
    // take row 0, Label1 and edtPort row 3.
    int row = 0;
    for (auto [label, edit] : rows) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFixedWidth(120);
        settings->addWidget(label, row, 0);
        settings->addWidget(edit, row++, 1);
    }

    gbProtocol = named<QGroupBox>("gbProtocol", QStringLiteral("Protocol"));
    rbTCP = named<QRadioButton>("rbTCP", QStringLiteral("TCP"), gbProtocol);
    rbUDP = named<QRadioButton>("rbUDP", QStringLiteral("UDP"), gbProtocol);
    rbTCP->setChecked(true);
    lblUDPMode = named<QLabel>("lblUDPMode", QStringLiteral("UDP Mode:"), gbProtocol);
    cbUDPMode = named<QComboBox>("cbUDPMode", gbProtocol);
    cbUDPMode->addItems({QStringLiteral("Broadcast"), QStringLiteral("Directed")});
    cbUDPMode->setCurrentIndex(0);
    lblDestIP = named<QLabel>("lblDestIP", QStringLiteral("Destination:"), gbProtocol);
    edtDestIP = named<QLineEdit>("edtDestIP", NoAddress, gbProtocol);
    // Matches the initial choice of TCP; UpdateControls takes over once a record has been read or
    // the user clicks.
    edtDestIP->setEnabled(false);
    auto *protocol = new QGridLayout(gbProtocol);
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbTCP);
    radios->addWidget(rbUDP);
    radios->addStretch();
    protocol->addLayout(radios, 0, 1);
    for (QLabel *l : {lblUDPMode, lblDestIP})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbUDPMode->setFixedWidth(120);
    edtDestIP->setFixedWidth(120);
    protocol->addWidget(lblUDPMode, 1, 0);
    protocol->addWidget(cbUDPMode, 1, 1);
    protocol->addWidget(lblDestIP, 2, 0);
    protocol->addWidget(edtDestIP, 2, 1);
    // The rows in use are 0 to 2, so the empty row 3 takes the spare height when the settings
    // group is the taller one.
    protocol->setRowStretch(3, 1);

    btnOK = named<QPushButton>("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));
    auto *groups = new QHBoxLayout;
    groups->addWidget(gbSettings);
    groups->addWidget(gbProtocol);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Fires for setText as well as for typing, which is why FormShow resets IpEdited at its end
    // and ReadControls blocks the signal.
    connect(edtIP, &QLineEdit::textChanged, this, [this] { edtIPChange(); });
    // The clicked and activated signals come from the user's actions, not from setChecked or
    // setCurrentIndex, so ShowSetup has to call UpdateControls itself.
    connect(rbTCP, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(rbUDP, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(cbUDPMode, &QComboBox::activated, this, [this] { UpdateControls(); });
    // btnOKClick runs to its end before done is entered, so Busy is already back to false by then
    // and the close is not refused.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Guarded([this] { done(btnOKClick()); });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

TNetworkDlg::~TNetworkDlg() = default;

void TNetworkDlg::SetServices(TUiServices *ui, TProgress *progress)
{
    Ui = ui;
    Progress = progress;
}

void TNetworkDlg::showEvent(QShowEvent *event)
{
    // The record is read inside the show event, so the read is repeated each time the dialog is
    // opened.
    QDialog::showEvent(event);
    FormShow();
}

// Works on the direct children of the two groups, leaving the inner widgets of the combo box
// alone. Cancel is not touched, so the user can still leave while the settings are disabled.
void TNetworkDlg::EnableSettings(bool enable)
{
    for (QGroupBox *g : {gbSettings, gbProtocol})
        for (QWidget *w : g->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->setEnabled(enable);
    btnOK->setEnabled(enable);
}

void TNetworkDlg::FormShow()
{
    // Declared outside the block so that the wait cursor is gone before a failure message appears.
    bool read = false;
    {
        TWaitCursor wait;
        CloseAllowed = true;
        btnCancel->setFocus();
        // A fresh client for each showing; done destroys it again.
        XPort = std::make_unique<TXPort>();
        for (QLineEdit *e : {edtIP, edtMask, edtGatewayIP, edtDestIP})
            e->setText(NoAddress);
        // Nothing can be edited or stored until a record has been read, since OK changes that
        // record rather than building a new one.
        EnableSettings(false);
        read = XPort->ReadSetupRecord(HostAddress, Setup);
    }
    if (read) {
        // Enables the UDP controls too, whatever the protocol; ShowSetup then narrows this down
        // through UpdateControls.
        EnableSettings(true);
        ShowSetup();
    } else {
        Ui->ShowMessage(XPort->FailureText());
        // FormShow runs before exec has started its event loop. Closing here directly would leave
        // exec waiting on a hidden dialog, so the rejection is queued until the loop runs.
        QTimer::singleShot(0, this, [this] { done(Rejected); });
    }
    // The texts written here are no edits of the user.
    IpEdited = false;
}

void TNetworkDlg::edtIPChange() { IpEdited = true; }

// TCP disables the UDP mode and the destination. UDP with index 0, Broadcast, leaves the mode
// enabled but the destination disabled; UDP with index 1, Directed, enables both.
void TNetworkDlg::UpdateControls()
{
    const bool udp = rbUDP->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblUDPMode, cbUDPMode, lblDestIP, edtDestIP})
        w->setEnabled(udp);
    if (udp && cbUDPMode->currentIndex() == 0) {
        lblDestIP->setEnabled(false);
        edtDestIP->setEnabled(false);
    }
}

// Fills the controls from Setup. For a TCP record the UDP mode and destination are left as they
// stand, and UpdateControls disables them.
void TNetworkDlg::ShowSetup()
{
    const TNetworkSettings s = SettingsFromSetup(Setup);
    edtIP->setText(s.IP);
    edtMask->setText(s.Mask);
    edtGatewayIP->setText(s.Gateway);
    edtPort->setText(s.Port);
    if (s.Udp) {
        rbUDP->setChecked(true);
        cbUDPMode->setCurrentIndex(s.Directed ? 1 : 0);
        edtDestIP->setText(s.Destination);
    } else {
        rbTCP->setChecked(true);
    }
    UpdateControls();
}

bool TNetworkDlg::ReadControls()
{
    // Filled by position, so the order must follow the members of TNetworkSettings. The two flags,
    // UDP and Directed, sit side by side and would swap without a compile error.
    const TNetworkSettings s{edtIP->text(),      edtMask->text(),     edtGatewayIP->text(),
                             edtPort->text(),    rbUDP->isChecked(),  cbUDPMode->currentIndex() == 1,
                             edtDestIP->text()};
    // Writes the values into Setup and names the field it rejects; that field gets the focus so
    // the user lands on the entry to correct.
    switch (ApplySettings(s, Setup)) {
    case TSettingsField::None: {
        // From here on the window shows, checks and hands on the values stored, not the text typed.
        const TNetworkSettings stored = SettingsFromSetup(Setup);
        // Rewriting the text would otherwise set IpEdited, and an address the user never touched
        // would be stored and looked for as a changed one.
        const QSignalBlocker keepEdited(edtIP);
        edtIP->setText(stored.IP);
        edtMask->setText(stored.Mask);
        edtGatewayIP->setText(stored.Gateway);
        edtPort->setText(stored.Port);
        if (stored.Directed)
            edtDestIP->setText(stored.Destination);
        return true;
    }
    case TSettingsField::IP: edtIP->setFocus(); break;
    case TSettingsField::Mask: edtMask->setFocus(); break;
    case TSettingsField::Gateway: edtGatewayIP->setFocus(); break;
    case TSettingsField::Port: edtPort->setFocus(); break;
    case TSettingsField::Destination: edtDestIP->setFocus(); break;
    }
    return false;
}

int TNetworkDlg::btnOKClick()
{
    if (!ReadControls()) {
        // The button handler passes the returned result to done, which sees this flag and keeps
        // the dialog open with the user's entries.
        CloseAllowed = false;
        Ui->ShowMessage(QStringLiteral("Invalid IP address, network mask or port number entered"));
        return Accepted;
    }
    // Set after the check and released on every return, so a close during the store, the wait or
    // the messages in between is ignored.
    const QScopedValueRollback busy(Busy, true);
    if (BeforeStore)
        BeforeStore();
    bool stored = false;
    {
        TWaitCursor wait;
        stored = XPort->WriteSetupRecord(HostAddress, Setup, IpEdited);
    }
    if (!stored) {
        // The module kept its old settings, so the main window must keep its own as well.
        Ui->ShowMessage(XPort->FailureText());
        return Rejected;
    }
    bool verified = false;
    QString target;
    {
        TWaitCursor wait;
        GreyControls(this, true);
        // After an address change the module is expected at the new address. If the IP was not
        // edited, or was edited to the all-zero address, the old HostAddress is tried.
        target = IpEdited && edtIP->text().trimmed() != NoAddress ? edtIP->text().trimmed() : HostAddress;
        // The module restarts with its new settings: give it five seconds, then look for it.
        ProgressWait(Progress, QStringLiteral("Updating Network Settings..."),
                     QStringLiteral("Waiting for the module to restart at %1...").arg(target), 1, 20, [&](int i) {
                         // Steps 1 to 10 pause 500 ms each, which makes the five seconds; from
                         // step 11 on, each step is a connection attempt with a 500 ms limit, and
                         // a success is reported back through the return value.
                         if (i <= 10) {
                             PausePainted(500);
                             return false;
                         }
                         verified = XPort->TryConnect(target, 500);
                         return verified;
                     });
        // The connection served only as a probe and is dropped whether or not the module answered.
        XPort->Disconnect();
        GreyControls(this, false);
    }
    if (!verified)
        Ui->ShowMessage(QStringLiteral("Unable to verify network settings!\r%1").arg(XPort->FailureText()));
    // An unanswered probe still counts as accepted: the record has been stored, so the caller has
    // to adopt the new settings.
    return Accepted;
}

void TNetworkDlg::done(int result)
{
    // The dialog closes by itself once the module is back.
    if (Busy)
        return;
    // Refuses one close and rearms itself. After invalid input the OK result is swallowed here,
    // and the next Cancel goes through.
    if (!CloseAllowed) {
        CloseAllowed = true;
        return;
    }
    XPort.reset();
    QDialog::done(result);
}
