// The NMEA 2000 device list as a hostile bus and a keyboard user meet it: a different device
// taking an address that is already listed, the picker opened on an address nobody holds.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/Nmea.h"
#include "sim/KestrimoSim.h"
#include "ui/MainForm.h"
#include "ui/tools/N2K.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

constexpr quint64 Name5 = 0xC0A0961EE770F2BDull;  // Raymarine display, instance 30
constexpr quint64 Name35 = 0xC078820010E4E819ull; // Airmar depth, instance 0

void feed(TN2KDeviceList &dl, const QByteArray &line)
{
    const QByteArray l = line + "\r\n";
    dl.HandleN2KSentence(GetSentenceType(FieldOf(l, 0)), l);
}

QByteArray claim(int address, quint64 name)
{
    return "$QKPGN,00EEFF,06" + QByteArray::number(address, 16).toUpper().rightJustified(2, '0') + ','
        + QByteArray::number(name, 16).toUpper().rightJustified(16, '0');
}

} // namespace

class TestN2KListReview : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    // Another device claiming a listed address does not inherit the product information of the
    // one that held it; the same device with a new instance keeps it.
    void addressTakenOver_data()
    {
        QTest::addColumn<quint64>("newName");
        QTest::addColumn<bool>("viaNC");
        QTest::addColumn<QString>("device");
        QTest::newRow("other device, claim") << Name35 << false << QStringLiteral("no product information");
        QTest::newRow("other device, PZRTNC") << Name35 << true << QStringLiteral("no product information");
        QTest::newRow("new instance") << ((Name5 & ~(quint64(0xFF) << 32)) | (quint64(3) << 32)) << false
                                      << QStringLiteral("E22172");
        QTest::newRow("new system instance") << (Name5 ^ (quint64(0xF) << 56)) << true << QStringLiteral("E22172");
    }
    void addressTakenOver()
    {
        QFETCH(quint64, newName);
        QFETCH(bool, viaNC);
        QFETCH(QString, device);
        TN2KDeviceList dl;
        feed(dl, claim(5, Name5));
        dl.Devices = {{5, QStringLiteral("E22172"), QStringLiteral("1110717"), true}};
        dl.ClearDevices(); // the grid from Devices, as after a scan
        feed(dl, claim(5, Name5));
        dl.Devices = {{5, QStringLiteral("E22172"), QStringLiteral("1110717"), true}};
        QTimer::singleShot(0, &dl, [&] { dl.btnOK->click(); });
        dl.ShowInformation(); // fills the grid
        if (viaNC)
            feed(dl, "$PZRTNC," + QByteArray::number(newName, 16).toUpper().rightJustified(16, '0') + ",5");
        else
            feed(dl, claim(5, newName));
        QCOMPARE(dl.Grid->item(0, 0)->text(), device);
        // The new holder's answer, when it comes, fills the row in.
        feed(dl, "$PZRTNP,DEPTH,42,5");
        QCOMPARE(dl.Grid->item(0, 0)->text(), device == u"E22172" ? device : QStringLiteral("DEPTH"));
    }

    // Opened on an address that nobody holds, the picker highlights nothing, also once the
    // keyboard focus comes to the grid; the user's Down then picks the first row.
    void focusAloneChoosesNothing()
    {
        TN2KDeviceList dl;
        feed(dl, claim(5, Name5));
        feed(dl, claim(35, Name35));
        dl.Devices = {{5, QStringLiteral("Disp"), {}, true}, {35, QStringLiteral("Depth"), {}, true}};
        QStringList seen;
        QTimer::singleShot(0, &dl, [&] {
            dl.btnOK->setFocus(Qt::TabFocusReason);
            dl.Grid->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            seen << (dl.btnOK->isEnabled() ? "OK on" : "OK off") << QString::number(dl.SelectedAddress);
            QTest::keyClick(dl.Grid, Qt::Key_Down);
            seen << QString::number(dl.SelectedAddress);
            dl.btnCancel->click();
        });
        QCOMPARE(dl.PickAddress(77), std::nullopt);
        QCOMPARE(seen, (QStringList{"OK off", "77", "5"}));
    }

    // The link lost in the middle of a scan: the scan stops; after a new connection a scan lists
    // every device again, and "Refresh" clicked twice in a row lists each device once.
    void scanAfterLostLink()
    {
        TRecordingUi ui;
        KestrimoSim sim;
        TMainForm form{&ui};
        form.CreateOtherWindows();
        const quint16 port = sim.startTcp(0);
        QVERIFY(port);
        auto connect = [&] {
            ConnectNetwork(form, 2, port);
            return form.Connection->ChannelOpen()
                && QTest::qWaitFor([&] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; }, 10000);
        };
        auto waitFor = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor([&] {
                form.Connection->NmeaReadTimerTimer();
                return done();
            }, 15000);
        };
        TN2KDeviceList *dl = form.N2KDeviceList;
        QVERIFY(connect());
        dl->StartScan();
        QVERIFY(waitFor([dl] { return dl->RequestedAddress != 255; }));
        form.Connection->btnConnectClick();
        QVERIFY(!form.Connection->ChannelOpen());
        QVERIFY(waitFor([dl] { return !dl->ReqTimer->isActive(); }));
        QVERIFY(connect());
        QVERIFY(dl->Devices.isEmpty());
        dl->StartScan();
        dl->StartScan();
        QVERIFY(waitFor([dl] { return dl->btnScan->isEnabled(); }));
        QStringList rows;
        for (const TDeviceInfo &d : dl->Devices)
            rows << QString::number(d.Address);
        QCOMPARE(rows, (QStringList{"2", "5", "7", "12", "105"}));
        QCOMPARE(dl->Grid->rowCount(), 5);
    }
};

QVL_TEST_MAIN(TestN2KListReview)
#include "tst_n2klist_review.moc"
