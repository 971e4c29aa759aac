// Rows read from the multiplexer with values the grid cannot hold: kept, marked with what the
// device sent, and sent back by "Store List" only after the user has been told which rows.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "ui/file/FileCommands.h"
#include "ui/firmware/FirmwareUpdate.h"
#include "ui/tables/BaseGrid.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTabWidget>

namespace {

// These tests run the program's window against a simulated multiplexer whose tables are filled
// before it connects. The read shortens values that do not fit, and the tests follow such a row
// from the grid's marks through the tab's icon and tooltip to Store List, a saved file and the
// backup before a firmware update. What reached the device is judged by the lines the simulator
// received, and what the user was told by the recorded questions and messages. Each test builds
// its own rig, but they share one data directory, so leftover backups have to be removed first.
enum TTable { tbRoute, tbModbus, tbMob };

} // namespace

class TestCutRows : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

    // A member rather than a local, because QTemporaryDir deletes its directory when destroyed and
    // XDG_DATA_HOME names it for the whole run.
    QTemporaryDir data;

private slots:
    // Qt Test runs this once before the first test, so the variable is set before any rig exists.
    void initTestCase()
    {
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    }
    // Runs before every data row, and cleanup() after it even when a check fails, so the shortened
    // pauses do not outlast a test.
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // Five cases times three answers give 15 rows. Sentences are cut to 10 characters and
    // transducer IDs to 15, while masks keep their low eight bits: hexadecimal 121 becomes 21. A
    // divisor is not shortened but dropped, so 300 is shown as none and sent as 0.
    void cutRowsMarkedAndStoreAsks_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QStringList>("deviceRow");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("sentRow");
        QTest::addColumn<QString>("how"); // "no", "yes" or "deleted"
        // The sent text has to equal a whole received line, because the list's contains() compares
        // complete entries. The Modbus row's tenth value, 00, has no place in it.
        const struct {
            const char *name;
            int table;
            QStringList row;
            const char *cut, *sent;
        } cases[] = {
            {"long sentence", tbRoute, {"GPRMCABCDEF", "01", "0", "21", "255"},
             "sentence GPRMCABCDEF is kept as GPRMCABCDE", "$PZRTFL,C,GPRMCABCDE,01,0,21,255"},
            {"input mask above FF", tbRoute, {"GPRMC", "1FF", "0", "21", "255"}, "input mask 1FF is kept as FF",
             "$PZRTFL,C,GPRMC,FF,0,21,255"},
            {"output mask above FF", tbRoute, {"GPRMC", "01", "0", "121", "255"}, "output mask 121 is kept as 21",
             "$PZRTFL,C,GPRMC,01,0,21,255"},
            {"divisor above 255", tbRoute, {"GPRMC", "01", "300", "21", "255"}, "divisor 300 is kept as none",
             "$PZRTFL,C,GPRMC,01,0,21,255"},
            {"long transducer ID", tbModbus, {"1", "100", "H", "F", "R", "1", "C", "C", "ENGINEROOMTEMP12", "00"},
             "transducer ID ENGINEROOMTEMP12 is kept as ENGINEROOMTEMP1", "$PZRTMB,C,X,1,100,H,F,R,1,C,C,ENGINEROOMTEMP1"},
        };
        for (const auto &c : cases)
            for (const char *how : {"no", "yes", "deleted"})
                QTest::addRow("%s, %s", c.name, how) << c.table << c.row << QString::fromLatin1(c.cut)
                                                     << QString::fromLatin1(c.sent) << QString::fromLatin1(how);
    }
    void cutRowsMarkedAndStoreAsks()
    {
        QFETCH(int, table);
        QFETCH(QStringList, deviceRow);
        QFETCH(QString, cut);
        QFETCH(QString, sentRow);
        QFETCH(QString, how);
        TRig rig;
        // A whole row first, then the one the grid cannot hold.
        if (table == tbRoute)
            rig.sim.tables().Routing = {{"HCHDG", "02", "5", "02", "255"}, deviceRow};
        else
            rig.sim.tables().Modbus = {{"2", "7", "I", "U", "", "0", "P", "B", "OILP", "00"}, deviceRow};
        // The tables must be filled before this call, since the read happens in it. It names the
        // Routing tab for the Modbus cases too; the row count below shows that the Modbus grid is
        // filled as well.
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        TTableTabs &t = *f.Tables;
        TBaseGrid *grid = table == tbRoute ? static_cast<TBaseGrid *>(t.RouteGrid) : t.ModbusGrid;
        TTabSheet *tab = table == tbRoute ? t.tabRouting : t.tabModbus;
        const QString tableName = table == tbRoute ? QStringLiteral("the routing table") : QStringLiteral("the Modbus table");
        auto store = [&] { table == tbRoute ? t.btnRouteStoreClick() : t.btnModbusStoreClick(); };

        // The read keeps the row, marks it with what the device sent, and the tab names it.
        QCOMPARE(grid->Count(), 2);
        QVERIFY(grid->RowCuts(0).isEmpty());
        // Grid rows count from 0 but texts for the user count from 1, so index 1 here is "Row 2"
        // in the tooltip and in the question.
        QCOMPARE(grid->RowCuts(1), QStringList{cut});
        QVERIFY(grid->item(1, 0)->toolTip().contains(cut));
        QVERIFY(grid->item(0, 0)->toolTip().isEmpty());
        const int index = f.PageControl->indexOf(tab);
        QVERIFY(!f.PageControl->tabIcon(index).isNull());
        QVERIFY(f.PageControl->tabToolTip(index).startsWith(QStringLiteral("Rows cut when read from the multiplexer: 2.")));
        // Shortening a value during the read does not count as an edit by the user.
        QVERIFY(!grid->Modified());

        // Lines still arriving from the read would otherwise be counted as sent by the store, so
        // the mark is taken only after they have stopped.
        QVERIFY(rig.Settled());
        qsizetype sentBefore = rig.sim.received().size();
        rig.ui.Clear();
        if (how == u"deleted") {
            // Without the cut row nothing is cut: the store asks nothing.
            grid->setCurrentCell(1, 0);
            // Delete() takes no row, so the cut row has to be made the current one first.
            grid->Delete();
            QVERIFY(grid->CutRows().isEmpty());
            QVERIFY(f.PageControl->tabIcon(index).isNull());
            QVERIFY(f.PageControl->tabToolTip(index).isEmpty());
            store();
            QVERIFY(rig.Questions().isEmpty());
            QVERIFY(rig.Settled());
            // This can only be judged after Settled(), when the store's lines have had time to
            // arrive.
            QVERIFY(!rig.sim.received().mid(sentBefore).contains(sentRow));
            return;
        }
        // The answer has to be queued before the store, because the question is put and answered
        // inside that call.
        rig.ui.Answers.enqueue(how == u"yes");
        store();
        QCOMPARE(rig.Questions(), QStringList{QStringLiteral("Values in %1 were cut when read from the multiplexer:\r"
                                                             "Row 2: %2\rStore List sends the table as it shows it.\r"
                                                             "Do you want to store it?")
                                                  .arg(tableName, cut)});
        QVERIFY(rig.Settled());
        const QStringList sent = rig.sim.received().mid(sentBefore);
        if (how == u"no") {
            // Nothing went out, not even DELETE; the row and its mark stay.
            QCOMPARE(sent.size(), 1);
            QCOMPARE(grid->RowCuts(1), QStringList{cut});
            QVERIFY(!f.PageControl->tabIcon(index).isNull());
            QCOMPARE(f.Connection->CommandState, quint8(0));
            return;
        }
        QVERIFY(sent.contains(sentRow));
        // The row's arrival does not yet end the store. The marks are checked only once
        // CommandState is back at 0.
        QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0; }));
        // The device now holds what the table shows: no mark, and the next store asks nothing.
        QVERIFY(grid->CutRows().isEmpty());
        QVERIFY(f.PageControl->tabIcon(index).isNull());
        // Forgets the first question, so that an empty list below speaks for the second store
        // alone.
        rig.ui.Clear();
        store();
        QVERIFY(rig.Questions().isEmpty());
    }

    // A file saved from such a table holds what the table shows, and says so.
    void saveNamesCutValues()
    {
        TRig rig;
        // Two values of one row are cut here, and each gets a line of its own in the message: mask
        // 101 keeps its low eight bits, 01.
        rig.sim.tables().Routing = {{"HCHDG", "02", "5", "02", "255"}, {"GPRMCABCDEF", "101", "0", "21", "255"}};
        rig.sim.tables().Modbus = {{"1", "100", "H", "F", "R", "1", "C", "C", "ENGINEROOMTEMP12", "00"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cut.ini"));
        rig.ui.Clear();
        rig.form.Files->SaveConfigFile(path);
        // Comparing the whole list demands a single message for both tables, with routing rows
        // first and the values in column order.
        QCOMPARE(rig.ui.Texts(), QStringList{QStringLiteral(
                                     "Values cut when read from the multiplexer were saved as the tables show them:\r"
                                     "Routing table row 2: sentence GPRMCABCDEF is kept as GPRMCABCDE\r"
                                     "Routing table row 2: input mask 101 is kept as 01\r"
                                     "Modbus table row 1: transducer ID ENGINEROOMTEMP12 is kept as ENGINEROOMTEMP1")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The file numbers rows from 0, so the message's row 2 is R1. It was opened without text
        // mode, which keeps the \r\n visible to this check.
        QVERIFY(text.contains("R1=GPRMCABCDE,01,0,21,255\r\n"));
        QVERIFY(text.contains("R0=1,100,H,F,R,1,C,C,ENGINEROOMTEMP1\r\n"));
    }

    // The backup before a firmware update holds the device's configuration whole or is not
    // written: rows cut at the read are not the device's.
    void noBackupOfCutRows_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole rows") << false;
        QTest::newRow("a cut row") << true;
    }
    void noBackupOfCutRows()
    {
        QFETCH(bool, cut);
        // Both data rows use the same folder, and a backup left by the first would spoil the count
        // of the second.
        QDir(ConfigBackup::Folder()).removeRecursively();
        QVERIFY(Backups().isEmpty());
        Rig rig;
        QVERIFY(rig.connect(false, [cut](KestrimoSim &s) {
            s.tables().Routing = {{cut ? "GPRMCABCDEF" : "GPRMC", "01", "0", "21", "255"}};
        }));
        // Makes sure that the read really cut the row, or the missing backup would prove nothing.
        QCOMPARE(rig.form->Tables->RouteGrid->CutRows().size(), cut ? 1 : 0);
        rig.ui.Clear();
        rig.automatic();
        QVERIFY(rig.waitMessages(1));
        // The update succeeds in both cases, and Success is the only text shown: a backup left out
        // neither stops the update nor brings a message.
        QCOMPARE(rig.shown(), QStringList{Success});
        QCOMPARE(Backups().size(), cut ? 0 : 1);
    }
};

QVL_TEST_MAIN(TestCutRows)
#include "tst_cutrows.moc"
