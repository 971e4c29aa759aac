// The network tools tell the user what they wait for and how it ended: the progress window names
// its task, the dialog behind it keeps its face, Assign IP says where the module is now.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"
#include "WhileModal.h"
#include "XPortRig.h"
#include "XPortSimThread.h"

#include "core/Pause.h"
#include "ui/MainForm.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/ProgressForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using Rig = TXPortRig;

// What the screen showed while the progress window was up.
struct TSeen {
    QStringList Tasks;
    bool DialogControlsShown = true;
    bool DialogControlsGreyed = true;
    int Samples = 0;
};

} // namespace

class TestNetworkWords : public QObject {
    Q_OBJECT
private slots:
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }
    void assignSaysWhereTheModuleIs_data();
    void assignSaysWhereTheModuleIs();
};

void TestNetworkWords::assignSaysWhereTheModuleIs_data()
{
    QTest::addColumn<bool>("keepAddress");
    QTest::addColumn<QString>("said");
    QTest::newRow("taken") << false << "The network module 00-20-4A-C9-19-08 now has the IP address 127.0.0.60.";
    // A module that never moved: the user learns that, and where the program looked.
    QTest::newRow("not taken") << true
                               << "The network module 00-20-4A-C9-19-08 was given the IP address 127.0.0.60 but does "
                                  "not answer there yet.\rCannot connect to Kestrimo at 127.0.0.60, TCP port %p:\r"
                                  "Connection refused";
}

void TestNetworkWords::assignSaysWhereTheModuleIs()
{
    QFETCH(bool, keepAddress);
    QFETCH(QString, said);
    Rig rig;
    said.replace("%p", QString::number(TXPort::DefaultOptions().Port));
    rig.module.Run([&](SimXPort &s) { s.faults().KeepAddress = keepAddress; });
    TAssignIPDlg *dlg = rig.form.Tools->AssignIPDlg;
    TProgress *progress = rig.form.Progress;
    TSeen seen;
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!progress->isVisible())
            return;
        ++seen.Samples;
        if (!seen.Tasks.contains(progress->lblTask->text()))
            seen.Tasks << progress->lblTask->text();
        for (QWidget *w : {static_cast<QWidget *>(dlg->edtMAC), static_cast<QWidget *>(dlg->edtIP),
                           static_cast<QWidget *>(dlg->btnOK)}) {
            seen.DialogControlsShown = seen.DialogControlsShown && w->isVisible();
            seen.DialogControlsGreyed = seen.DialogControlsGreyed && !w->isEnabled();
        }
    });
    sampler.start();
    whileModal([&] { rig.form.Tools->miAssignIPClick(); },
               [&] {
                   dlg->edtMAC->setText("00-20-4A-C9-19-08");
                   dlg->edtIP->setText("127.0.0.60");
                   dlg->btnOK->click();
               });
    sampler.stop();
    QVERIFY(seen.Samples > 0);
    QCOMPARE(seen.Tasks, QStringList{"Waiting for 00-20-4A-C9-19-08 to restart with its new address..."});
    QVERIFY(seen.DialogControlsShown);
    QVERIFY(seen.DialogControlsGreyed);
    // Given back afterwards.
    QVERIFY(dlg->edtMAC->isEnabled() && dlg->btnOK->isEnabled());
    QCOMPARE(rig.ui.Texts(), QStringList{said});
}

QVL_TEST_MAIN(TestNetworkWords)
#include "tst_networkwords.moc"
