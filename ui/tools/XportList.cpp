/*
 * Runs the dialog that searches the network for modules and acts on the one selected. Each showing
 * creates a fresh TXPort and searches with it; done() destroys it, so the handlers may use XPort
 * only in between. Search() fills the list and the explanation beside it, and runs again after a
 * factory reset or an accepted address change. The chosen address and MAC are read back from the
 * text of the selected line.
 */
#include "ui/tools/XportList.h"

#include "core/Pause.h"
#include "core/XPort.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/ToolWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

TXPortListDlg::TXPortListDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TXPortListDlg"));
    setWindowTitle(QStringLiteral("Kestrimo-3E Search results"));

    Label1 = named<QLabel>("Label1", QStringLiteral("Select a Kestrimo-3E:"));
    lbxIPList = named<QListWidget>("lbxIPList");
    lbxIPList->setFixedSize(300, 110);
    lbxIPList->hide();
    lblNotFound = named<QLabel>("lblNotFound", QStringLiteral("No Kestrimo-3E found"));
    QFont big = lblNotFound->font();
    big.setPixelSize(16);
    lblNotFound->setFont(big);
    lblNotFound->setAlignment(Qt::AlignCenter);
    // The same size as the list it takes turns with, so the dialog does not jump when one replaces
    // the other.
    lblNotFound->setFixedSize(300, 110);
    lblAdvice = named<QLabel>("lblAdvice");
    lblAdvice->setWordWrap(true);
    lblAdvice->setFixedWidth(300);
    lblAdvice->setFrameShape(QFrame::StyledPanel);
    lblAdvice->setMargin(6);
    lblAdvice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAdvice->hide();
    btnAssignSuggested = named<QPushButton>("btnAssignSuggested", QStringLiteral("Assign IP..."));
    btnAssignSuggested->hide();

    btnReset = named<QPushButton>("btnReset", QStringLiteral("Factory Reset"));
    btnChangeIP = named<QPushButton>("btnChangeIP", QStringLiteral("Change IP Address"));
    btnOK = named<QPushButton>("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));
    EnableChoice(false);

    auto *list = new QVBoxLayout;
    list->addWidget(Label1);
    list->addWidget(lbxIPList);
    list->addWidget(lblNotFound);
    list->addWidget(lblAdvice);
    list->addWidget(btnAssignSuggested, 0, Qt::AlignLeft);
    list->addStretch();
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnOK, btnCancel, btnReset, btnChangeIP}) {
        b->setMinimumWidth(120); // wider where the font needs it: no text is cut
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addLayout(buttons);
    // The fixed size follows the layout, so the dialog grows when the advice or its button
    // appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Wraps a handler in Guarded(), so that an exception, such as the one for a module that cannot
    // be reached, ends in the general error report.
    auto guarded = [](auto f) { return [f] { Guarded(f); }; };
    connect(lbxIPList, &QListWidget::itemClicked, this, guarded([this] { lbxIPListClick(); }));
    // Keys select as clicks do; the focus alone (which makes the first line current) does not.
    connect(lbxIPList, &QListWidget::itemSelectionChanged, this, guarded([this] { lbxIPListClick(); }));
    connect(lbxIPList, &QListWidget::itemDoubleClicked, this, guarded([this] { lbxIPListDblClick(); }));
    connect(btnReset, &QPushButton::clicked, this, guarded([this] { btnResetClick(); }));
    connect(btnChangeIP, &QPushButton::clicked, this, guarded([this] { btnChangeIPClick(); }));
    connect(btnAssignSuggested, &QPushButton::clicked, this, guarded([this] { btnAssignSuggestedClick(); }));
    connect(btnOK, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// Defined here, where core/XPort.h is included: unique_ptr needs the complete TXPort to delete it.
TXPortListDlg::~TXPortListDlg() = default;

void TXPortListDlg::SetServices(TUiServices *ui, TProgress *progress, TAssignIPDlg *assign)
{
    Ui = ui;
    Progress = progress;
    AssignDlg = assign;
}

void TXPortListDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TXPortListDlg::FormShow()
{
    XPort = std::make_unique<TXPort>();
    Search();
}

void TXPortListDlg::done(int result)
{
    // The window's messages run during the wait for a restarting module; a close then would
    // take the client away from under it. The list shows the module again soon after.
    if (Busy)
        return;
    // Only the client goes; the list keeps its lines and selection, because the caller reads
    // SelectedIP() after exec() has returned.
    XPort.reset();
    QDialog::done(result);
}

void TXPortListDlg::EnableChoice(bool enable)
{
    btnOK->setEnabled(enable);
    btnReset->setEnabled(enable);
    btnChangeIP->setEnabled(enable);
}

void TXPortListDlg::Search()
{
    int found = 0;
    {
        TWaitCursor wait;
        found = XPort->FindDevices();
        lbxIPList->clear();
        if (found > 0)
            lbxIPList->addItems(XPort->FoundDevices);
        lbxIPList->setVisible(found > 0);
        lblNotFound->setVisible(found == 0);
    }
    // New lines carry no selection, so there is nothing yet for the buttons to act on.
    EnableChoice(false);

    // Beside the list: why nothing answered, or why a module that did cannot be reached.
    Advice = ExplainSearch(XPort->Scope, XPort->Found);
    lblAdvice->setText(Advice.Lines.join(QLatin1Char('\n')));
    lblAdvice->setVisible(!Advice.IsEmpty());
    // The offer needs both a module to assign to and the dialog that does it.
    btnAssignSuggested->setVisible(!Advice.AssignMac.isEmpty() && AssignDlg);
}

namespace {
// Goes by the selection, not the current item: the focus alone makes a line current without the
// user having chosen it.
const QListWidgetItem *selectedLine(const QListWidget *list)
{
    const auto items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}
} // namespace

QString TXPortListDlg::SelectedIP() const
{
    const QListWidgetItem *item = selectedLine(lbxIPList);
    if (!item)
        return {};
    return item->text().section(QLatin1Char(' '), 0, 0);
}

QString TXPortListDlg::SelectedMAC() const
{
    const QListWidgetItem *item = selectedLine(lbxIPList);
    if (!item)
        return {};
    const QString line = item->text();
    const qsizetype open = line.indexOf(QLatin1Char('('));
    // 17 characters are six pairs of hex digits with five separators: 6 * 2 + 5. A line without a
    // bracket gives an empty text.
    return open < 0 ? QString() : line.mid(open + 1, 17);
}

void TXPortListDlg::lbxIPListClick()
{
    // A selection taken back (Ctrl+click) leaves no module for OK or the other buttons.
    EnableChoice(selectedLine(lbxIPList) != nullptr);
}

void TXPortListDlg::lbxIPListDblClick()
{
    if (selectedLine(lbxIPList))
        done(Accepted);
}

void TXPortListDlg::btnResetClick()
{
    if (!Ui->AskYesNo(QStringLiteral("This restores the factory default network settings.\rDo you really "
                                     "want to proceed?"),
                      QStringLiteral("QVL-Config-3")))
        return;
    bool restored = false;
    {
        // Set only once the question is answered. The rollback clears it on every way out, a throw
        // included; left set, it would keep the dialog from closing.
        const QScopedValueRollback busy(Busy, true);
        TWaitCursor wait;
        // A module that cannot be reached throws; the general error report shows its text.
        restored = XPort->RestoreFactorySetup(SelectedIP());
        if (restored) {
            // 21 steps of 500 ms, about ten and a half seconds; the step returns false each time,
            // so the wait is not cut short.
            ProgressWait(Progress, QStringLiteral("Restoring Default Network Settings..."),
                         QStringLiteral("Waiting for the module at %1 to restart with its factory settings...")
                             .arg(SelectedIP()),
                         0, 20, [](int) {
                             PausePainted(500);
                             return false;
                         });
            // Still inside the block, so done() cannot destroy XPort while the search uses it.
            Search();
        }
    }
    // After the block, so the message appears with the normal cursor and over a dialog that can be
    // closed again.
    if (!restored)
        Ui->ShowMessage(XPort->FailureText());
}

void TXPortListDlg::ChangeIP(const QString &mac, const QString &suggestedIP)
{
    if (!AssignDlg)
        return;
    AssignDlg->edtMAC->setText(mac);
    // Set even when empty, so a suggestion from an earlier call does not linger.
    AssignDlg->SuggestedIP = suggestedIP;
    if (AssignDlg->exec() == Accepted)
        Search();
}

void TXPortListDlg::btnChangeIPClick() { ChangeIP(SelectedMAC(), QString()); }

// The arguments are references into Advice, which Search() replaces; ChangeIP has finished with
// them by then.
void TXPortListDlg::btnAssignSuggestedClick() { ChangeIP(Advice.AssignMac, Advice.AssignIP); }
