// The send box's options: "Add checksum" and "Repeat every ... ms", both off by default, over
// a loopback device that records the bytes on the wire.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"

#include "core/LineVerdict.h"
#include "ui/MainForm.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/SendOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The lines the device received after the first skip, that are not the window's own queries.
QList<QByteArray> typedLines(const TLoopbackDevice &device, qsizetype skip)
{
    QList<QByteArray> out;
    for (qsizetype i = skip; i < device.Lines.size(); ++i)
        if (!device.Lines[i].startsWith("$PZRT") && !device.Lines[i].startsWith("$PZ"))
            out << device.Lines[i];
    return out;
}

} // namespace

class TestSendOptions : public QObject {
    Q_OBJECT
private slots:
    void addChecksum_data();
    void addChecksum();
    void offByDefault();
    void repeatUntilStopped_data();
    void repeatUntilStopped();
};

void TestSendOptions::addChecksum_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("off: as typed") << false << "$IIMTW,18.5,C" << QByteArray("$IIMTW,18.5,C\r\n");
    QTest::newRow("on") << true << "$IIMTW,18.5,C" << QByteArray("$IIMTW,18.5,C*1F\r\n");
    QTest::newRow("on, typed without $") << true << "IIMTW,18.5,C" << QByteArray("$IIMTW,18.5,C*1F\r\n");
    QTest::newRow("on, AIS") << true << "!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0"
                             << QByteArray("!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5F\r\n");
    QTest::newRow("on, a checksum typed stays") << true << "$IIMTW,18.5,C*00" << QByteArray("$IIMTW,18.5,C*00\r\n");
    QTest::newRow("on, after a TAG block") << true << "\\s:X*11\\$IIMTW,18.5,C"
                                           << QByteArray("\\s:X*11\\$IIMTW,18.5,C*1F\r\n");
}

void TestSendOptions::addChecksum()
{
    QFETCH(bool, on);
    QFETCH(QString, typed);
    QFETCH(QByteArray, wire);
    TLoopbackDevice device;
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToLoopback(form, device));
    const qsizetype before = device.Lines.size();
    form.Diagnosis->SendOptions->chbAddChecksum->setChecked(on);
    form.SendLog->cbSentence->setEditText(typed);
    form.SendLog->btnSend->click();
    QTRY_COMPARE(typedLines(device, before).size(), 1);
    QCOMPARE(typedLines(device, before).first(), wire);
    if (on)
        QCOMPARE(CheckLine(wire).Checksum, typed.endsWith(QStringLiteral("*00")) ? TChecksum::Wrong : TChecksum::Right);
    // The history keeps what was typed.
    QCOMPARE(form.SendLog->cbSentence->itemText(0), typed);
}

void TestSendOptions::offByDefault()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    TSendOptions *o = form.Diagnosis->SendOptions;
    QVERIFY(!o->chbAddChecksum->isChecked());
    QVERIFY(!o->chbRepeat->isChecked());
    QVERIFY(!o->btnStopRepeat->isEnabled());
    // Its button sits in the send box, enabled and disabled with it.
    QCOMPARE(form.Diagnosis->btnSendOptions->parentWidget(), form.SendLog->gbSendNmea);
    QVERIFY(!form.Diagnosis->btnSendOptions->isEnabled());
}

void TestSendOptions::repeatUntilStopped_data()
{
    QTest::addColumn<bool>("byButton"); // else by Disconnect
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("Stop") << true << TSendOptions::MinRepeatMs;
    QTest::newRow("Disconnect") << false << TSendOptions::MinRepeatMs;
    // Disconnect between two sends of a long interval: the repeat ends at once, not at its next
    // send, by when a new connection could have come.
    QTest::newRow("Disconnect, long interval") << false << 60000;
}

void TestSendOptions::repeatUntilStopped()
{
    QFETCH(bool, byButton);
    QFETCH(int, intervalMs);
    TLoopbackDevice device;
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(ConnectToLoopback(form, device));
    const qsizetype before = device.Lines.size();
    TSendOptions *o = form.Diagnosis->SendOptions;
    o->chbRepeat->setChecked(true);
    o->edtRepeatMs->setValue(intervalMs);
    form.SendLog->cbSentence->setEditText(QStringLiteral("$IIMTW,18.5,C"));
    form.SendLog->btnSend->click();
    QVERIFY(o->Repeating());
    QVERIFY(o->btnStopRepeat->isEnabled());
    QVERIFY(form.Diagnosis->btnSendOptions->text().contains(QChar(0x27f3)));
    QTRY_VERIFY(typedLines(device, before).size() >= (intervalMs > 1000 ? 1 : 4));
    for (const QByteArray &l : typedLines(device, before))
        QCOMPARE(l, QByteArray("$IIMTW,18.5,C\r\n"));
    if (byButton) {
        o->btnStopRepeat->click();
        QVERIFY(!o->Repeating());
    } else {
        form.Connection->btnConnectClick();
        QVERIFY(!form.Connection->ChannelOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!o->Repeating(), 1000);
        QCOMPARE(ui.Texts(), QStringList{}); // a quiet stop, no error of a send into nothing
    }
    QTest::qWait(50);
    const qsizetype sent = device.Lines.size();
    QTest::qWait(TSendOptions::MinRepeatMs * 5);
    QCOMPARE(device.Lines.size(), sent);
    QVERIFY(!form.Diagnosis->btnSendOptions->text().contains(QChar(0x27f3)));
}

QVL_TEST_MAIN(TestSendOptions)
#include "tst_sendoptions.moc"
