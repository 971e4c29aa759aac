// The installed programs from the outside: --version and --help answer without a display, and
// the desktop entry and the AppStream release match the program.
#include "core/VersionCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Starts the built programs as child processes and compares their exit codes and output with what
// GetProgramVersion() returns in this build. Run starts each process, gives it an environment
// stripped of display settings and hands back exit code and both output streams in one TRun.
// options_data supplies one row per program to options, while the desktop entry and metainfo tests
// stand alone. The paths of binaries and packaging files are macros set when the test is compiled.
struct TRun {
    // Stays -1 after a timeout or a crash, so a comparison with 0 fails.
    int exitCode = -1;
    QString out;
    QString err;
};

// As a user over ssh would: no display of any kind.
TRun Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test environment that sets it to offscreen would hide a program
    // that needs a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    TRun run;
    // A program that could not be started lands here as well, since waitForFinished returns false
    // for it.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not end: ") + process.errorString();
        return run;
    }
    // exitCode() means something after a normal exit alone, so a crash is turned into -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err += QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void desktopEntryValidates();
    void metainfoNamesThisVersion();
};

void TestPrograms::options_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name"); // as --version shows it
    const QList<std::pair<const char *, QString>> programs = {
        {"qvl-config-3", QStringLiteral(QVL_APP_BINARY)},
        {"kestrimo-sim", QStringLiteral(QVL_SIM_BINARY)},
#ifdef QVL_CLI_BINARY
        {"qvl-cli", QStringLiteral(QVL_CLI_BINARY)},
#endif
    };
    for (const auto &[row, path] : programs) {
        // The application prints its name in another case than its file name; the other programs
        // print the file name itself.
        const QString name = QFileInfo(path).fileName() == u"qvl-config-3"
                                 ? QStringLiteral("QVL-Config-3")
                                 : QFileInfo(path).fileName();
        QTest::newRow(row) << path << name;
    }
}

void TestPrograms::options()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    const TRun version = Run(program, {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // The whole of standard output is compared, so one extra line there fails the test.
    QCOMPARE(version.out, name + u' ' + GetProgramVersion() + u'\n');
    // With an empty version on both sides the comparison above would still pass.
    QVERIFY(!GetProgramVersion().isEmpty());

    const TRun help = Run(program, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(QStringLiteral("--version")), qPrintable(help.out + help.err));
}

void TestPrograms::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test instead of skipping it.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: run scripts/setup");
    const TRun run = Run(validator, {QStringLiteral(QVL_DESKTOP_FILE)});
    QCOMPARE(run.exitCode, 0);
    // Hints and warnings are printed too, with a zero exit code: the entry has none.
    QCOMPARE(run.out + run.err, QString());
}

void TestPrograms::metainfoNamesThisVersion()
{
    QFile file(QStringLiteral(QVL_METAINFO_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    QString newest;
    // Takes the first release element in file order that has a non-empty version. Without one,
    // newest stays empty and the comparison at the end fails.
    while (!xml.atEnd() && newest.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"release")
            newest = xml.attributes().value(QStringLiteral("version")).toString();
    }
    // atEnd() is also true after a parse error, so the loop ends there and the parser's own
    // message is shown.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Software centres show the newest release first: it is this build's version.
    QCOMPARE(newest, GetProgramVersion());
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
