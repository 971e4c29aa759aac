// Frame mode while a drain holds the queue lock: the firmware upload runs inside the drain that
// dispatched the bootloader's announcement, so its frames must go out and its replies come in
// while the user-interface thread holds the lock.
#include "core/Comms.h"

#include "support/ScriptedPeer.h"
#include "support/SocatPair.h"

#include <QMutexLocker>
#include <QTest>

namespace {

std::optional<QByteArray> Acknowledge(const QByteArray &) { return Bytes({0xC0}); }

} // namespace

class TestFrameMode : public QObject {
    Q_OBJECT

private slots:
    void framesWhileDrainHoldsLock_data();
    void framesWhileDrainHoldsLock();
};

void TestFrameMode::framesWhileDrainHoldsLock_data()
{
    QTest::addColumn<bool>("lineWaiting");
    // The receive thread holds a finished line and waits for the lock when frame mode begins
    // (the device sent more text just after its announcement), or it holds nothing.
    QTest::newRow("thread waits with a line") << true;
    QTest::newRow("thread idle") << false;
}

void TestFrameMode::framesWhileDrainHoldsLock()
{
    QFETCH(bool, lineWaiting);
    SocatPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorText()));
    TComm comm;
    QCOMPARE(comm.Open(1, pair.first(), 7), quint8(1));
    TScriptedPeer peer(Acknowledge);
    QVERIFY(peer.start(pair.second()));

    {
        QMutexLocker drain(&comm.Lock());
        if (lineWaiting) {
            peer.write("$PZRTLDR,00\r\n$PZRTLDR,00\r\n");
            QTest::qWait(100); // the thread has the first line and waits for the lock
        }
        comm.EnterFrameMode();
        for (int i = 0; i < 3; ++i) {
            comm.SendFrame(Record(Bytes({0x01})));
            TFrameRecord reply;
            QCOMPARE(comm.WaitFrame(reply), quint8(3));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(reply.data), reply.length), Bytes({0xC0}));
        }
        QCOMPARE(peer.frames().size(), 3);
        comm.LeaveFrameMode();
    }
    // Lines flow again once the drain has ended; none from frame mode is left in the queue.
    peer.write("$PZRTVER,2.4.0,Kestrimo-3,1\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 QMutexLocker lock(&comm.Lock());
                                 return !comm.Queue().empty();
                             }()),
                             5000);
    QMutexLocker lock(&comm.Lock());
    QCOMPARE(comm.Queue().back().Line, QByteArray("$PZRTVER,2.4.0,Kestrimo-3,1\r\n"));
    QVERIFY(comm.Queue().size() <= 1);
}

QTEST_GUILESS_MAIN(TestFrameMode)
#include "tst_framemode.moc"
