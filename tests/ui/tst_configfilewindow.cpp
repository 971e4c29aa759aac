// The File menu of the main window: loading a configuration file into the device, saving one,
// dropped files, the comparison with the device and the backups. The device is a bare loopback
// TCP peer that records what the program sends.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "ui/MainForm.h"
#include "ui/file/ConfigDialogs.h"
#include "sim/KestrimoSim.h"
#include "ui/tables/BaseGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <csignal>
#include <sys/resource.h>

namespace {

// The ten replies of a standard configuration read, fed in this order by Rig::ConnectAndRead.
// Later expectations rest on their values: the first number of the PZRTSP reply makes BaudIn1 1,
// shown as 9600, and the PZRTDR reply 9F,1,13,2 comes back as the command PZRTDR,C,9F,1,13,2 when
// the configuration is loaded. Changing a value here means changing the tests that compare with
// it.
const QList<QByteArray> Answers = {
    "$PZRTCF,R,3,2",      "$PZRTDR,R,9F,1,13,2", "$PZRTID,R,GP,II,,AI,KM",    "$PZRTSP,R,1,2,3,4,5",
    "$PZRTOP,R,00100809", "$PZRTPR,R,1,2,3,4,5", "$PZRTIN,R,0,1,5,3",         "$PZRTND,R,0,1,2,3,4,251",
    "$PZRTNF,R,1,2,3,4,5,33", "$PZRTNO,R,C000018B",
};

// A main window connected to a loopback peer that only records. A test first calls
// ConnectAndRead(), which plays the device's part by hand, and then wraps each user action in
// SentBy() to get the commands that it caused. Dialogs and messages end up in ui, whose FileNames
// and Answers queues hold the replies prepared for them.
class Rig {
public:
    Rig() : form(&ui) { form.show(); }

    // Connects and reads the standard configuration, as a user's connect would.
    bool ConnectAndRead()
    {
        // The program's queries really travel over TCP and are awaited in device.Lines, while the
        // replies are handed straight to DispatchSentence. No receive timer is involved on the way
        // in, which is why CommandState can be checked right after the last reply.
        ConnectNetwork(form, 2, device.Port());
        if (!form.Connection->ChannelOpen() || !QTest::qWaitFor([this] { return device.Lines.contains("$PZRTVER\r\n"); }, 5000))
            return false;
        feed("$PZRTVER,2.6.1,Kestrimo-3,K3-20417,A010");
        if (!QTest::qWaitFor([this] { return device.Lines.contains("$PZRTCFQ\r\n"); }, 5000))
            return false;
        // The replies go in only after the program has asked for the configuration with PZRTCFQ,
        // which it does once the version reply has been handled.
        for (const QByteArray &a : Answers)
            feed(a);
        feed("$PZRTRDY");
        // Drops the queries of the connect, so that they are not counted as the result of a later
        // action.
        device.Lines.clear();
        return form.Connection->CommandState == 0;
    }

    // What the program sends while action runs.
    QList<QByteArray> SentBy(const std::function<void()> &action)
    {
        // The marker sentence is sent after the action on the same TCP connection, and TCP keeps
        // the order, so once it has arrived, everything the action sent before it has arrived too.
        // This makes an empty result meaningful without a fixed wait. Sentences that a timer sends
        // later are not part of the result.
        device.Lines.clear();
        action();
        form.Connection->SendSentence("PZRTMARK");
        // The odd entry makes the caller's comparison fail, whether it expects commands or an
        // empty list.
        if (!QTest::qWaitFor([this] { return device.Lines.contains("$PZRTMARK\r\n"); }, 5000))
            return {"no marker"};
        QList<QByteArray> sent;
        // Takes off the line end and the leading "$": "$PZRTDR,C,9F,1,13,2\r\n" becomes
        // "PZRTDR,C,9F,1,13,2", the form that ConfigurationCommands gives.
        for (const QByteArray &line : std::as_const(device.Lines))
            if (line.trimmed() != "$PZRTMARK")
                sent << line.trimmed().mid(1);
        return sent;
    }

    // The order matters: the window is given the address of ui and talks to device, so both are
    // declared before it and are destroyed after it.
    TRecordingUi ui;
    TLoopbackDevice device;
    TMainForm form;

private:
    void feed(const QByteArray &line) { form.Connection->DispatchSentence(line + "\r\n"); }
};

// A failing QVERIFY in here marks the test as failed but returns only from this function, so the
// caller goes on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file is opened without the Text flag, so line ends stay as they are and the tests can look
// for "\r\n". A file that cannot be opened gives an empty string.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the configuration part of a load sends for config.
QList<QByteArray> configCommands(const TDeviceConfig &c) { return ConfigurationCommands(c); }

} // namespace

// Each test builds a window of its own, while the isolated settings and the temporary folder live
// as long as the test class. Files therefore stay from one test to the next, and the tests use
// names of their own in the folder.
class TestConfigFileWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Leftover backups would upset
    // backupAndRestore, which counts exactly two, and restoreChecks, which restores the one backup
    // it wrote.
    void init()
    {
        settings.Reset();
        QDir(ConfigBackup::Folder()).removeRecursively();
    }
    void menuItemsFollowConnection();
    void saveThenLoad();
    void tablesRoundTrip();
    void emptyTablesStillDelete();
    void loadMessages_data();
    void loadMessages();
    void droppedFile();
    void saveErrors();
    void compareWithDevice();
    void backupAndRestore();
    void simulatorRoundTrip();
    void restoreChecks();
    void compareTellsWhatALoadDoes();
    void saveOnFullDisk();
    void saveTellsOfUnknownValues();

private:
    TIsolatedSettings settings; // also keeps the backups away from the user's
    QTemporaryDir dir;
};

void TestConfigFileWindow::menuItemsFollowConnection()
{
    Rig rig;
    // Without a device there is nothing to load into, save from or compare with, so these five
    // items are off until the configuration has been read.
    const QList<QAction *> items{rig.form.Files->miLoadConfig, rig.form.Files->miSaveConfig, rig.form.Files->miSaveConfigAs,
                                 rig.form.Files->miCompareConfig, rig.form.Files->miRestoreBackup};
    for (QAction *a : items)
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(rig.ConnectAndRead());
    for (QAction *a : items)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // No file has been loaded or saved yet, so the label stands without a name.
    QCOMPARE(rig.form.StatusPanel(3)->text(), QString("Config file:"));
}

void TestConfigFileWindow::saveThenLoad()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    // A copy, because the model is set back to defaults before the load; it is the yardstick for
    // what the load sends.
    const TDeviceConfig read = rig.form.Model.Config;
    const QString path = dir.filePath("boat.ini");

    // The first save asks for a name, the second writes to it without asking.
    rig.ui.FileNames.enqueue(path);
    rig.form.Files->miSaveConfigClick();
    // The file dialog itself is recorded as a message, here of kind "save". One entry means that
    // the dialog came up and no error followed.
    QCOMPARE(rig.ui.Messages.size(), 1);
    QCOMPARE(rig.ui.Messages[0].Kind, QString("save"));
    QCOMPARE(rig.ui.Messages[0].Caption, QString("1"));
    QCOMPARE(rig.form.Files->ConfigFileName, path);
    QCOMPARE(rig.form.StatusPanel(3)->text(), "Config file: " + path);
    const QString text = fileText(path);
    QVERIFY(text.contains("Device=Kestrimo-3\r\nFirmware Version=2.6.1\r\nSerial Number=K3-20417\r\n"));
    // The mask is written in hex, just as the PZRTDR reply gave it.
    QVERIFY(text.contains("Route Inputs to Out1=9F\r\n"));
    rig.ui.Clear();
    rig.form.Files->miSaveConfigClick();
    // An empty list shows that no dialog opened, since opening one would have left a "save" entry.
    QVERIFY(rig.ui.Messages.isEmpty());

    // Loading it back sends the whole configuration, in order.
    rig.form.Model.Config = TDeviceConfig();
    rig.ui.FileNames.enqueue(path);
    const QList<QByteArray> sent = rig.SentBy([&] { rig.form.Files->miLoadConfigClick(); });
    // The model was reset just before, so a match with the values read earlier shows that they
    // came out of the file. The first ten commands carry the configuration; the commands for the
    // tables come after them.
    QCOMPARE(sent.mid(0, 10), configCommands(read));
    QCOMPARE(sent.mid(0, 10)[5], QByteArray("PZRTDR,C,9F,1,13,2"));
    QVERIFY(rig.ui.Texts().isEmpty());
    QCOMPARE(rig.form.Files->ConfigFileName, path);

    // A cancelled dialog does nothing.
    rig.ui.Clear();
    // The queue of file names has been used up, and the recording dialog then acts as if
    // cancelled.
    QVERIFY(rig.SentBy([&] { rig.form.Files->miLoadConfigClick(); }).isEmpty());
}

void TestConfigFileWindow::tablesRoundTrip()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    TDeviceTables tables;
    // The fields are sentence, input mask, divisor, output mask and source address. The masks are
    // hex in the file and the other numbers decimal, so the second row becomes HCHDG,82,5,02,35.
    // Source address 255 stands for no particular source.
    tables.Routes << TRouteRow{"GPRMC", 0x01, 0, 0x21, 255} << TRouteRow{"HCHDG", 0x82, 5, 0x02, 35};
    // The two rows cover both states of the flag: true is written as "R", false as an empty field,
    // which gives the two commas in a row in "2,7,I,U,,0,P,B,OILP".
    tables.Modbus << TModbusRow{"1", "100", "H", "F", true, "1", "C", "M", "ENGINE1", {}}
                  << TModbusRow{"2", "7", "I", "U", false, "0", "P", "B", "OILP", {}};
    tables.Mob << TMobRow{"970123456", false};
    rig.form.Tables->FillGridsFromTables(tables);
    const QString path = dir.filePath("tables.ini");
    rig.form.Files->SaveConfigFile(path);
    const QString text = fileText(path);
    QVERIFY(text.contains("[Filter/Routing]\r\nR0=GPRMC,01,0,21,255\r\nR1=HCHDG,82,5,02,35\r\n"));
    QVERIFY(text.contains("[ModBus]\r\nR0=1,100,H,F,R,1,C,M,ENGINE1\r\nR1=2,7,I,U,,0,P,B,OILP\r\n"));
    QVERIFY(text.contains("[AIS MOB]\r\nR0=970123456\r\n"));

    // With the grids emptied, the rows checked at the end can only come from the file.
    rig.form.Tables->EmptyTables();
    const QList<QByteArray> sent = rig.SentBy([&] { rig.form.Files->LoadConfigFile(path); });
    // Behind the ten configuration commands each of the two tables starts with a DELETE, so its
    // rows replace what the device holds instead of adding to it. The MOB row causes no command;
    // it only reaches the grid, as the last checks show.
    QCOMPARE(sent.mid(10), (QList<QByteArray>{"PZRTFL,C,DELETE", "PZRTFL,C,GPRMC,01,0,21,255",
                                              "PZRTFL,C,HCHDG,82,5,02,35", "PZRTMB,C,DELETE",
                                              "PZRTMB,C,X,1,100,H,F,R,1,C,M,ENGINE1",
                                              "PZRTMB,C,X,2,7,I,U,,0,P,B,OILP"}));
    const TDeviceTables back = rig.form.Tables->TablesFromGrids();
    QCOMPARE(back.Routes.size(), 2);
    QCOMPARE(back.Routes[1].SourceAddress, quint8(35));
    QCOMPARE(back.Routes[0].SourceAddress, quint8(255));
    QCOMPARE(back.Modbus.size(), 2);
    QVERIFY(!back.Modbus[1].RFlag);
    QCOMPARE(back.Mob.size(), 1);
    QCOMPARE(back.Mob[0].Mmsi, QString("970123456"));
    // The Modbus store goes on with its read-back.
    QCOMPARE(rig.form.Connection->CommandState, quint8(5));
}

void TestConfigFileWindow::emptyTablesStillDelete()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    rig.form.Tables->FillGridsFromTables({});
    const QString path = dir.filePath("empty.ini");
    rig.form.Files->SaveConfigFile(path);
    // A table without rows leaves no section in the file at all, so the load has to treat a
    // missing section as an empty table.
    QVERIFY(!fileText(path).contains("[Filter/Routing]"));
    const QList<QByteArray> sent = rig.SentBy([&] { rig.form.Files->LoadConfigFile(path); });
    // Both DELETE commands still go out. Without them the device would keep its old rows although
    // the loaded file holds none.
    QCOMPARE(sent.mid(10), (QList<QByteArray>{"PZRTFL,C,DELETE", "PZRTMB,C,DELETE"}));
    QCOMPARE(rig.form.Tables->TablesFromGrids().Routes.size(), 0);
}

void TestConfigFileWindow::loadMessages_data()
{
    // Each row gives the bytes of a file, the texts that the window must show and whether anything
    // may be sent. "%path%" stands for the name of the file, which is known only when the test
    // runs, and the single entry "binary" selects a message that the test builds itself.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("sends");
    // A setting that cannot be read is reported, but the load goes on and sends. This differs from
    // the rows below, where a bad table row stops the whole load.
    QTest::newRow("route ZZ") << QByteArray("[Configuration]\r\nRoute Inputs to Out1=ZZ\r\nBaud In1=2\r\n")
                              << QStringList{"Error reading default route from INI file"} << true;
    // A routing row that cannot be read would leave the device with the rows before it: nothing goes.
    QTest::newRow("options and routing")
        << QByteArray("[Configuration]\r\nOptions=x\r\nBaud In1=4\r\n[Filter/Routing]\r\nR0=GPRMC,01,0,30,255\r\n"
                      "R1=GPGGA,QQ,0,30,255\r\n")
        << QStringList{"Error reading options from INI file",
                       "Error reading routing table from INI file:\rR1=GPGGA,QQ,0,30,255\rThe configuration was not sent."}
        << false;
    // The divisor is a byte, so 256 cannot be held. 200 can, and saveTellsOfUnknownValues loads it
    // without a message although it lies beyond the program's own range of 0..99.
    QTest::newRow("divisor above 255")
        << QByteArray("[Filter/Routing]\r\nR0=GPRMC,01,256,30,255\r\n")
        << QStringList{"Error reading routing table from INI file:\rR0=GPRMC,01,256,30,255\rThe configuration was not sent."}
        << false;
    QTest::newRow("unquoted blank in a Modbus field")
        << QByteArray("[Configuration]\r\nBaud In1=4\r\n[ModBus]\r\nR0=1,100,H,F,R,1,C,C,ENGINE 1\r\n")
        << QStringList{"The row \"R0=1,100,H,F,R,1,C,C,ENGINE 1\" of section [ModBus] of the INI file has a blank "
                       "inside a field that is not in double quotes; the configuration was not sent"}
        << false;
    // The routing row is sound and only the Modbus row is short, yet nothing goes out: the tables
    // are checked together before the first command is sent.
    QTest::newRow("too few fields") << QByteArray("[Configuration]\r\nBaud In1=4\r\n[Filter/Routing]\r\n"
                                                  "R0=GPRMC,01,0,30,255\r\n[ModBus]\r\nR0=1,2\r\n")
                                    << QStringList{"Too few fields in the row \"R0=1,2\" of section [ModBus] of the "
                                                   "INI file; the configuration was not sent"}
                                    << false;
    // A Modbus row whose store command is longer than one sentence would be left out of the table.
    {
        // Eight fields of 15 characters, the "R" and eight commas make a row of 129 characters.
        // With "PZRTMB,C,X," in front the command has 140, well above the 97 that the message
        // names.
        const QString f = QString(15, 'A');
        const QString row = QStringList{f, f, f, f, "R", f, f, f, f}.join(',');
        // R0 would fit into a sentence. It is there to show that one row that is too long holds
        // back the others and the configuration as well.
        QTest::newRow("row too long to send")
            << QByteArray("[Configuration]\r\nBaud In1=4\r\n[ModBus]\r\nR0=1,2,H,I,,0,,,\r\nR1=" + row.toLatin1() + "\r\n")
            << QStringList{"The command \"PZRTMB,C,X," + row + "\" is longer than one sentence may be (97 characters); "
                           "nothing was sent"}
            << false;
    }
    // A notes file is no configuration: sending it would put every setting at its default and empty
    // the tables.
    QTest::newRow("no sections") << QByteArray("just text\r\nand notes\r\n")
                                 << QStringList{"%path% is no Kestrimo configuration file; nothing was sent"} << false;
    QTest::newRow("other sections only") << QByteArray("[Notes]\r\nboat=Ariel\r\n")
                                         << QStringList{"%path% is no Kestrimo configuration file; nothing was sent"}
                                         << false;
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // The literal is split after \x7f because the E that follows is a hex digit and would be read
    // as part of the escape.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\1\2", 8) << QStringList{"binary"} << false;
}

void TestConfigFileWindow::loadMessages()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, messages);
    QFETCH(bool, sends);
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    const QString path = dir.filePath("case.ini");
    writeFile(path, file);
    // Must come before the comparison below, as the window shows the path with the platform's own
    // separators.
    messages.replaceInStrings("%path%", QDir::toNativeSeparators(path));
    // The window holds a routing row of its own; a load that stops leaves it and the model alone.
    TDeviceTables own;
    own.Routes << TRouteRow{"HCHDG", 0x02, 5, 0x02, 255};
    rig.form.Tables->FillGridsFromTables(own);
    rig.form.Tables->RouteGrid->SetModified(false); // as the device holds it: the load asks nothing
    // Kept to show that a refused load has not taken over any setting from the file.
    const TDeviceConfig before = rig.form.Model.Config;
    rig.ui.FileNames.enqueue(path);
    const QList<QByteArray> sent = rig.SentBy([&] { rig.form.Files->miLoadConfigClick(); });
    if (!sends) {
        // The two configurations are compared through the commands they would produce, which
        // covers what the device would be sent.
        QCOMPARE(ConfigurationCommands(rig.form.Model.Config), ConfigurationCommands(before));
        QCOMPARE(rig.form.Tables->TablesFromGrids().Routes.size(), 1);
        QCOMPARE(rig.form.Tables->TablesFromGrids().Routes[0].Sentence, QString("HCHDG"));
    }
    if (messages == QStringList{"binary"}) {
        QCOMPARE(rig.ui.Texts().size(), 1);
        QCOMPARE(rig.ui.Texts()[0], "Cannot read file \"" + QDir::toNativeSeparators(path) + "\". It is not a text file.");
    } else {
        QCOMPARE(rig.ui.Texts(), messages);
    }
    // Holds in both directions: a load that should stop sends nothing, and one that should go on
    // sends something.
    QCOMPARE(!sent.isEmpty(), sends);
    if (sends)
        QCOMPARE(sent.mid(0, 10), configCommands(rig.form.Model.Config));
}

void TestConfigFileWindow::droppedFile()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    const QString path = dir.filePath("dropped.ini");
    // Only one setting and one routing row are given, as in a file typed by hand.
    writeFile(path, "[Configuration]\r\nBaud In1=3\r\n[Filter/Routing]\r\nR0=GPRMC,01,0,30,255\r\n");
    // Dropping a file passes its path along directly, so no file name is queued for a dialog.
    const QList<QByteArray> sent = rig.SentBy([&] { rig.form.SendLog->HandleDroppedFiles({path}); });
    QCOMPARE(rig.form.Files->ConfigFileName, path);
    QCOMPARE(rig.form.StatusPanel(3)->text(), "Config file: " + path);
    QVERIFY(!sent.isEmpty());
    // Only the first 3 stands in the file. The remaining 0,0,0,3 are not the 2,3,4,5 that the
    // device reported, so a setting that the file leaves out is sent at its default and does not
    // keep the device's value.
    QCOMPARE(sent[1], QByteArray("PZRTSP,C,3,0,0,0,3"));
    QCOMPARE(rig.form.Model.Config.BaudIn1, 3);
    // The routing row of a hand-written file: input 1, outputs "PC" and "W", no divisor (column 10),
    // no source address (column 8).
    TRouteGrid *grid = rig.form.Tables->RouteGrid;
    QCOMPARE(grid->Count(), 1);
    QCOMPARE(grid->Cell(0, 9), QString("GPRMC"));
    QCOMPARE(grid->Cell(0, 10), QString());
    QCOMPARE(grid->Cell(0, 8), QString());
    // The masks are read as hex: "30" gives 0x30, which is 48 and has bits 4 and 5 set, one for
    // each of the two outputs.
    QCOMPARE(rig.form.Tables->TablesFromGrids().Routes[0].InputMask, quint8(0x01));
    QCOMPARE(rig.form.Tables->TablesFromGrids().Routes[0].OutputMask, quint8(0x30));

    // A file that is not there sends nothing and says so.
    rig.ui.Clear();
    QVERIFY(rig.SentBy([&] { rig.form.SendLog->HandleDroppedFiles({dir.filePath("gone.ini")}); }).isEmpty());
    QCOMPARE(rig.ui.Texts().size(), 1);
}

void TestConfigFileWindow::saveErrors()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    // The parent folders do not exist, so the file cannot be created whatever rights the user has.
    const QString bad = dir.filePath("no/such/folder/boat.ini");
    rig.ui.FileNames.enqueue(bad);
    rig.form.Files->miSaveConfigAsClick();
    QCOMPARE(rig.ui.Texts().size(), 1);
    // Only the start is compared, because the reason that follows is worded by the system.
    QVERIFY(rig.ui.Texts()[0].startsWith("Cannot create file \"" + QDir::toNativeSeparators(bad) + "\". "));
    // Save As offers the current name; a cancel leaves it.
    rig.ui.Clear();
    rig.form.Files->miSaveConfigAsClick();
    // The one entry is the dialog itself; a cancel adds no message.
    QCOMPARE(rig.ui.Messages.size(), 1);
    // The name chosen before was kept even though that save failed, and the cancel does not change
    // it.
    QCOMPARE(rig.form.Files->ConfigFileName, bad);
}

void TestConfigFileWindow::compareWithDevice()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    const QString same = dir.filePath("same.ini");
    rig.ui.FileNames.enqueue(same);
    rig.form.Files->miSaveConfigAsClick();
    // Starts from a file that matches the device, so that the differences listed later are exactly
    // the edits made here.
    QString changed = fileText(same);
    changed.replace("Baud In1=1", "Baud In1=4").replace("Talker ID1=GP", "Talker ID1=HC");
    // The section can simply be added at the end: the window has no routing rows, and an empty
    // table is saved without a section.
    changed += "[Filter/Routing]\r\nR0=GPRMC,01,0,30,255\r\n";
    const QString other = dir.filePath("other.ini");
    writeFile(other, changed.toUtf8());

    rig.form.Files->miCompareConfigClick();
    TCompareDlg *dlg = rig.form.findChild<TCompareDlg *>("CompareDlg");
    QVERIFY(dlg && dlg->isVisible());
    // There is nothing to load until a file has been chosen.
    QVERIFY(!dlg->btnCompareLoad->isEnabled());
    rig.ui.FileNames.enqueue(same);
    dlg->btnCompareBrowse->click();
    // Two equal sides give one line that says so, not an empty list that could be taken for a
    // comparison that never ran.
    QCOMPARE(dlg->lbDifferences->count(), 1);
    QCOMPARE(dlg->lbDifferences->item(0)->text(), QString("No differences"));

    rig.ui.FileNames.enqueue(other);
    dlg->btnCompareBrowse->click();
    QStringList lines;
    for (int i = 0; i < dlg->lbDifferences->count(); ++i)
        lines << dlg->lbDifferences->item(i)->text();
    // Baud settings are numbers in the file but rates in the list: 1 is shown as 9600 and 4 as
    // 57600. The device's value stands left of the arrow and the file's right of it. Only the
    // first two lines are compared; the added routing row comes after them.
    QCOMPARE(lines.mid(0, 2), (QStringList{"Baud In1: 9600 -> 57600", "Talker ID1: GP -> HC"}));
    // Comparing sends nothing and leaves the model alone; the button loads through the menu's path.
    QCOMPARE(rig.form.Model.Config.BaudIn1, 1);
    // The button uses the file compared last, which is other.ini and not same.ini.
    const QList<QByteArray> sent = rig.SentBy([&] { dlg->btnCompareLoad->click(); });
    QVERIFY(!dlg->isVisible());
    QCOMPARE(sent.mid(0, 10), configCommands(rig.form.Model.Config));
    QCOMPARE(rig.form.Model.Config.BaudIn1, 4);
    QCOMPARE(rig.form.Files->ConfigFileName, other);
}

void TestConfigFileWindow::backupAndRestore()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    rig.form.Files->SaveBackupBeforeUpdate();
    rig.form.Files->SaveBackupBeforeUpdate(); // the same second: both kept
    QVERIFY(rig.ui.Messages.isEmpty());
    QVERIFY(ConfigBackup::Folder().startsWith(settings.Path()) || QStandardPaths::isTestModeEnabled());
    const QList<TBackupEntry> backups = ConfigBackup::List(ConfigBackup::Folder());
    // Two backups within one second must not share a file name, or the second would overwrite the
    // first and only one would be listed.
    QCOMPARE(backups.size(), 2);
    // The serial number opens the file name, which keeps the backups of several devices apart in
    // one folder.
    QVERIFY(QFileInfo(backups[0].Path).fileName().startsWith("K3-20417_"));
    QCOMPARE(backups[0].DeviceName, QString("Kestrimo-3"));
    QCOMPARE(backups[0].SerialNumber, QString("K3-20417"));

    const TDeviceConfig asRead = rig.form.Model.Config;
    // Moves the model away from the backup, BaudIn2 from 2 to 0. If the restore sent the current
    // model and not the backup, the comparison with asRead would fail.
    rig.form.Model.Config.BaudIn2 = 0;
    rig.form.Files->miRestoreBackupClick();
    TRestoreDlg *dlg = rig.form.findChild<TRestoreDlg *>("RestoreDlg");
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(dlg->lvBackups->topLevelItemCount(), 2);
    QCOMPARE(dlg->lvBackups->topLevelItem(0)->text(1), QString("K3-20417"));
    // The window asks first, naming the device, its serial number and the backup's time; No sends
    // nothing.
    QVERIFY(rig.SentBy([&] { dlg->btnRestore->click(); }).isEmpty());
    // No answer was queued, which the recording window takes as No.
    QCOMPARE(rig.ui.Messages.size(), 1);
    QCOMPARE(rig.ui.Messages[0].Kind, QString("question"));
    QVERIFY2(rig.ui.Messages[0].Text.startsWith("Send the backup of Kestrimo-3 K3-20417 taken "
                                                + BackupTimeText(backups[0].Time)),
             qPrintable(rig.ui.Messages[0].Text));
    // The warning about another serial number must be absent here, as the backup comes from the
    // connected device. restoreChecks covers the other case.
    QVERIFY(!rig.ui.Messages[0].Text.contains("serial number"));
    rig.ui.Clear();
    // Opens the dialog anew. The window uses the same dialog object again, so dlg stays valid.
    rig.form.Files->miRestoreBackupClick();
    rig.ui.Answers.enqueue(true);
    const QList<QByteArray> sent = rig.SentBy([&] { dlg->btnRestore->click(); });
    QCOMPARE(sent.mid(0, 10), configCommands(asRead));
    // A backup never becomes the file that "Save Configuration" writes to.
    QVERIFY(rig.form.Files->ConfigFileName.isEmpty());
}

// The whole road with the simulator as the device: read, save, the device changes, compare, load.
void TestConfigFileWindow::simulatorRoundTrip()
{
    // Unlike in the other tests, nothing is fed by hand: the simulator answers the queries itself
    // and keeps what it is sent, so its tables can be checked at the end.
    KestrimoSim sim;
    SimConfig &c = sim.config();
    c.BaudIn2 = 2;
    c.TalkerId[3] = QStringLiteral("AI");
    c.Options = (1u << 14) | (1u << 16); // Modbus and MOB tabs on
    // Rows are held as the text fields of the sentences: name, input mask, divisor, output mask,
    // source. In the second row, mask 81 is 0x80 for NMEA 2000 plus 0x01 for input 1, which the
    // comparison below words as "from Input 1, NMEA 2000 source 35".
    sim.tables().Routing << QStringList{"GPRMC", "01", "0", "30", "255"} << QStringList{"IIMWV", "81", "5", "01", "35"};
    sim.tables().Modbus << QStringList{"1", "100", "H", "F", "R", "1", "C", "C", "ENGINE1", "00"};
    sim.tables().Mob << QStringList{"235012345", ""};
    // Copies are needed because c refers to the simulator's live configuration, which the reset
    // below changes.
    const SimConfig initial = c;
    const SimTables initialTables = sim.tables();
    // Port 0 asks for any free port; a result of 0 means that the simulator could not listen.
    const quint16 port = sim.startTcp(0);
    QVERIFY2(port != 0, qPrintable(sim.errorString()));

    TRecordingUi ui;
    TMainForm form(&ui);
    ConnectNetwork(form, 2, port);
    QVERIFY(form.Connection->ChannelOpen());
    // Two conditions together mark the end of the whole read: no command is under way and the
    // controls have been enabled.
    QTRY_VERIFY_WITH_TIMEOUT(form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled, 10000);
    QCOMPARE(form.Tables->TablesFromGrids().Routes.size(), 2);
    const QString path = dir.filePath("sim.ini");
    ui.FileNames.enqueue(path);
    form.Files->miSaveConfigClick();
    QVERIFY2(ui.Texts().isEmpty(), qPrintable(ui.Texts().join('|')));

    // The device loses its configuration; the comparison shows what the file would bring back.
    sim.factoryReset();
    // The options are put back because they switch on the Modbus and MOB tabs, and the test needs
    // both lists in the comparison and the load.
    sim.config().Options = initial.Options;
    form.Connection->btnReadConfigClick();
    // The empty routing table is part of the condition because the old rows are still in the grid
    // until the new read has replaced them.
    QTRY_VERIFY_WITH_TIMEOUT(form.Connection->CommandState == 0 && form.Tables->TablesFromGrids().Routes.isEmpty(), 10000);
    form.Files->miCompareConfigClick();
    TCompareDlg *dlg = form.findChild<TCompareDlg *>("CompareDlg");
    QVERIFY(dlg);
    ui.FileNames.enqueue(path);
    dlg->btnCompareBrowse->click();
    QStringList lines;
    for (int i = 0; i < dlg->lbDifferences->count(); ++i)
        lines << dlg->lbDifferences->item(i)->text();
    // BaudIn2 was set to 2, shown as 19200; the reset left the device at 4800.
    QVERIFY2(lines.contains("Baud In2: 4800 -> 19200"), qPrintable(lines.join('|')));
    QVERIFY(lines.contains("Filter/Routing: added IIMWV from Input 1, NMEA 2000 source 35 to Output 1, divisor 5"));
    QVERIFY(lines.contains("AIS MOB: added 235012345 (sent only with Store List on the AIS MOB tab)"));

    dlg->btnCompareLoad->click();
    // The Modbus rows are the last thing a load sends, after the configuration and the routing
    // table. Once the row is there, the rest can be checked without further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(sim.tables().Modbus.size(), 1, 10000);
    QCOMPARE(sim.config().BaudIn2, initial.BaudIn2);
    QCOMPARE(sim.config().TalkerId, initial.TalkerId);
    QCOMPARE(sim.tables().Routing, initialTables.Routing);
    // The MOB list waits for its own "Store List".
    QVERIFY(sim.tables().Mob.isEmpty());
    // The loaded row waits in the grid, while the device has none yet.
    QCOMPARE(form.Tables->TablesFromGrids().Mob.size(), 1);
    // The Modbus read-back refills the grid from the device.
    form.Connection->Session->TimeOutTimerTimer();
    QTRY_VERIFY_WITH_TIMEOUT(form.Connection->CommandState == 0, 10000);
    QCOMPARE(form.Tables->TablesFromGrids().Modbus.size(), 1);
    QVERIFY(ui.Texts().isEmpty());
}

// Restore Backup names what it overwrites, warns about another device's backup and refuses a file
// that holds no configuration.
void TestConfigFileWindow::restoreChecks()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    // Defaults except for one baud rate, so that the commands expected from this backup differ
    // from the configuration that was read.
    TDeviceConfig other;
    other.BaudIn1 = 4;
    const QDateTime taken(QDate(2026, 12, 1), QTime(8, 30));
    // Written straight into the backup folder under serial number K3-99999, while the connected
    // device reported K3-20417. This difference calls up the last paragraph of the question.
    ConfigBackup::Write(ConfigBackup::Folder(), other, {QString(), QStringLiteral("Kestrimo-3"), QStringLiteral("K3-99999"), {}},
                        {}, taken);
    rig.form.Files->miRestoreBackupClick();
    TRestoreDlg *dlg = rig.form.findChild<TRestoreDlg *>("RestoreDlg");
    QVERIFY(dlg);
    rig.ui.Answers.enqueue(true);
    const QList<QByteArray> sent = rig.SentBy([&] { dlg->btnRestore->click(); });
    QCOMPARE(rig.ui.Messages.size(), 1);
    QCOMPARE(rig.ui.Messages[0].Text,
             "Send the backup of Kestrimo-3 K3-99999 taken " + BackupTimeText(taken)
                 + " to the connected multiplexer?\r\rIt replaces the multiplexer's configuration and its routing and "
                   "Modbus tables.\r\rThis backup was taken from serial number K3-99999, but the connected "
                   "multiplexer has serial number K3-20417.");
    // The other serial number only warns: after a Yes the backup is sent whole.
    QCOMPARE(sent.mid(0, 10), configCommands(other));

    // A notes file in the backup folder is listed, but sends nothing.
    QDir(ConfigBackup::Folder()).removeRecursively();
    // The folder was removed with its contents, so it has to be made again before a file can be
    // written there.
    QDir().mkpath(ConfigBackup::Folder());
    const QString notes = ConfigBackup::Folder() + "/notes.ini";
    writeFile(notes, "boat: Ariel\r\nberth 12\r\n");
    rig.ui.Clear();
    rig.form.Files->miRestoreBackupClick();
    QCOMPARE(dlg->lvBackups->topLevelItemCount(), 1);
    rig.ui.Answers.enqueue(true);
    QVERIFY(rig.SentBy([&] { dlg->btnRestore->click(); }).isEmpty());
    // The first text is the question, which comes before the file is judged; the second is the
    // refusal. Even a Yes sends nothing.
    QCOMPARE(rig.ui.Texts().size(), 2);
    QCOMPARE(rig.ui.Texts()[1], QDir::toNativeSeparators(notes) + " is no Kestrimo configuration file; nothing was sent");
}

// The comparison shows what a load would do: the MOB list waits for its own "Store List", and the
// device's side is its tables as read, not grid edits that were never stored.
void TestConfigFileWindow::compareTellsWhatALoadDoes()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    const QString path = dir.filePath("mob.ini");
    writeFile(path, "[Configuration]\r\nBaud In1=1\r\n[AIS MOB]\r\nR0=970000001\r\n");
    rig.form.Files->miCompareConfigClick();
    TCompareDlg *dlg = rig.form.findChild<TCompareDlg *>("CompareDlg");
    QVERIFY(dlg);
    // Reads the list at the time of the call, so it can be used again after a second comparison.
    auto shown = [&] {
        QStringList lines;
        for (int i = 0; i < dlg->lbDifferences->count(); ++i)
            lines << dlg->lbDifferences->item(i)->text();
        return lines;
    };
    rig.ui.FileNames.enqueue(path);
    dlg->btnCompareBrowse->click();
    QVERIFY2(shown().contains("AIS MOB: added 970000001 (sent only with Store List on the AIS MOB tab)"),
             qPrintable(shown().join('|')));
    // The line that tells when the tables were read appears only if the grids differ from them,
    // which is not yet so.
    QVERIFY(!shown().join('|').contains("as read at"));

    // A routing row typed into the grid but not stored is not the device's.
    TDeviceTables typed;
    typed.Routes << TRouteRow{"GPRMC", 0x01, 0, 0x30, 255};
    // Filling the grid leaves it marked as changed, as typing would; loadMessages has to clear
    // that mark by hand. Here it stands for an edit that was never stored.
    rig.form.Tables->FillGridsFromTables(typed);
    // Each use of the Browse button takes one name from the queue, so the same file is queued
    // again.
    rig.ui.FileNames.enqueue(path);
    dlg->btnCompareBrowse->click();
    const QStringList lines = shown();
    // value(0) gives an empty string for an empty list, so the check fails with a message where an
    // index would go out of range. The time in the middle of the line varies, so only its start
    // and end are compared.
    QVERIFY2(lines.value(0).startsWith("The multiplexer's tables as read at "), qPrintable(lines.join('|')));
    QVERIFY2(lines.value(0).endsWith("; the window's tables have changes not stored since."), qPrintable(lines.value(0)));
    QVERIFY(!lines.join('|').contains("GPRMC"));
}

// A file-size limit or a full disk: the save says so and the old file stays whole.
void TestConfigFileWindow::saveOnFullDisk()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    TDeviceTables tables;
    // Enough rows to pass the limit set below: "R0=GP0,01,0,30,255" with its line end takes 20
    // bytes and a row from R10 on takes 22, so the 50 rows alone need 10 x 20 + 40 x 22 = 1080
    // bytes, more than 1024.
    for (int i = 0; i < 50; ++i)
        tables.Routes << TRouteRow{QStringLiteral("GP%1").arg(i), 0x01, 0, 0x30, 255};
    rig.form.Tables->FillGridsFromTables(tables);
    const QString path = dir.filePath("full.ini");
    const QByteArray old = "[Configuration]\r\nBaud In1=2\r\n";
    writeFile(path, old);
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into a failed write that the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. A process without special rights may raise it again up to
    // the hard limit, which the restore below depends on.
    small.rlim_cur = 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    rig.ui.FileNames.enqueue(path);
    rig.form.Files->miSaveConfigAsClick();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handling hold for the whole process, so both are put back before
    // the first check: a failing check returns at once and would leave them in force for the rest
    // of the run.
    std::signal(SIGXFSZ, previous);
    QCOMPARE(rig.ui.Texts(), QStringList{"Cannot create file \"" + QDir::toNativeSeparators(path) + "\". The disk is full."});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old text has to be there byte for byte, so a save must not empty or cut the existing
    // file before the new content is complete.
    QCOMPARE(f.readAll(), old);
}

// What the device holds beyond the program's lists is saved as it is, and the save says so once.
void TestConfigFileWindow::saveTellsOfUnknownValues()
{
    Rig rig;
    QVERIFY(rig.ConnectAndRead());
    TDeviceTables tables;
    // Both divisors fit into a byte but lie outside the 0..99 that the program offers, as a device
    // set up by other means might hold them.
    tables.Routes << TRouteRow{"GPRMC", 0x01, 200, 0x30, 255} << TRouteRow{"GPGGA", 0x01, 150, 0x30, 255};
    rig.form.Tables->FillGridsFromTables(tables);
    // Entry 2 is the one that the message calls In2; 40 lies above the highest known function, 33.
    rig.form.Model.Config.DevFunc[2] = 40;
    const QString path = dir.filePath("odd.ini");
    rig.form.Files->SaveConfigFile(path);
    // Three values make one message, not three. It counts routing rows from 1, while the file
    // counts them from R0, so "routing row 1" is the line R0.
    QCOMPARE(rig.ui.Texts(), QStringList{"The multiplexer holds values that this program does not know; they were "
                                         "saved as the multiplexer holds them:\rDevice Function In2 40 lies outside "
                                         "0..33\rDivisor 200 of routing row 1 (GPRMC) lies outside 0..99\rDivisor 150 "
                                         "of routing row 2 (GPGGA) lies outside 0..99"});
    QVERIFY(fileText(path).contains("R0=GPRMC,01,200,30,255\r\n"));
    // And it loads back whole.
    rig.ui.Clear();
    rig.form.Tables->EmptyTables();
    rig.form.Files->LoadConfigFile(path);
    QVERIFY(rig.ui.Texts().isEmpty());
    // 200 comes back unchanged and is not cut to the program's highest value, 99, and the load
    // shows no text about it.
    QCOMPARE(rig.form.Tables->TablesFromGrids().Routes.value(0).Divisor, quint8(200));
}

QVL_TEST_MAIN(TestConfigFileWindow)
#include "tst_configfilewindow.moc"
