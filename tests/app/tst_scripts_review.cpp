// The newcomer's scripts against a machine that is not idle: a package manager busy elsewhere,
// on a system that speaks another language than English; an X server display held by another.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestScriptsReview : public QObject {
    Q_OBJECT
private slots:
    void setupWaitsForTheLock_data();
    void setupWaitsForTheLock();
    void screenshotsScript_data();
    void screenshotsScript();
};

void TestScriptsReview::setupWaitsForTheLock_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en_GB.UTF-8";
    QTest::newRow("German") << "de_DE.UTF-8";
}

// scripts/setup with stand-ins for the package tools (and sudo): every package missing, and apt-get locked
// by another run for its first two calls, saying so in the language it is given, as apt does.
void TestScriptsReview::setupWaitsForTheLock()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir bin(dir.path());
    QVERIFY(writeScript(bin.filePath("dpkg-query"), "#!/bin/sh\nexit 1\n"));
    QVERIFY(writeScript(bin.filePath("sudo"), "#!/bin/sh\nexec \"$@\"\n"));
    QVERIFY(writeScript(bin.filePath("apt-get"),
                        "#!/bin/sh\n"
                        "calls=$(cat \"$0.calls\" 2>/dev/null || echo 0)\n"
                        "echo $((calls + 1)) >\"$0.calls\"\n"
                        "[ \"$calls\" -ge 2 ] && exit 0\n"
                        "case \"${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}\" in\n"
                        "  de*) echo 'E: Sperre /var/lib/dpkg/lock-frontend konnte nicht erlangt werden' >&2 ;;\n"
                        "  *) echo 'E: Could not get lock /var/lib/dpkg/lock-frontend' >&2 ;;\n"
                        "esac\n"
                        "exit 100\n"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("LANG"), language);
    env.insert(QStringLiteral("LANGUAGE"), language.left(2));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("QVL_APT_LOCK_POLL"), QStringLiteral("0"));
    env.insert(QStringLiteral("QVL_APT_LOCK_WAIT"), QStringLiteral("30"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {QStringLiteral(QVL_TEST_FIXTURES "/../../scripts/setup")});
    QVERIFY(run.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(run.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("Waiting for the package manager's lock")), qPrintable(out));
}

void TestScriptsReview::screenshotsScript_data()
{
    QTest::addColumn<bool>("displayFree");
    QTest::newRow("display free") << true;
    QTest::newRow("display taken") << false;
}

// scripts/screenshots in a copy of the tree whose build and X server are stand-ins: the pictures
// of the repository are replaced when every screen was made, and kept, with a word on why, when
// the X server cannot start on its display.
void TestScriptsReview::screenshotsScript()
{
    QFETCH(bool, displayFree);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QDir root(tree.path());
    for (const char *dir : {"scripts", "build/tests", "docs/screens", "packaging/screenshots", "bin"})
        QVERIFY(root.mkpath(QLatin1String(dir)));
    QVERIFY(QFile::copy(QStringLiteral(QVL_TEST_FIXTURES "/../../scripts/screenshots"), root.filePath("scripts/screenshots")));
    QVERIFY(writeScript(root.filePath("scripts/setup"), "#!/bin/sh\nexit 0\n"));
    QVERIFY(writeScript(root.filePath("scripts/build"), "#!/bin/sh\nexit 0\n"));
    QFile earlier(root.filePath("docs/screens/earlier.png"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    // The window test: one picture of the main window per screen.
    QVERIFY(writeScript(root.filePath("build/tests/tst_screens"),
                        "#!/bin/sh\nexec convert -size 8x8 xc:teal \"$QVL_SCREENSHOT_DIR/main-$QVL_SCREEN_CHECK.png\"\n"));
    // An X server that starts, or one that finds its display held by another.
    QVERIFY(writeScript(root.filePath("bin/Xvfb"), displayFree
                            ? "#!/bin/sh\necho 99 >&3\nexec sleep 30\n"
                            : "#!/bin/sh\necho 'server already running' >&2\nexit 1\n"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), root.filePath("bin") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QVL_DISPLAY"), QStringLiteral("99"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {root.filePath("scripts/screenshots")});
    QVERIFY(run.waitForFinished(50000));
    const QString out = QString::fromLocal8Bit(run.readAll());
    if (displayFree) {
        QVERIFY2(run.exitCode() == 0, qPrintable(out));
        QVERIFY(QFile::exists(root.filePath("docs/screens/main-window.png")));
        QVERIFY(QFile::exists(root.filePath("docs/screens/main-2560x1440-200.png")));
        QVERIFY(!QFile::exists(root.filePath("docs/screens/earlier.png")));
        QVERIFY(QFile::exists(root.filePath("packaging/screenshots/main-window.png")));
    } else {
        QVERIFY2(run.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(QLatin1String(":99")) && out.contains(QLatin1String("server already running")), qPrintable(out));
        QVERIFY2(QFile::exists(root.filePath("docs/screens/earlier.png")), qPrintable(out));
    }
}

QTEST_GUILESS_MAIN(TestScriptsReview)
#include "tst_scripts_review.moc"
