// The connection room as a user and a hostile device meet it: the speed search over a
// pseudo-terminal, a device that answers late or not at all, and a connection made and undone
// in quick turns.
#include "FirmwareRig.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "core/DeviceSession.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

class TestRoomsReview2 : public QObject {
    Q_OBJECT
private slots:
    void speedSearch_data();
    void speedSearch();
    void connectDisconnectQuickly();
    void lateOrLost_data();
    void lateOrLost();
    void settingsReadBack();
    void leaveDuringSpeedSearch_data();
    void leaveDuringSpeedSearch();
    void versionAnsweredTwice();

private:
    TIsolatedSettings settings;
};

void TestRoomsReview2::speedSearch_data()
{
    // The n-th version query is the first the device hears (as at each wrong speed before it).
    // Each step sends its query and then shows the next lower speed, so the answer to query n
    // arrives while speed 9 - n shows; past the last speed, Read Configuration's own query
    // is the one heard and the slowest speed stays shown.
    QTest::addColumn<int>("answerNth");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("shownSpeed");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("first query") << 1 << false << 8 << QStringList{};
    QTest::newRow("fourth query") << 4 << false << 5 << QStringList{};
    QTest::newRow("last speed") << 9 << false << 0 << QStringList{};
    QTest::newRow("after the search") << 10 << false << 0 << QStringList{};
    QTest::newRow("no device") << 0 << true << 0 << QStringList{QStringLiteral("Multiplexer does not respond")};
}

// "Automatic" over a pseudo-terminal: the speed at which the device answered shows, the read
// follows, and a device that never answers ends in the time-out's message with the channel open
// and nothing to configure.
void TestRoomsReview2::speedSearch()
{
    QFETCH(int, answerNth);
    QFETCH(bool, silent);
    QFETCH(int, shownSpeed);
    QFETCH(QStringList, messages);
    settings.Reset();
    Rig rig;
    const QString pty = rig.sim.run([&](KestrimoSim &s) {
        s.faults().AnswerNth = answerNth;
        s.faults().Silent = silent;
        return s.startPty();
    });
    QVERIFY(!pty.isEmpty());
    qputenv("QVL_SERIAL_PORTS", pty.toLocal8Bit());
    rig.form = std::make_unique<TMainForm>(&rig.ui);
    qunsetenv("QVL_SERIAL_PORTS");
    rig.form->CreateOtherWindows();
    TConnection &c = *rig.form->Connection;
    c.cbPort->setCurrentIndex(c.cbPort->findText(pty));
    c.cbBaudHost->setCurrentIndex(HostSpeedAutomatic);
    c.btnConnectClick();
    QVERIFY(c.ChannelOpen());
    if (silent) {
        QVERIFY(QTest::qWaitFor([&] { return !rig.shown().isEmpty(); }, 6000));
        QCOMPARE(c.CommandState, quint8(0));
        QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
        QVERIFY(c.ChannelOpen());
        QVERIFY(!c.Session->TimeOutTimer->isActive());
        QVERIFY(!c.Session->ABTimer->isActive());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return c.CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 6000));
    }
    QCOMPARE(c.cbBaudHost->currentIndex(), shownSpeed);
    // No late time-out after the read: nothing more to tell.
    QTest::qWait(2300);
    QCOMPARE(rig.shown(), messages);
    QCOMPARE(c.Session->Speed->AutoBaudIndex(), -1);
}

// Connect and Disconnect pressed in quick turns over TCP: each connection reads the device
// once, each Disconnect leaves nothing running, and no message comes of it.
void TestRoomsReview2::connectDisconnectQuickly()
{
    settings.Reset();
    Rig rig;
    QVERIFY(rig.connect(false));
    TConnection &c = *rig.form->Connection;
    for (int i = 0; i < 8; ++i) {
        c.btnConnectClick();
        QVERIFY(!c.ChannelOpen());
        QCOMPARE(c.CommandState, quint8(0));
        QVERIFY(!c.Session->TimeOutTimer->isActive());
        QCOMPARE(c.btnConnect->text(), QStringLiteral("Connect"));
        c.btnConnectClick();
        QVERIFY(c.ChannelOpen());
        QCOMPARE(c.CommandState, quint8(3));
        if (i % 2)
            QTest::qWait(5 * i); // a Disconnect while the answer is on its way
    }
    QVERIFY(QTest::qWaitFor([&] { return c.CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 6000));
    QTest::qWait(2300);
    QCOMPARE(rig.shown(), QStringList{});
}

void TestRoomsReview2::lateOrLost_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("open");
    // The version answer after the time-out: the message, and the late answer opens nothing.
    QTest::newRow("late answer") << 2500 << false << QStringLiteral("Multiplexer does not respond") << true;
    // The link breaks while the configuration's reports are awaited (no time-out runs then).
    QTest::newRow("lost during the read") << 600 << true
                                          << QStringLiteral("The connection to the multiplexer was lost.") << false;
}

void TestRoomsReview2::lateOrLost()
{
    QFETCH(int, delayMs);
    QFETCH(bool, drop);
    QFETCH(QString, message);
    QFETCH(bool, open);
    settings.Reset();
    Rig rig;
    QVERIFY(rig.connect(false));
    TConnection &c = *rig.form->Connection;
    rig.sim.run([&](KestrimoSim &s) { s.faults().AnswerDelayMs = delayMs; });
    rig.ui.Clear();
    c.btnReadConfigClick();
    if (drop) {
        QVERIFY(QTest::qWaitFor([&] { return c.CommandState == 4; }, 3000));
        rig.sim.run([](KestrimoSim &s) { s.dropTcpClients(); });
    }
    QVERIFY(QTest::qWaitFor([&] { return !rig.shown().isEmpty(); }, 6000));
    QTest::qWait(delayMs + 500);
    const QStringList shown = rig.shown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(message), qPrintable(shown[0]));
    QCOMPARE(c.ChannelOpen(), open);
    QCOMPARE(c.CommandState, quint8(0));
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);
    QVERIFY(!c.Session->TimeOutTimer->isActive());
    QCOMPARE(c.btnConnect->text(), open ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
}

// The host group as the user left it comes back in the next window.
void TestRoomsReview2::settingsReadBack()
{
    settings.Reset();
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        form.Connection->cbPort->setCurrentIndex(2);
        form.Connection->cbBaudHost->setCurrentIndex(5);
        form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.9"));
        form.Connection->edtMuxPort->setText(QStringLiteral("10999"));
        form.close();
    }
    TRecordingUi ui;
    TMainForm form(&ui);
    QCOMPARE(form.Connection->cbPort->currentIndex(), 2);
    QCOMPARE(form.Connection->cbBaudHost->currentIndex(), 5);
    QCOMPARE(form.Connection->edtMuxIP->text(), QStringLiteral("127.0.0.9"));
    QCOMPARE(form.Connection->edtMuxPort->text(), QStringLiteral("10999"));
}

void TestRoomsReview2::leaveDuringSpeedSearch_data()
{
    QTest::addColumn<bool>("portChange");
    QTest::newRow("Disconnect") << false;
    QTest::newRow("another port") << true;
}

// Disconnect, or another port picked, while the speed search waits for a silent device: the
// search ends there, nothing is asked or told, and the next connection starts clean.
void TestRoomsReview2::leaveDuringSpeedSearch()
{
    QFETCH(bool, portChange);
    settings.Reset();
    Rig rig;
    const QString pty = rig.sim.run([](KestrimoSim &s) {
        s.faults().Silent = true;
        return s.startPty();
    });
    QVERIFY(!pty.isEmpty());
    const quint16 tcp = rig.sim.run([](KestrimoSim &s) { return s.startTcp(); });
    QVERIFY(tcp);
    qputenv("QVL_SERIAL_PORTS", pty.toLocal8Bit());
    rig.form = std::make_unique<TMainForm>(&rig.ui);
    qunsetenv("QVL_SERIAL_PORTS");
    rig.form->CreateOtherWindows();
    TConnection &c = *rig.form->Connection;
    c.cbPort->setCurrentIndex(c.cbPort->findText(pty));
    c.cbBaudHost->setCurrentIndex(HostSpeedAutomatic);
    int stepsSeen = -1;
    QTimer::singleShot(700, rig.form.get(), [&] {
        stepsSeen = c.CommandState == 1 ? c.cbBaudHost->currentIndex() : -2;
        if (portChange) {
            c.cbPort->setCurrentIndex(2);
            c.cbPortChange();
        } else {
            c.btnConnectClick();
        }
    });
    c.btnConnectClick();
    QVERIFY2(stepsSeen > 0 && stepsSeen < HostSpeedAutomatic, qPrintable(QString::number(stepsSeen)));
    QVERIFY(!c.ChannelOpen());
    QCOMPARE(c.CommandState, quint8(0));
    QVERIFY(!c.Session->ABTimer->isActive());
    QVERIFY(!c.Session->TimeOutTimer->isActive());
    const int queries = rig.sim.run([](KestrimoSim &s) { return s.versionQueries(); });
    QTest::qWait(2300);
    QCOMPARE(rig.sim.run([](KestrimoSim &s) { return s.versionQueries(); }), queries);
    QCOMPARE(rig.shown(), QStringList{});
    QCOMPARE(rig.questions().size(), 0);
    QVERIFY(!rig.form->ConfigTabs->ControlsEnabled);

    // Then over TCP to the same device, now answering.
    rig.sim.run([](KestrimoSim &s) { s.faults().Silent = false; });
    ConnectNetwork(*rig.form, 2, tcp);
    QVERIFY(QTest::qWaitFor([&] { return c.CommandState == 0 && rig.form->ConfigTabs->ControlsEnabled; }, 5000));
    QCOMPARE(rig.shown(), QStringList{});
}

// A device that answers the version query twice in one go: one configuration query goes out,
// and the second answer neither restarts the read nor tells the user anything.
void TestRoomsReview2::versionAnsweredTwice()
{
    settings.Reset();
    TRecordingUi ui;
    TMainForm form(&ui);
    TLoopbackDevice device;
    QVERIFY(ConnectToLoopback(form, device));
    QVERIFY2(device.Lines.first().startsWith("$PZRTVER"), device.Lines.first().constData());
    const QByteArray answer = "$PZRTVER,2.6.1,Kestrimo-3,K3-20417,A010\r\n";
    device.Send(answer + answer);
    QVERIFY(QTest::qWaitFor([&] { return form.Connection->CommandState == 4; }, 3000));
    QTest::qWait(300);
    int queries = 0;
    for (const QByteArray &line : device.Lines)
        queries += line.startsWith("$PZRTCFQ");
    QCOMPARE(queries, 1);
    QCOMPARE(device.Lines.size(), 2);
    QCOMPARE(form.Connection->CommandState, quint8(4));
    QCOMPARE(ui.Texts(), QStringList{});
}

QVL_TEST_MAIN(TestRoomsReview2)
#include "tst_rooms_review2.moc"
