// The search results, IP assignment and network settings dialogs against the simulated network
// module on loopback, through the main window's menu commands.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"
#include "WhileModal.h"
#include "XPortSimThread.h"

#include "core/ConfigSentences.h"
#include "ui/MainForm.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/XportList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Runs the network dialogs from their menu commands against a simulated module and checks three
// sides of the result: what the dialog showed, what the module received and what the main window
// holds afterwards. Rig supplies the module, the recording user interface and a made-up adapter
// table. The menu commands block while their dialog is open, so whileModal takes the command and a
// second function that works the dialog and has to close it. Faults are set in the module before
// the step that should meet them, and its records are read through Run and Get. Expected texts
// carry %p for the port, which withPort fills in.
QByteArray searchReply(quint8 last)
{
    QByteArray r = XPortHeader(XPortCode::SearchReply) + QByteArray(26, '\0');
    r.replace(24, 6, QByteArray::fromHex("00204AC919") + char(last));
    return r;
}

// What a failed exchange with the module says, port filled in: "%p" stands for the module's port.
QStringList withPort(QStringList texts)
{
    // Works on its own copy of the list, so the expected texts of the caller keep their
    // placeholder.
    return texts.replaceInStrings("%p", QString::number(TXPort::DefaultOptions().Port));
}

// Members are built in this order and destroyed in reverse: the main window goes first, while the
// recorder it points to, the module and the isolated settings still exist.
struct Rig {
    TIsolatedSettings settings;
    TXPortSimThread module;
    TRecordingUi ui;
    TMainForm form{&ui};
    Rig()
    {
        form.CreateOtherWindows();
        // No real adapter enters a test: the explanation gets a table, and the search goes to
        // the module's loopback address only.
        TXPort::DefaultOptions().Adapters = [] {
            TAdapter a;
            a.Name = QStringLiteral("eth0");
            ParseIPv4(QStringLiteral("192.168.1.10"), a.Address);
            a.PrefixLength = 24;
            return QList<TAdapter>{a};
        };
        // The address the network settings command connects to, and the value that several tests
        // expect to find unchanged.
        form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    }
    // The store requests the module has accepted, handed over as a copy. An empty list means that
    // no settings were written.
    QList<QByteArray> stores() { return module.Get<QList<QByteArray>>([](SimXPort &s) { return s.Stores; }); }
};

} // namespace

class TestNetworkTools : public QObject {
    Q_OBJECT
private slots:
    void searchListsTwoModulesAndPicksOne()
    {
        Rig rig;
        rig.module.Run([](SimXPort &s) { s.faults().ExtraReplies.append({QHostAddress("127.0.0.2"), searchReply(9)}); });
        // With the edit empty, the address found at the end can only have come from the line
        // picked in the list.
        rig.form.Connection->edtMuxIP->clear();
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       QCOMPARE(dlg->lbxIPList->count(), 2);
                       QCOMPARE(dlg->lbxIPList->item(1)->text(), QStringLiteral("127.0.0.2  (00-20-4A-C9-19-09)"));
                       QVERIFY(!dlg->lbxIPList->isHidden());
                       QVERIFY(dlg->lblNotFound->isHidden());
                       QVERIFY(!dlg->btnOK->isEnabled());
                       // What the list's focus does: the first line current, nothing selected.
                       dlg->lbxIPList->selectionModel()->setCurrentIndex(dlg->lbxIPList->model()->index(0, 0),
                                                                         QItemSelectionModel::NoUpdate);
                       QVERIFY(!dlg->btnOK->isEnabled());
                       // The selection counts, not the current line; otherwise the dialog would
                       // offer a module that the user has not picked.
                       QVERIFY(dlg->SelectedIP().isEmpty());
                       // This does select the line, and the three buttons that act on a module
                       // become available together.
                       dlg->lbxIPList->setCurrentRow(1);
                       QVERIFY(dlg->btnOK->isEnabled() && dlg->btnReset->isEnabled() && dlg->btnChangeIP->isEnabled());
                       QCOMPARE(dlg->SelectedMAC(), QStringLiteral("00-20-4A-C9-19-09"));
                       dlg->btnOK->click();
                   });
        QCOMPARE(rig.form.Connection->edtMuxIP->text(), QStringLiteral("127.0.0.2"));
        QVERIFY(!dlg->XPort); // the client goes with the dialog
    }

    void searchThatFindsNothingExplainsWhy()
    {
        Rig rig;
        // The module keeps running but does not answer searches, so the list stays empty and the
        // explanation takes its place.
        rig.module.Run([](SimXPort &s) { s.faults().SilentSearch = true; });
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       QVERIFY(dlg->lbxIPList->isHidden());
                       QVERIFY(!dlg->lblNotFound->isHidden());
                       QVERIFY(!dlg->btnOK->isEnabled());
                       const QString advice = dlg->lblAdvice->text();
                       // The explanation names the adapters and where the search went, so the user
                       // can see why a module in another network was not found.
                       QVERIFY2(advice.contains("eth0: address 192.168.1.10, mask 255.255.255.0"), qPrintable(advice));
                       QVERIFY(advice.contains("went to 127.0.0.1 only"));
                       dlg->btnCancel->click();
                   });
        // Cancel leaves the address as it was, and finding nothing is explained in the dialog
        // itself, without a message box.
        QCOMPARE(rig.form.Connection->edtMuxIP->text(), QStringLiteral("127.0.0.1"));
        QVERIFY(rig.ui.Messages.isEmpty());
    }

    void unreachableModuleIsOfferedAnAddress()
    {
        Rig rig; // its adapter table has no loopback: the module at 127.0.0.1 lies outside it
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        QStringList assignShown;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       QVERIFY(dlg->lblAdvice->text().contains("answered from 127.0.0.1"));
                       QVERIFY(!dlg->btnAssignSuggested->isHidden());
                       // The assign dialog opens on top of the list, so a second whileModal is
                       // nested in the first. Its function closes the inner dialog, and the list
                       // needs its own Cancel afterwards.
                       whileModal([&] { dlg->btnAssignSuggested->click(); },
                                  [&] {
                                      assignShown << rig.form.Tools->AssignIPDlg->edtMAC->text()
                                                  << rig.form.Tools->AssignIPDlg->edtIP->text();
                                      rig.form.Tools->AssignIPDlg->btnCancel->click();
                                  });
                       dlg->btnCancel->click();
                   });
        // Compared after both dialogs have closed; an empty list would mean that the assign dialog
        // never opened.
        QCOMPARE(assignShown, (QStringList{"00-20-4A-C9-19-08", "192.168.1.200"}));
        // Nothing went to the module that the user did not confirm.
        QVERIFY(rig.module.Get<QList<QByteArray>>([](SimXPort &s) { return s.Assignments; }).isEmpty());
    }

    void factoryReset_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("fault"); // 0 none, 1 refused, 2 module gone after the search
        // Kind and text of the message after the question, joined by a colon. For an error the
        // kind alone is compared, hence the bare "error:".
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stored");
        QTest::newRow("confirmed") << true << 0 << "" << true;
        QTest::newRow("not confirmed") << false << 0 << "" << false;
        QTest::newRow("refused") << true << 1
                                 << "message:Cannot connect to Kestrimo at 127.0.0.1, TCP port %p:\rThe module did not "
                                    "answer as expected"
                                 << false;
        QTest::newRow("unreachable") << true << 2 << "error:" << false;
    }
    void factoryReset()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, fault);
        QFETCH(QString, shown);
        QFETCH(bool, stored);
        Rig rig;
        // Makes the module answer the reset with another code than the program expects. The
        // exchange itself works, so the failure is reported as an unexpected answer and not as a
        // lost connection.
        if (fault == 1)
            rig.module.Run([](SimXPort &s) { s.faults().ResetBlockCode = 0xD4; });
        // Queued before the dialog opens, because the question is asked inside the click on Reset.
        rig.ui.Answers.enqueue(confirmed);
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        int searches = 0;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       dlg->lbxIPList->setCurrentRow(0);
                       // Stopped after the search, so there still is a line to select and the
                       // reset is the first step to fail.
                       if (fault == 2)
                           rig.module.Run([](SimXPort &s) { s.stop(); });
                       dlg->btnReset->click();
                       // Counted while the dialog is still open: one search on opening and, after
                       // a successful reset, a second one.
                       searches = rig.module.Get<int>([](SimXPort &s) { return s.Searches; });
                       dlg->btnCancel->click();
                   });
        // The question is the first message in every row, answered with Yes or No alike. What
        // follows it is collected separately below.
        QCOMPARE(rig.ui.Messages.first().Text,
                 QStringLiteral("This restores the factory default network settings.\rDo you really want to proceed?"));
        QCOMPARE(rig.ui.Messages.first().Caption, QStringLiteral("QVL-Config-3"));
        QStringList after;
        for (const auto &m : rig.ui.Messages.mid(1))
            after << m.Kind + ':' + (m.Kind == "error" ? QString() : m.Text);
        // Without further messages both sides are empty, which covers the confirmed and the
        // unconfirmed row.
        QCOMPARE(after.join('|'), withPort({shown}).first());
        QCOMPARE(rig.stores().size(), stored ? 1 : 0);
        if (stored) {
            QCOMPARE(searches, 2); // the list is searched again after the wait
            QCOMPARE(rig.form.Progress->windowTitle(), QStringLiteral("Restoring Default Network Settings..."));
            // The progress window has to be gone once the wait is over; its title remains and
            // shows that it was used.
            QVERIFY(rig.form.Progress->isHidden());
        }
    }

    void assignInput_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("ip");
        // On refusal this is the object name of the edit that gets the focus.
        QTest::addColumn<QString>("focus"); // empty: accepted
        QTest::newRow("example") << "00-20-4A-C9-19-08" << "127.0.0.50" << "";
        QTest::newRow("no fixed address") << "00-20-4A-C9-19-08" << "0.0.0.0" << "";
        // The same MAC address as above; only the separators differ, and colons are not taken.
        QTest::newRow("colons") << "00:20:4A:C9:19:08" << "127.0.0.50" << "edtMAC";
        QTest::newRow("first byte 0") << "00-20-4A-C9-19-08" << "0.1.2.3" << "edtIP";
        QTest::newRow("network address") << "00-20-4A-C9-19-08" << "10.0.0.0" << "edtIP";
        QTest::newRow("broadcast address") << "00-20-4A-C9-19-08" << "10.0.0.255" << "edtIP";
        QTest::newRow("IP typed wrong") << "00-20-4A-C9-19-08" << "127.0.0" << "edtIP";
    }
    void assignInput()
    {
        QFETCH(QString, mac);
        QFETCH(QString, ip);
        QFETCH(QString, focus);
        Rig rig;
        TAssignIPDlg *dlg = rig.form.Tools->AssignIPDlg;
        int result = -2;
        QString focused;
        bool openAfterOK = false;
        whileModal([&] { rig.form.Tools->miAssignIPClick(); },
                   [&] {
                       // Opened from the menu the dialog knows no module, so the MAC address
                       // starts empty; opened from the list it is filled in, see
                       // changeIPFromTheListFillsTheMAC.
                       QVERIFY(dlg->edtMAC->text().isEmpty());
                       dlg->edtMAC->setText(mac);
                       dlg->edtIP->setText(ip);
                       dlg->btnOK->click();
                       // Refused input leaves the dialog open. This and the focus are noted before
                       // Cancel, which closes a refused dialog so that the menu command can
                       // return.
                       openAfterOK = dlg->isVisible();
                       focused = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
                       if (openAfterOK)
                           dlg->btnCancel->click();
                   });
        result = dlg->result();
        // Read before the branches, so that the refused case can show that no assignment reached
        // the module.
        const auto taken = rig.module.Get<QList<QByteArray>>([](SimXPort &s) { return s.Assignments; });
        if (focus.isEmpty()) {
            QVERIFY(!openAfterOK);
            QCOMPARE(result, int(QDialog::Accepted));
            // The dialog ends by saying where the module is now (no fixed address: where the
            // search finds it).
            QCOMPARE(rig.ui.Texts(), QStringList{QStringLiteral("The network module 00-20-4A-C9-19-08 now has the IP address %1%2")
                                                     .arg(ip == "0.0.0.0" ? "127.0.0.1" : ip,
                                                          ip == "0.0.0.0" ? " (given by the network)." : ".")});
            // Waited for rather than compared once, since the module keeps its record apart from
            // the dialog.
            QTRY_COMPARE(rig.module.Get<int>([](SimXPort &s) { return int(s.Assignments.size()); }), 1);
            quint32 expected = 0;
            ParseIPv4(ip, expected);
            QCOMPARE(rig.module.Get<quint32>([](SimXPort &s) { return s.address(); }), expected);
            QCOMPARE(rig.form.Progress->windowTitle(), QStringLiteral("Assigning IP Address..."));
        } else {
            QVERIFY(openAfterOK);
            QCOMPARE(focused, focus);
            QCOMPARE(rig.ui.Texts(), QStringList{"Invalid MAC or IP address entered"});
            QVERIFY(taken.isEmpty());
        }
    }

    void changeIPFromTheListFillsTheMAC()
    {
        Rig rig;
        TXPortListDlg *list = rig.form.Tools->XPortListDlg;
        QString macShown;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       list->lbxIPList->setCurrentRow(0);
                       // The assign dialog runs inside the list dialog, so closing it returns here
                       // and the list still has to be cancelled.
                       whileModal([&] { list->btnChangeIPClick(); },
                                  [&] {
                                      // Read while the dialog is open, before Cancel.
                                      macShown = rig.form.Tools->AssignIPDlg->edtMAC->text();
                                      rig.form.Tools->AssignIPDlg->btnCancel->click();
                                  });
                       list->btnCancel->click();
                   });
        QCOMPARE(macShown, QStringLiteral("00-20-4A-C9-19-08"));
    }

    void networkSettings_data()
    {
        // An empty entry leaves the edit as the dialog filled it. In the last place "Broadcast"
        // switches to UDP; "TCP" and an empty entry change nothing, as the module starts with TCP.
        QTest::addColumn<QStringList>("typed"); // ip, mask, gateway, port, protocol; empty: as shown
        QTest::addColumn<int>("fault");         // 0 none, 1 module keeps its address, 2 store refused
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("code");   // byte 3 of the store; empty: nothing stored
        QTest::addColumn<QStringList>("main");  // port choice, address, port of the main window afterwards
        // With the address untouched the store carries FA in byte 3; the rows that type an address
        // expect FD. The main window follows the protocol and keeps its address.
        QTest::newRow("protocol only") << QStringList{"", "", "", "", "Broadcast"} << 0 << QStringList{}
                                       << QByteArray("\xFA") << QStringList{"UDP", "127.0.0.1", "10110"};
        QTest::newRow("new address") << QStringList{"127.0.0.5", "255.0.0.0", "", "2000", "TCP"} << 0
                                     << QStringList{} << QByteArray("\xFD")
                                     << QStringList{"TCP", "127.0.0.5", "2000"};
        // The store succeeds and the check afterwards fails. The main window still takes the new
        // address, because that is what the module was told to use.
        QTest::newRow("module not back at the new address")
            << QStringList{"127.0.0.6", "", "", "", ""} << 1
            << QStringList{"Unable to verify network settings!\rCannot connect to Kestrimo at 127.0.0.6, TCP port "
                           "%p:\rConnection refused"}
            << QByteArray("\xFD") << QStringList{"TCP", "127.0.0.6", "10110"};
        QTest::newRow("no fixed address keeps the address edit")
            << QStringList{"0.0.0.0", "", "", "", ""} << 0 << QStringList{} << QByteArray("\xFD")
            << QStringList{"TCP", "127.0.0.1", "10110"};
        // What the window hands on is the address stored, not the text typed.
        QTest::newRow("blanks around the address")
            << QStringList{" 127.0.0.5 ", "", "", " 2000", ""} << 0 << QStringList{} << QByteArray("\xFD")
            << QStringList{"TCP", "127.0.0.5", "2000"};
        // Refusing connections for a second and a half, as while it restarts: the ten attempts
        // are given their time.
        QTest::newRow("module back after a restart")
            << QStringList{"127.0.0.8", "", "", "", ""} << 3 << QStringList{} << QByteArray("\xFD")
            << QStringList{"TCP", "127.0.0.8", "10110"};
        // Nothing was stored: the main window keeps its settings.
        QTest::newRow("store refused") << QStringList{"127.0.0.7", "", "", "2000", ""} << 2
                                       << QStringList{"Cannot connect to Kestrimo at 127.0.0.1, TCP port %p:\rThe "
                                                      "module did not answer as expected"}
                                       << QByteArray()
                                       << QStringList{"TCP", "127.0.0.1", "device"};
    }
    void networkSettings()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, fault);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, code);
        QFETCH(QStringList, main);
        Rig rig;
        // Set before the dialog opens. Fault 3 leaves both flags off and lengthens the restart to
        // 1500 ms, which the attempts to reach the module have to outlast.
        rig.module.Run([&](SimXPort &s) {
            s.faults().KeepAddress = fault == 1;
            s.faults().RefuseStore = fault == 2;
            if (fault == 3)
                s.RestartMs = 1500;
        });
        // Connected to a bare device, which stays silent; its time-out is no part of this test.
        TLoopbackDevice device;
        // The open channel is needed for the last check, that OK closes it after a store and
        // leaves it open after a refusal.
        QVERIFY(ConnectToLoopback(rig.form, device));
        rig.form.Connection->Session->TimeOutTimer->stop();
        rig.form.Connection->CommandState = 0;
        // The device gets its port at run time, so the table holds the word "device". The refused
        // store must leave this port in the main window, not the 2000 that was typed.
        main.replaceInStrings("device", QString::number(device.Port()));
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        QStringList read;
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                   [&] {
                       // Taken before anything is typed: these are the values read from the
                       // module, compared once the dialog has closed.
                       read = {dlg->edtIP->text(), dlg->edtMask->text(), dlg->edtGatewayIP->text(),
                               dlg->edtPort->text(), dlg->rbTCP->isChecked() ? "TCP" : "UDP"};
                       // Filling the edits from the module must not count as a change of the
                       // address by the user.
                       QVERIFY(!dlg->IpEdited);
                       QVERIFY(!dlg->cbUDPMode->isEnabled()); // TCP
                       QLineEdit *edits[] = {dlg->edtIP, dlg->edtMask, dlg->edtGatewayIP, dlg->edtPort};
                       for (int i = 0; i < 4; ++i)
                           if (!typed[i].isEmpty())
                               edits[i]->setText(typed[i]);
                       if (typed[4] == "Broadcast") {
                           // A real click, so that the handlers run as for the user. The dialog
                           // then stands at broadcast, where the destination edit is disabled
                           // because there is no single receiver to enter.
                           dlg->rbUDP->click();
                           QVERIFY(dlg->cbUDPMode->isEnabled() && !dlg->edtDestIP->isEnabled());
                       }
                       dlg->btnOK->click();
                   });
        QCOMPARE(read, (QStringList{"127.0.0.1", "255.0.0.0", "0.0.0.0", "10110", "TCP"}));
        QCOMPARE(rig.ui.Texts(), withPort(shown));
        const QList<QByteArray> stores = rig.stores();
        // Exactly one store for a successful OK, and none when the module refused it.
        QCOMPARE(stores.size(), code.isEmpty() ? 0 : 1);
        if (!code.isEmpty()) {
            QCOMPARE(stores[0].at(3), code.at(0));
            if (typed[4] == "Broadcast")
                QCOMPARE(stores[0].mid(28, 6).toHex(), QByteArray("ffffffffcc01"));
            QCOMPARE(rig.form.Progress->windowTitle(), QStringLiteral("Updating Network Settings..."));
        }
        QCOMPARE((QStringList{rig.form.Connection->cbPort->currentText(), rig.form.Connection->edtMuxIP->text(), rig.form.Connection->edtMuxPort->text()}),
                 main);
        // OK closes the multiplexer's channel; the user connects anew.
        QCOMPARE(rig.form.Connection->ChannelOpen(), code.isEmpty());
    }

    void networkSettingsRefused_data()
    {
        QTest::addColumn<QStringList>("typed"); // ip, mask, port [, directed destination]
        QTest::addColumn<QString>("focus");
        // All on loopback: should a refusal fail, the check after the store stays on this computer.
        QTest::newRow("network address") << QStringList{"127.1.1.0", "255.255.255.0", "10110"} << "edtIP";
        QTest::newRow("broadcast address") << QStringList{"127.1.1.255", "255.255.255.0", "10110"} << "edtIP";
        // A mask of 32 bits leaves no room for a host. The focus goes to the address, while a mask
        // of length 0 is blamed on the mask edit.
        QTest::newRow("full mask") << QStringList{"127.1.1.5", "255.255.255.255", "10110"} << "edtIP";
        QTest::newRow("mask typed wrong") << QStringList{"127.1.1.5", "255.255.0", "10110"} << "edtMask";
        QTest::newRow("port abc") << QStringList{"127.1.1.5", "255.255.255.0", "abc"} << "edtPort";
        QTest::newRow("leading zeros") << QStringList{"127.001.001.005", "255.255.255.0", "10110"} << "edtIP";
        // Above 65535, the highest port there is. Port 0 in the next row is the other end of the
        // range.
        QTest::newRow("port 70000") << QStringList{"127.1.1.5", "255.255.255.0", "70000"} << "edtPort";
        QTest::newRow("port 0") << QStringList{"127.1.1.5", "255.255.255.0", "0"} << "edtPort";
        QTest::newRow("mask of length 0") << QStringList{"127.1.1.5", "0.0.0.0", "10110"} << "edtMask";
        // A fourth entry makes the test switch to UDP with a directed destination. The other three
        // values are valid, so the destination alone causes the refusal.
        QTest::newRow("directed to nobody")
            << QStringList{"127.1.1.5", "255.255.255.0", "10110", "0.0.0.0"} << "edtDestIP";
        QTest::newRow("directed to everybody")
            << QStringList{"127.1.1.5", "255.255.255.0", "10110", "255.255.255.255"} << "edtDestIP";
    }
    void networkSettingsRefused()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, focus);
        Rig rig;
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        QString focused;
        bool stillOpen = false;
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                   [&] {
                       dlg->edtIP->setText(typed[0]);
                       dlg->edtMask->setText(typed[1]);
                       dlg->edtPort->setText(typed[2]);
                       if (typed.size() > 3) {
                           dlg->rbUDP->click();
                           dlg->cbUDPMode->setCurrentIndex(1);
                           // Setting the index in code does not emit activated, which Qt sends for
                           // a choice by the user, so the signal is sent by hand before the
                           // destination is typed.
                           emit dlg->cbUDPMode->activated(1);
                           dlg->edtDestIP->setText(typed[3]);
                       }
                       dlg->btnOK->click();
                       // Noted before Cancel, since the dialog is closed by the time the checks
                       // run.
                       stillOpen = dlg->isVisible();
                       focused = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
                       dlg->btnCancel->click();
                   });
        QVERIFY(stillOpen);
        // The message is the same for every cause, so the focus is what tells the user which edit
        // to correct.
        QCOMPARE(focused, focus);
        QCOMPARE(rig.ui.Texts(), QStringList{"Invalid IP address, network mask or port number entered"});
        QVERIFY(rig.stores().isEmpty()); // nothing the user did not confirm
        QCOMPARE(rig.form.Connection->edtMuxIP->text(), QStringLiteral("127.0.0.1"));
    }

    void untouchedMaskIsStoredAsRead()
    {
        Rig rig;
        rig.module.Run([](SimXPort &s) { s.Setup[10] = 40; }); // no mask the dialog can show
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        QString maskShown;
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); },
                   [&] {
                       maskShown = dlg->edtMask->text();
                       // Changes the port and leaves the mask alone, so the store has a reason of
                       // its own.
                       dlg->edtPort->setText(QStringLiteral("2000"));
                       dlg->btnOK->click();
                   });
        // Typed in, this mask is refused, as networkSettingsRefused shows. Untouched it has to
        // pass, or a module with such a setting could not be changed at all.
        QCOMPARE(maskShown, QStringLiteral("0.0.0.0"));
        const QList<QByteArray> stores = rig.stores();
        QCOMPARE(stores.size(), 1);
        QCOMPARE(int(quint8(stores[0][10])), 40);
        // The port is stored low byte first: 208 in byte 24 and 7 in byte 25 give 208 + 7 * 256 =
        // 2000.
        QCOMPARE(int(quint8(stores[0][24])) | int(quint8(stores[0][25])) << 8, 2000);
    }

    void okDisconnectsAsDisconnectDoes()
    {
        Rig rig;
        TLoopbackDevice device;
        QVERIFY(ConnectToLoopback(rig.form, device));
        // The bare device does not answer, so the time-out is stopped and the state set to idle;
        // otherwise the unanswered reading would get in the way of the steps below.
        rig.form.Connection->Session->TimeOutTimer->stop();
        rig.form.Connection->CommandState = 0;
        // The view filter has switched TAG blocks on in the device.
        rig.form.Monitor->cbViewFilter->setCurrentIndex(2);
        // Called directly, so that the change is handled as if the user had chosen the filter.
        rig.form.Monitor->cbViewFilterChange();
        QTRY_VERIFY(!device.Lines.isEmpty() && device.Lines.last().startsWith("$PZRTOP,C,"));
        // Forgets the sentence that switched the filter on, so the match further down can only
        // come from the disconnect.
        device.Lines.clear();
        TNetworkDlg *dlg = rig.form.Tools->NetworkDlg;
        // Nothing is edited: a plain OK is enough to disconnect.
        whileModal([&] { rig.form.Tools->miNetworkSetupClick(); }, [&] { dlg->btnOK->click(); });
        QVERIFY(!rig.form.Connection->ChannelOpen());
        // The device's own option word went back before the channel closed.
        const QByteArray options = "$" + ConfigCmd::Options(rig.form.Model.Config.Options) + "\r\n";
        // The sentence travels over a socket, so it may arrive after the dialog has closed.
        QTRY_VERIFY(device.Lines.contains(options));
        // The filter is reset in the option word as well as in the box; if the two differed, the
        // next connection would start with a filter that is not shown.
        QCOMPARE(rig.form.OptionWord.ViewFilter, 0);
        QCOMPARE(rig.form.Monitor->cbViewFilter->currentIndex(), 0);
        QVERIFY(!rig.form.Monitor->cbViewFilter->isEnabled());
        QVERIFY(!rig.form.Connection->btnReadConfig->isEnabled());
    }

    void searchListsExactlyTheAdaptersSearched()
    {
        Rig rig;
        // Stand-ins on loopback, each its own network of one; the module on one of them stays silent.
        TXPortSimThread standIn(QHostAddress("127.0.0.3"), rig.module.Port());
        QCOMPARE(standIn.Port(), rig.module.Port());
        // It counts the search but does not reply, so the dialog finds nothing and shows the
        // explanation under test.
        standIn.Run([](SimXPort &s) { s.faults().SilentSearch = true; });
        TXPortOptions &o = TXPort::DefaultOptions();
        // Rig's search goes to fixed addresses; with that list empty, the adapters decide where it
        // goes.
        o.Broadcast.clear();
        o.Adapters = [] {
            QList<TAdapter> list;
            // Name, address and an optional third word: two parts make an adapter that is up,
            // three one that is down.
            for (const char *text : {"eth0 127.0.0.2", "eth1 127.0.0.3", "eth2 127.0.0.4 down"}) {
                const QStringList parts = QString::fromLatin1(text).split(' ');
                TAdapter a;
                a.Name = parts[0];
                ParseIPv4(parts[1], a.Address);
                a.PrefixLength = 32;
                a.Broadcast = a.Address;
                a.Up = parts.size() == 2;
                list << a;
            }
            return list;
        };
        TXPortListDlg *dlg = rig.form.Tools->XPortListDlg;
        QString advice;
        whileModal([&] { rig.form.Tools->miSearchClick(); },
                   [&] {
                       advice = dlg->lblAdvice->text();
                       dlg->btnCancel->click();
                   });
        // The expected text runs from the heading to the word after the list, so an additional
        // adapter at any place in it would fail the check.
        QVERIFY2(advice.contains("were searched:\n  eth0: address 127.0.0.2, mask 255.255.255.255\n"
                                 "  eth1: address 127.0.0.3, mask 255.255.255.255\nCheck"),
                 qPrintable(advice));
        QVERIFY(!advice.contains("eth2"));
        // Shows that the text is true: the listed eth1 was really searched, and once.
        QCOMPARE(standIn.Get<int>([](SimXPort &s) { return s.Searches; }), 1);
        QCOMPARE(rig.module.Get<int>([](SimXPort &s) { return s.Searches; }), 0); // 127.0.0.1 is no adapter here
    }

    void networkSettingsUnreadable_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("silent after the search") << 0 << "No answer within 200 ms";
        // A reply cut to 100 bytes counts as no answer: the program waits for the rest until its
        // time runs out, hence the same text as for silence.
        QTest::newRow("reply cut short") << 1 << "No answer within 200 ms";
        // A stopped module refuses the connection at once, so the reason differs from the
        // time-out.
        QTest::newRow("nobody listens") << 2 << "Connection refused";
    }
    void networkSettingsUnreadable()
    {
        QFETCH(int, fault);
        QFETCH(QString, why);
        Rig rig;
        rig.module.Run([&](SimXPort &s) {
            if (fault == 0)
                s.faults().SilentSetup = true;
            else if (fault == 1)
                s.faults().SetupReplySize = 100;
            else
                s.stop();
        });
        // Keeps the test short, and it is the number quoted in the expected texts, so change both
        // together.
        TXPort::DefaultOptions().ReadTimeoutMs = 200;
        rig.form.Tools->miNetworkSetupClick(); // the dialog closes itself
        // The failure names where the program tried, and why it gave up.
        QCOMPARE(rig.ui.Texts(), withPort({"Cannot connect to Kestrimo at 127.0.0.1, TCP port %p:\r" + why}));
        // Without the module's settings there is nothing to edit: the dialog ends as if cancelled,
        // with OK disabled and nothing stored.
        QCOMPARE(rig.form.Tools->NetworkDlg->result(), int(QDialog::Rejected));
        QVERIFY(!rig.form.Tools->NetworkDlg->btnOK->isEnabled());
        QVERIFY(rig.stores().isEmpty());
    }

    void networkSetupNeedsAnAddress()
    {
        Rig rig;
        rig.form.Connection->edtMuxIP->clear();
        // The menu's own handler brings the command up to date with the address edit.
        rig.form.Tools->miKestrimo3EClick();
        QVERIFY(!rig.form.Tools->miNetworkSetup->isEnabled());
        rig.form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
        // Here the signal is sent instead of calling the handler, which shows that opening the
        // menu leads to the same update. The changed address alone is not relied on to enable the
        // command.
        emit rig.form.Tools->miKestrimo3E->aboutToShow();
        QVERIFY(rig.form.Tools->miNetworkSetup->isEnabled());
    }
};

QVL_TEST_MAIN(TestNetworkTools)
#include "tst_networktools.moc"
