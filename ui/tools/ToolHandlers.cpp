// The main window's network, database, statistics and about tools.
#include "ui/MainForm.h"

#include "core/Kestrimo3.h"
#include "core/Nmea.h"
#include "ui/Application.h"
#include "ui/tools/About.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/Database.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/Statistics.h"
#include "ui/tools/XportList.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

void TMainForm::ConnectToolWindows()
{
    XPortListDlg->SetServices(Ui, Progress, AssignIPDlg);
    AssignIPDlg->SetServices(Ui, Progress);
    NetworkDlg->SetServices(Ui, Progress);
    AboutBox->SetServices(Ui);
    // The action's own toggle is the check mark's; the handler acts on the new state.
    miStats->setCheckable(true);
    // Closed by its own button or key: as if the menu command were unticked.
    connect(Stats, &TStats::Closed, this, [this] {
        if (miStats->isChecked()) {
            miStats->setChecked(false);
            Guarded([this] { miStatsClick(); });
        }
    });
    connect(miKestrimo3E, &QMenu::aboutToShow, this, [this] { Guarded([this] { miKestrimo3EClick(); }); });
}

void TMainForm::HandleSTATReport(const QByteArray &line)
{
    if (!Stats)
        return; // a main window without its other windows, as some tests build it
    QProgressBar *bars[] = {Stats->ProcTime, Stats->DBUse, Stats->CanRX, Stats->CanTX};
    for (int i = 0; i < 4; ++i) {
        QByteArray field;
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

bool TMainForm::HandleDBAnswer(const QByteArray &line)
{
    if (FieldOf(line, 1) != "R")
        return false;
    QByteArray name;
    if (GetField(line, 2, name) <= 0) {
        TimeOutTimer->stop();
        return true;
    }
    if (NavDBForm && !NavDBForm->AddEntry(QString::fromLatin1(name), QString::fromLatin1(FieldOf(line, 3)),
                             QString::fromLatin1(FieldOf(line, 4))))
        ParameterError(line);
    return false;
}

void TMainForm::miShowNavDBClick()
{
    CommandState = 7;
    PendingTimeoutMessage = QStringLiteral("Multiplexer does not respond");
    TimeOutTimer->start();
    SendSentence("PZRTDB");
    NavDBForm->ClearList();
    NavDBForm->show();
}

void TMainForm::miStatsClick()
{
    if (miStats->isChecked()) {
        if (Traffic)
            Traffic->PlaceBesideMain(Stats);
        else
            Stats->move(pos().x() + frameGeometry().width(), pos().y());
        SendSentence("PZRTSTAT,1");
        Stats->show();
    } else {
        SendSentence("PZRTSTAT,0");
        Stats->hide();
    }
}

void TMainForm::miKestrimo3EClick() { miNetworkSetup->setEnabled(!edtMuxIP->text().isEmpty()); }

void TMainForm::miSearchClick()
{
    if (XPortListDlg->exec() == QDialog::Accepted)
        edtMuxIP->setText(XPortListDlg->SelectedIP());
}

void TMainForm::miAssignIPClick()
{
    AssignIPDlg->edtMAC->clear();
    AssignIPDlg->exec();
}

void TMainForm::miNetworkSetupClick()
{
    NetworkDlg->HostAddress = edtMuxIP->text();
    // What the view filter or a route capture changed in the device goes back before the store,
    // as Disconnect does: the module restarts once it has stored, and nothing reaches the device
    // through it any more.
    NetworkDlg->BeforeStore = [this] {
        if (ChannelOpen() && (OptionWord.ViewFilter > 0 || OptionWord.Capturing()))
            CloseChannel();
    };
    const int result = NetworkDlg->exec();
    NetworkDlg->BeforeStore = nullptr;
    if (result != QDialog::Accepted)
        return;
    if (ChannelOpen())
        CloseChannel();
    else
        Device->Close();
    cbPort->setCurrentIndex(NetworkDlg->rbTCP->isChecked() ? 2 : 1);
    if (NetworkDlg->edtIP->text() != QLatin1String("0.0.0.0"))
        edtMuxIP->setText(NetworkDlg->edtIP->text());
    edtMuxPort->setText(NetworkDlg->edtPort->text());
    UpdateWindow();
}

void TMainForm::miAboutClick()
{
    if (AboutBox->exec() == TAboutBox::ClearSettingsResult) {
        ClearSettingsOnClose = true;
        close();
    }
}
