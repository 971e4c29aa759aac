// The NMEA 2000 device list against a bus that misbehaves: reports nobody asked for, answers
// that come late, devices that give no product information; the picker's highlight; rows
// redrawn one at a time; the dialog's size and tooltips. The device is the simulator, a bare
// loopback peer, or nothing at all where the list is fed by hand.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "SimForm.h"
#include "TestEnv.h"

#include "core/Nmea.h"
#include "sim/KestrimoSim.h"
#include "ui/MainForm.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

constexpr quint64 Name5 = 0xC0A0961EE770F2BDull;   // Raymarine display, instance 30
constexpr quint64 Name35 = 0xC078820010E4E819ull;  // Airmar depth, instance 0
constexpr quint64 Name105 = 0xC0A0BE20E76AFCD8ull; // Raymarine converter, instance 32

QByteArray crlf(const QByteArray &line) { return line + "\r\n"; }

void feed(TN2KDeviceList &dl, const QByteArray &line)
{
    const QByteArray l = crlf(line);
    dl.HandleN2KSentence(GetSentenceType(FieldOf(l, 0)), l);
}

QByteArray claim(int address, quint64 name)
{
    return "$QKPGN,00EEFF,06" + QByteArray::number(address, 16).toUpper().rightJustified(2, '0') + ','
        + QByteArray::number(name, 16).toUpper().rightJustified(16, '0');
}

// Address:device text, or address:- for a row without product information.
QStringList listed(const TN2KDeviceList &dl)
{
    QStringList out;
    for (const TDeviceInfo &d : dl.Devices)
        out << QStringLiteral("%1:%2").arg(d.Address).arg(d.HasProductInfo ? d.DeviceText : QStringLiteral("-"));
    return out;
}

QStringList productRequests(const QStringList &received)
{
    QStringList out;
    for (const QString &l : received)
        if (l.startsWith(u"$PZRTNR,126996,"))
            out << l.mid(15);
    return out;
}

bool highlighted(TN2KDeviceList *dl, int row)
{
    return dl->Grid->item(row, 0)->background().color() != QColor(Qt::white);
}

// The main window on the simulator, after a whole configuration read; a scan may take long.
struct SimRig : TSimForm {
    bool WaitFor(const std::function<bool()> &done, int ms = 15000) { return TSimForm::WaitFor(done, ms); }
    bool Scan()
    {
        TN2KDeviceList *dl = form.N2KDeviceList;
        dl->StartScan();
        return WaitFor([dl] { return dl->btnScan->isEnabled(); });
    }
};

// The main window on a bare loopback peer; the list's ticks are driven by hand.
struct BareRig {
    BareRig() { form.CreateOtherWindows(); }
    bool Connect() { return ConnectToLoopback(form, device); }
    void Feed(const QByteArray &line) { form.Connection->DispatchSentence(crlf(line)); }
    TRecordingUi ui;
    TLoopbackDevice device;
    TMainForm form{&ui};
};

} // namespace

class TestN2KList : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    // A report is taken only from an address that claimed and has no product information yet;
    // only the asked address's answer moves the scan on.
    void reportsTaken_data()
    {
        QTest::addColumn<bool>("scanning"); // 5 requested, else idle
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("requested");
        const QStringList before{"35:Depth", "105:-"};
        QTest::newRow("255, nothing asked") << false << QByteArray("$PZRTNP,Ghost,1,255") << before << 255;
        QTest::newRow("255 while 5 asked") << true << QByteArray("$PZRTNP,Ghost,1,255") << before << 5;
        QTest::newRow("unclaimed 9") << true << QByteArray("$PZRTNP,Nine,1,9") << before << 5;
        QTest::newRow("address 252") << true << QByteArray("$PZRTNP,Big,1,252") << before << 5;
        QTest::newRow("no number") << true << QByteArray("$PZRTNP,Odd,1,3x") << before << 5;
        QTest::newRow("35 again") << true << QByteArray("$PZRTNP,Again,1,35") << before << 5;
        QTest::newRow("late 105") << true << QByteArray("$PZRTNP,Conv,2,105")
                                  << QStringList{"35:Depth", "105:Conv"} << 5;
        QTest::newRow("asked 5") << true << QByteArray("$PZRTNP,Disp,3,5")
                                 << QStringList{"35:Depth", "105:-", "5:Disp"} << 200;
        QTest::newRow("early 200") << true << QByteArray("$PZRTNP,Early,4,200")
                                   << QStringList{"35:Depth", "105:-", "200:Early"} << 5;
        QTest::newRow("idle, 200 unlisted") << false << QByteArray("$PZRTNP,Early,4,200") << before << 255;
        QTest::newRow("idle, late 105") << false << QByteArray("$PZRTNP,Conv,2,105")
                                        << QStringList{"35:Depth", "105:Conv"} << 255;
    }
    void reportsTaken()
    {
        QFETCH(bool, scanning);
        QFETCH(QByteArray, report);
        QFETCH(QStringList, rows);
        QFETCH(int, requested);
        TN2KDeviceList dl;
        for (const auto &[a, name] : {std::pair{5, Name5}, {35, Name35}, {105, Name105}, {200, Name5}})
            feed(dl, claim(a, name));
        dl.Devices = {{35, QStringLiteral("Depth"), {}, true}, {105, {}, {}, false}};
        dl.ScanIndex = scanning ? 5 : 251;
        dl.RequestedAddress = scanning ? 5 : 255;
        feed(dl, report);
        QCOMPARE(listed(dl), rows);
        QCOMPARE(dl.RequestedAddress, requested);
        for (int r = 0; r < dl.Grid->rowCount(); ++r)
            QVERIFY(dl.Grid->item(r, 2));
    }

    // Every answer comes after its 500 ms turn: each is still taken, and each device is asked once.
    void lateAnswersLoseNothing()
    {
        SimRig rig;
        rig.sim.n2kBus().FillSynthetic(4);
        rig.sim.n2kBus().ProductInfoDelayMs = 600;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        QVERIFY(rig.Scan());
        QVERIFY(rig.WaitFor([dl] { return dl->Devices.size() == 4 && dl->Devices.last().HasProductInfo; }, 3000));
        QCOMPARE(listed(*dl), (QStringList{"0:GPS 0", "1:GPS 1", "2:GPS 2", "3:GPS 3"}));
        QCOMPARE(dl->Grid->item(3, 1)->text(), QStringLiteral("S000003"));
        QCOMPARE(productRequests(rig.sim.received()), (QStringList{"0", "1", "2", "3"}));
    }

    // Reports nobody asked for (address 255, second copies) add no row and skip no device.
    void unrequestedReports()
    {
        SimRig rig;
        rig.sim.n2kBus().UnrequestedReports = true;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        QVERIFY(rig.Scan());
        QCOMPARE(listed(*dl), (QStringList{"2:E22172", "5:E22172", "7:-", "12:-", "105:E70010"}));
        QCOMPARE(productRequests(rig.sim.received()), (QStringList{"2", "5", "7", "12", "105"}));
        QCOMPARE(dl->Grid->rowCount(), 5);
    }

    // A device that never answers is listed by its NAME, and the routing table's picker takes it.
    void silentDeviceListedAndPicked()
    {
        SimRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        QVERIFY(rig.Scan());
        const int row = 3;
        QCOMPARE(dl->Devices.size(), 5);
        QCOMPARE(int(dl->Devices[row].Address), 12);
        QStringList cells;
        for (int c = 0; c < dl->Grid->columnCount(); ++c)
            cells << dl->Grid->item(row, c)->text();
        QCOMPARE(cells, (QStringList{"no product information", "", "12", "0", "Airmar", "Bottom Depth", "Navigation",
                                     "0", "321561"}));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        g->Add(QStringLiteral("SDDBT"), QString(), 0x80, 0x30, 255, true);
        bool offered = false;
        QTimer::singleShot(0, dl, [&] {
            QTest::mouseClick(dl->Grid->viewport(), Qt::LeftButton, {},
                              dl->Grid->visualRect(dl->Grid->model()->index(row, 0)).center());
            offered = dl->btnOK->isEnabled() && highlighted(dl, row) && dl->lblSelected->text().contains(u"Airmar");
            dl->btnOK->click();
        });
        rig.form.Tables->RouteGridPickSource(0);
        QVERIFY(offered);
        QCOMPARE(g->Cell(0, 8), QStringLiteral("12"));
    }

    // A device that claims once the scan has passed its address is listed when the scan ends.
    void claimBehindTheScanListed()
    {
        BareRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->StartScan();
        dl->ReqTimer->stop();
        rig.Feed(claim(5, Name5));
        rig.Feed(claim(35, Name35));
        dl->ReqTimerTimer(); // ask 5
        rig.Feed("$PZRTNP,Disp,1,5");
        rig.Feed(claim(2, Name105));
        rig.Feed("$PZRTNP,Depth,2,35");
        dl->ReqTimer->stop();
        QVERIFY(dl->btnScan->isEnabled());
        QCOMPARE(listed(*dl), (QStringList{"5:Disp", "35:Depth", "2:-"}));
        QCOMPARE(dl->Grid->item(2, 4)->text(), QStringLiteral("Raymarine"));
    }

    // OK returns the highlighted row; the arrow keys move the highlight; claims leave it; with
    // nothing highlighted OK is off.
    void pickerReturnsWhatItShows_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen"); // -1: OK is off, closed with Cancel
        const QList<int> none;
        QTest::newRow("preset") << 35 << none << 35;
        QTest::newRow("down") << 5 << QList<int>{Qt::Key_Down} << 35;
        QTest::newRow("down down up") << 5 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 35;
        QTest::newRow("down at the end") << 105 << QList<int>{Qt::Key_Down} << 105;
        QTest::newRow("nothing listed at the preset") << 77 << none << -1;
    }
    void pickerReturnsWhatItShows()
    {
        QFETCH(int, preset);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        TN2KDeviceList dl;
        for (const auto &[a, name] : {std::pair{5, Name5}, {35, Name35}, {105, Name105}})
            feed(dl, claim(a, name));
        dl.Devices = {{5, QStringLiteral("Disp"), {}, true}, {35, {}, {}, false}, {105, QStringLiteral("Conv"), {}, true}};
        QStringList seen;
        QTimer::singleShot(0, &dl, [&] {
            seen << (dl.btnOK->isEnabled() ? "OK on" : "OK off");
            dl.Grid->setFocus();
            for (int k : keys)
                QTest::keyClick(dl.Grid, Qt::Key(k));
            // Claims and NAME reports while the picker is open change no highlight.
            feed(dl, claim(35, Name35 | (quint64(7) << 32)));
            feed(dl, claim(150, Name105));
            feed(dl, "$PZRTNC," + QByteArray::number(Name5, 16).toUpper() + ",5");
            QStringList rows;
            for (int r = 0; r < dl.Grid->rowCount(); ++r)
                if (highlighted(&dl, r))
                    rows << QString::number(dl.Devices[r].Address);
            seen << rows.join(u',');
            if (chosen >= 0) {
                seen << QString::number(dl.Grid->currentRow());
                dl.btnOK->click();
            } else {
                seen << (dl.btnOK->isEnabled() ? "OK on" : "OK off");
                dl.btnCancel->click();
            }
        });
        const std::optional<int> got = dl.PickAddress(preset);
        QCOMPARE(got.value_or(-1), chosen);
        if (chosen >= 0) {
            const int row = chosen == 5 ? 0 : chosen == 35 ? 1 : 2;
            QCOMPARE(seen, (QStringList{"OK on", QString::number(chosen), QString::number(row)}));
            QCOMPARE(dl.Grid->item(1, 3)->text(), QStringLiteral("7")); // the claim did reach its row
        } else {
            QCOMPARE(seen, (QStringList{"OK off", "", "OK off"}));
        }
    }

    // A claim or an answer redraws its own row; the rows already listed keep their items.
    void onlyTheChangedRowIsRedrawn()
    {
        BareRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->show();
        dl->StartScan();
        dl->ReqTimer->stop();
        for (const auto &[a, name] : {std::pair{5, Name5}, {35, Name35}, {105, Name105}})
            rig.Feed(claim(a, name));
        dl->ReqTimerTimer(); // ask 5
        rig.Feed("$PZRTNP,Disp,1,5");
        QTRY_COMPARE(dl->Grid->rowCount(), 1); // on screen, new rows come in a few at a time
        const int mark = Qt::UserRole + 7;
        for (int c = 0; c < dl->Grid->columnCount(); ++c)
            dl->Grid->item(0, c)->setData(mark, true);
        rig.Feed("$PZRTNP,Depth,2,35");
        rig.Feed(claim(105, Name105));
        rig.Feed(claim(5, (Name5 & ~(quint64(0xFF) << 32)) | (quint64(9) << 32))); // its own row shows the new instance
        dl->ReqTimer->stop();
        QTRY_COMPARE(dl->Grid->rowCount(), 2);
        for (int c = 0; c < dl->Grid->columnCount(); ++c)
            QVERIFY2(dl->Grid->item(0, c)->data(mark).toBool(), qPrintable(QString::number(c)));
        QCOMPARE(dl->Grid->item(0, 3)->text(), QStringLiteral("9"));
        QCOMPARE(dl->Grid->item(1, 0)->text(), QStringLiteral("Depth"));
        dl->hide();
    }

    // The dialog fits a 1024-pixel-wide screen; long names show whole in their tooltips; the
    // short headings say what they mean.
    void fitsAndExplains()
    {
        TN2KDeviceList dl;
        const QString longDevice = QStringLiteral("Raymarine iTC-5 Instrument Transducer Converter");
        const QString longSerial = QStringLiteral("SN-0720088-REV-B-2016");
        feed(dl, claim(105, Name105));
        dl.Devices = {{105, longDevice, longSerial, true}};
        QTimer::singleShot(0, &dl, [&] { dl.btnOK->click(); });
        dl.ShowInformation();
        QVERIFY2(dl.frameGeometry().width() <= 1024, qPrintable(QString::number(dl.frameGeometry().width())));
        QVERIFY(dl.sizeHint().width() <= 1000);
        QVERIFY(dl.Grid->fontMetrics().horizontalAdvance(longDevice) > dl.Grid->columnWidth(0)); // it is cut
        QCOMPARE(dl.Grid->item(0, 0)->toolTip(), longDevice);
        QCOMPARE(dl.Grid->item(0, 1)->toolTip(), longSerial);
        QCOMPARE(dl.Grid->item(0, 5)->toolTip(), dl.Grid->item(0, 5)->text());
        const QAbstractItemModel *m = dl.Grid->model();
        auto tip = [m](int col) { return m->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString(); };
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("SA"));
        QVERIFY(tip(2).contains(u"Source address"));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("DI"));
        QVERIFY(tip(3).contains(u"Device instance"));
        QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("SI"));
        QVERIFY(tip(7).contains(u"System instance"));
    }
};

QVL_TEST_MAIN(TestN2KList)
#include "tst_n2klist.moc"
