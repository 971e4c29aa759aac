// The tables tried as a careless user and a strange device would: divisors the device holds, keys
// on columns that are switched off, editors open while the window changes under them, questions
// answered in every way, and rows with odd values from the device.
#include "QvlTest.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "core/TableSentences.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

class TestTablesReview : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // ---- divisors ----
    // A divisor the device holds opens whole in the editor and goes back unchanged; what is typed
    // keeps to two digits, and the column shows three.
    void divisorFromDeviceSurvivesItsEditor()
    {
        TRig rig;
        rig.sim.tables().Routing = {{"HCHDG", "02", "150", "02", "255"}, {"GPRMC", "01", "5", "01", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        QCOMPARE(g->Cell(0, 10), QStringLiteral("150"));
        const int threeDigits = QFontMetrics(GridTextFont()).horizontalAdvance(QStringLiteral("255"));
        QVERIFY2(g->columnWidth(10) >= threeDigits + 3, qPrintable(QString::number(g->columnWidth(10))));
        QLineEdit *editor = rig.OpenEditor(g, 0, 10);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("150"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!g->indexWidget(g->model()->index(0, 10)));
        QCOMPARE(g->Cell(0, 10), QStringLiteral("150"));
        QVERIFY(!g->Modified());
        // Typed: two digits at most.
        editor = rig.OpenEditor(g, 1, 10);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("123"));
        QCOMPARE(editor->text(), QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g->Cell(1, 10), QStringLiteral("12"));
        // Three digits typed over the device's three are refused, and say why.
        editor = rig.OpenEditor(g, 0, 10);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("200"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!g->indexWidget(g->model()->index(0, 10)));
        QCOMPARE(g->Cell(0, 10), QStringLiteral("150"));
        QTRY_COMPARE(rig.ui.Texts(), QStringList{QStringLiteral("A divisor typed in has at most 2 digits")});
        rig.form.Tables->btnRouteStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing.value(0).value(2), QStringLiteral("150"));
        QCOMPARE(rig.sim.tables().Routing.value(1).value(2), QStringLiteral("12"));
    }

    // ---- the Modbus read-back ----
    // From "Store List" to the end of the read-back the table is the device's: an edit made
    // meanwhile would vanish with the read-back and leave the table marked unstored.
    void modbusTableRestsDuringReadBack_data()
    {
        QTest::addColumn<bool>("deviceEnds"); // false: the read-back reaches its limit
        QTest::newRow("device sends the list") << true;
        QTest::newRow("read-back limit") << false;
    }
    void modbusTableRestsDuringReadBack()
    {
        QFETCH(bool, deviceEnds);
        TRig rig;
        rig.sim.config().Options |= 1u << OptModbus;
        rig.sim.tables().Modbus = {{"1", "100", "H", "I", "", "0", "C", "C", "ENGINE1", "00"}};
        QVERIFY(rig.Start(&TTableTabs::tabModbus));
        TMainForm &f = rig.form;
        TModbusGrid *g = f.Tables->ModbusGrid;
        f.Tables->btnModbusStore->click();
        QVERIFY(rig.Settled());
        rig.sim.faults().Silent = !deviceEnds;
        QCOMPARE(f.Connection->CommandState, quint8(5));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 5));
        f.Tables->btnModbusAdd->click();
        f.Tables->btnModbusClear->click();
        QCOMPARE(g->Count(), 1);
        QCOMPARE(g->Cell(0, 5), QStringLiteral("0"));
        QVERIFY(!g->Modified());
        if (deviceEnds) {
            QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0; }));
        } else {
            QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 6; }));
            f.Tables->ModbusReadBackTimerTimer();
            QCOMPARE(f.Connection->CommandState, quint8(0));
        }
        // What the device sent back, and nothing else.
        QCOMPARE(g->Count(), deviceEnds ? 1 : 0);
        if (deviceEnds)
            QCOMPARE(rowCells(g, 0), QStringList({"1", "100", "H", "I", "0", "0", "C", "ENGINE1", "C", "00"}));
        QVERIFY(!g->Modified());
        QCOMPARE(f.Tables->btnModbusStore->text(), QStringLiteral("Store List"));
        // The table is the user's again.
        QVERIFY(g->isEnabled() && f.Tables->btnModbusAdd->isEnabled() && f.Tables->btnModbusClear->isEnabled()
                && f.Tables->btnModbusStore->isEnabled());
        if (!deviceEnds)
            f.Tables->btnModbusAdd->click();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 5));
        QCOMPARE(g->Cell(0, 5), QStringLiteral("1"));
        QVERIFY(g->Modified());
    }

    // ---- questions ----
    // The connection is lost while the question about unstored edits waits: the answer then
    // neither starts a read on no connection nor leaves the port list empty.
    void connectionLostWhileAsked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("yes");
        for (const char *p : {"read", "disconnect", "port"})
            for (bool yes : {false, true})
                QTest::addRow("%s, %s", p, yes ? "Yes" : "No") << QString::fromLatin1(p) << yes;
    }
    void connectionLostWhileAsked()
    {
        QFETCH(QString, path);
        QFETCH(bool, yes);
        TRig rig;
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        QTest::mouseClick(f.Tables->RouteGrid->viewport(), Qt::LeftButton, {}, cellCentre(f.Tables->RouteGrid, 0, 2));
        QVERIFY(f.Tables->RouteGrid->Modified());
        rig.ui.Answers.enqueue(yes);
        bool lost = false;
        rig.ui.WhileAsking = [&] {
            rig.sim.stop();
            lost = rig.WaitFor([&] { return !f.Connection->ChannelOpen(); });
        };
        if (path == u"read") {
            f.Connection->btnReadConfig->click();
        } else if (path == u"disconnect") {
            f.Connection->btnConnect->click();
        } else {
            f.Connection->cbPort->setCurrentIndex(1);
            f.Connection->cbPortChange();
        }
        QVERIFY(lost);
        QVERIFY(!f.Connection->ChannelOpen());
        QCOMPARE(f.Connection->CommandState, quint8(0));
        QCOMPARE(f.Connection->btnConnect->text(), QStringLiteral("Connect"));
        QCOMPARE(f.Connection->cbPort->currentIndex(), path == u"port" ? 1 : 2);
        QVERIFY(f.Connection->btnConnect->isEnabled());
        // Nothing waits for a device that is gone.
        if (path == u"read")
            QTest::qWait(f.Connection->Session->TimeOutTimer->interval() + 300);
        f.Connection->NmeaReadTimerTimer();
        QCOMPARE(rig.ui.Texts().size(), 2); // the question and the lost connection
        QVERIFY(rig.ui.Texts().at(1).startsWith(QStringLiteral("The connection to the multiplexer was lost.")));
    }

    // ---- TAG blocks ----
    // A configuration loaded from a file sends its option word: the TAG blocks stay on for the
    // view filter, and a capture ends first instead of running on under a new configuration.
    void loadedConfigurationKeepsTags_data()
    {
        QTest::addColumn<bool>("capture");
        QTest::newRow("view filter") << false;
        QTest::newRow("capture") << true;
    }
    void loadedConfigurationKeepsTags()
    {
        QFETCH(bool, capture);
        TRig rig;
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("boat.ini"));
        f.Files->SaveConfigFile(path);
        QVERIFY(QFile::exists(path));
        if (capture)
            f.Tables->btnRouteCapture->click();
        else
            rig.SetViewFilter(1);
        QVERIFY(rig.Settled());
        QVERIFY(rig.TagsOn());
        f.Files->LoadConfigFile(path);
        QVERIFY(rig.Settled());
        if (capture) {
            // The capture ends first, as it does when the window closes.
            QCOMPARE(f.Tables->btnRouteCapture->text(), QStringLiteral("Capture"));
            QVERIFY(f.ConfigTabs->ControlsEnabled);
        } else {
            QVERIFY(rig.TagsOn());
            rig.SetViewFilter(0);
        }
        QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0; }));
        QVERIFY(rig.Settled());
        QVERIFY(!rig.TagsOn());
        QCOMPARE(rig.sim.config().Options, f.Model.Config.Options);
    }

    // ---- odd rows from the device ----
    // Mask bits that no column shows stay as the device reported them: a Store List without an
    // edit gives the device back its own table, and a merge keeps them too.
    void maskBitsWithoutColumnKept()
    {
        TRig rig;
        rig.sim.tables().Routing = {{"GPRMC", "41", "0", "C8", "255"}, {"GPGGA", "C0", "0", "FF", "7"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        QCOMPARE(g->Count(), 2);
        // Shown: input 1 of the first row, N and SA 7 of the second; no output tick but 1, 2, ST, PC, W.
        QCOMPARE(rowCells(g, 0), QStringList({"1", "0", "0", "0", "0", "0", "0", "", "GPRMC", "", "0", "0", "0", "0", "0"}));
        QCOMPARE(rowCells(g, 1), QStringList({"0", "0", "0", "0", "0", "0", "1", "7", "GPGGA", "", "1", "1", "1", "1", "1"}));
        const QList<QStringList> device = rig.sim.tables().Routing;
        rig.form.Tables->btnRouteStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing, device);
        // A captured input merges into the row and keeps what it held.
        QCOMPARE(g->Add(QStringLiteral("GPRMC"), QString(), 0x02, 0x30, 255, false), 0);
        QCOMPARE(g->Count(), 2);
        TRouteRow row;
        QVERIFY(g->Get(0, row));
        QCOMPARE(int(row.InputMask), 0x43);
        QCOMPARE(int(row.OutputMask), 0xF8);
        // A file's rows, through the window and back.
        TDeviceTables tables;
        TRouteRow fileRow;
        fileRow.Sentence = QStringLiteral("HCHDG");
        fileRow.InputMask = 0x40;
        fileRow.OutputMask = 0x08;
        tables.Routes << fileRow;
        rig.form.Tables->FillGridsFromTables(tables);
        QCOMPARE(rig.form.Tables->TablesFromGrids().Routes.value(0).InputMask, quint8(0x40));
        QCOMPARE(rig.form.Tables->TablesFromGrids().Routes.value(0).OutputMask, quint8(0x08));
    }

    // What a divisor text shows and sends, whatever brings it.
    void divisorCellText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sent");
        QTest::newRow("empty") << "" << "" << 0;
        QTest::newRow("0 is none") << "0" << "" << 0;
        QTest::newRow("00") << "00" << "00" << 0;
        QTest::newRow("7") << "7" << "7" << 7;
        QTest::newRow("leading zero") << "07" << "07" << 7;
        QTest::newRow("255") << "255" << "255" << 255;
        QTest::newRow("256") << "256" << "" << 0;
        QTest::newRow("huge") << "18446744073709551616" << "" << 0;
        QTest::newRow("huge 2") << "99999999999999999999999" << "" << 0;
        QTest::newRow("negative") << "-5" << "" << 0;
        QTest::newRow("plus") << "+5" << "" << 0;
        QTest::newRow("letters") << "x" << "" << 0;
    }
    void divisorCellText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, sent);
        TRouteGrid g;
        QCOMPARE(g.Add(QStringLiteral("GPRMC"), text, 1, 1, 255, true), 0);
        QCOMPARE(g.Cell(0, 10), shown);
        TRouteRow row;
        QVERIFY(g.Get(0, row));
        QCOMPARE(int(row.Divisor), sent);
        // Shown as sent: the cell read back gives the same divisor.
        QCOMPARE(int(RouteDivisorOf(g.Cell(0, 10))), sent);
    }
};

QVL_TEST_MAIN(TestTablesReview)
#include "tst_tables_review.moc"
