// The simulated bootloader against the program's own upload, over the simulator's
// pseudo-terminal: the update as it should go, and each way it can break.
#include "core/Firmware.h"
#include "sim/SimBootloader.h"

#include "support/QueuedLines.h"
#include "support/SimThread.h"

#include <QTemporaryDir>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

using SimSetup = std::function<void(KestrimoSim &)>;
Q_DECLARE_METATYPE(SimSetup)

namespace {

QString Upload(TComm &comm)
{
    try {
        UploadFirmware(comm, nullptr);
    } catch (const ECommError &e) {
        return e.text();
    }
    return {};
}

struct Device {
    TSimThread sim;
    TComm comm;
    // Over the simulator's pseudo-terminal, or over loopback TCP.
    bool open(bool tcp = false)
    {
        if (tcp) {
            const quint16 port = sim.run([](KestrimoSim &s) { return s.startTcp(); });
            return port != 0 && comm.Open(3, QStringLiteral("127.0.0.1:%1").arg(port), 0) == 3;
        }
        const QString path = sim.run([](KestrimoSim &s) { return s.startPty(); });
        return !path.isEmpty() && comm.Open(1, path, 7) == 1;
    }
    // Restarts the device into its bootloader; the announcement line, or empty.
    QByteArray reset()
    {
        comm.SendText("PZRTRESET");
        return WaitQueuedLine(comm, "$PZRTLDR");
    }
};

} // namespace

class TestBootloader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void update_data();
    void update();
    void failures_data();
    void failures();
    void linkVanishesMidUpload_data();
    void linkVanishesMidUpload();

private:
    QTemporaryDir dir;
};

void TestBootloader::initTestCase()
{
    // Loopback only: the sockets need no proxy look-up.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QVERIFY(dir.isValid());
}

void TestBootloader::update_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("loseConfig");
    QTest::addColumn<int>("deviceType");
    QTest::newRow("configuration kept") << false << false << 0x1A;
    QTest::newRow("configuration lost") << false << true << 0;
    QTest::newRow("over TCP") << true << false << 0;
}

void TestBootloader::update()
{
    QFETCH(bool, tcp);
    QFETCH(bool, loseConfig);
    QFETCH(int, deviceType);
    Device d;
    QVERIFY(d.open(tcp));
    d.sim.run([&](KestrimoSim &s) {
        s.config().BaudIn1 = 5;
        s.tables().Mob.append({QStringLiteral("211234567"), QStringLiteral("1")});
        s.bootloader().DeviceType = quint8(deviceType);
        s.bootloader().Faults.LoseConfig = loseConfig;
    });
    const QByteArray expected = "$PZRTLDR," + QByteArray::number(deviceType, 16).toUpper().rightJustified(2, '0');
    QVERIFY2(d.reset().startsWith(expected), "no announcement");
    // While in its bootloader the device answers no sentences.
    d.comm.SendText("PZRTVER");
    QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER", 300).isEmpty());

    LoadFirmwareImage(QStringLiteral("RCDATA"));
    QCOMPARE(Upload(d.comm), QString());
    QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER,2.4.0,").size() > 0); // restarted with the new version
    QCOMPARE(d.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }), 284);
    QCOMPARE(d.sim.run([](KestrimoSim &s) { return s.config().BaudIn1; }), loseConfig ? 0 : 5);
    QCOMPARE(d.sim.run([](KestrimoSim &s) { return int(s.tables().Mob.size()); }), loseConfig ? 0 : 1);
    // The application speaks again.
    d.comm.SendText("PZRTVER");
    QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER,2.4.0,").size() > 0);
}

void TestBootloader::failures_data()
{
    QTest::addColumn<SimSetup>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("restarts"); // the device leaves its bootloader on its own

    QTest::newRow("stops mid-upload")
        << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.SilentAfterPages = 40; })
        << QStringLiteral("Bootloader: Programming timeout") << false;
    QTest::newRow("erase unanswered") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.SilentOn = 1; })
                                      << QStringLiteral("Bootloader: Erase command timeout") << false;
    QTest::newRow("CRC unanswered") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.SilentOn = 5; })
                                    << QStringLiteral("Bootloader: CRC command timeout") << false;
    QTest::newRow("erase refused") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.RefuseOn = 1; })
                                   << QStringLiteral("Erase application command:\rUnknown command") << false;
    QTest::newRow("method refused") << SimSetup([](KestrimoSim &s) {
        s.bootloader().Faults.RefuseOn = 6;
        s.bootloader().Faults.RefuseReply = QByteArray(1, char(0xE2));
    }) << QStringLiteral("Encryption command:\rUnknown decryption method") << false;
    QTest::newRow("page refused") << SimSetup([](KestrimoSim &s) {
        s.bootloader().Faults.RefuseOn = 3;
        s.bootloader().Faults.RefuseReply = QByteArray(1, char(0xE0));
    }) << QStringLiteral("Program application page command:\rFrame size error") << false;
    QTest::newRow("wrong CRC") << SimSetup([](KestrimoSim &s) { s.bootloader().Faults.WrongCrc = true; })
                               << QStringLiteral("Bootloader: CRC error\rFile CRC: %1\rMult.CRC: %2") << true;
}

void TestBootloader::failures()
{
    QFETCH(SimSetup, setup);
    QFETCH(QString, message);
    QFETCH(bool, restarts);
    Device d;
    QVERIFY(d.open());
    d.sim.run(setup);
    QVERIFY(!d.reset().isEmpty());
    const TFirmwareHeader &image = LoadFirmwareImage(QStringLiteral("RCDATA"));
    if (message.contains(u'%')) {
        const QString crc = QStringLiteral("%1").arg(image.FlashCrc, 8, 16, QLatin1Char('0')).toUpper();
        const QString wrong = QStringLiteral("%1").arg(image.FlashCrc ^ 0x01000000, 8, 16, QLatin1Char('0')).toUpper();
        message = message.arg(crc, wrong);
    }
    QCOMPARE(Upload(d.comm), message);

    if (restarts) {
        // The device took nothing: it comes back with the firmware it had.
        QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER,2.6.1,").size() > 0);
        QVERIFY(!d.reset().isEmpty());
    } else {
        QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER", 300).isEmpty());
    }
    // Whatever broke, a new attempt can start: the bootloader hears the reset and begins again.
    d.sim.run([](KestrimoSim &s) { s.bootloader().Faults = SimBootFaults{}; });
    if (!restarts)
        QVERIFY(!d.reset().isEmpty());
    QCOMPARE(Upload(d.comm), QString());
    QVERIFY(WaitQueuedLine(d.comm, "$PZRTVER,2.4.0,").size() > 0);
}

void TestBootloader::linkVanishesMidUpload_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("message");
    // Either way the wait for the next reply ends as soon as the receive thread has stopped.
    // Over TCP the next page may already be on its way when the peer is gone: then the send
    // reports the closed connection instead.
    QTest::newRow("pseudo-terminal") << false << QStringLiteral("^Bootloader: Programming timeout$");
    QTest::newRow("TCP") << true
                         << QStringLiteral("^(Bootloader: Programming timeout|The remote host closed the connection)$");
}

void TestBootloader::linkVanishesMidUpload()
{
    QFETCH(bool, tcp);
    QFETCH(QString, message);
    Device d;
    QVERIFY(d.open(tcp));
    QVERIFY(!d.reset().isEmpty());
    d.sim.run([](KestrimoSim &s) { StopAfterPages(s, 30); });
    LoadFirmwareImage(QStringLiteral("RCDATA"));
    const QString error = Upload(d.comm);
    QVERIFY2(QRegularExpression(message).match(error).hasMatch(), qPrintable(error));
    QVERIFY(!d.comm.Receiving());
    QVERIFY(d.sim.run([](KestrimoSim &s) { return s.bootloader().pagesProgrammed(); }) < 284);
}

QTEST_GUILESS_MAIN(TestBootloader)
#include "tst_bootloader.moc"
