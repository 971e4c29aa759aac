// The data monitor, the log file, the send box and dropped files.
#include "FormFixture.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include "ui/MonitorView.h"
#include <QPushButton>

#include "core/Comms.h"
#include "core/Nmea.h"
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Sends lines through a TMainForm and compares what comes out in the monitor, in the log file and
// at a loopback device. Received lines enter either at ShowInMonitor, which reaches the monitor
// alone, or at DispatchSentence, which also writes an active log; sent lines leave through the
// send box, a text file or SendSentence. Tests that send must connect the loopback first, then
// empty its Lines so that only their own sentences are counted. File dialogs are answered from the
// queue in TRecordingUi, so a name has to be queued before the action that asks for it. An empty
// monitor is read back as an empty list, because split() alone would give one empty line.
QStringList monitorLines(TMainForm &form)
{
    const QString text = form.Monitor->RXData->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// A file that cannot be opened gives an empty array, so a log that was never written shows up as a
// failed comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    void tagBlocks();
    void scrollingKeeps101Lines();
    void tableMode();
    void noScrollEmptiesMonitor();
    void recordedTrafficInTableMode();
    void plainAndDiagnosticLog();
    void logCannotBeCreated();
    void logWriteFails();
    void sendHistory();
    void sendTextFile();
    void droppedFiles();

private:
    // This class has no init(), so one isolated store serves all its tests.
    TIsolatedSettings settings;
};

void TestMonitor::tagBlocks()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // TAG blocks are hidden at first. Once the block is taken off nothing is left, and no empty
    // row may appear in its place.
    form.Monitor->ShowInMonitor("\\s:KM3-1*00\\\r\n"); // only a TAG block
    QVERIFY(monitorLines(form).isEmpty());
    form.Monitor->ShowInMonitor("\\s:KM3-1*00\\$GPRMC,1\r\n");
    QCOMPARE(monitorLines(form), QStringList{QStringLiteral("$GPRMC,1")});
    form.Monitor->chbTAGShow->setChecked(true);
    form.Monitor->ShowInMonitor("\\s:KM3-1*00\\\r\n");
    form.Monitor->ShowInMonitor("\\s:KM3-2*00\\$GPGGA,2\r\n");
    // mid(1) skips the row that was added while TAG blocks were hidden.
    QCOMPARE(monitorLines(form).mid(1),
             (QStringList{"\\s:KM3-1*00\\", "\\s:KM3-2*00\\$GPGGA,2"}));
    // An empty line adds nothing even with TAG blocks shown: the count stays at 1 + 2 = 3.
    form.Monitor->ShowInMonitor("\r\n");
    QCOMPARE(monitorLines(form).size(), 3);
}

void TestMonitor::scrollingKeeps101Lines()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    for (int i = 1; i <= 102; ++i)
        form.Monitor->ShowInMonitor("$GPTXT," + QByteArray::number(i) + "\r\n");
    const QStringList lines = monitorLines(form);
    // The limit is 101 lines: the 102nd pushes out number 1, which leaves 2 to 102.
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.first(), QStringLiteral("$GPTXT,2"));
    QCOMPARE(lines.last(), QStringLiteral("$GPTXT,102"));
}

void TestMonitor::tableMode()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Monitor->chbNoScroll->setChecked(true);
    // setChecked() does not emit clicked(), so the click handler is called by hand.
    form.Monitor->chbNoScrollClick();
    for (const char *line : {"$GPRMC,1\r\n", "$GPRMB,1\r\n", "$PZRTNA,R,1\r\n", "$GPRMC,2\r\n",
                             "$PZRTND,R,2\r\n", "\\s:KM3-1*00\\$GPRMB,3\r\n", "$GPRMC,3\r\n"})
        form.Monitor->ShowInMonitor(line);
    // A line replaces the earlier one with the same first five address characters and keeps its
    // row. "PZRTNA" and "PZRTND" share "PZRTN", and the third GPRMB line finds its row despite the
    // TAG block, so seven lines end in three rows, ordered by first arrival.
    QCOMPARE(monitorLines(form), (QStringList{"$GPRMC,3", "$GPRMB,3", "$PZRTND,R,2"}));
}

void TestMonitor::noScrollEmptiesMonitor()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Monitor->ShowInMonitor("$GPRMC,1\r\n");
    // click() also runs the click handler, unlike setChecked(). Changing the mode empties the
    // monitor in both directions.
    form.Monitor->chbNoScroll->click();
    QVERIFY(monitorLines(form).isEmpty());
    form.Monitor->ShowInMonitor("$GPRMC,1\r\n");
    form.Monitor->chbNoScroll->click();
    QVERIFY(monitorLines(form).isEmpty());
    form.Monitor->ShowInMonitor("$GPRMC,1\r\n");
    form.Monitor->btnClear->click();
    QVERIFY(monitorLines(form).isEmpty());
}

// A real chartplotter recording: the table shows one line per five-character address prefix.
void TestMonitor::recordedTrafficInTableMode()
{
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/nmea/gpsd__bundg_zeus_9.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Monitor->chbNoScroll->setChecked(true);
    QSet<QByteArray> prefixes;
    const QByteArray bytes = f.readAll(); // through the line assembler, as the receive path does
    TLineAssembler assembler;
    assembler.Feed(bytes.constData(), bytes.size(), [&](const char *line, qsizetype n) {
        // The assembler passes a pointer and a length, so the array is built from both and does
        // not depend on a terminating zero.
        const QByteArray sentence(line, n);
        form.Connection->DispatchSentence(sentence);
        QByteArray address;
        // The set must use the same five-character key as the table, since its size is the
        // expected number of rows. Lines without an address field are not counted.
        if (GetField(sentence, 0, address) > 0)
            prefixes.insert(address.left(5));
    });
    QCOMPARE(monitorLines(form).size(), prefixes.size());
}

void TestMonitor::plainAndDiagnosticLog()
{
    QTemporaryDir dir;
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));

    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    ui.FileNames.enqueue(plain);
    // false starts the plain log, true the one with a time and direction in front of each line.
    form.SendLog->miStartLogClick(false);
    QCOMPARE(ui.Messages.last().Kind, QStringLiteral("save"));
    QCOMPARE(ui.Messages.last().Caption, QStringLiteral("2")); // "Log file (*.txt)" preselected
    QVERIFY(form.SendLog->LogActive && !form.SendLog->miStartLog->isEnabled() && form.SendLog->miStopLog->isEnabled());
    QCOMPARE(form.StatusPanel(4)->text(), QStringLiteral("Log: ---"));
    form.Connection->DispatchSentence("\\s:KM3-1*00\\$GPRMC,1*00\r\n");
    QCOMPARE(form.StatusPanel(4)->text(), QStringLiteral("Log: 1 lines"));
    // Given without '$' or line end; the log must show both added, as they are sent.
    form.Connection->SendSentence("PZRTVER");
    form.SendLog->miStopLogClick();
    QCOMPARE(form.StatusPanel(4)->text(), QStringLiteral("Log: ---"));
    QVERIFY(!form.SendLog->LogActive && form.SendLog->miStartLog->isEnabled() && !form.SendLog->miStopLog->isEnabled());
    // The plain log holds received and sent lines in the order they passed, with the TAG block
    // removed and no time stamp.
    QCOMPARE(readAll(plain), QByteArray("$GPRMC,1*00\r\n$PZRTVER\r\n"));

    const QString diag = dir.filePath(QStringLiteral("diag.txt"));
    ui.FileNames.enqueue(diag);
    form.SendLog->miStartLogClick(true);
    form.Connection->DispatchSentence("$GPGGA,2\r\n");
    form.Connection->SendSentence("PZRTVER");
    form.close(); // closing the window closes the log
    const QList<QByteArray> lines = readAll(diag).split('\n');
    // Two lines that both end in '\n' split into three parts, the last one empty.
    QCOMPARE(lines.size(), 3);
    // The time differs on every run, so only its digits and separators are matched. The '\r' stays
    // in the pattern because the split removed only the '\n'.
    const QRegularExpression received(QStringLiteral(
        R"(^\[\d\d:\d\d:\d\d\.\d\d\d TCP<-\] \$GPGGA,2\r$)"));
    const QRegularExpression sent(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d\d\d TCP->\] \$PZRTVER\r$)"));
    QVERIFY2(received.match(QString::fromLatin1(lines[0])).hasMatch(), lines[0].constData());
    QVERIFY2(sent.match(QString::fromLatin1(lines[1])).hasMatch(), lines[1].constData());
}

void TestMonitor::logCannotBeCreated()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    const QString path = QStringLiteral("/nonexistent-folder/log.txt");
    ui.FileNames.enqueue(path);
    form.SendLog->miStartLogClick(false);
    QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Error Creating \"/nonexistent-folder/log.txt\"")});
    QVERIFY(!form.SendLog->LogActive);
    QVERIFY(form.SendLog->miStartLog->isEnabled() && !form.SendLog->miStopLog->isEnabled());
    // The one queued name is used up, so this dialog counts as cancelled. The number of texts must
    // stay at 1.
    form.SendLog->miStartLogClick(false); // cancelled: nothing happens
    QCOMPARE(ui.Texts().size(), 1);
}

void TestMonitor::logWriteFails()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    TRecordingUi ui;
    TMainForm form(&ui);
    // This device can be opened but refuses every write for lack of space, so the log starts
    // normally and fails at its first line.
    ui.FileNames.enqueue(QStringLiteral("/dev/full"));
    form.SendLog->miStartLogClick(false);
    QVERIFY(form.SendLog->LogActive);
    form.Connection->DispatchSentence("$GPRMC,1\r\n");
    // Checked right after a single line, so the write has to reach the device at once; a line left
    // waiting in a buffer would leave the log active.
    QVERIFY(!form.SendLog->LogActive);
    QVERIFY(form.SendLog->miStartLog->isEnabled() && form.SendLog->miTimedLog->isEnabled());
    QVERIFY(!form.SendLog->miStopLog->isEnabled());
    QCOMPARE(ui.Messages.last().Kind, QStringLiteral("error"));
    QVERIFY(!ui.Messages.last().Text.isEmpty());
    form.Connection->DispatchSentence("$GPRMC,2\r\n"); // the monitor goes on without the log
    // Both lines are there, including the one whose log entry failed.
    QCOMPARE(monitorLines(form).size(), 2);
}

void TestMonitor::sendHistory()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    // Drops whatever arrived while connecting, so the counts below cover only this test's
    // sentences.
    device.Lines.clear();
    auto send = [&](const QString &text) {
        form.SendLog->cbSentence->setEditText(text);
        form.SendLog->btnSendClick();
    };
    send(QStringLiteral("PZRTVER"));
    send(QStringLiteral("$PZRTVER"));
    send(QStringLiteral("pzrtver"));
    // The history compares without regard to case but does count the '$': "PZRTVER" and "$PZRTVER"
    // are two entries, while "pzrtver" adds none and does not move its match to the top. It is
    // still sent, in its own case.
    QCOMPARE(form.SendLog->cbSentence->count(), 2);
    QCOMPARE(form.SendLog->cbSentence->itemText(0), QStringLiteral("$PZRTVER"));
    // The sentences travel through a socket, so the test waits for them instead of comparing at
    // once.
    QTRY_COMPARE(device.Lines.size(), 3);
    QCOMPARE(device.Lines,
             (QList<QByteArray>{"$PZRTVER\r\n", "$PZRTVER\r\n", "$pzrtver\r\n"}));

    for (int i = 0; i < 19; ++i)
        send(QStringLiteral("$GPTXT,%1").arg(i));
    // 2 + 19 = 21 entries exceed the limit of 20, so one goes out. The newest stands at index 0.
    QCOMPARE(form.SendLog->cbSentence->count(), 20);
    QCOMPARE(form.SendLog->cbSentence->itemText(0), QStringLiteral("$GPTXT,18"));
    QCOMPARE(form.SendLog->cbSentence->findText(QStringLiteral("PZRTVER")), -1); // the oldest went out
    QVERIFY(form.SendLog->cbSentence->findText(QStringLiteral("$PZRTVER")) >= 0);

    send(QString()); // nothing happens
    form.SendLog->cbSentence->setEditText(QStringLiteral("kept"));
    // Clearing removes the entries but keeps the text that is still being edited.
    form.SendLog->btnClrHistoryClick();
    QCOMPARE(form.SendLog->cbSentence->count(), 0);
    QCOMPARE(form.SendLog->cbSentence->currentText(), QStringLiteral("kept"));
}

void TestMonitor::sendTextFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Covers four cases: no start character, an empty line, a '!' sentence and a bare '\n'
        // ending. The empty line is skipped, '$' is added only where no start character stands,
        // and each sentence leaves with "\r\n".
        f.write("PZRTVER\r\n\r\n!AIVDM,1\n$GPRMC,1\r\n");
    }
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    device.Lines.clear();
    form.SendLog->SendTextFile(path);
    QTRY_COMPARE(device.Lines.size(), 3);
    QCOMPARE(device.Lines, (QList<QByteArray>{"$PZRTVER\r\n", "!AIVDM,1\r\n", "$GPRMC,1\r\n"}));
    QVERIFY(monitorLines(form).isEmpty());

    form.SendLog->SendTextFile(dir.filePath(QStringLiteral("missing.txt")));
    // A count of 1 also shows that connecting and sending the first file raised no message.
    QCOMPARE(ui.Messages.size(), 1);
    QVERIFY(ui.Messages.first().Text.contains(QStringLiteral("missing.txt")));
}

void TestMonitor::droppedFiles()
{
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("send.txt"));
    {
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PZRTVER\r\n");
    }
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(!form.acceptDrops());
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QVERIFY(form.acceptDrops());
    device.Lines.clear();
    const QString upper = dir.filePath(QStringLiteral("CONFIG.INI"));
    const QString ini = dir.filePath(QStringLiteral("boat.ini"));
    // Of these three only the text file has an effect: one line is sent, and CONFIG.INI does not
    // become the configuration file.
    form.SendLog->HandleDroppedFiles({upper, dir.filePath(QStringLiteral("image.png")), txt});
    QTRY_COMPARE(device.Lines.size(), 1);
    QCOMPARE(form.Files->ConfigFileName, QString());
    // Dropped on its own, an .ini name is taken over as the configuration file. The file was never
    // created, so the name alone is enough for this.
    form.SendLog->HandleDroppedFiles({ini});
    QCOMPARE(form.Files->ConfigFileName, ini);
    QCOMPARE(form.StatusPanel(3)->text(), QStringLiteral("Config file: ") + ini);
    // On an open channel the same handler disconnects, and drops are refused again.
    form.Connection->btnConnectClick();
    QVERIFY(!form.acceptDrops());
}

QVL_TEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
