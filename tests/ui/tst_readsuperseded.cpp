// A read that another read or a Disconnect cuts short leaves none of its answers in the model:
// when the read after it stops too, the model is the one from before the first.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/DeviceSession.h"
#include "ui/MainForm.h"
#include "ui/connection/Connection.h"

#include <QPushButton>

namespace {

const QString NoResponse = QStringLiteral("Multiplexer does not respond");

QByteArray sentence(const QByteArray &body)
{
    quint8 sum = 0;
    for (const char c : body)
        sum ^= quint8(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

int queries(const TLoopbackDevice &device, const QByteArray &what)
{
    int n = 0;
    for (const QByteArray &line : device.Lines)
        n += (line.startsWith("$" + what + "*") || line.startsWith("$" + what + "\r")) ? 1 : 0;
    return n;
}

// Answers the n-th version query and waits for the configuration query after it.
bool answerVersion(TLoopbackDevice &device, int n)
{
    if (!QTest::qWaitFor([&] { return queries(device, "PZRTVER") >= n; }, 5000))
        return false;
    device.Send(sentence("PZRTVER,2.6.1,Kestrimo-3,K3-1,A010"));
    return QTest::qWaitFor([&] { return queries(device, "PZRTCFQ") >= n; }, 5000);
}

} // namespace

class TestReadSuperseded : public QObject {
    Q_OBJECT
private slots:
    void cutReadLeavesNothing_data();
    void cutReadLeavesNothing();

private:
    TIsolatedSettings settings;
};

void TestReadSuperseded::cutReadLeavesNothing_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("Read Configuration again") << false;
    QTest::newRow("Disconnect, Connect") << true;
}

void TestReadSuperseded::cutReadLeavesNothing()
{
    QFETCH(bool, reconnect);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.Connection->Session->ReadFirstTimeout = 150;
    form.Connection->Session->ReadTimeout = 600;
    const quint32 before = form.Model.Config.Options;
    const qint32 prioBefore = form.Model.Config.PrioN2K;
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QVERIFY(answerVersion(device, 1));
    // Halfway: a few reports, no end.
    device.Send(sentence("PZRTOP,R,00004009") + sentence("PZRTPR,R,1,2,3,4,5"));
    QTRY_COMPARE(form.Model.Config.Options, 0x00004009u);
    QTRY_VERIFY(form.Model.Config.PrioN2K != prioBefore);
    QCOMPARE(form.Connection->CommandState, quint8(TDeviceSession::csReadConfig));

    TLoopbackDevice other;
    TLoopbackDevice *next = &device;
    if (reconnect) {
        form.Connection->btnConnectClick(); // Disconnect
        QVERIFY(!form.Connection->ChannelOpen());
        QCOMPARE(form.Model.Config.Options, before);
        QVERIFY(ConnectToLoopback(form, other));
        next = &other;
        QVERIFY(answerVersion(other, 1));
    } else {
        form.Connection->btnReadConfig->click();
        QVERIFY(answerVersion(device, 2));
    }
    // The read after it gets nothing.
    QTRY_COMPARE(ui.Texts(), QStringList{NoResponse});
    QVERIFY(!form.Model.ConfigLoaded);
    QCOMPARE(form.Model.Config.Options, before);
    QCOMPARE(form.Model.Config.PrioN2K, prioBefore);

    // A whole read after that keeps what it read.
    ui.Clear();
    form.Connection->btnReadConfig->click();
    QVERIFY(answerVersion(*next, reconnect ? 2 : 3));
    next->Send(sentence("PZRTOP,R,00000009") + sentence("PZRTRDY"));
    QTRY_VERIFY(form.Model.ConfigLoaded);
    QCOMPARE(form.Model.Config.Options, 0x00000009u);
    QVERIFY(ui.Texts().isEmpty());
}

QVL_TEST_MAIN(TestReadSuperseded)
#include "tst_readsuperseded.moc"
