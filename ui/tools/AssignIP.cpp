/*
 * Asks for a MAC and an IP address, broadcasts the assignment, waits, and then checks over the
 * network what became of it. Each showing runs FormShow, which makes the XPort object that
 * btnOKClick and AssignOutcome work with; done destroys it, so neither may run while the box is
 * closed. On OK, ValidateAssignInput builds AssignPacket, btnOKClick sends it, and AssignOutcome
 * words the result. CloseAllowed links btnOKClick with done: bad input clears it, and the next
 * done then leaves the box open.
 */
#include "ui/tools/AssignIP.h"

#include "core/Pause.h"
#include "core/XPort.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tools/ToolWindows.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TAssignIPDlg::TAssignIPDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TAssignIPDlg"));
    setWindowTitle(QStringLiteral("Assign IP Address"));
    lblMAC = named<QLabel>("lblMAC", QStringLiteral("MAC Address:"));
    edtMAC = named<QLineEdit>("edtMAC");
    lblIP = named<QLabel>("lblIP", QStringLiteral("IP Address:"));
    edtIP = named<QLineEdit>("edtIP");
    for (QLineEdit *e : {edtMAC, edtIP})
        e->setFixedWidth(150);
    // A placeholder is not text: edtMAC still counts as empty, so FormShow puts the focus there.
    edtMAC->setPlaceholderText(QStringLiteral("00-20-4A-00-00-00"));
    btnOK = named<QPushButton>("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblMAC, 0, 0, Qt::AlignRight);
    layout->addWidget(edtMAC, 0, 1);
    layout->addWidget(lblIP, 1, 0, Qt::AlignRight);
    layout->addWidget(edtIP, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // done follows btnOKClick even after bad input, and CloseAllowed decides there whether the box
    // closes. An exception from btnOKClick skips done, so the box stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            btnOKClick();
            done(Accepted);
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// Defined here because the header only declares TXPort, and unique_ptr needs the complete type to
// delete it.
TAssignIPDlg::~TAssignIPDlg() = default;

void TAssignIPDlg::SetServices(TUiServices *ui, TProgress *progress)
{
    Ui = ui;
    Progress = progress;
}

void TAssignIPDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAssignIPDlg::FormShow()
{
    // A fresh object for each showing, since done destroyed the one before.
    XPort = std::make_unique<TXPort>();
    (edtMAC->text().isEmpty() ? edtMAC : edtIP)->setFocus();
    CloseAllowed = true;
    edtIP->clear();
    // The suggestion serves one showing: it has to be set before the box is shown, and it is
    // emptied here so that the next showing starts with a blank IP address.
    if (!SuggestedIP.isEmpty()) {
        edtIP->setText(SuggestedIP);
        SuggestedIP.clear();
    }
}

bool TAssignIPDlg::ValidateAssignInput()
{
    // One call both checks the two texts and fills AssignPacket; its result names the field at
    // fault, which gets the focus for correction.
    switch (BuildAssignPacket(edtMAC->text(), edtIP->text(), AssignPacket)) {
    case TAssignField::None: return true;
    case TAssignField::MAC: edtMAC->setFocus(); return false;
    case TAssignField::IP: edtIP->setFocus(); return false;
    }
    return false;
}

void TAssignIPDlg::btnOKClick()
{
    if (!ValidateAssignInput()) {
        // The click handler calls done(Accepted) next; this flag makes that call keep the box
        // open. Any other caller of btnOKClick must call done as well, or the flag would swallow a
        // later Cancel.
        CloseAllowed = false;
        Ui->ShowMessage(QStringLiteral("Invalid MAC or IP address entered"));
        return;
    }
    QString outcome;
    {
        // The inner block ends before the outcome is shown, so the wait cursor object is gone by
        // then.
        TWaitCursor wait;
        XPort->SendBroadcast(AssignPacket);
        // Nothing answers an assignment: the module takes its time to restart with the address.
        GreyControls(this, true);
        const QString mac = edtMAC->text().trimmed().toUpper();
        // The callback only pauses and returns false, so no answer from the module shortens the
        // wait.
        ProgressWait(Progress, QStringLiteral("Assigning IP Address..."),
                     QStringLiteral("Waiting for %1 to restart with its new address...").arg(mac), 0, 19, [](int) {
                         PausePainted(500);
                         return false;
                     });
        // The check uses the network and reads both edits again, so it runs while the controls are
        // still grey and the texts cannot change.
        outcome = AssignOutcome();
        GreyControls(this, false);
    }
    if (Ui)
        Ui->ShowMessage(outcome);
}

QString TAssignIPDlg::AssignOutcome()
{
    quint32 ip = 0;
    // The result is not looked at, because ValidateAssignInput has already accepted this text; 0
    // stands for the address 0.0.0.0.
    ParseIPv4(edtIP->text(), ip);
    const QString mac = edtMAC->text().trimmed().toUpper();
    if (ip == 0) {
        // No fixed address: the module takes one from the network; a search says which.
        XPort->FindDevices();
        for (const TXPortModule &m : XPort->Found)
            if (MacText(m.Mac).compare(mac, Qt::CaseInsensitive) == 0)
                return QStringLiteral("The network module %1 now has the IP address %2 (given by the network).")
                    .arg(mac, QHostAddress(m.Address.toIPv4Address()).toString());
        return QStringLiteral("The network module %1 now takes its IP address from the network, but did not "
                              "answer a search yet.\rUse Search to find it once it has started.")
            .arg(mac);
    }
    const QString address = IPv4Text(ip);
    // The module's configuration port answers once it runs with the address.
    if (XPort->TryConnect(address, 1000)) {
        // The connection was only a probe and is closed before the search begins.
        XPort->Disconnect();
        // Something answers there; whether it is this module, its answer to a search says. A
        // module that kept its address while another device holds the new one is no success.
        XPort->FindDevices();
        // Collects the other addresses at which this MAC answers, each once, while "there" stays
        // true after one match with the new address.
        QStringList elsewhere;
        bool there = false;
        for (const TXPortModule &m : XPort->Found) {
            if (MacText(m.Mac).compare(mac, Qt::CaseInsensitive) != 0)
                continue;
            const QString at = QHostAddress(m.Address.toIPv4Address()).toString();
            there = there || at == address;
            if (at != address && !elsewhere.contains(at))
                elsewhere << at;
        }
        // Failure needs proof: the module was found, but only at other addresses. If it answers at
        // both the old and the new address, or the search does not find it at all, the successful
        // connection decides and the next return reports success.
        if (!there && !elsewhere.isEmpty())
            return QStringLiteral("The network module %1 did not take the IP address %2: it still answers at %3.\r"
                                  "Another device answers at %2.")
                .arg(mac, address, elsewhere.join(QStringLiteral(", ")));
        return QStringLiteral("The network module %1 now has the IP address %2.").arg(mac, address);
    }
    return QStringLiteral("The network module %1 was given the IP address %2 but does not answer there yet.\r%3")
        .arg(mac, address, XPort->FailureText());
}

// OK, Cancel, Escape and the window's close button all end here. A refused close sets the flag
// again, so only one call is swallowed.
void TAssignIPDlg::done(int result)
{
    if (!CloseAllowed) {
        CloseAllowed = true;
        return;
    }
    XPort.reset();
    QDialog::done(result);
}
