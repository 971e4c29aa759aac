// The end of a speed search as its listeners hear it: the session has gone idle and the search
// holds no speed index any more, whether a line came or the slowest speed had its turn.
#include "core/DeviceSession.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestSpeedSearch : public QObject {
    Q_OBJECT
private slots:
    void endIsToldAfterTheSessionIsIdle_data();
    void endIsToldAfterTheSessionIsIdle();
};

void TestSpeedSearch::endIsToldAfterTheSessionIsIdle_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the device stays silent
    QTest::addColumn<int>("foundIndex");
    QTest::newRow("a line at the second speed") << QByteArray("$PZRTVER,3.10,Kestrimo-3,12345,0001*00\r\n") << 1;
    QTest::newRow("no line at any speed") << QByteArray() << -1;
}

void TestSpeedSearch::endIsToldAfterTheSessionIsIdle()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, foundIndex);
    TDeviceSession session;
    QList<QByteArray> sent;
    session.SendLine = [&](const QByteArray &text) {
        sent << text;
        return true;
    };
    // What a listener sees at each end: the session's state, the search's index, the timer.
    QList<QVariantList> heard;
    auto look = [&](int index) {
        heard << QVariantList{index, int(session.State()), session.Speed->AutoBaudIndex(), session.ABTimer->isActive()};
    };
    connect(session.Speed, &TSpeedSearch::speedFound, this, [&](int index, const QByteArray &) { look(index); });
    connect(session.Speed, &TSpeedSearch::speedSearchEnded, this, [&] { look(-1); });
    QSignalSpy states(&session, &TDeviceSession::stateChanged);

    session.StartSpeedSearch(2);
    session.ABTimer->stop(); // the test drives the ticks
    session.Speed->ABTimerTimer();
    if (!answer.isEmpty()) {
        session.HandleLine(answer);
    } else {
        session.Speed->ABTimerTimer();
        session.Speed->ABTimerTimer(); // index 0 had its turn
    }
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard[0], (QVariantList{foundIndex, int(TDeviceSession::csIdle), -1, false}));
    QCOMPARE(states.size(), 2); // into the search, and out of it once
    QCOMPARE(sent, QList<QByteArray>(answer.isEmpty() ? 2 : 1, "PZRTVER"));
}

QTEST_GUILESS_MAIN(TestSpeedSearch)
#include "tst_speedsearch.moc"
