// The diagnosis tools under a hostile device and a careless user: what the verdicts say of a
// line, AIS parts from two sources at once, the output load of a played recording, and the
// send options when the channel goes away.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"

#include "core/LineVerdict.h"
#include "core/RecordingStats.h"
#include "core/TrafficStats.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "ui/diagnose/SentenceDetails.h"
#include "ui/UiServices.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/LineLedger.h"
#include "ui/diagnose/RecordingPlayer.h"
#include "ui/diagnose/SendOptions.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class TestDiagnoseReview : public QObject {
    Q_OBJECT
private slots:
    void verdictText_data();
    void verdictText();
    void aisFromTwoSources();
    void detailsBetweenParts();
    void ledgerFlood();
    void playedLoadAfterDisconnect();
    void refusedSecondRecording();
    void recordingDialogFilters();
    void playerOnScreen();
    void selectedLineScrollsOut();
    void playerStateWhole();
    void trailingStar();
    void repeatWhenPeerCloses();
};

void TestDiagnoseReview::verdictText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("0xFF before a readable checksum")
        << QByteArray("$GPHDT,045.3,T\xff*37\r\n")
        << "checksum wrong: *37 written, *C8 expected; malformed: character 0xff is not printable ASCII";
    QTest::newRow("NUL in a field, checksum right")
        << QByteArray("$GPHDT,04\0" "5.3,T*37\r\n", 20) << "malformed: character 0x00 is not printable ASCII";
    QTest::newRow("'*' without digits") << QByteArray("$IIMTW,18.5,C*\r\n")
                                        << "malformed: '*' is not followed by two hexadecimal digits";
    QTest::newRow("0xFF in the checksum field") << QByteArray("$IIMTW,18.5,C*1\xff\r\n")
                                                << "checksum unreadable, *1F expected; malformed: character 0xff is not printable ASCII";
}

void TestDiagnoseReview::verdictText()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(CheckLine(line).Text(line), text);
}

void TestDiagnoseReview::aisFromTwoSources()
{
    // Two receivers number their messages alike: parts with the same message id from two
    // sources, interleaved, are two messages.
    const QByteArray a1 = "!AIVDM,2,1,7,A,53`l7@00000048?7;?@lthDp458000000000000U1@52240Ht00000000000,0*4B\r\n";
    const QByteArray b1 = "!AIVDM,2,1,7,A,539>K;h0000048?7;?@u@PE:1<PU00000000000U1@52240Ht00000000000,0*40\r\n";
    const QByteArray part2 = "!AIVDM,2,2,7,A,00000000000,2*23\r\n";
    TLineLedger ledger;
    ledger.Take(a1, "AIVDM", 1, 1000);
    ledger.Take(b1, "AIVDM", 2, 1001);
    ledger.Take(part2, "AIVDM", 1, 1002);
    ledger.Take(part2, "AIVDM", 2, 1003);
    const TLineTally *one = ledger.Find("AIVDM", 1), *two = ledger.Find("AIVDM", 2);
    QVERIFY(one && two);
    QCOMPARE(one->Latest, QStringLiteral("AIS 244123456 MOLENAAR"));
    QCOMPARE(two->Latest, QStringLiteral("AIS 211000111 OTHER SHIP"));
    // A later part of no known source (a TAG group names it on its first line only) still joins.
    ledger.Take(a1, "AIVDM", 3, 1004);
    ledger.Take(part2, "AIVDM", TrafficUnknownSource, 1005);
    const TLineTally *unknown = ledger.Find("AIVDM", TrafficUnknownSource);
    QVERIFY(unknown);
    QCOMPARE(unknown->Latest, QStringLiteral("AIS 244123456 MOLENAAR"));

    // The same in a recording's statistics (qvl-cli stats), its sources told by TAG blocks.
    TRecordingStats stats;
    stats.Add("\\s:KESTRIMO-1*45\\" + a1, -1);
    stats.Add("\\s:KESTRIMO-2*46\\" + b1, -1);
    stats.Add("\\s:KESTRIMO-1*45\\" + part2, -1);
    stats.Add("\\s:KESTRIMO-2*46\\" + part2, -1);
    const QList<TRecordingStats::Row> rows = stats.Rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].Latest, QStringLiteral("AIS 244123456 MOLENAAR"));
    QCOMPARE(rows[1].Latest, QStringLiteral("AIS 211000111 OTHER SHIP"));

    // The same in the details of a monitor line, its TAG blocks shown.
    const QStringList shown{QString::fromLatin1("\\s:KESTRIMO-1*45\\" + a1.chopped(2)),
                            QString::fromLatin1("\\s:KESTRIMO-2*46\\" + b1.chopped(2)),
                            QString::fromLatin1("\\s:KESTRIMO-1*45\\" + part2.chopped(2)),
                            QString::fromLatin1("\\s:KESTRIMO-2*46\\" + part2.chopped(2))};
    for (int i = 0; i < 4; ++i) {
        const TDecodedSentence d = TSentenceDetails::DecodeInContext(shown, i);
        QVERIFY2(d.Decoded(), qPrintable(d.Text()));
        QCOMPARE(d.Summary, i % 2 ? QStringLiteral("AIS 211000111 OTHER SHIP") : QStringLiteral("AIS 244123456 MOLENAAR"));
    }
}

void TestDiagnoseReview::detailsBetweenParts()
{
    // A single-part message between the parts of another is not the first part's message.
    const QStringList between{
        QStringLiteral("!AIVDM,2,1,7,A,53`l7@00000048?7;?@lthDp458000000000000U1@52240Ht00000000000,0*4B"),
        QStringLiteral("!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5F"),
        QStringLiteral("!AIVDM,2,2,7,A,00000000000,2*23")};
    const TDecodedSentence first = TSentenceDetails::DecodeInContext(between, 0);
    QVERIFY2(first.Decoded(), qPrintable(first.Text()));
    QCOMPARE(first.Summary, QStringLiteral("AIS 244123456 MOLENAAR"));
    QCOMPARE(TSentenceDetails::DecodeInContext(between, 1).Summary, QStringLiteral("AIS 366053209 37 48.127 N 122 20.497 W"));
}

void TestDiagnoseReview::ledgerFlood()
{
    // A device that sends more new addresses in one burst than the tallies keep: the oldest
    // quarter goes, not every row, and the rows heard last keep their counts.
    TLineLedger ledger;
    ledger.Take("$IIMTW,18.5,C*1E\r\n", "IIMTW", TrafficNoTag, 5);
    for (int i = 0; i < TLineLedger::MaxKeys; ++i) {
        const QByteArray address = "XX" + QByteArray::number(i);
        ledger.Take("$" + address + ",1*00\r\n", address, TrafficNoTag, 10);
    }
    ledger.Take("$IIMTW,18.5,C*1E\r\n", "IIMTW", TrafficNoTag, 10);
    // The quarter that went held the old IIMTW row; the last address and the new IIMTW came after.
    QCOMPARE(ledger.Size(), TLineLedger::MaxKeys - TLineLedger::MaxKeys / 4 + 2);
    const TLineTally *mtw = ledger.Find("IIMTW", TrafficNoTag);
    QVERIFY(mtw);
    QCOMPARE(mtw->BadChecksum, quint64(1)); // a new row: the old one was the oldest
    QVERIFY(ledger.Find("XX599", TrafficNoTag));
}

void TestDiagnoseReview::playedLoadAfterDisconnect()
{
    // The window asks to disconnect before a recording plays; the output load then shows the
    // recording's rates, not "no data".
    TLoopbackDevice device;
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    QVERIFY(ConnectToLoopback(form, device));
    form.Connection->btnConnectClick(); // Disconnect
    QVERIFY(!form.Connection->ChannelOpen());
    QVERIFY(form.Traffic->NoData());
    QCOMPARE(form.Diagnosis->PlayRecording(QStringLiteral(QVL_TEST_FIXTURES "/nmea/qvl-diagnostic.log")), QString());
    TRecordingPlayer *player = form.Diagnosis->Player();
    player->SetRate(TRecordingPlayer::rFastest);
    player->Tick();
    QVERIFY(player->Played() > 0);
    QVERIFY(!form.Traffic->NoData());
}

void TestDiagnoseReview::refusedSecondRecording()
{
    // A file chosen by mistake while a recording plays is refused, and the play goes on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile binary(dir.filePath(QStringLiteral("photo.jpg")));
    QVERIFY(binary.open(QIODevice::WriteOnly));
    QVERIFY(binary.write(QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + QByteArray(4000, '\0')) > 0);
    binary.close();
    TRecordingUi ui;
    TMainForm form(&ui);
    QCOMPARE(form.Diagnosis->PlayRecording(QStringLiteral(QVL_TEST_FIXTURES "/nmea/gpsd__bundg_zeus_9.log")), QString());
    TRecordingPlayer *player = form.Diagnosis->Player();
    player->Tick();
    const qint64 played = player->Played();
    QVERIFY(played > 0);
    const QString why = form.Diagnosis->PlayRecording(binary.fileName());
    QVERIFY2(why.contains(QStringLiteral("holds no NMEA sentences")), qPrintable(why));
    QVERIFY(player->Playing());
    QCOMPARE(player->lblRecordingFile->text(), QStringLiteral("gpsd__bundg_zeus_9.log"));
    QTRY_VERIFY(player->Played() > played);
}

void TestDiagnoseReview::recordingDialogFilters()
{
    // The file dialog offers the recordings' types and all files, in the window's filter form.
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Diagnosis->miOpenRecording->trigger(); // cancelled: no file name queued
    QCOMPARE(ui.Messages.size(), 1);
    QCOMPARE(ui.Messages[0].Kind, QStringLiteral("open"));
    const QStringList filters = NameFiltersOf(ui.Messages[0].Text);
    QCOMPARE(filters, (QStringList{QStringLiteral("Recordings (*.txt *.log *.nmea *.ini)"), QStringLiteral("All files (*)")}));
    QVERIFY(!form.Diagnosis->Player()->Playing());
}

void TestDiagnoseReview::playerOnScreen()
{
    // The Recording window is wider than its contents ask for; it opens wholly on the screen,
    // not with its Stop button beyond the edge.
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    const QRect room = form.screen()->availableGeometry();
    TRecordingPlayer *player = form.Diagnosis->Player();
    QVERIFY(player->sizeHint().width() < player->minimumWidth());
    // Beside the window on the right, room for the contents but not for the window's least width.
    const int right = room.right() - (player->sizeHint().width() + player->minimumWidth()) / 2;
    form.setGeometry(QRect(QPoint(right - 600, room.top() + 40), QSize(600, 400)));
    QCOMPARE(form.Diagnosis->PlayRecording(QStringLiteral(QVL_TEST_FIXTURES "/nmea/qvl-plain.log")), QString());
    QVERIFY(player->isVisible());
    QVERIFY2(room.contains(player->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(player->x()).arg(player->y()).arg(player->width()).arg(player->height())));
}

void TestDiagnoseReview::selectedLineScrollsOut()
{
    // A clicked line that scrolls out takes its selection along: Ctrl+C and Sentence Details...
    // then never act on the line that took its place.
    TRecordingUi ui;
    TMainForm form(&ui);
    TMonitorView *view = form.Monitor->RXData;
    view->AppendLine(QStringLiteral("$IIMTW,18.5,C*1F"));
    view->AppendLine(QStringLiteral("$IIMTW,18.6,C*1C"));
    view->AppendLine(QStringLiteral("$IIMTW,18.7,C*1D"));
    view->SelectLine(0);
    view->RemoveFirstLine();
    QCOMPARE(view->SelectedLine(), -1);
    QCOMPARE(view->SelectedText(), QString());
    form.Diagnosis->miSentenceDetails->trigger();
    QCOMPARE(form.Diagnosis->Details()->ShownLine(), QString());
    // A selection of several lines keeps the lines that are left.
    view->SelectAll();
    view->RemoveFirstLine();
    QCOMPARE(view->SelectedText(), QStringLiteral("$IIMTW,18.7,C*1D"));
}

void TestDiagnoseReview::playerStateWhole()
{
    // The state grows to two lines at the end of a recording with skipped lines: the window
    // grows with it rather than cutting the lines at top and bottom.
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QCOMPARE(form.Diagnosis->PlayRecording(QStringLiteral(QVL_TEST_FIXTURES "/nmea/qvl-diagnostic.log")), QString());
    TRecordingPlayer *player = form.Diagnosis->Player();
    QVERIFY(QTest::qWaitForWindowExposed(player));
    player->SetRate(TRecordingPlayer::rFastest);
    for (int i = 0; i < 100 && player->Playing(); ++i)
        player->Tick();
    QVERIFY(!player->Playing());
    QLabel *state = player->lblRecordingState;
    QVERIFY(state->text().contains(QStringLiteral("other (sent, comments); end of the recording")));
    QTRY_VERIFY2(state->height() >= state->heightForWidth(state->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(state->height()).arg(state->heightForWidth(state->width()))));
}

void TestDiagnoseReview::trailingStar()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TSendOptions *o = form.Diagnosis->SendOptions;
    o->chbAddChecksum->setChecked(true);
    QCOMPARE(o->Prepare(QStringLiteral("$IIMTW,18.5,C*")), QByteArray("$IIMTW,18.5,C*1F"));
    QCOMPARE(o->Prepare(QStringLiteral("$IIMTW,18.5,C*1F")), QByteArray("$IIMTW,18.5,C*1F"));
    QCOMPARE(o->Prepare(QStringLiteral("$IIMTW,18.5,C*3a")), QByteArray("$IIMTW,18.5,C*3a"));
}

void TestDiagnoseReview::repeatWhenPeerCloses()
{
    TLoopbackDevice device;
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToLoopback(form, device));
    TSendOptions *o = form.Diagnosis->SendOptions;
    o->chbRepeat->setChecked(true);
    o->edtRepeatMs->setValue(TSendOptions::MinRepeatMs);
    form.SendLog->cbSentence->setEditText(QStringLiteral("$IIMTW,18.5,C"));
    form.SendLog->btnSend->click();
    QVERIFY(o->Repeating());
    QTRY_VERIFY(o->Repeats() >= 3);
    device.Drop();
    QTRY_VERIFY_WITH_TIMEOUT(!o->Repeating(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Connection->ChannelOpen(), 3000);
    // The user is told once, and no send into the closed channel says more.
    QCOMPARE(ui.Texts().size(), 1);
    QVERIFY(ui.Texts().first().startsWith(QStringLiteral("The connection to the multiplexer was lost.")));
    // A new connection takes up nothing of the old repeat.
    QVERIFY(ConnectToLoopback(form, device));
    const qsizetype before = device.Lines.size();
    QTest::qWait(TSendOptions::MinRepeatMs * 10);
    for (qsizetype i = before; i < device.Lines.size(); ++i)
        QVERIFY2(!device.Lines[i].startsWith("$IIMTW"), device.Lines[i].constData());
    QVERIFY(!o->Repeating());
}

QVL_TEST_MAIN(TestDiagnoseReview)
#include "tst_diagnose_review.moc"
