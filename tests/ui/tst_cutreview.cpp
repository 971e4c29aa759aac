// Rows the grids cannot hold, on the paths that read the device outside the window's own read:
// the backup before the update of old firmware, and the grids that read leaves behind.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "ui/file/FileCommands.h"
#include "ui/firmware/FirmwareUpdate.h"
#include "ui/tables/BaseGrid.h"

#include <QDir>
#include <QTemporaryDir>

class TestCutReview : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;
    QTemporaryDir data;

private slots:
    void initTestCase()
    {
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    }
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // Old firmware is read for the backup just before its update: a row cut by that read is not
    // the device's, so no backup is written, and the grids mark the row as the window's read does.
    // What that read put in the grids is the device's: no unstored edits to ask about later.
    void oldFirmwareBackupOfCutRows_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole rows") << false;
        QTest::newRow("a cut row") << true;
    }
    void oldFirmwareBackupOfCutRows()
    {
        QFETCH(bool, cut);
        QDir(ConfigBackup::Folder()).removeRecursively();
        QVERIFY(Backups().isEmpty());
        Rig rig;
        QVERIFY(rig.connect(false));
        // The update does not start, so the grids keep what the read for the backup left.
        rig.form->Connection->btnConnectClick(); // disconnect
        QVERIFY(!rig.form->Connection->ChannelOpen());
        rig.sim.run([cut](KestrimoSim &s) {
            s.identity().FirmwareVersion = QStringLiteral("2.3.0");
            s.identity().Capabilities = 0xA012; // network host port: the update goes over TCP
            s.tables().Routing = {{"HCHDG", "02", "5", "02", "255"},
                                  {cut ? "GPRMCABCDEF" : "GPRMC", "01", "0", "21", "255"}};
            s.bootloader().Faults.NoAnnounce = true;
        });
        rig.ui.Clear();
        rig.ui.Answers.enqueue(true); // the old-firmware question
        rig.form->Connection->btnConnectClick();
        QVERIFY(rig.waitMessages(1));
        QCOMPARE(rig.questions().size(), 1);
        QCOMPARE(Backups().size(), cut ? 0 : 1);
        TBaseGrid *grid = rig.form->Tables->RouteGrid;
        QCOMPARE(grid->Count(), 2);
        QVERIFY(!grid->Modified()); // the device's rows: nothing to ask about before a load
        QCOMPARE(grid->CutRows(), cut ? QList<int>{1} : QList<int>{});
        if (cut)
            QCOMPARE(grid->RowCuts(1), QStringList{QStringLiteral("sentence GPRMCABCDEF is kept as GPRMCABCDE")});
    }
};

QVL_TEST_MAIN(TestCutReview)
#include "tst_cutreview.moc"
