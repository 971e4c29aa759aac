// qvl-cli and the files it writes: a file the user may write in a folder where no new file can
// be made, a file-size limit, and a device that goes away in the middle of a restore.
#include "core/ConfigFile.h"
#include "sim/KestrimoSim.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRun {
    int ExitCode = -1;
    bool Crashed = false;
    QString Err;
};

// Runs qvl-cli while the simulator in this thread answers it; setup runs in the child before it
// starts (a lower file-size limit, another user).
TRun run(const QStringList &args, const std::function<void()> &setup = {},
         const std::function<void()> &whileRunning = {}, const QString &program = QStringLiteral(QVL_CLI_BINARY))
{
    QProcess p;
    if (setup)
        p.setChildProcessModifier(setup);
    p.start(program, args);
    TRun r;
    if (!p.waitForStarted(5000)) {
        r.Err = p.errorString();
        return r;
    }
    if (!QTest::qWaitFor([&] {
            if (whileRunning)
                whileRunning();
            return p.state() == QProcess::NotRunning;
        }, 30000)) {
        p.kill();
        p.waitForFinished();
        r.Err = QStringLiteral("qvl-cli did not finish");
        return r;
    }
    r.Crashed = p.exitStatus() != QProcess::NormalExit;
    r.ExitCode = r.Crashed ? -1 : p.exitCode();
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void fillTables(KestrimoSim &sim)
{
    for (int i = 0; i < 50; ++i)
        sim.tables().Routing << QStringList{QStringLiteral("GP%1").arg(i, 3, 10, QLatin1Char('0')), "01", "0", "30", "255"};
}

// The user "nobody" may not reach a build folder under a private home: a copy of qvl-cli in the
// test's own folder runs for it.
QString programFor(bool asNobody, const QString &folder)
{
    if (!asNobody)
        return QStringLiteral(QVL_CLI_BINARY);
    const QString copy = folder + QStringLiteral("/qvl-cli");
    QFile::remove(copy);
    QFile::copy(QStringLiteral(QVL_CLI_BINARY), copy);
    ::chmod(qPrintable(copy), 0755);
    return copy;
}

} // namespace

class TestCliFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void writableFileInReadOnlyFolder();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void deviceLostDuringRestore();
    void restoreOfAnotherDevice();
};

void TestCliFiles::writableFileInReadOnlyFolder()
{
    KestrimoSim sim;
    const quint16 port = sim.startTcp();
    QVERIFY(port != 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("boats");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/boat.ini";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Notes]\r\nowner=Ann\r\n");
    }
    // The folder is read-only to the user who runs qvl-cli, the file is not. Root may write any
    // folder, so as root qvl-cli runs as the user "nobody".
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    QVERIFY(::chmod(qPrintable(dir.path()), 0755) == 0);
    if (root) {
        QVERIFY(::chown(qPrintable(path), nobody, nobody) == 0);
        QVERIFY(::chmod(qPrintable(folder), 0755) == 0);
    } else {
        QVERIFY(::chmod(qPrintable(folder), 0555) == 0);
    }
    const QString program = programFor(root, dir.path());
    const TRun r = run({"-c", QStringLiteral("tcp:127.0.0.1:%1").arg(port), "backup", path}, [root] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    }, {}, program);
    ::chmod(qPrintable(folder), 0755);
    QVERIFY2(r.ExitCode == 0, qPrintable(r.Err));
    TProfileFile saved(path);
    QVERIFY(saved.Load());
    QCOMPARE(saved.ReadString("Notes", "owner", {}), QString("Ann"));
    QCOMPARE(saved.ReadString("Information", "Serial Number", {}), QString("K3-20417"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"boat.ini"});
}

void TestCliFiles::fileSizeLimit_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("beside the file") << false;
    QTest::newRow("in place") << true;
}

void TestCliFiles::fileSizeLimit()
{
    QFETCH(bool, readOnlyFolder);
    // As in the test above: root runs qvl-cli as "nobody", anyone else makes the folder read-only.
    const bool asNobody = readOnlyFolder && ::geteuid() == 0;
    KestrimoSim sim;
    fillTables(sim);
    const quint16 port = sim.startTcp();
    QVERIFY(port != 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(qPrintable(dir.path()), 0755) == 0);
    const QString path = dir.filePath("boat.ini");
    const QByteArray old = "[Configuration]\r\nBaud In1=2\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QString program = programFor(asNobody, dir.path());
    if (asNobody)
        QVERIFY(::chown(qPrintable(path), 65534, 65534) == 0);
    else if (readOnlyFolder)
        QVERIFY(::chmod(qPrintable(dir.path()), 0555) == 0);
    // The 50 routing rows make the file larger than the limit.
    const TRun r = run({"-c", QStringLiteral("tcp:127.0.0.1:%1").arg(port), "backup", path}, [asNobody] {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    }, {}, program);
    ::chmod(qPrintable(dir.path()), 0755);
    QVERIFY2(!r.Crashed, "qvl-cli died of the file-size limit");
    QCOMPARE(r.ExitCode, 1);
    QVERIFY2(r.Err.contains("Cannot create file \"" + path + "\". The disk is full."), qPrintable(r.Err));
    QCOMPARE(bytesOf(path), old);
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll("qvl-cli");
    QCOMPARE(files, QStringList{"boat.ini"});
}

void TestCliFiles::deviceLostDuringRestore()
{
    KestrimoSim sim;
    const quint16 port = sim.startTcp();
    QVERIFY(port != 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("boat.ini");
    {
        TProfileFile f(path);
        TDeviceConfig c;
        TDeviceTables t;
        for (int i = 0; i < 50; ++i)
            t.Routes << TRouteRow{QStringLiteral("GP%1").arg(i), 1, 0, 0x30, 255};
        ConfigFile::Write(f, c, {QString(), QString(), QStringLiteral("K3-20417"), {}}, t);
        f.Save();
    }
    // The device goes away once the routing table's store has begun.
    bool gone = false;
    const TRun r = run({"-c", QStringLiteral("tcp:127.0.0.1:%1").arg(port), "restore", path}, {}, [&] {
        if (!gone && sim.tables().Routing.size() >= 3) {
            sim.stop();
            gone = true;
        }
    });
    QVERIFY(gone);
    QCOMPARE(r.ExitCode, 1);
    QVERIFY2(r.Err.contains("the multiplexer may now hold part of the configuration of " + path
                            + "; run restore again to finish"),
             qPrintable(r.Err));
    QVERIFY(!r.Err.contains("restored"));
}

void TestCliFiles::restoreOfAnotherDevice()
{
    KestrimoSim sim;
    const quint16 port = sim.startTcp();
    QVERIFY(port != 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.ini");
    {
        TProfileFile f(path);
        ConfigFile::Write(f, TDeviceConfig(), {QString(), QString(), QStringLiteral("K3-99999"), {}}, {});
        f.Save();
    }
    const TRun r = run({"-c", QStringLiteral("tcp:127.0.0.1:%1").arg(port), "restore", path});
    QVERIFY2(r.ExitCode == 0, qPrintable(r.Err));
    QVERIFY2(r.Err.contains("warning: " + path + " was saved from serial number K3-99999, the connected "
                            "multiplexer has serial number K3-20417"),
             qPrintable(r.Err));
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_clifiles.moc"
