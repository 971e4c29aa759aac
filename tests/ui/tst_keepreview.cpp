// Loads that end without taking the file, and connections lost while the question about unstored
// table edits waits: nothing of the file is taken.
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
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Runs the main form against a simulated multiplexer and starts loads, a restore or an update that
// must come to nothing. Both tests first call prepare(), which leaves a file name in use and one
// routing edit unstored, so that the next action has to ask about discarding. Answers and file
// names are queued in rig.ui before the action starts, because the dialogs are answered from those
// queues. One test then lets the file itself fail, the other stops the simulator from inside the
// question, and both compare the form with what prepare() left.
const QString DiscardRouting = QStringLiteral("Changes to the routing table are not stored in the multiplexer.\r"
                                              "Do you want to discard them?");

// WriteOnly truncates, so an earlier file of that name is replaced. A short write counts as a
// failure, and f closes on return, so the text is on disk before a load reads it.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class TestKeepReview : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;
    // One directory serves the whole run, so file names must carry the test row to keep the rows
    // apart.
    QTemporaryDir dir;

    // A routing row edited and not stored, and a file name in use, as a user would have them.
    bool prepare(TRig &rig, const QString &name)
    {
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        if (!rig.Start(&TTableTabs::tabRouting))
            return false;
        TMainForm &f = rig.form;
        TDeviceTables tables;
        tables.Routes << TRouteRow{QStringLiteral("GPRMC"), 0x01, 0, 0x20, 255};
        TProfileFile profile(name);
        // The file repeats the current configuration and the simulator's own route, so loading it
        // puts a file name in use without bringing in other values.
        ConfigFile::Write(profile, f.Model.Config, {}, tables);
        profile.Save();
        rig.ui.FileNames.enqueue(name);
        f.Files->miLoadConfigClick();
        if (f.Files->ConfigFileName != name || !rig.WaitFor([&] { return f.Connection->CommandState == 0; }))
            return false;
        // The edit has to follow the load: made before it, the edit would itself bring up the
        // question about unstored edits.
        QTest::mouseClick(f.Tables->RouteGrid->viewport(), Qt::LeftButton, {}, cellCentre(f.Tables->RouteGrid, 0, 2));
        return f.Tables->RouteGrid->Modified() && rig.Settled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Qt takes its data location from this variable on Linux, so what is stored there lands in
        // the temporary directory. It must be set before the first TRig builds a form.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    }
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // After a Yes the file turns out not to load: nothing of it is taken or sent, and the edits
    // stay, still marked as unstored.
    void fileNotTakenAfterYes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text"); // empty: no file
        const QByteArray notes = "[Notes]\r\nBoat=Saga\r\n";
        for (const char *p : {"load", "drop", "compare"}) {
            QTest::addRow("%s, no such file", p) << QString::fromLatin1(p) << QByteArray();
            QTest::addRow("%s, no configuration", p) << QString::fromLatin1(p) << notes;
            // The text "bad row" is a marker, not file content: the test builds that file itself.
            QTest::addRow("%s, bad routing row", p) << QString::fromLatin1(p) << QByteArray("bad row");
        }
    }
    void fileNotTakenAfterYes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        TRig rig;
        // "load, no such file" becomes load_no_such_file, which gives each row a plain file name
        // of its own.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
        const QString name = dir.filePath(tag + QStringLiteral("-boat.ini"));
        QVERIFY(prepare(rig, name));
        TMainForm &f = rig.form;
        const QString file = dir.filePath(tag + QStringLiteral(".ini"));
        if (text == "bad row") {
            TProfileFile profile(file);
            ConfigFile::Write(profile, f.Model.Config, {}, {});
            profile.Save();
            // Save() has to come first, since the raw append extends the saved file. The row's
            // second field, 1FF, needs nine bits where the good row has 01. The QFile closes at
            // the end of this block, so the row is written out before the load starts.
            QFile add(file);
            QVERIFY(add.open(QIODevice::Append));
            add.write("[Filter/Routing]\r\nR0=GPRMC,1FF,0,30,255\r\n");
        } else if (!text.isEmpty()) {
            QVERIFY(writeText(file, text));
        }
        const QStringList rowBefore = rowCells(f.Tables->RouteGrid, 0);
        const qsizetype sentBefore = rig.sim.received().size();
        // Drops what prepare() recorded, so that the questions and texts counted below belong to
        // this load alone.
        rig.ui.Clear();
        rig.ui.Answers.enqueue(true);
        if (path == u"load") {
            rig.ui.FileNames.enqueue(file);
            f.Files->miLoadConfigClick();
        } else if (path == u"drop") {
            f.SendLog->HandleDroppedFiles({file});
        } else {
            f.Files->LoadChosenFile(file, false);
        }
        QCOMPARE(rig.Questions(), QStringList{DiscardRouting});
        QCOMPARE(rig.ui.Texts().size(), 2); // the question and why the file was not taken
        QCOMPARE(rowCells(f.Tables->RouteGrid, 0), rowBefore);
        QVERIFY(f.Tables->RouteGrid->Modified());
        QVERIFY(f.Tables->btnRouteStore->text().endsWith(u'*'));
        // Settled() has to run before the count, because it sends the one extra line allowed for.
        // A line sent by the load would raise the total above sentBefore + 1.
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.received().size(), sentBefore + 1); // the rig's own mark
    }

    // The connection goes while the question waits: a Yes then loads, restores or updates nothing.
    void connectionLostWhileAsked_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"load", "drop", "restore", "update"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void connectionLostWhileAsked()
    {
        QFETCH(QString, path);
        TRig rig;
        const QString name = dir.filePath(QStringLiteral("lost-%1-boat.ini").arg(path));
        QVERIFY(prepare(rig, name));
        TMainForm &f = rig.form;
        QString file = dir.filePath(QStringLiteral("lost-%1.ini").arg(path));
        TDeviceConfig other = f.Model.Config;
        // Picks a value that differs from the current one whatever that is: 4 gives 3, 0 gives 4.
        // With the GPZDA route below, a file taken by mistake would show.
        other.BaudIn1 = other.BaudIn1 == 4 ? 3 : 4;
        TDeviceTables tables;
        tables.Routes << TRouteRow{QStringLiteral("GPZDA"), 0x02, 0, 0x20, 255};
        if (path == u"restore") {
            TDeviceIdentity id;
            id.DeviceName = f.Model.DeviceName;
            id.SerialNumber = f.Model.SerialNumber;
            // The backup is written under the identity of the connected device, and Write()
            // returns the path to use from here on.
            file = ConfigBackup::Write(dir.filePath(QStringLiteral("lost-backups")), other, id, tables);
        } else {
            TProfileFile profile(file);
            ConfigFile::Write(profile, other, {}, tables);
            profile.Save();
        }
        const TDeviceConfig before = f.Model.Config;
        rig.ui.Clear();
        if (path == u"restore")
            rig.ui.Answers.enqueue(true);
        // Load and drop get one Yes, restore and update two. All answers are alike, so their
        // number matters and not their order.
        rig.ui.Answers.enqueue(true);
        if (path == u"update")
            rig.ui.Answers.enqueue(true);
        bool lost = false;
        // Runs while a question is open and passes over those not about unstored changes. It
        // returns after the form has noticed the closed channel, so the Yes reaches a form that is
        // already disconnected.
        rig.ui.WhileAsking = [&] {
            if (!rig.ui.Messages.last().Text.startsWith(QStringLiteral("Changes to")))
                return;
            rig.sim.stop();
            lost = rig.WaitFor([&] { return !f.Connection->ChannelOpen(); });
        };
        if (path == u"load") {
            rig.ui.FileNames.enqueue(file);
            f.Files->miLoadConfigClick();
        } else if (path == u"drop") {
            f.SendLog->HandleDroppedFiles({file});
        } else if (path == u"restore") {
            f.Files->LoadChosenFile(file, true);
        } else {
            f.Firmware->miAutomaticUpdate->trigger();
        }
        // The hook refers to locals that die before rig does, so it is taken off before a later
        // question could call it.
        rig.ui.WhileAsking = {};
        // Also proves that the question came up, since lost is set nowhere else.
        QVERIFY(lost);
        QCOMPARE(rig.Questions().count(DiscardRouting), 1);
        QCOMPARE(rig.Questions().last(), DiscardRouting);
        // Nothing of the file: the lost connection emptied the tables, as it always does.
        QCOMPARE(f.Model.Config.BaudIn1, before.BaudIn1);
        QCOMPARE(f.Tables->RouteGrid->Count(), 0);
        // Still the file that prepare() loaded: the name must not move to one that was not taken.
        QCOMPARE(f.Files->ConfigFileName, name);
        QCOMPARE(f.StatusPanel(3)->text(), QStringLiteral("Config file: ") + name);
        QCOMPARE(f.Connection->CommandState, quint8(0));
    }
};

QVL_TEST_MAIN(TestKeepReview)
#include "tst_keepreview.moc"
