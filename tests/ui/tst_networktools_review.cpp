// The network dialogs tried as a careless user and a hostile module would, against the simulated
// module on loopback.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"
#include "WhileModal.h"
#include "XPortRig.h"
#include "XPortSimThread.h"

#include "core/ConfigSentences.h"
#include "ui/MainForm.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/XportList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using Rig = TXPortRig;

} // namespace

class TestNetworkToolsReview : public QObject {
    Q_OBJECT
private slots:
    // Taking the selection back (Ctrl+click) leaves nothing to choose: OK must not hand an empty
    // address to the main window, nor the other buttons act on no module.
    void deselectedLineDisablesTheChoice()
    {
        Rig rig;
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        bool okAfterSelect = false, okAfterDeselect = true, resetAfterDeselect = true, changeAfterDeselect = true;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       QCOMPARE(dlg->lbxIPList->count(), 1);
                       QListWidget *list = dlg->lbxIPList;
                       const QPoint at = list->visualItemRect(list->item(0)).center();
                       QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                       okAfterSelect = dlg->btnOK->isEnabled();
                       QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
                       QVERIFY(list->selectedItems().isEmpty());
                       okAfterDeselect = dlg->btnOK->isEnabled();
                       resetAfterDeselect = dlg->btnReset->isEnabled();
                       changeAfterDeselect = dlg->btnChangeIP->isEnabled();
                       dlg->btnOK->click(); // a disabled button ignores this
                       if (dlg->isVisible())
                           dlg->btnCancel->click();
                   });
        QVERIFY(okAfterSelect);
        QVERIFY(!okAfterDeselect);
        QVERIFY(!resetAfterDeselect);
        QVERIFY(!changeAfterDeselect);
        QCOMPARE(rig.form.Connection->edtMuxIP->text(), QStringLiteral("127.0.0.1"));
    }

    // The module restarts as soon as it has stored, and with it goes the multiplexer's channel
    // through it: the option word that the view filter changed must reach the device before.
    void viewFilterIsUndoneBeforeTheModuleRestarts_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        // The channel is closed all the same, and the main window says so.
        QTest::newRow("store refused") << true;
    }
    void viewFilterIsUndoneBeforeTheModuleRestarts()
    {
        QFETCH(bool, refused);
        Rig rig;
        rig.module.Run([&](SimXPort &s) { s.faults().RefuseStore = refused; });
        TLoopbackDevice device;
        QVERIFY(ConnectToLoopback(rig.form, device));
        rig.form.Connection->Session->TimeOutTimer->stop();
        rig.form.Connection->CommandState = 0;
        rig.form.Monitor->cbViewFilter->setCurrentIndex(2);
        rig.form.Monitor->cbViewFilterChange();
        QTRY_VERIFY(!device.Lines.isEmpty() && device.Lines.last().startsWith("$PZRTOP,C,"));
        device.Lines.clear();
        const QByteArray options = "$" + ConfigCmd::Options(rig.form.Model.Config.Options) + "\r\n";
        // What was sent before the store is still read; then the connection goes.
        rig.module.Run([&](SimXPort &s) {
            QObject::connect(&s, &SimXPort::changed, &device, [&device, options] {
                // Drops the link either way; a missing option word fails the checks below.
                (void)QTest::qWaitFor([&] { return device.Lines.contains(options); }, 500);
                device.Drop();
            });
        });
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                   [&] {
                       dlg->edtPort->setText(QStringLiteral("2000"));
                       dlg->btnOK->click();
                   });
        QCOMPARE(rig.module.Get<int>([](SimXPort &s) { return int(s.Stores.size()); }), refused ? 0 : 1);
        QVERIFY(!rig.form.Connection->ChannelOpen());
        QTRY_VERIFY(device.Lines.contains(options));
        QCOMPARE(rig.form.OptionWord.ViewFilter, 0);
        QCOMPARE(rig.form.Connection->btnConnect->text(), QStringLiteral("Connect"));
        QVERIFY(!rig.form.Connection->btnReadConfig->isEnabled());
    }

    // The dialogs wait for the restarting module with the window's messages running, so the user
    // can close the dialog (its close button, Alt+F4) in the middle of the wait: what follows the
    // wait must not need what closing took away.
    void closingDuringTheWait_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("network settings") << "network";
        QTest::newRow("factory reset") << "reset";
    }
    void closingDuringTheWait()
    {
        QFETCH(QString, dialog);
        Rig rig;
        rig.ui.Answers.enqueue(true); // yes, reset
        QDialog *shown = nullptr;
        auto closeOnceWaiting = [&](QDialog *dlg) {
            QTimer::singleShot(0, dlg, [dlg] { dlg->close(); });
        };
        if (dialog == "network") {
            TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
            shown = dlg;
            whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                       [&] {
                           dlg->edtPort->setText(QStringLiteral("2000"));
                           closeOnceWaiting(dlg);
                           dlg->btnOK->click();
                           if (dlg->isVisible())
                               dlg->btnCancel->click();
                       });
            QCOMPARE(rig.module.Get<int>([](SimXPort &s) { return int(s.Stores.size()); }), 1);
        } else {
            TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
            shown = dlg;
            whileModal([&] { rig.form.Tools->miSearchClick(); },
                       [&] {
                           dlg->lbxIPList->setCurrentRow(0);
                           closeOnceWaiting(dlg);
                           dlg->btnReset->click();
                           if (dlg->isVisible())
                               dlg->btnCancel->click();
                       });
            QCOMPARE(rig.module.Get<int>([](SimXPort &s) { return s.DefaultBlocks; }), 1);
        }
        QVERIFY(!shown->isVisible());
        QVERIFY(!rig.form.Progress->isVisible());
    }

    // The address typed in the main window is what Network Setup talks to: texts that Qt would
    // read as another address (or fill in) reach no module.
    void networkSetupTakesTheAddressAsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reached");
        QTest::newRow("plain") << "127.0.0.1" << true;
        QTest::newRow("short form") << "127.1" << false;
        QTest::newRow("leading zeros") << "127.000.000.001" << false;
        QTest::newRow("one number") << "2130706433" << false;
    }
    void networkSetupTakesTheAddressAsShown()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reached);
        Rig rig;
        rig.form.Connection->edtMuxIP->setText(typed);
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        bool okEnabled = false;
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                   [&] {
                       okEnabled = dlg->btnOK->isEnabled();
                       if (dlg->isVisible())
                           dlg->btnCancel->click();
                   });
        QCOMPARE(okEnabled, reached);
        QCOMPARE(rig.setupReads(), reached ? 1 : 0);
        QCOMPARE(rig.ui.Texts(), reached ? QStringList{}
                                         : QStringList{QStringLiteral("Cannot connect to Kestrimo at %1, TCP port %2:\r"
                                                                      "\"%1\" is no valid IP address")
                                                           .arg(typed)
                                                           .arg(TXPort::DefaultOptions().Port)});
    }
};

QVL_TEST_MAIN(TestNetworkToolsReview)
#include "tst_networktools_review.moc"
