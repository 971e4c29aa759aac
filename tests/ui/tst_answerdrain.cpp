// In the second after anything of the window went out to the device, the lines that come are
// drained as they come, whichever part of the window sent it: a typed sentence, the NMEA 2000
// device list's scan, a text file.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/MainForm.h"
#include "ui/connection/Connection.h"
#include "ui/sendlog/SendLog.h"
#include "ui/tools/N2K.h"

#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using TSend = std::function<bool(TMainForm &, const QString &folder)>;
Q_DECLARE_METATYPE(TSend)

class TestAnswerDrain : public QObject {
    Q_OBJECT
private slots:
    void anySendDrainsAtOnce_data();
    void anySendDrainsAtOnce();

private:
    TIsolatedSettings settings;
};

void TestAnswerDrain::anySendDrainsAtOnce_data()
{
    QTest::addColumn<TSend>("send");
    QTest::newRow("typed sentence") << TSend([](TMainForm &form, const QString &) {
        return form.Connection->SendSentence("PZRTVER");
    });
    QTest::newRow("device list scan") << TSend([](TMainForm &form, const QString &) {
        if (!form.N2KDeviceList)
            return false;
        form.N2KDeviceList->StartScan();
        return true;
    });
    QTest::newRow("text file") << TSend([](TMainForm &form, const QString &folder) {
        const QString path = folder + QStringLiteral("/lines.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("$PZRTVER\r\n") < 0)
            return false;
        file.close();
        form.SendLog->SendTextFile(path);
        return true;
    });
}

void TestAnswerDrain::anySendDrainsAtOnce()
{
    QFETCH(TSend, send);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QTest::qWait(TComm::AnswerWindowMs); // the version query is a second old
    QTimer &drain = *form.Connection->NmeaReadTimer;
    const auto arrives = [&form, &device](const QByteArray &line) { return DeviceSends(form, device, line); };
    form.Connection->NmeaReadTimerTimer(); // a drain has just run
    QVERIFY(arrives("$GPRMC,1\r\n"));
    QTRY_VERIFY(drain.isActive());
    QVERIFY(drain.interval() > 0); // no answer due: the stream's pace

    const int sentBefore = device.Lines.size();
    QVERIFY(send(form, folder.path()));
    QTRY_VERIFY(device.Lines.size() > sentBefore);
    form.Connection->NmeaReadTimerTimer();
    QVERIFY(arrives("$QKPGN,60928,1\r\n"));
    // Either the drain has run already or it is due at once.
    const auto queueEmpty = [&form] {
        QMutexLocker lock(&form.Connection->Comm->Lock());
        return form.Connection->Comm->Queue().empty();
    };
    QTRY_VERIFY(drain.isActive() || queueEmpty());
    if (drain.isActive())
        QCOMPARE(drain.interval(), 0);
}

QVL_TEST_MAIN(TestAnswerDrain)
#include "tst_answerdrain.moc"
