// Playing a recording into the window: the monitor, the statistics and their tallies and the
// details take its lines as if they arrived, at its pace or a chosen rate; no channel is opened
// and nothing is sent.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"

#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/RecordingPlayer.h"
#include "ui/diagnose/SentenceDetails.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace {

QString fixture(const char *name) { return QStringLiteral(QVL_TEST_FIXTURES "/") + QLatin1String(name); }

// Plays the whole file at the fastest rate; false when it did not end.
bool playToEnd(TRecordingPlayer *player)
{
    player->SetRate(TRecordingPlayer::rFastest);
    for (int i = 0; i < 100000 && player->Playing(); ++i)
        player->Tick();
    return !player->Playing();
}

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestRecordingPlay : public QObject {
    Q_OBJECT
private slots:
    void plays_data();
    void plays();
    void recordedPaceAndPause();
    void badInput_data();
    void badInput();
    void onlyWithoutDevice();
};

void TestRecordingPlay::plays_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("sentences");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<int>("badChecksums"); // of IIMTW from input 4
    QTest::newRow("diagnostic log") << fixture("nmea/qvl-diagnostic.log") << 10 << true << 2;
    QTest::newRow("plain log") << fixture("nmea/qvl-plain.log") << 10 << false << 2;
    // gpsd's file: every line that starts with a sentence's first character is played.
    QTest::newRow("another tool's file (gpsd)") << fixture("nmea/gpsd__bundg_zeus_9.log") << 592 << false << -1;
}

void TestRecordingPlay::plays()
{
    QFETCH(QString, path);
    QFETCH(int, sentences);
    QFETCH(bool, timed);
    QFETCH(int, badChecksums);
    QTcpServer tcp;
    QVERIFY(tcp.listen(QHostAddress::LocalHost));
    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    // The host fields name a listening peer, as if a device had been there: still nobody is asked.
    form.Connection->cbPort->setCurrentIndex(2);
    form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    form.Connection->edtMuxPort->setText(QString::number(tcp.serverPort()));

    ui.FileNames.enqueue(path);
    form.Diagnosis->miOpenRecording->trigger();
    TRecordingPlayer *player = form.Diagnosis->Player();
    QVERIFY2(player->Playing(), qPrintable(ui.Texts().join(u'|')));
    QCOMPARE(player->HasTimes(), timed);
    QCOMPARE(player->cbPlayRate->currentIndex(), int(timed ? TRecordingPlayer::rRecorded : TRecordingPlayer::r100));
    QVERIFY(playToEnd(player));
    QCOMPARE(player->Played(), qint64(sentences));
    QCOMPARE(player->pbRecording->value(), 1000);
    QCOMPARE(form.Traffic->Stats.TotalLines(), quint64(sentences));
    QCOMPARE(form.Monitor->RXData->LineCount(), qMin(sentences, 101));
    if (badChecksums >= 0) {
        const TLineTally *mtw = form.Diagnosis->Ledger.Find("IIMTW", 4);
        QVERIFY(mtw);
        QCOMPARE(mtw->BadChecksum, quint64(badChecksums));
        // The recording's device name gives the sources, whatever device is configured now.
        QVERIFY(form.Diagnosis->Ledger.Find("QKPGN", 1035));
        // Its last line shows in the details.
        form.Diagnosis->ShowDetails(form.Monitor->RXData, form.Monitor->RXData->LineCount() - 1);
        QVERIFY(form.Diagnosis->Details()->Shown().Decoded());
    }
    QVERIFY(ui.Texts().isEmpty());
    // No byte left: no channel was opened, no peer was called.
    QVERIFY(!form.Connection->ChannelOpen());
    QTest::qWait(50);
    QVERIFY(!tcp.hasPendingConnections());
    QVERIFY(!udp.hasPendingDatagrams());
}

void TestRecordingPlay::recordedPaceAndPause()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, "paced.log",
                                   "[10:00:00.000 UDP<-] $IIMTW,18.5,C*1F\r\n"
                                   "[10:00:00.400 UDP<-] $IIMTW,18.6,C*1C\r\n"
                                   // an hour of silence plays as a few seconds
                                   "[11:00:00.400 UDP<-] $IIMTW,18.7,C*1D\r\n");
    QVERIFY(!path.isEmpty());
    TRecordingUi ui;
    TMainForm form(&ui);
    QCOMPARE(form.Diagnosis->PlayRecording(path), QString());
    TRecordingPlayer *player = form.Diagnosis->Player();
    player->Tick();
    QCOMPARE(player->Played(), qint64(1));
    QTRY_COMPARE_WITH_TIMEOUT(player->Played(), qint64(2), 3000);
    player->SetPaused(true);
    QCOMPARE(player->btnPlayPause->text(), QStringLiteral("Play"));
    QTest::qWait(TRecordingPlayer::MaxGapMs + 500);
    QCOMPARE(player->Played(), qint64(2));
    player->SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(!player->Playing(), TRecordingPlayer::MaxGapMs + 3000);
    QCOMPARE(player->Played(), qint64(3));
    QVERIFY(player->lblRecordingState->text().contains(QStringLiteral("end of the recording")));

    // Closing the window ends a play, which would otherwise go on without its controls.
    QCOMPARE(form.Diagnosis->PlayRecording(path), QString());
    QVERIFY(player->isVisible() && player->Playing());
    player->close();
    QVERIFY(!player->Playing());
}

void TestRecordingPlay::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // empty: it plays
    QTest::addColumn<int>("played");
    QTest::addColumn<QString>("state"); // what the player says of it

    QByteArray binary(64 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) & 0xFF);
    QTest::newRow("binary") << binary << "holds no NMEA sentences (it looks binary)" << 0 << "";
    QTest::newRow("empty") << QByteArray() << "holds no NMEA sentences" << 0 << "";
    QTest::newRow("a line of 1 MB") << QByteArray("$IIMTW,18.5,C*1F\r\n$GPTXT," + QByteArray(1 << 20, 'A') + "\r\n$IIMTW,18.6,C*1C\r\n")
                                    << "" << 2 << "1 longer than 4096 characters";
    QTest::newRow("broken lines play as they are")
        << QByteArray("\\s:KESTRIMO-1*45$GPHDT,045.3,T*37\r\n"            // TAG block without end
                      "!AIVDM,1,1,,A,1~~~~~~~~~~~~~~~~~~~~~~~~~~~,0*69\r\n" // bad armouring
                      "$QKPGN,01FFFE,0323,0102030405060708*67\r\n"         // unknown PGN
                      "$QKPGN,01F50B,0323,01F4000001A401*6B\r\n")          // data too short
        << "" << 4 << "4 sentences played";
}

void TestRecordingPlay::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(int, played);
    QFETCH(QString, state);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, "input.txt", bytes);
    QVERIFY(!path.isEmpty());
    TRecordingUi ui;
    TMainForm form(&ui);
    const QString why = form.Diagnosis->PlayRecording(path);
    TRecordingPlayer *player = form.Diagnosis->Player();
    if (!refusal.isEmpty()) {
        QVERIFY2(why.contains(refusal), qPrintable(why));
        QVERIFY(!player->Playing());
        QCOMPARE(ui.Texts(), QStringList{why});
        QCOMPARE(form.Monitor->RXData->LineCount(), 0);
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(playToEnd(player));
    QCOMPARE(player->Played(), qint64(played));
    QVERIFY2(player->lblRecordingState->text().contains(state), qPrintable(player->lblRecordingState->text()));
    // Each broken line is shown, and the details tell why it cannot be decoded.
    for (int i = 0; i < form.Monitor->RXData->LineCount(); ++i) {
        form.Diagnosis->ShowDetails(form.Monitor->RXData, i);
        const TDecodedSentence &d = form.Diagnosis->Details()->Shown();
        if (played == 4)
            QVERIFY2(!d.Decoded() && d.Text().startsWith(QStringLiteral("cannot be decoded: ")), qPrintable(d.Text()));
    }
}

void TestRecordingPlay::onlyWithoutDevice()
{
    TLoopbackDevice device;
    QVERIFY(device.Port() != 0);
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToLoopback(form, device));
    const qsizetype before = device.Lines.size();
    const QString refused = form.Diagnosis->PlayRecording(fixture("nmea/qvl-diagnostic.log"));
    QVERIFY(refused.contains(QStringLiteral("Disconnect")));
    QCOMPARE(ui.Texts(), QStringList{refused});
    QVERIFY(!form.Diagnosis->Player()->Playing());

    form.Connection->btnConnectClick(); // Disconnect
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(form.Diagnosis->PlayRecording(fixture("nmea/gpsd__bundg_zeus_9.log")), QString());
    TRecordingPlayer *player = form.Diagnosis->Player();
    player->Tick();
    QVERIFY(player->Playing());
    // A connection made meanwhile ends the play before another line is played.
    QVERIFY(ConnectToLoopback(form, device));
    const qint64 played = player->Played();
    player->Tick();
    QVERIFY(!player->Playing());
    QCOMPARE(player->Played(), played);
    QVERIFY(player->lblRecordingState->text().contains(QStringLiteral("a device is connected")));
    // Only the window's own connection traffic reached the device, none of the recording.
    for (qsizetype i = before; i < device.Lines.size(); ++i)
        QVERIFY2(!device.Lines[i].contains("GP"), device.Lines[i].constData());
}

QVL_TEST_MAIN(TestRecordingPlay)
#include "tst_recordingplay.moc"
