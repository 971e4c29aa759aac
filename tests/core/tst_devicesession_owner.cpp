// The device session driven by an owner with its own send path and its own time-out handling,
// as the window drives it: no channel of the session's, every line through the owner.
#include "core/DeviceSession.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The owner's send path: what went out, and whether it did.
struct TOwner {
    QList<QByteArray> Sent;
    bool Works = true;
    void Attach(TDeviceSession &session)
    {
        session.SendLine = [this](const QByteArray &text) {
            Sent << text;
            return Works;
        };
    }
};

} // namespace

class TestDeviceSessionOwner : public QObject {
    Q_OBJECT
private slots:
    void timersAsTheWindowKnowsThem();
    void speedSearchOverOwnerPath_data();
    void speedSearchOverOwnerPath();
    void timeOutFilter_data();
    void timeOutFilter();
    void modbusReadBackOverOwnerPath();
};

void TestDeviceSessionOwner::timersAsTheWindowKnowsThem()
{
    QObject owner;
    auto *session = new TDeviceSession(&owner);
    QCOMPARE(owner.findChild<QTimer *>(QStringLiteral("TimeOutTimer")), session->TimeOutTimer);
    QCOMPARE(owner.findChild<QTimer *>(QStringLiteral("ABTimer")), session->ABTimer);
    QCOMPARE(session->TimeOutTimer->interval(), 2000);
    QCOMPARE(session->ABTimer->interval(), 200);
    QVERIFY(!session->TimeOutTimer->isActive());
    QVERIFY(!session->ABTimer->isActive());
}

void TestDeviceSessionOwner::speedSearchOverOwnerPath_data()
{
    QTest::addColumn<bool>("sendWorks");
    QTest::newRow("sent") << true;
    // A query that did not go out (a lost link, told by the owner) still shows the next speed.
    QTest::newRow("not sent") << false;
}

void TestDeviceSessionOwner::speedSearchOverOwnerPath()
{
    QFETCH(bool, sendWorks);
    TDeviceSession session;
    TOwner owner;
    owner.Works = sendWorks;
    owner.Attach(session);
    QSignalSpy selected(session.Speed, &TSpeedSearch::speedSelected);
    QSignalSpy ended(session.Speed, &TSpeedSearch::speedSearchEnded);
    QSignalSpy failed(&session, &TDeviceSession::failed);

    session.StartSpeedSearch(3); // no channel of its own: the owner's path decides
    QCOMPARE(session.State(), quint8(TDeviceSession::csSpeedSearch));
    QCOMPARE(session.Speed->AutoBaudIndex(), 3);
    QVERIFY(session.ABTimer->isActive());
    session.ABTimer->stop(); // the test drives the ticks
    for (int tick = 0; tick < 3; ++tick)
        session.Speed->ABTimerTimer();
    QCOMPARE(owner.Sent, (QList<QByteArray>{"PZRTVER", "PZRTVER", "PZRTVER"}));
    QList<int> indices;
    for (const QList<QVariant> &args : selected)
        indices << args.at(0).toInt();
    QCOMPARE(indices, (QList<int>{2, 1, 0}));
    QCOMPARE(ended.size(), 0);
    session.Speed->ABTimerTimer(); // the last speed had no answer either
    QCOMPARE(ended.size(), 1);
    QCOMPARE(session.Speed->AutoBaudIndex(), -1);
    QCOMPARE(session.State(), quint8(TDeviceSession::csIdle));
    QCOMPARE(failed.size(), 0);
}

void TestDeviceSessionOwner::timeOutFilter_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<bool>("handled");
    QTest::newRow("identify, session's course") << quint8(TDeviceSession::csIdentify) << false;
    QTest::newRow("bootloader wait, session's course") << quint8(TDeviceSession::csBootloaderWait) << false;
    QTest::newRow("restart wait, owner's") << quint8(TDeviceSession::csRestartWait) << true;
}

void TestDeviceSessionOwner::timeOutFilter()
{
    QFETCH(quint8, state);
    QFETCH(bool, handled);
    TDeviceSession session;
    TOwner owner;
    owner.Attach(session);
    QList<quint8> asked;
    session.TimeOutFilter = [&](quint8 s) {
        asked << s;
        return handled;
    };
    QSignalSpy failed(&session, &TDeviceSession::failed);
    QSignalSpy timedOut(&session, &TDeviceSession::timedOut);

    session.StateRef() = state;
    session.TimeOut.StartTimeOut(QStringLiteral("Multiplexer does not respond"));
    QVERIFY(session.TimeOutTimer->isActive());
    QCOMPARE(session.TimeOutTimer->interval(), 2000);
    QCOMPARE(session.TimeOut.PendingTimeoutMessage(), QStringLiteral("Multiplexer does not respond"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 4000);
    QCOMPARE(asked, QList<quint8>{state});
    if (handled) {
        // The owner took it: its state and its timer are its own business.
        QCOMPARE(session.State(), state);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(timedOut.size(), 0);
    } else {
        QCOMPARE(session.State(), quint8(TDeviceSession::csIdle));
        QVERIFY(!session.TimeOutTimer->isActive());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(timedOut.size(), 1);
        QCOMPARE(timedOut.first().at(0).toString(), QStringLiteral("Multiplexer does not respond"));
    }
    QVERIFY(owner.Sent.isEmpty());
}

void TestDeviceSessionOwner::modbusReadBackOverOwnerPath()
{
    TDeviceSession session;
    TOwner owner;
    owner.Attach(session);
    QSignalSpy started(&session, &TDeviceSession::modbusReadStarted);
    session.StateRef() = TDeviceSession::csModbusWait;
    session.TimeOut.StartTimeOut(QString());
    session.TimeOutTimerTimer(); // the device has had its time to store the rows
    QCOMPARE(started.size(), 1);
    QCOMPARE(owner.Sent, QList<QByteArray>{"PZRTMB"});
    QCOMPARE(session.State(), quint8(TDeviceSession::csModbusRead));
    QVERIFY(!session.TimeOutTimer->isActive());

    // The query did not go out: no read-back is waited for.
    owner.Works = false;
    owner.Sent.clear();
    session.StateRef() = TDeviceSession::csModbusWait;
    session.TimeOutTimerTimer();
    QCOMPARE(owner.Sent, QList<QByteArray>{"PZRTMB"});
    QCOMPARE(session.State(), quint8(TDeviceSession::csModbusWait));
}

QTEST_GUILESS_MAIN(TestDeviceSessionOwner)
#include "tst_devicesession_owner.moc"
