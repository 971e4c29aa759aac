// The newcomer's scripts: the job count they build and test with, and a package manager that is
// busy elsewhere (its lock held) waited for instead of failing.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Runs the project's shell scripts under bash and judges them by exit code and printed text.
// jobCount varies one environment variable, while packageLock puts substitute commands first in
// PATH, lets the setup script call them and then reads the log that the substitute apt-get kept.
// Run and WriteScript serve these process tests; the package description test starts nothing and
// compares texts in two source files. Paths are built from QVL_TEST_FIXTURES, two levels below the
// source root.
const QString Scripts = QStringLiteral(QVL_TEST_FIXTURES "/../../scripts");

struct TRun {
    int exitCode = -1;
    QString out;
};

// Standard error is merged into out, so messages on either channel can be checked there. After a
// timeout, out is empty and the exit code stays -1. The script is an argument to bash and needs no
// execute permission.
TRun Run(const QString &script, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{Scripts + '/' + script} + arguments);
    TRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAll());
    return run;
}

// Puts the bash line in front of the text and sets the owner's execute bit, without which a
// command found through PATH could not be run. Returns false when the file cannot be opened or its
// permissions cannot be set.
bool WriteScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/usr/bin/env bash\n" + text);
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestScripts : public QObject {
    Q_OBJECT
private slots:
    void jobCount_data();
    void jobCount();
    void packageLock_data();
    void packageLock();
    void packageDescriptionNamesEveryProgram();
};

void TestScripts::jobCount_data()
{
    QTest::addColumn<QString>("value"); // "unset": QVL_JOBS not in the environment
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");
    // Asked of Qt at run time, so the expected number follows the machine the test runs on.
    const QString cores = QString::number(QThread::idealThreadCount());
    QTest::newRow("unset: every core") << "unset" << 0 << cores;
    QTest::newRow("empty: every core") << "" << 0 << cores;
    QTest::newRow("three") << "3" << 0 << "3";
    QTest::newRow("zero") << "0" << 2 << "";
    QTest::newRow("word") << "many" << 2 << "";
    // A valid number followed by more words must be refused as a whole, or the rest could reach
    // the build command as an option.
    QTest::newRow("option smuggled in") << "4 --target x" << 2 << "";
}

void TestScripts::jobCount()
{
    QFETCH(QString, value);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Otherwise a QVL_JOBS set by whoever runs the tests would reach the unset row.
    env.remove("QVL_JOBS");
    if (value != "unset")
        env.insert("QVL_JOBS", value);
    const TRun run = Run("jobs", {}, env);
    QCOMPARE(run.exitCode, exitCode);
    // As the channels are merged, a warning beside the number would fail here. A refusal must name
    // the variable at fault.
    if (exitCode == 0)
        QCOMPARE(run.out.trimmed(), printed);
    else
        QVERIFY2(run.out.contains("QVL_JOBS"), qPrintable(run.out));
}

void TestScripts::packageLock_data()
{
    QTest::addColumn<int>("lockedCalls"); // how many apt-get calls find the lock held
    QTest::addColumn<bool>("otherError"); // fails for another reason than the lock
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("calls");
    // A run without trouble makes two calls, an update and an install.
    QTest::newRow("free") << 0 << false << 0 << 2;
    // Two refused calls and the two that succeed make four.
    QTest::newRow("held for a while") << 2 << false << 0 << 4;
    // The wait runs out long before 1000 calls. How many fit into it depends on timing, so -1 asks
    // for a lower bound instead of an exact count.
    QTest::newRow("held too long") << 1000 << false << 100 << -1;
    QTest::newRow("another failure ends at once") << 0 << true << 100 << 1;
}

// A package manager stand-in: apt-get, dpkg-query and sudo in front of the real PATH.
void TestScripts::packageLock()
{
    QFETCH(int, lockedCalls);
    QFETCH(bool, otherError);
    QFETCH(int, exitCode);
    QFETCH(int, calls);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath("calls.log");
    QVERIFY(WriteScript(dir.filePath("dpkg-query"), "exit 1\n")); // nothing is installed
    // Runs its arguments as they are, so the substitute apt-get is reached without a password or
    // root rights.
    QVERIFY(WriteScript(dir.filePath("sudo"), "exec \"$@\"\n"));
    // n is the number of this call: the lines already in the log plus one, or 1 while there is no
    // log. With lockedCalls 2, calls 1 and 2 report the lock and exit with 100, and call 3 is the
    // first to get through. With 0 the lock branch is never taken.
    QVERIFY(WriteScript(dir.filePath("apt-get"),
                        QByteArray("n=$(($(wc -l < \"" + log.toUtf8() + "\" 2>/dev/null || echo 0) + 1))\n"
                                   "echo \"$*\" >> \"" + log.toUtf8() + "\"\n"
                                   "if [ $n -le " + QByteArray::number(lockedCalls) + " ]; then\n"
                                   "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)' >&2\n"
                                   "  exit 100\n"
                                   "fi\n") +
                            (otherError ? "echo 'E: Unable to locate package qt6-base-dev' >&2; exit 100\n" : "exit 0\n")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The real PATH stays behind the substitutes, so the script still finds its ordinary tools.
    env.insert("PATH", dir.path() + ':' + env.value("PATH"));
    // A short wait and poll keep the row that never gets the lock from taking long.
    env.insert("QVL_APT_LOCK_WAIT", "2");
    env.insert("QVL_APT_LOCK_POLL", "0.1");
    const TRun run = Run("setup", {}, env);
    QCOMPARE(run.exitCode, exitCode);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    if (calls >= 0)
        QCOMPARE(lines.size(), calls);
    else
        QVERIFY2(lines.size() > 3, qPrintable(run.out)); // kept trying until the wait was over
    // Retries are logged too, so each of them must carry the wait set above as an apt option.
    for (const QString &l : lines)
        QVERIFY2(l.contains("DPkg::Lock::Timeout=2"), qPrintable(l));
    if (lockedCalls > 0)
        QVERIFY2(run.out.contains("Waiting for the package manager's lock"), qPrintable(run.out));
    if (exitCode == 0) {
        // Counted from the end to pass over refused calls: with four lines, the last is the
        // install and the third the update.
        QVERIFY(lines.last().contains("install") && lines.last().contains("qt6-base-dev"));
        QVERIFY(lines.at(lines.size() - 2).contains("update"));
    }
    if (lockedCalls == 1000)
        QVERIFY2(run.out.contains("stayed locked"), qPrintable(run.out));
}

// Both the Debian package's description and the software centre's name each program installed.
void TestScripts::packageDescriptionNamesEveryProgram()
{
    const QString root = QStringLiteral(QVL_TEST_FIXTURES "/../..");
    QFile install(root + "/cmake/Install.cmake");
    QVERIFY(install.open(QIODevice::ReadOnly));
    const QString cmake = QString::fromUtf8(install.readAll());
    // The line break in the first pattern keeps longer variable names that begin the same way from
    // matching. The text ends before the next line that starts with set(.
    const qsizetype from = cmake.indexOf("CPACK_PACKAGE_DESCRIPTION\n"), to = cmake.indexOf("\nset(", from);
    QFile meta(root + "/packaging/com.trevandel.qvlconfig3.metainfo.xml");
    QVERIFY(meta.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(meta.readAll());
    const qsizetype d0 = xml.indexOf("<description>"), d1 = xml.indexOf("</description>");
    QVERIFY(d0 > 0 && d1 > d0);
    // Just the two descriptions are searched, so a program named elsewhere in these files does not
    // count.
    const QString debian = cmake.mid(from, to - from), appstream = xml.mid(d0, d1 - d0);
    for (const char *program : {"qvl-cli", "kestrimo-sim"}) {
        QVERIFY2(debian.contains(QLatin1String(program)), program);
        QVERIFY2(appstream.contains(QLatin1String(program)), program);
    }
}

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
