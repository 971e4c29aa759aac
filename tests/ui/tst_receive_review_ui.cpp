// The window's side of the receive path under a hostile device and a hostile disk: a connection
// that goes away idle or streaming, and a log that cannot be written.
#include "FormFixture.h"
#include "QvlTest.h"
#include "SocatPair.h"
#include "TestEnv.h"

#include "core/Comms.h"

#include <QComboBox>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/socket.h>

namespace {

const QString LostText = QStringLiteral("The connection to the multiplexer was lost.\r");

QStringList errors(const TRecordingUi &ui)
{
    QStringList texts;
    for (const auto &m : ui.Messages)
        if (m.Kind == QLatin1String("error"))
            texts << m.Text;
    return texts;
}

} // namespace

class TestReceiveReviewUi : public QObject {
    Q_OBJECT
private slots:
    void connectionGoes_data();
    void connectionGoes();
    void serialPortGoesWhileStreaming();
    void logCannotBeWritten_data();
    void logCannotBeWritten();

private:
    TIsolatedSettings settings;
};

void TestReceiveReviewUi::connectionGoes_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("streaming");
    QTest::newRow("closed, idle") << false << false;
    QTest::newRow("reset, idle") << true << false;
    QTest::newRow("closed, streaming") << false << true;
    QTest::newRow("reset, streaming") << true << true;
}

// The peer closes or resets the connection: the window notices it by itself and says so once.
void TestReceiveReviewUi::connectionGoes()
{
    QFETCH(bool, reset);
    QFETCH(bool, streaming);
    TRecordingUi ui;
    TMainForm form(&ui);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    ConnectNetwork(form, 2, server.serverPort());
    QVERIFY(form.Connection->ChannelOpen());
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    form.Connection->Session->TimeOutTimer->stop();
    form.Connection->CommandState = 0;
    QTimer stream;
    int sent = 0;
    connect(&stream, &QTimer::timeout, [&] {
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "$GPTXT," + QByteArray::number(sent++) + "\r\n";
        peer->write(lines);
    });
    if (streaming) {
        stream.start(2);
        QTRY_VERIFY(form.Connection->Comm->ReceivedLines() > 200);
    } else {
        QTest::qWait(200);
    }
    stream.stop();
    if (reset) {
        const linger hard{1, 0};
        QVERIFY(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard) == 0);
    }
    peer->close();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Connection->ChannelOpen(), 5000);
    QTest::qWait(200);
    const QStringList texts = errors(ui);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(LostText), qPrintable(texts.first()));
}

// The serial device goes away in the middle of a stream: noticed by itself, said once.
void TestReceiveReviewUi::serialPortGoesWhileStreaming()
{
    SocatPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorText()));
    QSerialPort device(pair.second());
    QVERIFY(device.open(QIODevice::ReadWrite));
    TRecordingUi ui;
    qputenv("QVL_SERIAL_PORTS", pair.first().toLocal8Bit());
    TMainForm form(&ui);
    qunsetenv("QVL_SERIAL_PORTS");
    form.Connection->cbPort->setCurrentIndex(form.Connection->cbPort->findText(pair.first()));
    form.Connection->cbBaudHost->setCurrentIndex(7); // no speed search
    form.Connection->btnConnectClick();
    QVERIFY(form.Connection->ChannelOpen());
    form.Connection->Session->TimeOutTimer->stop();
    form.Connection->CommandState = 0;
    QTimer stream;
    int sent = 0;
    connect(&stream, &QTimer::timeout, [&] {
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "$GPTXT," + QByteArray::number(sent++) + "\r\n";
        device.write(lines);
    });
    stream.start(2);
    QTRY_VERIFY(form.Connection->Comm->ReceivedLines() > 200);
    pair.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Connection->ChannelOpen(), 5000);
    stream.stop();
    QTest::qWait(200);
    const QStringList texts = errors(ui);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(LostText), qPrintable(texts.first()));
}

void TestReceiveReviewUi::logCannotBeWritten_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::newRow("device full") << false;
    QTest::newRow("file size limit") << true;
}

// A log that cannot take what is written: the user hears of it with the first line that does
// not fit, once, and the log stops.
void TestReceiveReviewUi::logCannotBeWritten()
{
    QFETCH(bool, sizeLimit);
    TRecordingUi ui;
    TMainForm form(&ui);
    QTemporaryDir dir;
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ui.FileNames.enqueue(sizeLimit ? dir.filePath(QStringLiteral("log.txt")) : QStringLiteral("/dev/full"));
    form.SendLog->miStartLogClick(false);
    QVERIFY(form.SendLog->LogActive);
    if (sizeLimit) {
        rlimit small = before;
        small.rlim_cur = 1000;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    int shown = 0;
    for (; shown < 200 && form.SendLog->LogActive; ++shown)
        form.Monitor->ShowInMonitor("$GPTXT,01,01,02," + QByteArray::number(shown) + "\r\n");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!form.SendLog->LogActive);
    // Ten lines of 19 characters with their line ends, then lines of 20: the 51st is the
    // first that does not fit in 1000.
    QCOMPARE(shown, sizeLimit ? 51 : 1);
    QCOMPARE(errors(ui).size(), 1);
    form.Monitor->ShowInMonitor("$GPTXT,after\r\n");
    QCOMPARE(errors(ui).size(), 1);
}

QVL_TEST_MAIN(TestReceiveReviewUi)
#include "tst_receive_review_ui.moc"
