// Table edits not yet stored in the multiplexer survive every command that would replace the
// grids, unless the user lets them go: loading a file (menu, drop, compare), restoring a backup
// and a firmware update, which reads the device again once it has restarted.
#include "FirmwareRig.h"
#include "QvlTest.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"
#include "ui/file/FileCommands.h"
#include "ui/firmware/FirmwareUpdate.h"
#include "ui/sendlog/SendLog.h"
#include "ui/tables/BaseGrid.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Compared as a whole string, so the line break and the wording must match the program's question
// exactly.
const QString DiscardRouting = QStringLiteral("Changes to the routing table are not stored in the multiplexer.\r"
                                              "Do you want to discard them?");

// The table that goes into each written file. Its single GPZDA route differs from the GPRMC route
// in the simulated device, so the grid shows which of the two it holds.
TDeviceTables FileTables()
{
    TDeviceTables t;
    t.Routes << TRouteRow{QStringLiteral("GPZDA"), 0x02, 0, 0x20, 255};
    return t;
}

// What the simulator received after the first skip lines.
QStringList SentSince(TRig &rig, qsizetype skip)
{
    // Settling first makes sure that sentences still on their way are included. It adds one line
    // of its own to what the simulator received, which the count in the No case allows for.
    return rig.Settled() ? rig.sim.received().mid(skip) : QStringList{QStringLiteral("(not settled)")};
}

} // namespace

// Each test makes an edit in the routing grid, starts a command that would replace the grid, and
// compares grid, file name and sent sentences with what they were. replacingAsksFirst covers every
// path up to the answer, while updateAfterYes follows an accepted update through the restart. The
// user's answers are queued beforehand, so their order must match the order of the questions.
class TestKeepEdits : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // Without a valid folder the path below would be empty and the backups would go to the
        // user's own data folder.
        QVERIFY(dir.isValid());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    }
    // The scale is shared by the whole program, so it is reduced before each test and data row and
    // put back to 1.0 afterwards, also when a check has failed.
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // Four paths with three cases each, plus the refused update, make thirteen rows. Where nothing
    // is edited the answer is No, so an unexpected question would not be accepted by accident.
    void replacingAsksFirst_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("yes");
        for (const char *p : {"load", "drop", "compare", "restore"}) {
            QTest::addRow("%s, No", p) << QString::fromLatin1(p) << true << false;
            QTest::addRow("%s, Yes", p) << QString::fromLatin1(p) << true << true;
            QTest::addRow("%s, nothing edited", p) << QString::fromLatin1(p) << false << false;
        }
        // Yes and nothing edited go on into the update: see updateAfterYes.
        QTest::newRow("update, No") << QStringLiteral("update") << true << false;
    }
    void replacingAsksFirst()
    {
        QFETCH(QString, path);
        QFETCH(bool, edited);
        QFETCH(bool, yes);
        TRig rig;
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        QString file;
        if (path == u"restore") {
            // The backup carries the name and serial number of the connected device, so it is a
            // backup of this very device. The row's tag in the folder name keeps the rows apart.
            TDeviceIdentity id;
            id.DeviceName = f.Model.DeviceName;
            id.SerialNumber = f.Model.SerialNumber;
            file = ConfigBackup::Write(dir.filePath(QStringLiteral("backups-%1").arg(QTest::currentDataTag())),
                                       f.Model.Config, id, FileTables());
        } else {
            // The file name comes from the row's tag: "load, No" becomes "load,_No" and then
            // "load_No.ini", so no row finds the file of another.
            file = dir.filePath(QStringLiteral("%1.ini").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',')));
            TProfileFile profile(file);
            ConfigFile::Write(profile, f.Model.Config, {}, FileTables());
            profile.Save();
        }
        // A real mouse click changes a cell in the first row, so the grid sets its modified mark
        // itself, as it would for a user.
        if (edited)
            QTest::mouseClick(f.Tables->RouteGrid->viewport(), Qt::LeftButton, {}, cellCentre(f.Tables->RouteGrid, 0, 2));
        QCOMPARE(f.Tables->RouteGrid->Modified(), edited);
        const QStringList routeBefore = rowCells(f.Tables->RouteGrid, 0);
        const QString nameBefore = f.Files->ConfigFileName;
        const QString panelBefore = f.StatusPanel(3)->text();
        // The starting count is taken only when nothing is in transit; otherwise late sentences
        // from the connection would be counted as sent by the command.
        QVERIFY(rig.Settled());
        const qsizetype sentBefore = rig.sim.received().size();
        rig.ui.Clear();

        if (path == u"restore")
            rig.ui.Answers.enqueue(true); // the restore's own question comes first
        // For a restore this is the second answer, after the Yes to sending the backup. In the
        // rows without an edit it stays unused.
        rig.ui.Answers.enqueue(yes);
        if (path == u"load") {
            rig.ui.FileNames.enqueue(file);
            f.Files->miLoadConfigClick();
        } else if (path == u"drop") {
            f.SendLog->HandleDroppedFiles({file});
        } else if (path == u"compare") {
            // The flag separates the two uses of the same call: false only loads the chosen file,
            // true restores it to the device as a backup.
            f.Files->LoadChosenFile(file, false);
        } else if (path == u"restore") {
            f.Files->LoadChosenFile(file, true);
        } else {
            f.Firmware->miAutomaticUpdate->trigger();
        }

        const QStringList questions = rig.Questions();
        // The question comes exactly once for an edited grid and not at all otherwise, whichever
        // path was taken.
        QCOMPARE(questions.count(DiscardRouting), edited ? 1 : 0);
        if (path == u"restore")
            QVERIFY(questions.value(0).startsWith(QStringLiteral("Send the backup of")));
        const QStringList sent = SentSince(rig, sentBefore);
        if (edited && !yes) {
            // Everything as it was: the grid, its mark, the file name, and the device.
            QCOMPARE(questions.last(), DiscardRouting);
            QCOMPARE(f.Tables->RouteGrid->Count(), 1);
            QCOMPARE(rowCells(f.Tables->RouteGrid, 0), routeBefore);
            QVERIFY(f.Tables->RouteGrid->Modified());
            QVERIFY(f.Tables->btnRouteStore->text().endsWith(u'*'));
            QCOMPARE(f.Files->ConfigFileName, nameBefore);
            QCOMPARE(f.StatusPanel(3)->text(), panelBefore);
            QCOMPARE(sent.size(), 1); // the rig's own mark
            QCOMPARE(f.Connection->CommandState, quint8(0));
            QVERIFY(f.Connection->ChannelOpen());
            return;
        }
        // The file's table replaced the grid and went to the device.
        QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0; }));
        QCOMPARE(f.Tables->RouteGrid->Count(), 1);
        QCOMPARE(f.Tables->RouteGrid->Cell(0, 9), QStringLiteral("GPZDA"));
        // The sentence follows from the row in FileTables: 0x02 and 0x20 are sent as hexadecimal
        // 02 and 20, while 0 and 255 are sent as decimal numbers.
        QVERIFY(sent.contains(QStringLiteral("$PZRTFL,C,GPZDA,02,0,20,255")));
        // A loaded, dropped or compared file becomes the current configuration file; a restored
        // backup must leave the current name alone.
        QCOMPARE(f.Files->ConfigFileName, path == u"restore" ? nameBefore : file);
    }

    // With Yes the update runs to its end and the restarted device's tables fill the grids.
    void updateAfterYes()
    {
        Rig rig;
        QVERIFY(rig.connect(true, [](KestrimoSim &s) { s.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}}; }));
        TMainForm &f = *rig.form;
        // GPGLL is in neither the device nor the image, so finding GPRMC at the end proves that
        // the grid was filled again from the device. SetCell is followed by an explicit mark, as
        // no user input is involved.
        f.Tables->RouteGrid->SetCell(0, 9, QStringLiteral("GPGLL"));
        f.Tables->RouteGrid->SetModified(true);
        rig.ui.Clear();
        rig.ui.Answers.enqueue(true);
        rig.automatic();
        // The order matters: the unsaved edits are asked about before the update's own question,
        // and both come before the reset.
        QCOMPARE(rig.questions().value(0), DiscardRouting);
        QVERIFY(rig.questions().value(1).startsWith(QStringLiteral("Automatic Update replaces")));
        QCOMPARE(f.Connection->CommandState, quint8(8));
        QTRY_VERIFY_WITH_TIMEOUT(rig.resetSent(), 5000);
        // Both conditions are needed: the state returns to 0 and the controls come back only after
        // the restarted device has been read.
        QVERIFY(QTest::qWaitFor([&] { return f.Connection->CommandState == 0 && f.ConfigTabs->ControlsEnabled; }, 10000));
        QCOMPARE(rig.shown(), QStringList{Success});
        QCOMPARE(f.Tables->RouteGrid->Count(), 1);
        QCOMPARE(f.Tables->RouteGrid->Cell(0, 9), QStringLiteral("GPRMC"));
        QVERIFY(!f.Tables->RouteGrid->Modified());
    }
};

QVL_TEST_MAIN(TestKeepEdits)
#include "tst_keepedits.moc"
