// The network-module tools, the navigation database, the statistics and the about box.
#include "ui/tools/NetworkTools.h"

#include "core/AnswerTable.h"
#include "core/Kestrimo3.h"
#include "core/Nmeadefs.h"
#include "core/Nmea.h"
#include "core/OptionWord.h"
#include "ui/Application.h"
#include "ui/Named.h"
#include "ui/tools/About.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/Database.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/Statistics.h"
#include "ui/tools/XportList.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

// Creates the actions and the sub-menu but no windows: those exist only after CreateWindows, and
// the handlers that open them rely on it. The services are kept as references, so they must
// outlive this object.
TNetworkTools::TNetworkTools(QWidget *window, TUiServices &ui, ILineSender &sender, IChannelInfo &channel,
                             ICommandStates &states, TOptionWord &optionWord, IHostControls &host,
                             IWindowFace &face)
    : QObject(window), FWindow(window), Ui(ui), Sender(sender), Channel(channel), States(states),
      OptionWord(optionWord), Host(host), Face(face)
{
    setObjectName(QStringLiteral("Tools"));
    miShowNavDB = named<QAction>("miShowNavDB", QStringLiteral("Show &Navigation Database"), this);
    miShowNavDB->setVisible(false);
    miStats = named<QAction>("miStats", QStringLiteral("&Show Statistics"), this);
    // A menu is a widget and needs a widget as parent, so it belongs to the window while the
    // actions belong to this object.
    miKestrimo3E = new QMenu(QStringLiteral("&Kestrimo-3E"), window);
    miKestrimo3E->setObjectName(QStringLiteral("miKestrimo3E"));
    miKestrimo3E->menuAction()->setObjectName(QStringLiteral("miKestrimo3EAction"));
    miNetworkSetup = named<QAction>("miNetworkSetup", QStringLiteral("&Network Setup..."), this);
    miSearch = named<QAction>("miSearch", QStringLiteral("&Search..."), this);
    miAssignIP = named<QAction>("miAssignIP", QStringLiteral("&Assign IP..."), this);
    miKestrimo3E->addActions({miNetworkSetup, miSearch, miAssignIP});
    miAbout = named<QAction>("miAbout", QStringLiteral("&About..."), this);
    connect(miShowNavDB, &QAction::triggered, this, GuardedSlot([this] { miShowNavDBClick(); }));
    connect(miStats, &QAction::triggered, this, GuardedSlot([this] { miStatsClick(); }));
    connect(miNetworkSetup, &QAction::triggered, this, GuardedSlot([this] { miNetworkSetupClick(); }));
    connect(miSearch, &QAction::triggered, this, GuardedSlot([this] { miSearchClick(); }));
    connect(miAssignIP, &QAction::triggered, this, GuardedSlot([this] { miAssignIPClick(); }));
    connect(miAbout, &QAction::triggered, this, GuardedSlot([this] { miAboutClick(); }));
}

// The windows are children of FWindow, which deletes them; the QPointer members then turn null
// instead of dangling. Wiring comes last because the search dialog is handed the assign-IP dialog,
// which must exist by then.
void TNetworkTools::CreateWindows(TProgress *progress)
{
    XPortListDlg = new TXPortListDlg(FWindow);
    AboutBox = new TAboutBox(FWindow);
    Stats = new TStats(FWindow);
    NetworkDlg = new TNetworkDlg(FWindow);
    AssignIPDlg = new TAssignIPDlg(FWindow);
    NavDBForm = new TNavDBForm(FWindow);
    ConnectToolWindows(progress);
}

void TNetworkTools::ConnectToolWindows(TProgress *progress)
{
    XPortListDlg->SetServices(&Ui, progress, AssignIPDlg);
    AssignIPDlg->SetServices(&Ui, progress);
    NetworkDlg->SetServices(&Ui, progress);
    AboutBox->SetServices(&Ui);
    // The action's own toggle is the check mark's; the handler acts on the new state.
    miStats->setCheckable(true);
    // Closed by its own button or key: as if the menu command were unticked.
    connect(Stats, &TStats::Closed, this, [this] {
        // With the tick already off there is nothing to undo, so the stop sentence is not sent a
        // second time.
        if (miStats->isChecked()) {
            // Unticking from code does not emit triggered, so the handler is called by hand to
            // send the stop sentence and hide the window.
            miStats->setChecked(false);
            Guarded([this] { miStatsClick(); });
        }
    });
    connect(miKestrimo3E, &QMenu::aboutToShow, this, [this] { Guarded([this] { miKestrimo3EClick(); }); });
}

void TNetworkTools::Register(TAnswerTable &answers)
{
    answers.OnReport(stSTAT, [this](const TReceivedLine &rx) { HandleSTATReport(rx.Line); });
}

void TNetworkTools::HandleSTATReport(const QByteArray &line)
{
    if (!Stats)
        return; // a main window without its other windows, as some tests build it
    // The order is that of the report: field 1 goes to ProcTime, field 4 to CanTX.
    QProgressBar *bars[] = {Stats->ProcTime, Stats->DBUse, Stats->CanRX, Stats->CanTX};
    for (int i = 0; i < 4; ++i) {
        QByteArray field;
        // A missing or empty field leaves its bar at the last value and the loop goes on. A field
        // that is not a number ends the report instead, with the bars before it already updated.
        // On a bar from 0 to 100, a value of 130 shows as 100.
        if (GetField(line, i + 1, field) <= 0)
            continue;
        bool ok = false;
        const int value = field.toInt(&ok);
        if (!ok)
            return;
        // A figure beyond the scale shows as a full bar rather than being dropped.
        bars[i]->setValue(qBound(bars[i]->minimum(), value, bars[i]->maximum()));
    }
}

// Takes one line of the answer to the request sent by miShowNavDBClick. Lines without "R" in field
// 1 are ignored; the others carry an entry in fields 2 to 4.
bool TNetworkTools::HandleDBAnswer(const QByteArray &line)
{
    if (FieldOf(line, 1) != "R")
        return false;
    QByteArray name;
    // An entry without a name marks the end of the list: the timeout started with the request is
    // stopped and true tells the caller that the answer is complete.
    if (GetField(line, 2, name) <= 0) {
        States.StopTimeOut();
        return true;
    }
    // An entry the form refuses is passed to ParameterError, if one is set, and the list still
    // continues with the next line.
    if (NavDBForm && !NavDBForm->AddEntry(QString::fromLatin1(name), QString::fromLatin1(FieldOf(line, 3)),
                             QString::fromLatin1(FieldOf(line, 4))))
        if (ParameterError)
            ParameterError(line);
    return false;
}

void TNetworkTools::miShowNavDBClick()
{
    // State and timeout are set before the request goes out, so that the answer finds them in
    // place.
    States.ForceState(7);
    States.StartTimeOut(QStringLiteral("Multiplexer does not respond"));
    Sender.SendSentence("PZRTDB");
    // The form is kept between uses, so the entries of the previous request have to go.
    NavDBForm->ClearList();
    NavDBForm->show();
}

void TNetworkTools::miStatsClick()
{
    // The tick has already changed when this runs: checked means the user has just asked for the
    // window. The device is told to start or stop reporting along with it.
    if (miStats->isChecked()) {
        if (PlaceBesideMain)
            PlaceBesideMain(Stats);
        Sender.SendSentence("PZRTSTAT,1");
        Stats->show();
    } else {
        Sender.SendSentence("PZRTSTAT,0");
        Stats->hide();
    }
}

// Evaluated at each opening, because a search or a network setup may have changed the address
// since the last one.
void TNetworkTools::miKestrimo3EClick() { miNetworkSetup->setEnabled(!Host.HostAddress().isEmpty()); }

void TNetworkTools::miSearchClick()
{
    // Leaving the search without accepting keeps the present host address.
    if (XPortListDlg->exec() == QDialog::Accepted)
        Host.SetHostAddress(XPortListDlg->SelectedIP());
}

void TNetworkTools::miAssignIPClick()
{
    // The dialog is reused, so the MAC address of the last assignment would otherwise still stand
    // there.
    AssignIPDlg->edtMAC->clear();
    AssignIPDlg->exec();
}

// Runs the setup dialog and, once the module has stored new settings, closes the present
// connection and moves the host controls over to them.
void TNetworkTools::miNetworkSetupClick()
{
    // Must precede exec, as the dialog reads the module at this address while it is being shown.
    NetworkDlg->HostAddress = Host.HostAddress();
    // What the view filter or a route capture changed in the device goes back before the store,
    // as Disconnect does: the module restarts once it has stored, and nothing reaches the device
    // through it any more.
    NetworkDlg->BeforeStore = [this] {
        // Without a filter or a capture there is nothing to put back, and the channel stays open
        // until the dialog has been accepted.
        if (Channel.ChannelOpen() && (OptionWord.ViewFilter > 0 || OptionWord.Capturing()))
            Host.CloseChannel();
    };
    const int result = NetworkDlg->exec();
    // The hook belongs to this one run of the dialog and is removed whatever the result.
    NetworkDlg->BeforeStore = nullptr;
    // Cancel, a failed read and a failed store all end here, with the address, port and protocol
    // choice unchanged.
    if (result != QDialog::Accepted)
        return;
    // Accepted also covers a module that stored but did not answer afterwards. The channel may
    // already have been closed by BeforeStore, in which case CloseDevice is called instead.
    if (Channel.ChannelOpen())
        Host.CloseChannel();
    else
        Host.CloseDevice();
    Host.SetPortChoice(NetworkDlg->rbTCP->isChecked() ? 2 : 1);
    // The all-zero address is no place to connect to, so the host address in use is kept. Any
    // other text is the stored value, which ReadControls wrote back into the field.
    if (NetworkDlg->edtIP->text() != QLatin1String("0.0.0.0"))
        Host.SetHostAddress(NetworkDlg->edtIP->text());
    Host.SetHostPort(NetworkDlg->edtPort->text());
    // Comes last so that the window is brought up to date with the new protocol, address and port
    // together.
    Face.UpdateWindow();
}

void TNetworkTools::miAboutClick()
{
    // The box has a result of its own for clearing the settings; any other way of closing it
    // changes nothing here.
    if (AboutBox->exec() == TAboutBox::ClearSettingsResult) {
        if (ClearSettingsAndClose)
            ClearSettingsAndClose();
    }
}
