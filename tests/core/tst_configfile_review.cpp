// Configuration files as other programs and odd places leave them: every kind of line end, a
// byte-order mark before bytes that are no UTF-8, and paths that name no ordinary file.
#include "core/ConfigBackup.h"
#include "core/ConfigFile.h"
#include "core/ProfileFile.h"
#include "app/cli/Cli.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestConfigFileReview : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void markBeforeLatin1();
    void notAnOrdinaryFile();
    void longFieldsAreTold();
    void backupNames_data();
    void backupNames();
    void cliCommandLine_data();
    void cliCommandLine();
};

void TestConfigFileReview::lineEnds_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR alone") << QByteArray("\r");
}

// Whatever ends the lines, the file reads as the same configuration (one that stood in a single
// line would send an all-default configuration), and a save keeps its line ends.
void TestConfigFileReview::lineEnds()
{
    QFETCH(QByteArray, lineEnd);
    QTemporaryDir dir;
    const QString path = dir.filePath("boat.ini");
    QByteArray bytes = "[Configuration]\nBaud In1=3\nTalker ID2=GP\n[Filter/Routing]\nR0=GPRMC,01,0,30,255\n"
                       "[AIS MOB]\nR0=970000001\n";
    bytes.replace("\n", lineEnd);
    QVERIFY(writeBytes(path, bytes));
    TProfileFile f(path);
    QVERIFY(f.Load());
    TDeviceConfig c;
    TDeviceTables t;
    const TConfigRead r = ConfigFile::Read(f, c, t);
    QVERIFY2(r.Messages.isEmpty(), qPrintable(r.Messages.join('|')));
    QCOMPARE(c.BaudIn1, 3);
    QCOMPARE(c.TalkerId[1], QString("GP"));
    QCOMPARE(t.Routes.size(), 1);
    QCOMPARE(t.Mob.size(), 1);

    ConfigFile::Write(f, c, {}, t);
    f.Save();
    const QByteArray saved = bytesOf(path);
    QVERIFY2(saved.contains("[AIS MOB]" + lineEnd + "R0=970000001" + lineEnd), saved.constData());
    QCOMPARE(saved.count(lineEnd), saved.count(lineEnd.right(1)));
    TProfileFile back(path);
    QVERIFY(back.Load());
    TDeviceConfig c2;
    TDeviceTables t2;
    QVERIFY(ConfigFile::Read(back, c2, t2).Messages.isEmpty());
    QCOMPARE(ConfigFile::ConfigurationValues(c2), ConfigFile::ConfigurationValues(c));
    QCOMPARE(t2.Routes.size(), 1);

    if (lineEnd != "\n")
        return;
    // A carriage return inside an LF file ends its line too: no value holds one.
    TProfileFile mixed;
    mixed.SetText("[Configuration]\nBaud In1=3\rBaud In2=2\n");
    QCOMPARE(mixed.ReadString("Configuration", "Baud In1", {}), QString("3"));
    QCOMPARE(mixed.ReadString("Configuration", "Baud In2", {}), QString("2"));
}

// A UTF-8 mark before text that is no UTF-8 (an editor added Latin-1 letters to a marked file): the
// mark hides no section, and a save writes the file back as it was, with the new lines.
void TestConfigFileReview::markBeforeLatin1()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("marked.ini");
    const QByteArray bytes = "\xEF\xBB\xBF[Configuration]\r\nBaud In1=3\r\n[Notes]\r\nboat=\xC9lan\r\n";
    QVERIFY(writeBytes(path, bytes));
    TProfileFile f(path);
    QVERIFY(f.Load());
    TDeviceConfig c;
    TDeviceTables t;
    const TConfigRead r = ConfigFile::Read(f, c, t);
    QVERIFY2(!r.Stopped && r.Messages.isEmpty(), qPrintable(r.Messages.join('|')));
    QCOMPARE(c.BaudIn1, 3);
    QCOMPARE(f.ReadString("Notes", "boat", {}), QStringLiteral("\u00C9lan"));
    f.WriteString("Notes", "who", QStringLiteral("Zo\u00EB"));
    f.Save();
    QCOMPARE(bytesOf(path), bytes + "who=Zo\xEB\r\n");
}

// A path that names no ordinary file is refused with its name, before anything is read from it:
// a device file has no end, and a named pipe would wait for a writer for ever.
void TestConfigFileReview::notAnOrdinaryFile()
{
    QTemporaryDir dir;
    QStringList paths{dir.path()};
#ifdef Q_OS_UNIX
    paths << QStringLiteral("/dev/zero");
    const QString fifo = dir.filePath("pipe.ini");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    paths << fifo;
    // Should the refusal fail, a read without end stops at this much memory instead of the machine's.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_AS, &saved) == 0);
    rlimit small = saved;
    small.rlim_cur = 3ull << 30;
    QVERIFY(::setrlimit(RLIMIT_AS, &small) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_AS, &saved); });
#endif
    for (const QString &path : paths) {
        TProfileFile f(path);
        QElapsedTimer clock;
        clock.start();
        try {
            f.Load();
            QFAIL(qPrintable(path + " loaded"));
        } catch (const EInOutError &e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
        }
        QVERIFY(clock.elapsed() < 10000);
    }
#ifdef Q_OS_UNIX
    // A link to a file not there yet is a missing file: the save makes the file where the link
    // points, and the link stays a link.
    const QString link = dir.filePath("link.ini");
    const QString target = dir.filePath("target.ini");
    QVERIFY(QFile::link(target, link));
    TProfileFile linked(link);
    QVERIFY(!linked.Load());
    linked.WriteString("Configuration", "Baud In1", "1");
    linked.Save();
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(target), QByteArray("[Configuration]\r\nBaud In1=1\r\n"));
#endif
    // Saving over a folder changes nothing in it.
    const QString folder = dir.filePath("folder.ini");
    QVERIFY(QDir().mkpath(folder));
    TProfileFile f(folder);
    f.WriteString("Configuration", "Baud In1", "1");
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Save());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).isEmpty());
}

// A hand-edited field longer than its table carries is cut to fit, never without a word.
void TestConfigFileReview::longFieldsAreTold()
{
    TProfileFile f(QStringLiteral("long.ini"));
    f.SetText("[Configuration]\r\nBaud In1=1\r\n[Filter/Routing]\r\nR0=GPRMCXYZ1234,01,0,30,255\r\n"
              "R1=GPGGA,01,0,30,255\r\n[ModBus]\r\nR0=1,100,H,F,R,1,C,C,ENGINE-ROOM-PORT-1\r\n"
              "[AIS MOB]\r\nR0=9700000011234567\r\n");
    TDeviceConfig c;
    TDeviceTables t;
    const TConfigRead r = ConfigFile::Read(f, c, t);
    QVERIFY(!r.Stopped);
    QCOMPARE(r.Messages, (QStringList{
        "The field \"GPRMCXYZ1234\" of the row \"R0=GPRMCXYZ1234,01,0,30,255\" of section [Filter/Routing] of the "
        "INI file is longer than the 10 characters the table holds; it was cut to \"GPRMCXYZ12\"",
        "The field \"ENGINE-ROOM-PORT-1\" of the row \"R0=1,100,H,F,R,1,C,C,ENGINE-ROOM-PORT-1\" of section [ModBus] "
        "of the INI file is longer than the 15 characters the table holds; it was cut to \"ENGINE-ROOM-POR\"",
        "The field \"9700000011234567\" of the row \"R0=9700000011234567\" of section [AIS MOB] of the INI file is "
        "longer than the 15 characters the table holds; it was cut to \"970000001123456\""}));
    QCOMPARE(t.Routes.size(), 2);
    QCOMPARE(t.Routes[0].Sentence, QString("GPRMCXYZ12"));
    QCOMPARE(t.Modbus.value(0).XdrId, QString("ENGINE-ROOM-POR"));
    QCOMPARE(t.Mob.value(0).Mmsi, QString("970000001123456"));
}

void TestConfigFileReview::backupNames_data()
{
    QTest::addColumn<QString>("serial"); // as a device may report it
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "K3-20417" << "K3-20417_20261201-083000.ini";
    QTest::newRow("up and out") << "../../etc/cron.d/x" << "______etc_cron_d_x_20261201-083000.ini";
    QTest::newRow("dots only") << ".." << "___20261201-083000.ini";
    QTest::newRow("back slashes") << "..\\..\\boot.ini" << "______boot_ini_20261201-083000.ini";
    QTest::newRow("absolute") << "/tmp/x" << "_tmp_x_20261201-083000.ini";
    QTest::newRow("none") << "" << "unknown_20261201-083000.ini";
    QTest::newRow("letters of other scripts") << QStringLiteral("K\u00C43\u2215") << "K_3__20261201-083000.ini";
}

// Whatever the device reports as its serial number, its backup is one file in the backup folder.
void TestConfigFileReview::backupNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, name);
    const QDateTime taken(QDate(2026, 12, 1), QTime(8, 30));
    QCOMPARE(ConfigBackup::FileName(serial, taken), name);
    QTemporaryDir dir;
    const QString folder = dir.filePath("backups");
    TDeviceIdentity id;
    id.SerialNumber = serial;
    const QString path = ConfigBackup::Write(folder, {}, id, {}, taken);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"backups"});
    const auto entry = ConfigBackup::Describe(path);
    QVERIFY(entry);
    QCOMPARE(entry->SerialNumber, serial);
    QCOMPARE(entry->Time, taken);
}

void TestConfigFileReview::cliCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said"); // what standard error must hold
    // Port 9 on loopback: should the command line pass, nothing answers there and the exit is 1.
    const QString c = QStringLiteral("tcp:127.0.0.1:9");
    QTest::newRow("speed not a number") << QStringList{"-c", "/dev/ttyUSB0", "-b", "fast", "backup", "x.ini"}
                                        << "\"fast\" is no speed of the host port (4800 to 921600)";
    QTest::newRow("empty file for backup") << QStringList{"-c", c, "backup", ""} << "no FILE given";
    QTest::newRow("empty file for restore") << QStringList{"-c", c, "restore", ""} << "no FILE given";
    QTest::newRow("empty file for diff") << QStringList{"-c", c, "diff", ""} << "no FILE given";
}

// A wrong command line ends with 2 and says what is wrong, before any device is opened.
void TestConfigFileReview::cliCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = RunQvlCli(QStringList{"qvl-cli"} + args, o, e);
    e.flush();
    QVERIFY2(err.contains(said), qPrintable(err));
    QCOMPARE(status, 2);
    QVERIFY2(!err.contains("cannot connect"), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestConfigFileReview)
#include "tst_configfile_review.moc"
