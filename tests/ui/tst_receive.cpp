// The receive path at its edges: line ends, the table's bound, floods, lost connections and
// what the monitor paints.
#include "FormFixture.h"
#include "MonitorScreen.h"
#include "QvlTest.h"
#include "SocatPair.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/MonitorView.h"
#include "ui/traffic/TrafficInsight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

namespace {

QStringList monitorLines(TMainForm &form)
{
    const QString text = form.Monitor->RXData->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

const QString LostText = QStringLiteral("The connection to the multiplexer was lost.\r");

} // namespace

class TestReceive : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void tableModeBounded();
    void floodKeepsQueueBounded();
    void droppedLinesMarkedInLog_data();
    void droppedLinesMarkedInLog();
    void ratesCountAtArrival();
    void diagnosticLogKeepsArrivalTimes();
    void answerDrainsAtOnce();
    void reconnectKeepsLinesApart();
    void lostConnectionClosesChannel();
    void failedSendStartsNoExchange();
    void lostSerialPort();
    void paintsOnlyWhatChanged();
    void rowsDrawLikeText();

private:
    TIsolatedSettings settings;
};

void TestReceive::lineEnds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown"); // empty: nothing shown or logged
    QTest::newRow("CR LF") << QByteArray("$GPRMC,1\r\n") << QStringLiteral("$GPRMC,1");
    QTest::newRow("LF") << QByteArray("$GPRMC,1\n") << QStringLiteral("$GPRMC,1");
    QTest::newRow("TAG, LF") << QByteArray("\\s:KM3-1*00\\$GPGGA,2\n") << QStringLiteral("$GPGGA,2");
    QTest::newRow("TAG only, LF") << QByteArray("\\s:KM3-1*00\\\n") << QString();
    QTest::newRow("short, LF") << QByteArray("$A\n") << QStringLiteral("$A");
    QTest::newRow("start only, CR LF") << QByteArray("$\r\n") << QStringLiteral("$");
}

// The line end is cut whatever it is, in the monitor and in the log alike.
void TestReceive::lineEnds()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    TRecordingUi ui;
    TMainForm form(&ui);
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    ui.FileNames.enqueue(log);
    form.SendLog->miStartLogClick(false);
    form.Monitor->ShowInMonitor(line);
    form.SendLog->miStopLogClick();
    QCOMPARE(monitorLines(form), shown.isEmpty() ? QStringList() : QStringList{shown});
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), shown.isEmpty() ? QByteArray() : shown.toLatin1() + "\r\n");
}

// Lines without a readable address do not pile up in table mode; the sentences stay.
void TestReceive::tableModeBounded()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Monitor->chbNoScroll->setChecked(true);
    form.Monitor->ShowInMonitor("$GPRMC,1\r\n");
    form.Monitor->ShowInMonitor("$GPGGA,1\r\n");
    for (int i = 0; i < 1000; ++i) {
        form.Monitor->ShowInMonitor("$AB\r\n");        // too short to hold an address
        form.Monitor->ShowInMonitor("$GPXTE,1,2\n");   // a bare LF: one line of its own address
    }
    form.Monitor->ShowInMonitor("$GPRMC,2\r\n");
    const QStringList lines = monitorLines(form);
    QVERIFY2(lines.size() <= 101, qPrintable(QString::number(lines.size())));
    QCOMPARE(lines.mid(0, 2), (QStringList{"$GPRMC,2", "$GPGGA,1"}));
    QCOMPARE(lines.count(QStringLiteral("$GPXTE,1,2")), 1);
}

// A peer that sends noise, a line without end and then far more lines than the window takes:
// the queue stays bounded, the device's own answers get through, and the rest is counted.
void TestReceive::floodKeepsQueueBounded()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    HoldDrains(form); // the window is busy elsewhere
    const int data = 20000;
    QByteArray flood = QByteArray(200000, 'x') + '$' + QByteArray(100000, 'y');
    for (int i = 0; i < data; ++i)
        flood += "$GPTXT,01,01,02," + QByteArray::number(i) + "\r\n";
    flood += "$PZRTVER,2.6.1,Kestrimo-3,123,A010\r\n";
    flood += "\\s:KM3-1*00\\$PZRTOP,R,00001000\r\n";
    for (int i = 0; i < 100; ++i)
        flood += "$GPGGA," + QByteArray::number(i) + "\r\n";
    device.Send(flood);
    const quint64 total = data + 102;
    QTRY_COMPARE_WITH_TIMEOUT(form.Connection->Comm->ReceivedLines(), total, 20000);

    size_t queued = 0;
    int answers = 0;
    {
        QMutexLocker lock(&form.Connection->Comm->Lock());
        queued = form.Connection->Comm->Queue().size();
        for (const TQueuedLine &entry : form.Connection->Comm->Queue())
            answers += entry.Line.contains("$PZRTVER,") || entry.Line.contains("$PZRTOP,R,");
    }
    QVERIFY2(queued <= TComm::MaxQueuedLines + 2, qPrintable(QString::number(queued)));
    QCOMPARE(answers, 2);
    QVERIFY(form.Connection->Comm->DroppedLines() > 0);
    QCOMPARE(form.Connection->Comm->DroppedLines(), total - queued);
    {
        // Every line carries the moment the receive thread took it in.
        QMutexLocker lock(&form.Connection->Comm->Lock());
        const qint64 now = ArrivalClockMs();
        for (const TQueuedLine &entry : form.Connection->Comm->Queue())
            QVERIFY(entry.ArrivedMs <= now && entry.ArrivedMs > now - 60000);
    }

    while (!form.Connection->Comm->Queue().empty())
        form.Connection->NmeaReadTimerTimer();
    QVERIFY(form.Connection->lblDroppedLines->isVisibleTo(&form));
    QCOMPARE(form.Connection->lblDroppedLines->text(),
             QStringLiteral("Dropped:\n%1").arg(form.Connection->Comm->DroppedLines()));
    // The version answer was handled: the configuration query went out.
    QTRY_VERIFY(device.Lines.contains("$PZRTCFQ\r\n"));
}

// Lines the queue had no room for leave a mark in the log where they would have been, in
// either format; the count of logged lines and the "Dropped:" figure stay as they were.
void TestReceive::droppedLinesMarkedInLog_data()
{
    QTest::addColumn<bool>("diagnostic");
    QTest::newRow("plain") << false;
    QTest::newRow("diagnostic") << true;
}

void TestReceive::droppedLinesMarkedInLog()
{
    QFETCH(bool, diagnostic);
    TRecordingUi ui;
    TMainForm form(&ui);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    ui.FileNames.enqueue(path);
    form.SendLog->miStartLogClick(diagnostic);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    HoldDrains(form);
    form.Connection->CommandState = 0;
    form.Connection->Session->TimeOutTimer->stop();
    const int data = int(TComm::MaxQueuedLines) + 904;
    QByteArray flood;
    for (int i = 0; i < data; ++i)
        flood += "$GPTXT," + QByteArray::number(i) + "\r\n";
    // The device's own report still finds room, after the lines dropped before it.
    flood += "$PZRTOV,0\r\n";
    for (int i = 0; i < 10; ++i)
        flood += "$GPGGA," + QByteArray::number(i) + "\r\n";
    device.Send(flood);
    QTRY_COMPARE_WITH_TIMEOUT(form.Connection->Comm->ReceivedLines(), quint64(data + 11), 20000);
    while (!form.Connection->Comm->Queue().empty())
        form.Connection->NmeaReadTimerTimer();
    form.Connection->NmeaReadTimerTimer();
    QCOMPARE(form.Connection->Comm->DroppedLines(), quint64(914));
    QCOMPARE(form.Connection->lblDroppedLines->text(), QStringLiteral("Dropped:\n914"));
    QCOMPARE(form.SendLog->LogLineCount, qint32(TComm::MaxQueuedLines + 2)); // with the version query sent
    // The status panel catches up with the last drain.
    QTRY_COMPARE(form.StatusPanel(4)->text(), QStringLiteral("Log: %1 lines").arg(form.SendLog->LogLineCount));
    form.SendLog->miStopLogClick();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends with CR LF too
    for (QByteArray &line : lines) {
        QVERIFY(line.endsWith('\r'));
        line.chop(1);
        if (diagnostic) {
            QVERIFY2(line.startsWith('[') && line.mid(13, 4) == " TCP" && line.mid(19, 2) == "] ",
                     line.constData());
            line = line.mid(21);
        }
    }
    // What the window sent (the version query) went to the log as well.
    lines.removeAll(QByteArray("$PZRTVER"));
    QCOMPARE(lines.size(), int(TComm::MaxQueuedLines) + 3);
    for (int i = 0; i < int(TComm::MaxQueuedLines); ++i)
        QCOMPARE(lines[i], "$GPTXT," + QByteArray::number(i));
    QCOMPARE(lines[TComm::MaxQueuedLines], QByteArray("[... 904 lines dropped ...]"));
    QCOMPARE(lines[TComm::MaxQueuedLines + 1], QByteArray("$PZRTOV,0"));
    QCOMPARE(lines[TComm::MaxQueuedLines + 2], QByteArray("[... 10 lines dropped ...]"));
}

// Lines that waited in the queue (a message box was open) count at their arrival: a minute of
// one GPRMC a second makes a rate of one a second, not the minute's lines within ten seconds.
void TestReceive::ratesCountAtArrival()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    HoldDrains(form);
    const qint64 now = ArrivalClockMs();
    {
        QMutexLocker lock(&form.Connection->Comm->Lock());
        for (int i = 0; i < 60; ++i)
            form.Connection->Comm->Queue().emplace_back("$GPRMC," + QByteArray::number(i) + "\r\n", now - 59000 + i * 1000);
    }
    form.Connection->NmeaReadTimerTimer();
    const QList<TTrafficRow> rows = form.Traffic->Stats.Rows(form.Traffic->Now());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().Count, quint64(60));
    QVERIFY(rows.first().RateKnown);
    QVERIFY2(rows.first().Rate > 0.8 && rows.first().Rate < 1.3, qPrintable(QString::number(rows.first().Rate)));
}

// Lines drained together keep the times they arrived at in the diagnostic log: a drain under a
// stream takes the lines of a tenth of a second, a message box's wait those of minutes. The mark
// of lines lost just before one of them takes that line's time, not the drain's.
void TestReceive::diagnosticLogKeepsArrivalTimes()
{
    QTemporaryDir dir;
    TRecordingUi ui;
    TMainForm form(&ui);
    HoldDrains(form);
    const QString path = dir.filePath(QStringLiteral("diag.txt"));
    ui.FileNames.enqueue(path);
    form.SendLog->miStartLogClick(true);
    const qint64 now = ArrivalClockMs();
    {
        QMutexLocker lock(&form.Connection->Comm->Lock());
        for (int i = 0; i < 3; ++i)
            form.Connection->Comm->Queue().emplace_back("$GPRMC," + QByteArray::number(i) + "\r\n", now - 2000 + i * 1000);
        form.Connection->Comm->Queue()[1].DroppedBefore = 5;
    }
    form.Connection->NmeaReadTimerTimer();
    form.SendLog->miStopLogClick();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    const QByteArray marker = lines.takeAt(1);
    QVERIFY2(marker.contains("[... 5 lines dropped ...]"), marker.constData());
    QList<int> ms;
    for (int i = 0; i < 3; ++i) {
        const QTime at = QTime::fromString(QString::fromLatin1(lines[i].mid(1, 12)), QStringLiteral("HH:mm:ss.zzz"));
        QVERIFY2(at.isValid() && lines[i].endsWith("$GPRMC," + QByteArray::number(i) + "\r"), lines[i].constData());
        ms.append(at.msecsSinceStartOfDay());
    }
    for (int i = 1; i < 3; ++i) {
        const int step = (ms[i] - ms[i - 1] + 86400000) % 86400000; // across midnight too
        QVERIFY2(qAbs(step - 1000) <= 5, qPrintable(QString::number(step)));
    }
    QCOMPARE(marker.left(14), lines[1].left(14));
    // The newest line's time is the time of day it arrived at.
    const int late = (QTime::currentTime().msecsSinceStartOfDay() - ms[2] + 86400000) % 86400000;
    QVERIFY2(late < 5000, qPrintable(QString::number(late)));
}

// Under a stream the next drain waits for the monitor's pace; an answer of the device does not,
// nor does any line in the second after the window sent something.
void TestReceive::answerDrainsAtOnce()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QTest::qWait(TComm::AnswerWindowMs); // the version query is a second old
    QTimer &drain = *form.Connection->NmeaReadTimer;
    const auto shown = [&form](const char *text) {
        return form.Monitor->RXData->toPlainText().contains(QLatin1String(text));
    };
    const auto arrives = [&form, &device](const QByteArray &line) { return DeviceSends(form, device, line); };
    form.Connection->NmeaReadTimerTimer(); // a drain has just run
    QVERIFY(arrives("$GPRMC,1\r\n"));
    QTRY_VERIFY(shown("$GPRMC,1"));
    QVERIFY(drain.interval() > 0);
    QVERIFY(arrives("$PZRTSTAT,100,20,0,0\r\n"));
    QTRY_COMPARE(drain.interval(), 0);

    form.Connection->NmeaReadTimerTimer();
    QVERIFY(arrives("$GPRMC,2\r\n"));
    QTRY_VERIFY(shown("$GPRMC,2"));
    QVERIFY(drain.interval() > 0);
    QVERIFY(form.Connection->SendSentence("PZRTVER"));
    form.Connection->NmeaReadTimerTimer();
    QVERIFY(arrives("$GPRMC,3\r\n"));
    QTRY_VERIFY(shown("$GPRMC,3"));
    QCOMPARE(drain.interval(), 0);
}

// The last lines of a connection are shown as that connection's even when the next one opens
// before the drain they waited for.
void TestReceive::reconnectKeepsLinesApart()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice first;
    QVERIFY(ConnectToLoopback(form, first));
    QTest::qWait(TComm::AnswerWindowMs); // no answer due
    form.Connection->NmeaReadTimerTimer();     // the next drain waits for the pace
    QVERIFY(DeviceSends(form, first, "$GPTXT,old\r\n"));
    form.Connection->btnConnectClick(); // Disconnect
    QVERIFY(!form.Connection->ChannelOpen());
    TLoopbackDevice second;
    QVERIFY(ConnectToLoopback(form, second));
    QVERIFY(form.Monitor->RXData->toPlainText().contains(QStringLiteral("$GPTXT,old")));
    second.Send("$GPTXT,new\r\n");
    QTRY_VERIFY(form.Monitor->RXData->toPlainText().contains(QStringLiteral("$GPTXT,new")));
    QCOMPARE(form.Monitor->RXData->toPlainText().count(QStringLiteral("$GPTXT,old")), 1);
}

// The peer resets the connection: the window says so and shows its closed face by itself.
void TestReceive::lostConnectionClosesChannel()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    form.Monitor->cbViewFilter->setCurrentIndex(2);
    form.Monitor->cbViewFilterChange();
    QTRY_COMPARE(device.Lines.size(), 2);
    device.Drop();
    QTRY_VERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Messages.size(), 1);
    QCOMPARE(ui.Messages.first().Kind, QStringLiteral("error"));
    QVERIFY2(ui.Messages.first().Text.startsWith(LostText), qPrintable(ui.Messages.first().Text));
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QCOMPARE(form.OptionWord.ViewFilter, 0);
    QVERIFY(!form.Monitor->cbViewFilter->isEnabled());
}

// A read started on a connection that is already gone: one message, no exchange left waiting.
void TestReceive::failedSendStartsNoExchange()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    HoldDrains(form); // the loss is found by the send, not by the tick
    form.Connection->Session->TimeOutTimer->stop();
    form.Connection->CommandState = 0;
    device.Drop();
    QTRY_VERIFY(form.Connection->Comm->Lost());
    form.Connection->btnReadConfigClick();
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(!form.Connection->Session->TimeOutTimer->isActive());
    QCOMPARE(ui.Messages.size(), 1);
    QVERIFY(ui.Messages.first().Text.startsWith(LostText));
}

// The serial device goes away (unplugged): the same message and the closed face.
void TestReceive::lostSerialPort()
{
    SocatPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorText()));
    TRecordingUi ui;
    qputenv("QVL_SERIAL_PORTS", pair.first().toLocal8Bit());
    TMainForm form(&ui);
    qunsetenv("QVL_SERIAL_PORTS");
    form.Connection->cbPort->setCurrentIndex(form.Connection->cbPort->findText(pair.first()));
    form.Connection->cbBaudHost->setCurrentIndex(7); // no speed search
    form.Connection->btnConnectClick();
    QVERIFY(form.Connection->ChannelOpen());
    form.Connection->Session->TimeOutTimer->stop();
    pair.kill();
    QTRY_VERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Messages.size(), 1);
    QVERIFY2(ui.Messages.first().Text.startsWith(LostText), qPrintable(ui.Messages.first().Text));
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
}

// One more line in scrolling mode moves the rows as pixels and paints only the new one; a table
// line that comes again unchanged paints nothing.
void TestReceive::paintsOnlyWhatChanged()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto settle = [&] {
        form.Monitor->RXData->Sync();
        QCoreApplication::sendPostedEvents(); // the repaint request
        QTest::qWait(30);
    };
    for (int i = 0; i < 150; ++i)
        form.Monitor->ShowInMonitor("$GPTXT," + QByteArray::number(i) + "\r\n");
    settle();
    quint64 before = form.Monitor->RXData->PaintedRows();
    QVERIFY(before > 10);
    form.Monitor->ShowInMonitor("$GPTXT,150\r\n");
    settle();
    const quint64 scrolled = form.Monitor->RXData->PaintedRows() - before;
    QVERIFY2(scrolled >= 1 && scrolled <= 2, qPrintable(QString::number(scrolled)));
    QVERIFY(screenMatchesFreshPaint(form));
    for (int n : {3, 7, 40}) {
        for (int i = 0; i < n; ++i)
            form.Monitor->ShowInMonitor("$GPGGA,1,2,3," + QByteArray::number(i) + "\r\n");
        settle();
        QVERIFY(screenMatchesFreshPaint(form));
    }

    form.Monitor->chbNoScroll->click();
    form.Monitor->ShowInMonitor("$GPRMC,1\r\n");
    form.Monitor->ShowInMonitor("$GPGGA,1\r\n");
    settle();
    before = form.Monitor->RXData->PaintedRows();
    form.Monitor->ShowInMonitor("$GPGGA,1\r\n");
    settle();
    QCOMPARE(form.Monitor->RXData->PaintedRows(), before);
    form.Monitor->ShowInMonitor("$GPGGA,2\r\n");
    settle();
    QCOMPARE(form.Monitor->RXData->PaintedRows(), before + 1);
    QVERIFY(screenMatchesFreshPaint(form));
}

// The rows are drawn from looked-up glyphs; they must look as the text drawn by Qt itself.
void TestReceive::rowsDrawLikeText()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Monitor->RXData->SetChecks(false); // no verdict margin: the line starts at the left
    const QString text = QStringLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4*6A \xe9~|");
    form.Monitor->ShowInMonitor(text.toLatin1() + "\r\n");
    form.Monitor->RXData->Sync();
    QWidget *viewport = form.Monitor->RXData->viewport();
    const QImage drawn = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(viewport->palette().color(viewport->backgroundRole()));
    {
        QPainter p(&expected);
        p.setFont(form.Monitor->RXData->font());
        p.setPen(form.Monitor->RXData->palette().color(QPalette::Text));
        p.drawText(2, form.Monitor->RXData->fontMetrics().ascent(), text);
    }
    QCOMPARE(drawn, expected);
}

QVL_TEST_MAIN(TestReceive)
#include "tst_receive.moc"
