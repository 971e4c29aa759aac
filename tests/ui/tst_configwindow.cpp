// The configuration part of the main window: reading a configuration into it, its layout by
// capabilities and options, and the editors that send every change. The device is a bare loopback
// TCP peer that records what the program sends, or the simulator for a whole read.
#include "LoopbackDevice.h"
#include "FormFixture.h"
#include "QvlTest.h"
#include "Ports.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "sim/KestrimoSim.h"
#include "ui/tables/BaseGrid.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QUdpSocket>

namespace {

// A configuration with a different value in every field, as the device reports it.
const QList<QByteArray> StandardAnswers = {
    "$PZRTCF,R,3,2",
    "$PZRTDR,R,9F,1,13,2",
    "$PZRTID,R,GP,II,,AI,KM",
    "$PZRTSP,R,1,2,3,4,5",
    "$PZRTOP,R,00100809",
    "$PZRTPR,R,1,2,3,4,5",
    "$PZRTIN,R,0,1,5,3",
    "$PZRTUI,R,KM3",
    "$PZRTNA,R,35,-,37,38,39,40",
    "$PZRTND,R,0,1,2,3,4,251",
    "$PZRTNF,R,1,2,3,4,5,33",
    "$PZRTNO,R,C000018B",
};

// Adds the line end a sentence needs, but leaves a line alone that already ends in a newline:
// "$PZRTRDY" becomes "$PZRTRDY\r\n", and the same text with its own ending passes through
// unchanged.
QByteArray crlf(QByteArray line) { return line.endsWith('\n') ? line : line + "\r\n"; }

// The main window connected over loopback TCP to a device that only records.
class Rig {
public:
    // Shown as at program start: the optional tabs start hidden.
    Rig() : form(&ui) { form.show(); }

    // Connects through the frame as a user would; the read starts with "PZRTVER".
    bool Connect()
    {
        // Entry 2 of the port list is the TCP connection; udpAllOpensWithoutRead uses entry 0 for
        // UDP instead.
        ConnectNetwork(form, 2, device.Port());
        // An open channel is not enough. The version query must have reached the peer before a
        // test starts counting, or it would turn up late in the first result of SentBy.
        return form.Connection->ChannelOpen() && QTest::qWaitFor([this] { return device.Lines.contains("$PZRTVER\r\n"); }, 5000);
    }

    // Hands the line straight to the dispatcher and not through the socket, so the model has
    // changed when the call returns. Only what the program sends in reply travels over TCP.
    void Feed(const QByteArray &line) { form.Connection->DispatchSentence(crlf(line)); }

    // The version answer, the reports and the end of the read, as the dispatcher gets them.
    // Returns what the program sent meanwhile.
    QList<QByteArray> Read(const QByteArray &capabilities = "A010", const QList<QByteArray> &answers = StandardAnswers,
                           const QByteArray &version = "2.6.1")
    {
        // Wrapped in SentBy, so a normal read returns just "$PZRTCFQ", the query that the version
        // answer sets off. The reports follow without waiting for that query to arrive. "$PZRTRDY"
        // has to come last: it ends the read and fills the controls from the model.
        return SentBy([&] {
            Feed("$PZRTVER," + version + ",Kestrimo-3,K3-20417," + capabilities);
            for (const QByteArray &a : answers)
                Feed(a);
            Feed("$PZRTRDY");
        });
    }

    // What the program sends while action runs: everything up to a marker sent after it.
    QList<QByteArray> SentBy(const std::function<void()> &action)
    {
        // Lines recorded before the action are stepped over by position, so a test need not clear
        // the list first.
        const qsizetype from = device.Lines.size();
        action();
        // TCP keeps the order, so when the marker has arrived, everything the action sent before
        // it is in the list too. The name is given bare; the recorded line has the "$" and the
        // line end.
        form.Connection->SendSentence("PZRTMARK");
        // A lost marker returns one entry that matches no command and is not an empty list either,
        // so tests that expect silence fail as well.
        if (!QTest::qWaitFor([this] { return device.Lines.contains("$PZRTMARK\r\n"); }, 5000))
            return {"no marker"};
        QList<QByteArray> sent;
        for (qsizetype i = from; i < device.Lines.size(); ++i) {
            const QByteArray line = device.Lines[i].trimmed();
            if (line != "$PZRTMARK")
                sent << line;
        }
        // Also removes the marker. If it stayed, the wait of the next call would end at once and
        // miss what that call sends.
        device.Lines.clear();
        return sent;
    }

    // Looks a control up by object name, which lets tables of names drive the checks. The result
    // is null when no child of type W has that name.
    template <typename W> W *Find(const QString &name) { return form.findChild<W *>(name); }
    // Asks the page control about the tab and not the page about itself: a page behind another tab
    // is invisible as a widget even while its tab is on offer.
    bool TabShown(QWidget *tab) const { return form.PageControl->isTabVisible(form.PageControl->indexOf(tab)); }

    // The order of these three matters. The window takes the address of ui in the constructor, and
    // members are destroyed in reverse, so the window goes first, while the recorder and the
    // device it is connected to still exist.
    TRecordingUi ui;
    TLoopbackDevice device;
    TMainForm form;
};

// The user's choice in a list: the program's editors listen to activated only.
void choose(QComboBox *box, int index)
{
    // setCurrentIndex does not emit activated, so the signal is emitted by hand. The index is set
    // first, because a handler may read the box and not the argument.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Writes a mask the way the option sentences carry it, as eight upper-case digits with leading
// zeros: 0x100809 gives "00100809".
QByteArray hex8(quint32 v) { return QByteArray::number(v, 16).toUpper().rightJustified(8, '0'); }

// A yellow background marks a field whose text was edited but not yet sent. It appears while
// typing and goes when Enter sends the group or the groups are disabled.
bool isPending(QLineEdit *edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::yellow); }

} // namespace

// The tests share only the isolated settings. Windows, devices and recorded messages are locals,
// so a failed test leaves no open connection to the next one. Expected commands often hold a whole
// group of values, because an editor sends its group from the model and not just the value that
// changed.
class TestConfigWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so a port or speed
    // stored by one window is not the start value of the next.
    void init() { settings.Reset(); }

    // reading
    void firmwareVersion_data();
    void firmwareVersion();
    void capabilities_data();
    void capabilities();
    void conversionFailure_data();
    void conversionFailure();
    void readFillsEveryControl();
    void udpAllOpensWithoutRead();
    void capabilityWithoutN2K();
    void routeCaptureFace();

    // editors
    void optionBits_data();
    void optionBits();
    void routeBoxes_data();
    void routeBoxes();
    void listEditors();
    void unknownCodesGoBackAsRead();
    void speedSearchKeepsGroupsClosed();
    void portChangeDisconnects();
    void longSendLineRefused();
    void speedListsMirrored();
    void seaTalkAndPlainText();
    void modbusAndMobTabs();
    void talkerIds();
    void deviceInstances();
    void factoryReset();
    void hostSpeed();

    // nothing is sent for the program's own changes
    void programChangesSendNothing();

    // the simulator as the device
    void simulatorReadAndEdit();

private:
    // A member, so it is in place before the first window is built and outlasts the last one.
    TIsolatedSettings settings;
};

// ---- reading ----

void TestConfigWindow::firmwareVersion_data()
{
    // The rows put the limit at 2.4 and show that the parts are compared as numbers. As text
    // "2.10.0" would sort before "2.4" and "10.1" before "2.4", yet both are supported. A version
    // without a dot counts as unsupported.
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("supported");
    QTest::newRow("2.3.9") << QByteArray("2.3.9") << false;
    QTest::newRow("2.4") << QByteArray("2.4") << true;
    QTest::newRow("2.10.0") << QByteArray("2.10.0") << true;
    QTest::newRow("3.0") << QByteArray("3.0") << true;
    QTest::newRow("10.1") << QByteArray("10.1") << true;
    QTest::newRow("1.9.9") << QByteArray("1.9.9") << false;
    QTest::newRow("no dot") << QByteArray("24") << false;
}

void TestConfigWindow::firmwareVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, supported);
    Rig rig;
    QVERIFY(rig.Connect());
    // Neither reports nor the end of the read are fed, so the checks see the state right after the
    // version decision.
    const QList<QByteArray> sent = rig.SentBy([&] {
        rig.Feed("$PZRTVER," + version + ",Kestrimo-3,K3-20417,A010");
    });
    // The identity is kept in both cases, also when the version is refused.
    QCOMPARE(rig.form.Model.FirmwareVersion, QString::fromLatin1(version));
    QCOMPARE(rig.form.Model.DeviceName, QStringLiteral("Kestrimo-3"));
    QCOMPARE(rig.form.Model.SerialNumber, QStringLiteral("K3-20417"));
    // The version's wait has ended; only a configuration read has one of its own.
    QCOMPARE(rig.form.Connection->Session->TimeOutTimer->isActive(), supported);
    if (supported) {
        QCOMPARE(sent, QList<QByteArray>{"$PZRTCFQ"});
        // CommandState is 3 while the version answer is awaited, 4 while the reports come in and 0
        // when nothing is outstanding. Other tests rely on the same values, and some set them by
        // hand.
        QCOMPARE(rig.form.Connection->CommandState, quint8(4));
        QVERIFY(rig.ui.Messages.isEmpty());
        QVERIFY(!rig.form.Monitor->RXData->IsGrey());
    } else {
        QVERIFY(sent.isEmpty());
        QCOMPARE(rig.form.Connection->CommandState, quint8(0));
        QCOMPARE(rig.ui.Messages.size(), 1);
        QCOMPARE(rig.ui.Messages[0].Kind, QStringLiteral("question"));
        QCOMPARE(rig.ui.Messages[0].Text, QStringLiteral("QVL-Config-3 has detected old firmware in your\r"
                                                         "Kestrimo.\r\rWould you like to perform an automatic "
                                                         "update?"));
        QCOMPARE(rig.ui.Messages[0].Caption, QStringLiteral("QVL-Config-3"));
        QVERIFY(rig.form.Monitor->RXData->IsGrey());
        // The user sees which device answered, although no read follows.
        QCOMPARE(rig.form.StatusPanel(0)->text(), QStringLiteral("Device: Kestrimo-3"));
        QVERIFY(!rig.form.ConfigTabs->ControlsEnabled);
    }
}

void TestConfigWindow::capabilities_data()
{
    // The accepted rows agree with the last hex digit being the host interface and the digit
    // before it the N2K part: A013 gives interface 3 with the tab, A001 gives interface 1 without
    // it. A hostInterface of -1 means that no capability word has been applied.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("hostInterface");
    QTest::addColumn<bool>("n2kTab");
    QTest::addColumn<bool>("wifi");
    QTest::addColumn<bool>("hostSpeedEnabled");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("A010") << QByteArray("A010") << 0 << true << false << true << QString() << QString();
    QTest::newRow("A013") << QByteArray("A013") << 3 << true << true << false << QString() << QString();
    QTest::newRow("A001") << QByteArray("A001") << 1 << false << false << false << QString() << QString();
    // Three ways to be rejected: 8013 has the low digits of A013 but an unsupported first digit,
    // G013 is not hexadecimal, and A0130 is one character too long. The last one is passed over
    // without a message.
    QTest::newRow("8013") << QByteArray("8013") << -1 << false << false << true << QStringLiteral("warning")
                          << QStringLiteral("This version of QVL-Config-3 does not support\rthe connected multiplexer.");
    QTest::newRow("G013") << QByteArray("G013") << -1 << false << false << true << QStringLiteral("message")
                          << QStringLiteral("Unable to read Kestrimo capabilities!");
    QTest::newRow("A0130") << QByteArray("A0130") << -1 << false << false << true << QString() << QString();
}

void TestConfigWindow::capabilities()
{
    QFETCH(QByteArray, field);
    QFETCH(int, hostInterface);
    QFETCH(bool, n2kTab);
    QFETCH(bool, wifi);
    QFETCH(bool, hostSpeedEnabled);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.Connect());
    // Enabled by hand first, so a disabled list for A013 and A001 is the work of the capability
    // word, and an enabled one for a rejected word shows that it was not applied.
    rig.form.Connection->cbBaudHost->setEnabled(true);
    rig.form.Tables->RouteGrid->SetChannel(TRouteGrid::chWiFi, true); // a WiFi device read before
    const QList<QByteArray> sent = rig.Read(field);

    // The read goes on whatever the capability word says.
    QCOMPARE(sent.first(), QByteArray("$PZRTCFQ"));
    QCOMPARE(rig.form.Connection->CommandState, quint8(0));
    QCOMPARE(rig.form.Model.HostInterface, hostInterface);
    QCOMPARE(rig.TabShown(rig.form.ConfigTabs->tabN2K), n2kTab);
    QCOMPARE(bool(rig.form.Tables->RouteGrid->Channels() & TRouteGrid::chN2K), n2kTab);
    // The WiFi channel was switched on before the read, so A010 and A001 prove that applying a
    // word also takes the channel away. Rejected words are left out here.
    if (hostInterface >= 0)
        QCOMPARE(bool(rig.form.Tables->RouteGrid->Channels() & TRouteGrid::chWiFi), wifi);
    QCOMPARE(rig.form.Connection->cbBaudHost->isEnabled(), hostSpeedEnabled);
    if (field == "8013")
        QCOMPARE(rig.form.Model.Capabilities, quint16(0x8013)); // kept, but not applied
    // Meant for A0130: a field of the wrong length leaves the stored word at 0, whereas 8013 is
    // stored.
    if (field.size() != 4)
        QCOMPARE(rig.form.Model.Capabilities, quint16(0));
    if (message.isEmpty()) {
        QVERIFY(rig.ui.Messages.isEmpty());
    } else {
        QCOMPARE(rig.ui.Messages.size(), 1);
        QCOMPARE(rig.ui.Messages[0].Kind, kind);
        QCOMPARE(rig.ui.Messages[0].Text, message);
        if (kind == QLatin1String("warning"))
            QCOMPARE(rig.ui.Messages[0].Caption, QStringLiteral("QVL-Config-3"));
    }
    // The end of the read opens the window only for a supported device.
    QCOMPARE(rig.form.ConfigTabs->ControlsEnabled, hostInterface >= 0);
    QCOMPARE(rig.form.ConfigTabs->cbBaudIn1->isEnabled(), hostInterface >= 0);
    // The standard answers report speed 2 for input 2. An index of -1 shows that the list was not
    // filled, although the same reports were dispatched.
    QCOMPARE(rig.form.ConfigTabs->cbBaudIn2->currentIndex(), hostInterface >= 0 ? 2 : -1);
}

void TestConfigWindow::conversionFailure_data()
{
    // The column expected holds one group of model fields joined by blanks, and a 7 in it marks a
    // value that the report did not replace. Values are stored one at a time up to the first that
    // fails: the PR row with four priorities stores 1 2 3 4, then reports the missing fifth and
    // leaves 7 there.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("error");
    // The model starts with 7 (0x77) everywhere.
    QTest::newRow("PR with four priorities") << QByteArray("$PZRTPR,R,1,2,3,4*5A") << "prio" << "1 2 3 4 7" << true;
    // The 3, 4 and 5 behind the bad value are good numbers, but they are not stored either,
    // because the first failure ends the report.
    QTest::newRow("SP non-numeric second") << QByteArray("$PZRTSP,R,1,x,3,4,5") << "baud" << "1 7 7 7 7" << true;
    QTest::newRow("SP complete") << QByteArray("$PZRTSP,R,1,2,3,4,5") << "baud" << "1 2 3 4 5" << false;
    // Route masks are hexadecimal and modes are decimal. 9f is stored, then the empty mode stops
    // the rest, so the second mask keeps 77 although 60 would convert.
    QTest::newRow("DR empty mode") << QByteArray("$PZRTDR,R,9f,,60,2") << "route" << "9F 7 77 7" << true;
    QTest::newRow("OP empty mask") << QByteArray("$PZRTOP,R,") << "options" << "77" << true;
    QTest::newRow("OP c0000000") << QByteArray("$PZRTOP,R,c0000000") << "options" << "C0000000" << false;
    QTest::newRow("ND last no number") << QByteArray("$PZRTND,R,1,2,3,4,5,abc") << "inst" << "1 2 3 4 5 7" << true;
    QTest::newRow("NF first missing") << QByteArray("$PZRTNF,R") << "func" << "7 7 7 7 7 7" << true;
    QTest::newRow("IN third bad") << QByteArray("$PZRTIN,R,1,2,-,4") << "modes" << "1 2 7 7" << true;
    QTest::newRow("NO bad") << QByteArray("$PZRTNO,R,XYZ") << "n2k" << "77" << true;
    // The time-out counts only when its field is exactly one character long. "12", an empty field
    // and a missing one all give 0 without a message, while a single letter is a failed conversion
    // and leaves the 7.
    QTest::newRow("CF two characters") << QByteArray("$PZRTCF,R,3,12") << "timeout" << "0" << false;
    QTest::newRow("CF empty") << QByteArray("$PZRTCF,R,3,") << "timeout" << "0" << false;
    QTest::newRow("CF missing") << QByteArray("$PZRTCF,R,3") << "timeout" << "0" << false;
    QTest::newRow("CF one character") << QByteArray("$PZRTCF,R,3,4") << "timeout" << "4" << false;
    QTest::newRow("CF one letter") << QByteArray("$PZRTCF,R,3,x") << "timeout" << "7" << true;
    // With X in place of R the sentence is not taken as a report, so nothing changes and nothing
    // is shown.
    QTest::newRow("not R") << QByteArray("$PZRTPR,X,1,2,3,4,5") << "prio" << "7 7 7 7 7" << false;
    // Eleven characters is the longest tag that is taken. With twelve the old text stays, without
    // a message, and a report that lacks the field empties it.
    QTest::newRow("UI twelve characters") << QByteArray("$PZRTUI,R,ABCDEFGHIJKL") << "tag" << "seven" << false;
    QTest::newRow("UI eleven characters") << QByteArray("$PZRTUI,R,ABCDEFGHIJK") << "tag" << "ABCDEFGHIJK" << false;
    QTest::newRow("UI without field") << QByteArray("$PZRTUI,R") << "tag" << "" << false;
    // Talker IDs are cut to two characters and absent ones become empty. "GPS,II" therefore gives
    // GP, II and three empty strings, which join turns into three trailing blanks.
    QTest::newRow("ID cut and missing") << QByteArray("$PZRTID,R,GPS,II") << "talker" << "GP II   " << false;
    // The only row read from labels and not from the model: a dash is shown as "n/a", and the text
    // is there without the end of the read.
    QTest::newRow("NA dash") << QByteArray("$PZRTNA,R,-,36,37,38,39,-") << "sa" << "n/a 36 37 38 39 n/a" << false;
    // The block between the two backslashes, with its own checksum, must be stepped over before
    // the sentence is recognised.
    QTest::newRow("behind a TAG block")
        << QByteArray("\\s:KM3,c:1*7A\\$PZRTPR,R,5,4,3,2,1") << "prio" << "5 4 3 2 1" << false;
}

void TestConfigWindow::conversionFailure()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(bool, error);
    TRecordingUi ui;
    TMainForm form(&ui);
    TDeviceConfig &c = form.Model.Config;
    c.BaudIn1 = c.BaudIn2 = c.BaudIn3 = c.BaudIn4Out1 = c.BaudOut2 = 7;
    c.PrioTimeout = c.ModeOut1 = c.ModeOut2 = c.PrioN2K = 7;
    c.RouteOut1 = c.RouteOut2 = c.Options = c.N2KOptions = 0x77;
    for (int i = 0; i < 4; ++i)
        c.PrioIn[i] = c.ModeIn[i] = 7;
    for (int i = 0; i < 6; ++i)
        c.DevInst[i] = c.DevFunc[i] = 7;
    c.TagSource = QStringLiteral("seven");
    // Setting the state by hand replaces the connection and the version answer, so one report can
    // be dispatched on its own to a window without a device.
    form.Connection->CommandState = 4;
    form.Connection->DispatchSentence(crlf(line));

    auto list = [](auto... v) { return QStringList{QString::number(v)...}.join(QLatin1Char(' ')); };
    // Masks are written in hexadecimal as in the reports, so an untouched 0x77 reads "77" and not
    // 119.
    auto hex = [](quint32 v) { return QString::number(v, 16).toUpper(); };
    QString actual;
    if (field == QLatin1String("prio"))
        actual = list(c.PrioIn[0], c.PrioIn[1], c.PrioIn[2], c.PrioIn[3], c.PrioN2K);
    else if (field == QLatin1String("baud"))
        actual = list(c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1, c.BaudOut2);
    else if (field == QLatin1String("route"))
        actual = QStringList{hex(c.RouteOut1), QString::number(c.ModeOut1), hex(c.RouteOut2), QString::number(c.ModeOut2)}.join(' ');
    else if (field == QLatin1String("options"))
        actual = hex(c.Options);
    else if (field == QLatin1String("n2k"))
        actual = hex(c.N2KOptions);
    else if (field == QLatin1String("inst"))
        actual = list(c.DevInst[0], c.DevInst[1], c.DevInst[2], c.DevInst[3], c.DevInst[4], c.DevInst[5]);
    else if (field == QLatin1String("func"))
        actual = list(c.DevFunc[0], c.DevFunc[1], c.DevFunc[2], c.DevFunc[3], c.DevFunc[4], c.DevFunc[5]);
    else if (field == QLatin1String("modes"))
        actual = list(c.ModeIn[0], c.ModeIn[1], c.ModeIn[2], c.ModeIn[3]);
    else if (field == QLatin1String("timeout"))
        actual = QString::number(c.PrioTimeout);
    else if (field == QLatin1String("tag"))
        actual = c.TagSource;
    else if (field == QLatin1String("talker"))
        actual = QStringList(std::begin(c.TalkerId), std::end(c.TalkerId)).join(' ');
    else if (field == QLatin1String("sa"))
        for (QLabel *l : form.ConfigTabs->SourceAddressLabels())
            actual += (actual.isEmpty() ? QString() : QStringLiteral(" ")) + l->text();
    QCOMPARE(actual, expected);

    // The message quotes the received line whole, checksum included and without the line end. When
    // no error is expected there must be no message at all, which covers the values that are
    // replaced silently.
    if (error) {
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(line)});
        QCOMPARE(ui.Messages[0].Kind, QStringLiteral("message"));
    } else {
        QVERIFY(ui.Messages.isEmpty());
    }
    // A report changes the model only; the controls wait for the end of the read.
    QCOMPARE(form.Connection->CommandState, quint8(4));
}

// Follows the reports of StandardAnswers to the controls that show them. Many controls are looked
// up by object name, so a renamed control fails here, and so does one that is filled from a
// neighbouring field.
void TestConfigWindow::readFillsEveryControl()
{
    Rig rig;
    QVERIFY(rig.Connect());
    const QList<QByteArray> sent = rig.Read();
    QCOMPARE(sent, QList<QByteArray>{"$PZRTCFQ"});
    QVERIFY(rig.ui.Messages.isEmpty());
    TMainForm &f = rig.form;
    QCOMPARE(f.Connection->CommandState, quint8(0));
    QVERIFY(f.ConfigTabs->ControlsEnabled);
    // The flag must be down after the read. While it is up, boxes and lists ignore the user's
    // changes, as programChangesSendNothing shows.
    QVERIFY(!f.Model.UpdatingControls);
    QCOMPARE(f.StatusPanel(0)->text(), QStringLiteral("Device: Kestrimo-3"));
    QCOMPARE(f.StatusPanel(1)->text(), QStringLiteral("Version: 2.6.1"));

    for (const char *name : {"gbNMEAIn", "gbNMEAOut", "gbPriority", "gbGenOptions", "gbNmeaGen", "gbConversions",
                             "gbN2KOptions", "gbN2kDeviceSettings"}) {
        auto *group = rig.Find<QGroupBox>(QLatin1String(name));
        QVERIFY2(group, name);
        // Direct children only, so the inner widgets of a control, such as the popup of a combo
        // box, take no part.
        for (QWidget *child : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(child->isEnabled(), qPrintable(child->objectName()));
    }

    auto index = [&](const char *name) { return rig.Find<QComboBox>(QLatin1String(name))->currentIndex(); };
    QCOMPARE(index("cbBaudIn1"), 1);
    QCOMPARE(index("cbBaudIn2"), 2);
    QCOMPARE(index("cbBaudIn3"), 3);
    QCOMPARE(index("cbBaudIn4"), 4);
    // The speed report has five values for six lists: its fourth value belongs to both input 4 and
    // output 1, so both show index 4.
    QCOMPARE(index("cbBaudOut1"), 4);
    QCOMPARE(index("cbBaudOut2"), 5);
    QCOMPARE(f.ConfigTabs->cbBaudOut2->currentText(), QStringLiteral("115200"));
    QCOMPARE(index("cbPrioTimeout"), 2);
    QCOMPARE(index("cbPrioIn1"), 1);
    QCOMPARE(index("cbPrioIn4"), 4);
    QCOMPARE(index("cbPrioN2K"), 5);
    QCOMPARE(index("cbModeIn1"), 0);
    QCOMPARE(index("cbModeIn2"), 1);
    QCOMPARE(index("cbModeIn3"), 5);
    QCOMPARE(index("cbModeIn4"), 3);
    QCOMPARE(index("cbModeOut1"), 1);
    QCOMPARE(index("cbModeOut2"), 2);
    QCOMPARE(f.Tables->cbModeFilter->currentText(), QStringLiteral("Block"));
    // The function, instance and address reports share one order: host, In1 to In4, Conv. The name
    // arrays keep to it, so one index ties a report field to its three controls; a new entry has
    // to go into all of them at the same place.
    const int funcs[6] = {1, 2, 3, 4, 5, 33};
    const char *funcNames[6] = {"cbDevFuncHost", "cbDevFuncIn1", "cbDevFuncIn2", "cbDevFuncIn3", "cbDevFuncIn4", "cbDevFuncConv"};
    const char *instNames[6] = {"edtDIHost", "edtDIIn1", "edtDIIn2", "edtDIIn3", "edtDIIn4", "edtDIConv"};
    const char *saNames[6] = {"lblSAHost", "lblSAIn1", "lblSAIn2", "lblSAIn3", "lblSAIn4", "lblSAConv"};
    const QStringList inst = {"0", "1", "2", "3", "4", "251"};
    const QStringList sa = {"35", "n/a", "37", "38", "39", "40"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(index(funcNames[i]), funcs[i]);
        QCOMPARE(rig.Find<QLineEdit>(QLatin1String(instNames[i]))->text(), inst[i]);
        QCOMPARE(rig.Find<QLabel>(QLatin1String(saNames[i]))->text(), sa[i]);
    }
    QCOMPARE(f.ConfigTabs->cbDevFuncConv->currentText(), QStringLiteral("Wind/Pressure/Humidity"));

    const QStringList talkers = {"GP", "II", "", "AI", "KM"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f.ConfigTabs->TalkerIdEdits()[i]->text(), talkers[i]);
    QVERIFY(f.ConfigTabs->edtTalkID3->isHidden()); // input 3 is "Plain Text"
    QVERIFY(!f.ConfigTabs->edtTalkID1->isHidden());
    QCOMPARE(f.Model.Config.TagSource, QStringLiteral("KM3"));

    // Route masks 9F and 13.
    const char *routes[12] = {"chbRouteIn1Out1", "chbRouteIn2Out1", "chbRouteIn3Out1", "chbRouteIn4Out1",
                              "chbRouteConvOut1", "chbRouteN2KOut1", "chbRouteIn1Out2", "chbRouteIn2Out2",
                              "chbRouteIn3Out2", "chbRouteIn4Out2", "chbRouteConvOut2", "chbRouteN2KOut2"};
    // 9F is 1001 1111: bits 0 to 3 are the four inputs, bit 4 is Conv and bit 7 is N2K, so all six
    // boxes of output 1 are ticked. 13 is 0001 0011, which leaves In1, In2 and Conv for output 2.
    const bool ticked[12] = {true, true, true, true, true, true, true, true, false, false, true, false};
    for (int i = 0; i < 12; ++i)
        QCOMPARE(rig.Find<QCheckBox>(QLatin1String(routes[i]))->isChecked(), ticked[i]);
    QVERIFY(!f.ConfigTabs->chbRouteN2KOut1->isHidden());
    QVERIFY(f.ConfigTabs->lblN2KInput->isEnabled());

    // Option word 00100809 (bits 0, 3, 11, 20) and NMEA 2000 options C000018B.
    for (const TOptionBit &o : GeneralOptionBits)
        QCOMPARE(rig.Find<QCheckBox>(QLatin1String(o.Control))->isChecked(), bool((0x00100809u >> o.Bit) & 1));
    for (const TOptionBit &o : N2KOptionBits)
        QCOMPARE(rig.Find<QCheckBox>(QLatin1String(o.Control))->isChecked(), bool((0xC000018Bu >> o.Bit) & 1));
    // One bit is shown by two radio buttons. Bit 8 is set in C000018B, which means DBT; DPT is the
    // same bit clear.
    QVERIFY(f.ConfigTabs->rbDBT->isChecked());
    QVERIFY(!f.ConfigTabs->rbDPT->isChecked());
    // In 00100809 bit 14 for Modbus and bit 16 for the MOB alarm are both clear, so neither tab
    // may appear.
    QVERIFY(!rig.TabShown(f.Tables->tabModbus));
    QVERIFY(!rig.TabShown(f.Tables->tabMobAlarm));
    QVERIFY(rig.TabShown(f.ConfigTabs->tabN2K));
}

void TestConfigWindow::udpAllOpensWithoutRead()
{
    const quint16 port = FreeUdpPort();

    TRecordingUi ui;
    TMainForm form(&ui);
    ConnectNetwork(form, 0, port);
    QVERIFY(form.Connection->ChannelOpen());
    QCOMPARE(form.Connection->CommandState, quint8(3));
    // The answer carries a strange name and a capability word that would be valid. If the program
    // used any of it, the name or the interface checked below would change.
    form.Connection->DispatchSentence("$PZRTVER,2.6.1,Other-Device,X1,A010\r\n");
    // The state goes from 3 straight to 0. State 4, in which reports are awaited, is left out on
    // this connection.
    QCOMPARE(form.Connection->CommandState, quint8(0));
    QVERIFY(form.ConfigTabs->ControlsEnabled);
    QVERIFY(form.ConfigTabs->cbBaudIn1->isEnabled());
    // Nothing of the answer is read, and no configuration query goes out.
    QCOMPARE(form.Model.DeviceName, QString());
    QCOMPARE(form.Model.HostInterface, -1);
    // The channel hears its own datagrams on loopback, so the monitor shows what went out.
    form.Connection->SendSentence("PZRTMARK");
    QTRY_VERIFY_WITH_TIMEOUT(form.Monitor->RXData->toPlainText().contains(QStringLiteral("PZRTMARK")), 5000);
    QVERIFY(form.Monitor->RXData->toPlainText().contains(QStringLiteral("$PZRTVER")));
    QVERIFY(!form.Monitor->RXData->toPlainText().contains(QStringLiteral("PZRTCFQ")));
    QVERIFY(ui.Messages.isEmpty());
}

void TestConfigWindow::capabilityWithoutN2K()
{
    Rig rig;
    QVERIFY(rig.Connect());
    // The extra route report goes to the end of the list and overrides mode 1 of the standard one.
    QList<QByteArray> answers = StandardAnswers;
    answers << "$PZRTDR,R,9F,3,13,2"; // host-data mode 3 does not exist
    // A000 is a supported word without the N2K part. The standard answers still contain the N2K
    // reports, and those must not bring the tab or the route boxes back.
    rig.Read("A000", answers);
    TMainForm &f = rig.form;
    QVERIFY(f.ConfigTabs->ControlsEnabled);
    QVERIFY(!rig.TabShown(f.ConfigTabs->tabN2K));
    // isHidden looks at the box's own flag, so the result does not depend on which tab is open;
    // isVisible would.
    QVERIFY(f.ConfigTabs->chbRouteN2KOut1->isHidden());
    QVERIFY(f.ConfigTabs->chbRouteN2KOut2->isHidden());
    QVERIFY(!f.ConfigTabs->lblN2KInput->isEnabled());
    QCOMPARE(f.ConfigTabs->cbModeOut1->currentIndex(), -1);
    QVERIFY(!(f.Tables->RouteGrid->Channels() & TRouteGrid::chN2K));
}

void TestConfigWindow::routeCaptureFace()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    // Enabled by hand, so finding it disabled after the capture is a result and not its start
    // state.
    f.Tables->btnRouteDel->setEnabled(true);
    // State 2 is the route capture. It is set directly, because EnableConfigControls picks the
    // button's face from the state: "Stop" here, "Capture" once the state is back at 0. The state
    // therefore has to be changed before each call.
    f.Connection->CommandState = 2;
    f.EnableConfigControls(false);
    QVERIFY(!f.Connection->btnReadConfig->isEnabled());
    QVERIFY(f.Tables->btnRouteCapture->isEnabled());
    QCOMPARE(f.Tables->btnRouteCapture->text(), QStringLiteral("Stop"));
    // Closing the groups for a capture leaves the flag down, unlike a disconnect, after which it
    // stays up.
    QVERIFY(!f.Model.UpdatingControls);
    f.Connection->CommandState = 0;
    f.EnableConfigControls(true);
    QVERIFY(f.Connection->btnReadConfig->isEnabled());
    QCOMPARE(f.Tables->btnRouteCapture->text(), QStringLiteral("Capture"));
    QVERIFY(!f.Tables->btnRouteDel->isEnabled());
    QCOMPARE(f.ConfigTabs->cbBaudIn3->currentIndex(), 3); // filled again from the model
}

// ---- editors ----

void TestConfigWindow::optionBits_data()
{
    // The rows come from the program's own tables, so an option added there is tested without a
    // change here. The control's name is also the name of the row, and n2k tells which of the two
    // masks holds the bit.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("n2k");
    QTest::addColumn<int>("bit");
    for (const TOptionBit &o : GeneralOptionBits)
        QTest::newRow(o.Control) << QString::fromLatin1(o.Control) << false << o.Bit;
    for (const TOptionBit &o : N2KOptionBits)
        QTest::newRow(o.Control) << QString::fromLatin1(o.Control) << true << o.Bit;
}

void TestConfigWindow::optionBits()
{
    QFETCH(QString, control);
    QFETCH(bool, n2k);
    QFETCH(int, bit);
    // Bits without a control must survive every edit.
    const quint32 options = 0xA0600002, n2kOptions = 0x15550400;
    Rig rig;
    QVERIFY(rig.Connect());
    // Two reports are enough. The end of the read opens the window without asking for a complete
    // set.
    rig.Read("A010", {"$PZRTOP,R," + hex8(options), "$PZRTNO,R," + hex8(n2kOptions)});
    auto *box = rig.Find<QCheckBox>(control);
    QVERIFY(box);
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());

    // The letter behind the name gives the direction: R in a report from the device, C in a
    // command to it.
    const QByteArray head = n2k ? "$PZRTNO,C," : "$PZRTOP,C,";
    const quint32 base = n2k ? n2kOptions : options;
    QCOMPARE(rig.SentBy([&] { box->click(); }), QList<QByteArray>{head + hex8(base | (1u << bit))});
    QCOMPARE(n2k ? rig.form.Model.Config.N2KOptions : rig.form.Model.Config.Options, base | (1u << bit));
    QVERIFY(box->isChecked());
    QCOMPARE(rig.SentBy([&] { box->click(); }), QList<QByteArray>{head + hex8(base)});
    QCOMPARE(n2k ? rig.form.Model.Config.N2KOptions : rig.form.Model.Config.Options, base);
    // The other mask is never touched.
    QCOMPARE(n2k ? rig.form.Model.Config.Options : rig.form.Model.Config.N2KOptions, n2k ? options : n2kOptions);
}

void TestConfigWindow::routeBoxes_data()
{
    // The command always holds masks and modes of both outputs, so a click for output 2 sends the
    // values of output 1 again as they were.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("command");
    // Read: output 1 mask 60 mode 1, output 2 mask 40 mode 2; bits 5 and 6 have no box.
    QTest::newRow("In1Out1") << "chbRouteIn1Out1" << QByteArray("$PZRTDR,C,61,1,40,2");
    QTest::newRow("In2Out1") << "chbRouteIn2Out1" << QByteArray("$PZRTDR,C,62,1,40,2");
    QTest::newRow("In3Out1") << "chbRouteIn3Out1" << QByteArray("$PZRTDR,C,64,1,40,2");
    QTest::newRow("In4Out1") << "chbRouteIn4Out1" << QByteArray("$PZRTDR,C,68,1,40,2");
    QTest::newRow("ConvOut1") << "chbRouteConvOut1" << QByteArray("$PZRTDR,C,70,1,40,2");
    // N2K is bit 7 and not the next one after Conv: 60 becomes E0, and for output 2 40 becomes C0.
    QTest::newRow("N2KOut1") << "chbRouteN2KOut1" << QByteArray("$PZRTDR,C,E0,1,40,2");
    QTest::newRow("In1Out2") << "chbRouteIn1Out2" << QByteArray("$PZRTDR,C,60,1,41,2");
    QTest::newRow("In4Out2") << "chbRouteIn4Out2" << QByteArray("$PZRTDR,C,60,1,48,2");
    QTest::newRow("ConvOut2") << "chbRouteConvOut2" << QByteArray("$PZRTDR,C,60,1,50,2");
    QTest::newRow("N2KOut2") << "chbRouteN2KOut2" << QByteArray("$PZRTDR,C,60,1,C0,2");
}

void TestConfigWindow::routeBoxes()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, command);
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read("A010", {"$PZRTDR,R,60,1,40,2"});
    auto *box = rig.Find<QCheckBox>(control);
    QVERIFY(box && box->isEnabled());
    QCOMPARE(rig.SentBy([&] { box->click(); }), QList<QByteArray>{command});
    // The second click must give back exactly what was read. A mask put together from the boxes
    // alone would come out as 00 and lose bits 5 and 6.
    QCOMPARE(rig.SentBy([&] { box->click(); }), QList<QByteArray>{"$PZRTDR,C,60,1,40,2"});
}

void TestConfigWindow::listEditors()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    // The edits build on one another. Mode 2 for output 1, chosen here, is part of the next
    // command too, so a line moved or removed changes the expectations after it.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbModeOut1, 2); }), QList<QByteArray>{"$PZRTDR,C,9F,2,13,2"});
    QCOMPARE(f.Model.Config.ModeOut1, 2);
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbModeOut2, 0); }), QList<QByteArray>{"$PZRTDR,C,9F,2,13,0"});
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbPrioIn3, 0); }), QList<QByteArray>{"$PZRTPR,C,1,2,0,4,5"});
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbPrioN2K, 1); }), QList<QByteArray>{"$PZRTPR,C,1,2,0,4,1"});
    // The time-out goes alone: a host speed sent along would move the device's host port.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbPrioTimeout, 5); }), QList<QByteArray>{"$PZRTCF,C,,5"});
    QCOMPARE(f.Model.Config.PrioTimeout, 5);
    // Index 2 is In2 and not In3 or In1, since index 0 belongs to the host. The list entry chosen,
    // 26, goes out as the code itself.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbDevFuncIn2, 26); }), QList<QByteArray>{"$PZRTNF,C,1,2,26,4,5,33"});
    QCOMPARE(f.Model.Config.DevFunc[2], 26);
    // The mode filter has no command of its own. It is bit 0 of the option word: entry 0 clears
    // it, which turns 00100809 into 00100808, and entry 1 sets it again.
    QCOMPARE(rig.SentBy([&] { choose(f.Tables->cbModeFilter, 0); }), QList<QByteArray>{"$PZRTOP,C,00100808"});
    QCOMPARE(rig.SentBy([&] { choose(f.Tables->cbModeFilter, 1); }), QList<QByteArray>{"$PZRTOP,C,00100809"});
    // NMEA 2000 options C000018B: depth as DPT clears bit 8, DBT sets it again.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->rbDPT->click(); }), QList<QByteArray>{"$PZRTNO,C,C000008B"});
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->rbDBT->click(); }), QList<QByteArray>{"$PZRTNO,C,C000018B"});
    // The read ticked this box, so the click clears bit 31 and C000018B becomes 4000018B.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbConvAllPGNs->click(); }), QList<QByteArray>{"$PZRTNO,C,4000018B"});
    QVERIFY(rig.ui.Messages.isEmpty());
}

// A report with a code the list lacks leaves the list without selection; the next edit of the
// group sends back what the device has, and a negative value goes out as 0 with the model following.
void TestConfigWindow::unknownCodesGoBackAsRead()
{
    Rig rig;
    QVERIFY(rig.Connect());
    QList<QByteArray> answers = StandardAnswers;
    // Indexes 1 and 3 are the route and the speed report of StandardAnswers. They depend on the
    // order of that list and must follow it if it changes.
    answers[1] = "$PZRTDR,R,61,3,60,1";
    answers[3] = "$PZRTSP,R,-1,2,3,4,5";
    rig.Read("A010", answers);
    TMainForm &f = rig.form;
    QCOMPARE(f.ConfigTabs->cbModeOut1->currentIndex(), -1);
    QCOMPARE(f.ConfigTabs->cbBaudIn1->currentIndex(), -1);
    // The edited box belongs to output 2, so mode 3 of output 1 has to come from the model. Taken
    // from its list it would be -1, as nothing is selected there.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbRouteIn1Out2->click(); }), QList<QByteArray>{"$PZRTDR,C,61,3,61,1"});
    QCOMPARE(f.Model.Config.ModeOut1, 3);
    // Input 2 changes from 2 to 3 as chosen, and the -1 reported for input 1 goes out as 0 in the
    // same command.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbBaudIn2, 3); }), QList<QByteArray>{"$PZRTSP,C,0,3,3,4,5"});
    QCOMPARE(f.Model.Config.BaudIn1, 0);
}

// A speed-search tick before any read leaves the configuration groups closed: the cleared
// controls must not be clickable, or a click would send their empty values over the device's.
void TestConfigWindow::speedSearchKeepsGroupsClosed()
{
    Rig rig;
    QVERIFY(rig.Connect());
    TMainForm &f = rig.form;
    f.Connection->cbBaudHost->setCurrentIndex(9); // "Automatic"
    f.Connection->StartAutoBaud();
    // The timer's handler is called directly, so the test does not depend on the interval. The
    // version query shows that the tick did its work before the controls are checked.
    QCOMPARE(rig.SentBy([&] { f.Connection->Session->Speed->ABTimerTimer(); }), QList<QByteArray>{"$PZRTVER"});
    QVERIFY(!f.ConfigTabs->chbRouteIn1Out2->isEnabled());
    QVERIFY(!f.ConfigTabs->cbModeOut1->isEnabled());
    QVERIFY(!f.ConfigTabs->chbNoPinning->isEnabled());
    // Stopped so that no further tick can fall into the destruction of the window.
    f.Connection->Session->ABTimer->stop();
}

// Picking another port does what Disconnect does; re-picking the same one keeps the connection.
void TestConfigWindow::portChangeDisconnects()
{
    Rig rig;
    QVERIFY(rig.Connect());
    TMainForm &f = rig.form;
    rig.Read();
    // An active view filter gives the disconnect something to undo: the plain option word 00100809
    // has to go back to the device further down.
    choose(f.Monitor->cbViewFilter, 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.device.Lines.contains("$PZRTOP,C,12,1\r\n"); }, 5000));
    // Starts a read that is never answered, so a running time-out and state 3 are there to be
    // stopped by the port change.
    f.Connection->btnReadConfigClick();
    QVERIFY(f.Connection->Session->TimeOutTimer->isActive());

    // Entry 2 is the port in use. Neither the channel nor the pending read may be touched by
    // choosing it again.
    choose(f.Connection->cbPort, 2);
    QVERIFY(f.Connection->ChannelOpen());
    QCOMPARE(f.Connection->CommandState, quint8(3));

    // Emptied so that the option word found below can only stem from the disconnect.
    rig.device.Lines.clear();
    choose(f.Connection->cbPort, 1);
    QVERIFY(!f.Connection->ChannelOpen());
    // The channel is already closed at this point, so the command must have been handed to the
    // connection before the close, or it would not arrive.
    QVERIFY(QTest::qWaitFor([&] { return rig.device.Lines.contains("$PZRTOP,C,00100809\r\n"); }, 5000));
    QCOMPARE(f.OptionWord.ViewFilter, 0);
    QCOMPARE(f.Connection->CommandState, quint8(0));
    QVERIFY(!f.Connection->Session->TimeOutTimer->isActive());
    QVERIFY(!f.Connection->Session->ABTimer->isActive());
    QTest::qWait(2300); // past the time-out: nothing is shown for the closed channel
    QVERIFY(rig.ui.Messages.isEmpty());
}

// A line too long for the device is refused with a message, neither logged nor sent.
void TestConfigWindow::longSendLineRefused()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    // Starting a log asks for a file name, so one is queued beforehand.
    rig.ui.FileNames.enqueue(log);
    f.SendLog->miStartLogClick(false);
    QVERIFY(f.SendLog->LogActive);
    // 107 characters in all, well above the 82 that NMEA 0183 allows for a sentence.
    const QString longLine = QStringLiteral("$GPTXT,") + QString(100, QLatin1Char('A'));
    f.SendLog->cbSentence->setEditText(longLine);
    // Whatever was recorded while the log was started is dropped, so the count of one below is the
    // refusal alone.
    rig.ui.Messages.clear();
    QCOMPARE(rig.SentBy([&] { f.SendLog->btnSendClick(); }), QList<QByteArray>{});
    QCOMPARE(rig.ui.Messages.size(), 1);
    QVERIFY(rig.ui.Messages[0].Text.contains(QStringLiteral("too long")));
    // The log is closed before the file is read, so its content is final when the text is searched
    // for.
    f.SendLog->miStopLogClick();
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("GPTXT"));
    // findText gives -1 when nothing matches: a refused line is not added to the list of sentences
    // either.
    QCOMPARE(f.SendLog->cbSentence->findText(longLine), -1);
}

void TestConfigWindow::speedListsMirrored()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    // Output 1 and input 4 share one value, so the fourth field changes from 4 to 2 and the other
    // list follows. Exactly one command may go out: moving the second list is the program's own
    // change and must not count as an edit.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbBaudOut1, 2); }), QList<QByteArray>{"$PZRTSP,C,1,2,3,2,5"});
    QCOMPARE(f.ConfigTabs->cbBaudIn4->currentText(), QStringLiteral("19200"));
    QCOMPARE(f.Model.Config.BaudIn4Out1, 2);
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbBaudIn4, 0); }), QList<QByteArray>{"$PZRTSP,C,1,2,3,0,5"});
    QCOMPARE(f.ConfigTabs->cbBaudOut1->currentText(), QStringLiteral("4800"));
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbBaudIn1, 4); }), QList<QByteArray>{"$PZRTSP,C,4,2,3,0,5"});
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbBaudOut2, 0); }), QList<QByteArray>{"$PZRTSP,C,4,2,3,0,0"});
    // Output 2 has a sixth speed, 115200, which input 1 lacks. The two lists cannot be filled from
    // the same number of entries.
    QCOMPARE(f.ConfigTabs->cbBaudOut2->count(), 6);
    QCOMPARE(f.ConfigTabs->cbBaudIn1->count(), 5);
}

void TestConfigWindow::seaTalkAndPlainText()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    QCOMPARE(f.ConfigTabs->cbModeIn1->count(), 7);
    QCOMPARE(f.ConfigTabs->cbModeIn2->count(), 6); // SeaTalk only on input 1

    // SeaTalk on input 1: the mode goes out; the option bit and the fixed speed do not.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbModeIn1, 6); }), QList<QByteArray>{"$PZRTIN,C,6,1,5,3"});
    QVERIFY(f.Model.Config.Options & (1u << OptIn1SeaTalk));
    QCOMPARE(f.Model.Config.BaudIn1, 0);
    QCOMPARE(f.ConfigTabs->cbBaudIn1->currentText(), QStringLiteral("4800"));
    QVERIFY(!f.ConfigTabs->cbBaudIn1->isEnabled());
    QVERIFY(f.Tables->RouteGrid->Channels() & TRouteGrid::chSeaTalk);
    // The kept bit goes out with the next whole mask.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbRawST->click(); }), QList<QByteArray>{"$PZRTOP,C,0010080F"});

    // Going back to another mode undoes the bit, the locked speed list and the grid channel, again
    // with the mode command alone.
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbModeIn1, 0); }), QList<QByteArray>{"$PZRTIN,C,0,1,5,3"});
    QVERIFY(!(f.Model.Config.Options & (1u << OptIn1SeaTalk)));
    QVERIFY(f.ConfigTabs->cbBaudIn1->isEnabled());
    QVERIFY(!(f.Tables->RouteGrid->Channels() & TRouteGrid::chSeaTalk));

    // "Plain Text" hides the input's talker-ID field at once, and any other mode shows it again.
    QVERIFY(!f.ConfigTabs->edtTalkID2->isHidden());
    QCOMPARE(rig.SentBy([&] { choose(f.ConfigTabs->cbModeIn2, 5); }), QList<QByteArray>{"$PZRTIN,C,0,5,5,3"});
    QVERIFY(f.ConfigTabs->edtTalkID2->isHidden());
    // Input 3 was read as mode 5, so its field has been hidden since the read and not by an edit;
    // choosing mode 0 has to bring it back all the same.
    rig.SentBy([&] { choose(f.ConfigTabs->cbModeIn3, 0); });
    QVERIFY(!f.ConfigTabs->edtTalkID3->isHidden());
}

void TestConfigWindow::modbusAndMobTabs()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    // The controls that Modbus takes out of use on output 2. A new control for that output belongs
    // in this list as well, so that both the disabling and the later enabling are checked.
    const QList<QWidget *> out2 = {f.ConfigTabs->chbRouteIn1Out2, f.ConfigTabs->chbRouteIn2Out2, f.ConfigTabs->chbRouteIn3Out2, f.ConfigTabs->chbRouteIn4Out2,
                                   f.ConfigTabs->chbRouteN2KOut2, f.ConfigTabs->chbRouteConvOut2, f.ConfigTabs->chbNmeaV15, f.ConfigTabs->cbModeOut2, f.ConfigTabs->chbNoDiv};
    QVERIFY(f.Tables->RouteGrid->Channels() & TRouteGrid::chOutput2);
    // Modbus is bit 14 of the option word: 00100809 becomes 00104809.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbModbus->click(); }), QList<QByteArray>{"$PZRTOP,C,00104809"});
    QVERIFY(rig.TabShown(f.Tables->tabModbus));
    for (QWidget *w : out2)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(f.ConfigTabs->cbBaudOut2->isEnabled()); // the Modbus side keeps its speed list
    QVERIFY(!(f.Tables->RouteGrid->Channels() & TRouteGrid::chOutput2));
    QCOMPARE(rig.SentBy([&] { f.Tables->chbModbusError->click(); }), QList<QByteArray>{"$PZRTOP,C,0010C809"});

    // Switching Modbus off clears bit 14 only. The error option, bit 15, was set on the Modbus tab
    // and stays: 0010C809 becomes 00108809.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbModbus->click(); }), QList<QByteArray>{"$PZRTOP,C,00108809"});
    QVERIFY(!rig.TabShown(f.Tables->tabModbus));
    for (QWidget *w : out2)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(f.Tables->RouteGrid->Channels() & TRouteGrid::chOutput2);

    // The alarm is bit 16, which turns 00108809 into 00118809.
    QCOMPARE(rig.SentBy([&] { f.ConfigTabs->chbAISMobAlarm->click(); }), QList<QByteArray>{"$PZRTOP,C,00118809"});
    QVERIFY(rig.TabShown(f.Tables->tabMobAlarm));
    rig.SentBy([&] { f.ConfigTabs->chbAISMobAlarm->click(); });
    QVERIFY(!rig.TabShown(f.Tables->tabMobAlarm));

    // A device that reports Modbus and the MOB alarm shows both tabs after the read.
    rig.SentBy([&] { f.Connection->btnReadConfigClick(); });
    // 00104000 has just bits 14 and 20 set. Modbus is on, so its tab shows and output 2 is closed.
    // Bit 16 is clear, so the alarm tab stays hidden, and bit 11, the one behind chbNoPinning, is
    // clear too.
    rig.Read("A010", {"$PZRTOP,R,00104000"});
    QVERIFY(rig.TabShown(f.Tables->tabModbus));
    QVERIFY(!rig.TabShown(f.Tables->tabMobAlarm));
    QVERIFY(f.ConfigTabs->chbModbus->isChecked());
    QVERIFY(f.ConfigTabs->chbAIStoGNSS->isChecked());
    QVERIFY(!f.ConfigTabs->chbNoPinning->isChecked());
    QVERIFY(!f.ConfigTabs->cbModeOut2->isEnabled());
}

void TestConfigWindow::talkerIds()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    f.show();
    f.ConfigTabs->edtTalkID1->clear();
    // The keys are filtered one by one: letters are raised to upper case, while "!" and "3" do not
    // get in, so "g!p3" leaves GP.
    QList<QByteArray> sent = rig.SentBy([&] { QTest::keyClicks(f.ConfigTabs->edtTalkID1, QStringLiteral("g!p3")); });
    QVERIFY(sent.isEmpty()); // nothing until Enter
    QCOMPARE(f.ConfigTabs->edtTalkID1->text(), QStringLiteral("GP"));
    QVERIFY(isPending(f.ConfigTabs->edtTalkID1));
    QVERIFY(!isPending(f.ConfigTabs->edtTalkID2));
    QTest::keyClicks(f.ConfigTabs->edtTalkID2, QStringLiteral("x"));
    QCOMPARE(f.ConfigTabs->edtTalkID2->text(), QStringLiteral("II")); // full: the key is refused
    QVERIFY(isPending(f.ConfigTabs->edtTalkID2));

    // Return is pressed in a field that was not edited, and the one command still carries all five
    // IDs and takes the yellow from all of them. The selection is made so that its disappearance
    // can be checked.
    f.ConfigTabs->edtTalkIDConv->selectAll();
    sent = rig.SentBy([&] { QTest::keyClick(f.ConfigTabs->edtTalkIDConv, Qt::Key_Return); });
    QCOMPARE(sent, QList<QByteArray>{"$PZRTID,C,GP,II,,AI,KM"});
    for (QLineEdit *e : f.ConfigTabs->TalkerIdEdits())
        QVERIFY2(!isPending(e), qPrintable(e->objectName()));
    QVERIFY(!f.ConfigTabs->edtTalkIDConv->hasSelectedText());
    QCOMPARE(f.Model.Config.TalkerId[0], QStringLiteral("GP"));

    // An emptied field is an empty talker ID.
    f.ConfigTabs->edtTalkID4->clear();
    // Key_Enter is the key on the number pad and Key_Return the one on the main block. Both must
    // send.
    QCOMPARE(rig.SentBy([&] { QTest::keyClick(f.ConfigTabs->edtTalkID4, Qt::Key_Enter); }),
             QList<QByteArray>{"$PZRTID,C,GP,II,,,KM"});

    // Disabling the groups gives the fields their normal colour again.
    QTest::keyClicks(f.ConfigTabs->edtTalkID1, QStringLiteral("a"));
    QVERIFY(isPending(f.ConfigTabs->edtTalkID1));
    rig.SentBy([&] { f.Connection->btnReadConfigClick(); });
    QVERIFY(!isPending(f.ConfigTabs->edtTalkID1));
}

void TestConfigWindow::deviceInstances()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    TMainForm &f = rig.form;
    f.show();
    // Instances 0 1 2 3 4 251: 300 is dropped, 251 taken, letters never reach the field.
    f.ConfigTabs->edtDIIn1->clear();
    // The x is dropped and the 4 is refused, as the field is full with three digits; 300 remains,
    // too large for an instance but possible to type.
    QTest::keyClicks(f.ConfigTabs->edtDIIn1, QStringLiteral("3x004"));
    QCOMPARE(f.ConfigTabs->edtDIIn1->text(), QStringLiteral("300"));
    QVERIFY(isPending(f.ConfigTabs->edtDIIn1));
    f.ConfigTabs->edtDIHost->setText(QStringLiteral("251"));
    f.ConfigTabs->edtDIConv->setText(QStringLiteral("17"));
    // Return in an unedited field sends all six instances. Host 251 and Conv 17 are taken over,
    // while In1 goes out as the 1 still in the model, because 300 is out of range.
    QList<QByteArray> sent = rig.SentBy([&] { QTest::keyClick(f.ConfigTabs->edtDIIn2, Qt::Key_Return); });
    QCOMPARE(sent, QList<QByteArray>{"$PZRTND,C,251,1,2,3,4,17"});
    QCOMPARE(f.ConfigTabs->edtDIIn1->text(), QStringLiteral("300")); // still shows what was typed
    QVERIFY(!isPending(f.ConfigTabs->edtDIIn1));

    // An empty field stops the editor: the fields before it hold their new values, nothing goes out.
    f.ConfigTabs->edtDIHost->setText(QStringLiteral("9"));
    f.ConfigTabs->edtDIIn1->setText(QStringLiteral("8"));
    // In3 is the one left empty, and the fields are taken in the order host, In1 to In4, Conv. So
    // 9 and 8 reach the model, while the 6 in In4 comes too late and the model keeps 4 there.
    f.ConfigTabs->edtDIIn3->clear();
    f.ConfigTabs->edtDIIn4->setText(QStringLiteral("6"));
    sent = rig.SentBy([&] { QTest::keyClick(f.ConfigTabs->edtDIHost, Qt::Key_Return); });
    QVERIFY(sent.isEmpty());
    QCOMPARE(rig.ui.Texts(), QStringList{QStringLiteral("'' is not a valid integer value")});
    QCOMPARE(f.Model.Config.DevInst[0], 9);
    QCOMPARE(f.Model.Config.DevInst[1], 8);
    QCOMPARE(f.Model.Config.DevInst[4], 4);
}

void TestConfigWindow::factoryReset()
{
    Rig rig;
    QVERIFY(rig.Connect());
    rig.Read();
    // A no leaves out just the reset command. The version query goes out either way, so the window
    // is closed and in state 3 after both answers.
    rig.ui.Answers.enqueue(false);
    QCOMPARE(rig.SentBy([&] { rig.form.OptionEditors->miResetFactorySettings->trigger(); }), QList<QByteArray>{"$PZRTVER"});
    QCOMPARE(rig.ui.Messages.size(), 1);
    QCOMPARE(rig.ui.Messages[0].Kind, QStringLiteral("question"));
    QCOMPARE(rig.ui.Messages[0].Text, QStringLiteral("This will restore the factory settings\rof the multiplexer. "
                                                     "Do you really want to proceed?"));
    QCOMPARE(rig.ui.Messages[0].Caption, QStringLiteral("QVL-Config-3"));
    QCOMPARE(rig.form.Connection->CommandState, quint8(3));
    QVERIFY(!rig.form.ConfigTabs->ControlsEnabled);

    // With a yes the reset goes before the query. The other way round, the read could still return
    // the old settings.
    rig.ui.Answers.enqueue(true);
    QCOMPARE(rig.SentBy([&] { rig.form.OptionEditors->miResetFactorySettingsClick(); }),
             (QList<QByteArray>{"$PZRTRESET,1", "$PZRTVER"}));
}

void TestConfigWindow::hostSpeed()
{
    Rig rig;
    QVERIFY(rig.Connect());
    // The host speed is the first value of this command and goes out without the time-out, the
    // counterpart of "$PZRTCF,C,,5" in listEditors, where the speed is left empty.
    QCOMPARE(rig.SentBy([&] { choose(rig.form.Connection->cbBaudHost, 5); }), QList<QByteArray>{"$PZRTCF,C,5"});
    // Read back through a separate QSettings object, so the check sees what was stored and not
    // what the window still holds.
    QSettings key(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                  QStringLiteral("QVLConfig-3"));
    QCOMPARE(key.value("BaudRate").toInt(), 5);
    // The entry that Connect chose for the TCP connection is stored next to the speed.
    QCOMPARE(key.value("Port").toInt(), 2);
}

// ---- the program's own changes ----

void TestConfigWindow::programChangesSendNothing()
{
    Rig rig;
    QVERIFY(rig.Connect());
    TMainForm &f = rig.form;
    // Filling every control from the model.
    QCOMPARE(rig.Read(), QList<QByteArray>{"$PZRTCFQ"});
    // Fills the controls once more without a read. An editor that reacted to this would send here.
    QCOMPARE(rig.SentBy([&] { f.UpdateWindow(); }), QList<QByteArray>{});

    // While the flag is up, the boxes and the checked lists change neither the model nor the device.
    f.Model.UpdatingControls = true;
    // Copied before the clicks. The fields compared afterwards stand for the kinds of editor used:
    // both masks, a route, a priority and a mode.
    const TDeviceConfig before = f.Model.Config;
    QCOMPARE(rig.SentBy([&] {
                 f.ConfigTabs->chbNoPinning->click();
                 f.ConfigTabs->chbTxRMC->click();
                 f.ConfigTabs->rbDPT->click();
                 f.ConfigTabs->chbRouteIn3Out2->click();
                 f.ConfigTabs->chbModbus->click();
                 choose(f.ConfigTabs->cbPrioIn1, 3);
                 choose(f.ConfigTabs->cbPrioTimeout, 0);
                 choose(f.Tables->cbModeFilter, 0);
                 choose(f.ConfigTabs->cbModeOut1, 0);
             }),
             QList<QByteArray>{});
    QCOMPARE(f.Model.Config.Options, before.Options);
    QCOMPARE(f.Model.Config.N2KOptions, before.N2KOptions);
    QCOMPARE(f.Model.Config.RouteOut2, before.RouteOut2);
    QCOMPARE(f.Model.Config.PrioIn[0], before.PrioIn[0]);
    QCOMPARE(f.Model.Config.ModeOut1, before.ModeOut1);
    // Lowered by hand as it was raised by hand; the clicked controls now differ from the model
    // until the next read fills them again.
    f.Model.UpdatingControls = false;

    // Clearing the groups for a new read: only the query goes out.
    QCOMPARE(rig.SentBy([&] { f.Connection->btnReadConfigClick(); }), QList<QByteArray>{"$PZRTVER"});
    QVERIFY(!f.ConfigTabs->chbNoPinning->isEnabled());
    QCOMPARE(f.ConfigTabs->cbBaudIn2->currentIndex(), -1);
    QCOMPARE(f.ConfigTabs->edtDIHost->text(), QString());
    QCOMPARE(f.ConfigTabs->lblSAHost->text(), QStringLiteral("n/a"));
    // Fills the window again, so that the disconnect below has something to clear.
    rig.Read();

    // Disconnecting clears the window and sends nothing.
    rig.device.Lines.clear();
    // The connect button works both ways: with an open channel it disconnects.
    f.Connection->btnConnectClick();
    QVERIFY(!f.Connection->ChannelOpen());
    // Once the peer has seen the close, anything sent before it has arrived as well, so the empty
    // list is conclusive. No view filter is active here, hence no option word goes back as in
    // portChangeDisconnects.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.device.Connected(), 5000);
    QCOMPARE(rig.device.Lines, QList<QByteArray>{});
    QVERIFY(!f.ConfigTabs->cbModeIn1->isEnabled());
    QVERIFY(!f.ConfigTabs->chbChanTAG->isChecked());
    QVERIFY(f.Model.UpdatingControls); // stays up while no device is connected
}

// ---- the simulator ----

void TestConfigWindow::simulatorReadAndEdit()
{
    KestrimoSim sim;
    SimConfig &c = sim.config();
    c.BaudIn2 = 2;
    c.PrioIn = {1, 0, 3, 0};
    c.TalkerId = {QStringLiteral("GP"), QString(), QString(), QStringLiteral("AI"), QStringLiteral("KM")};
    // Bits 11 and 3, shown by chbNoPinning and chbPrioGPSStatus. The other options stay clear, as
    // the unticked chbChanTAG confirms.
    c.Options = (1u << 11) | (1u << 3);
    // Mode 5 on input 2 is "Plain Text", which is why the talker-ID field of that input is
    // expected to be hidden.
    c.ModeIn = {0, 5, 0, 0};
    c.DevInst = {10, 11, 12, 13, 14, 15};
    c.N2KAddress[0] = QStringLiteral("-");
    // c refers to the simulator's live settings and changes with the edits further down, so the
    // start values are copied.
    const SimConfig initial = c;
    // Port 0 lets the system pick a free one. The port in use is returned, or 0 on failure.
    const quint16 port = sim.startTcp(0);
    QVERIFY2(port != 0, qPrintable(sim.errorString()));

    TRecordingUi ui;
    TMainForm form(&ui);
    ConnectNetwork(form, 2, port);
    QVERIFY(form.Connection->ChannelOpen());
    // State 0 alone is also reached when a version is refused. Together with the enabled controls
    // it means that the whole read went through.
    QTRY_VERIFY_WITH_TIMEOUT(form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled, 10000);
    QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Texts().join(QLatin1Char('|'))));

    // Every control shows the device's value.
    QCOMPARE(form.Model.DeviceName, sim.identity().DeviceName);
    QCOMPARE(form.ConfigTabs->cbBaudIn1->currentIndex(), c.BaudIn1);
    QCOMPARE(form.ConfigTabs->cbBaudIn2->currentIndex(), c.BaudIn2);
    QCOMPARE(form.ConfigTabs->cbBaudIn3->currentIndex(), c.BaudIn3);
    QCOMPARE(form.ConfigTabs->cbBaudIn4->currentIndex(), c.BaudIn4Out1);
    QCOMPARE(form.ConfigTabs->cbBaudOut1->currentIndex(), c.BaudIn4Out1);
    QCOMPARE(form.ConfigTabs->cbBaudOut2->currentIndex(), c.BaudOut2);
    QCOMPARE(form.ConfigTabs->cbPrioTimeout->currentIndex(), c.PrioTimeout);
    const auto prio = std::array{form.ConfigTabs->cbPrioIn1, form.ConfigTabs->cbPrioIn2, form.ConfigTabs->cbPrioIn3, form.ConfigTabs->cbPrioIn4};
    const auto modes = std::array{form.ConfigTabs->cbModeIn1, form.ConfigTabs->cbModeIn2, form.ConfigTabs->cbModeIn3, form.ConfigTabs->cbModeIn4};
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(prio[i]->currentIndex(), c.PrioIn[i]);
        QCOMPARE(modes[i]->currentIndex(), c.ModeIn[i]);
    }
    QCOMPARE(form.ConfigTabs->cbPrioN2K->currentIndex(), c.PrioN2K);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(form.ConfigTabs->TalkerIdEdits()[i]->text(), c.TalkerId[size_t(i)]);
    QVERIFY(form.ConfigTabs->edtTalkID2->isHidden());
    QCOMPARE(form.ConfigTabs->cbModeOut1->currentIndex(), c.ModeOut1);
    QCOMPARE(form.ConfigTabs->cbModeOut2->currentIndex(), c.ModeOut2);
    QCOMPARE(form.Model.Config.RouteOut1, c.RouteOut1);
    QCOMPARE(form.Model.Config.RouteOut2, c.RouteOut2);
    QCOMPARE(form.ConfigTabs->chbRouteN2KOut1->isChecked(), bool(c.RouteOut1 & 0x80));
    QCOMPARE(form.ConfigTabs->chbRouteIn1Out2->isChecked(), bool(c.RouteOut2 & 0x01));
    QCOMPARE(form.Model.Config.Options, c.Options);
    QVERIFY(form.ConfigTabs->chbNoPinning->isChecked());
    QVERIFY(form.ConfigTabs->chbPrioGPSStatus->isChecked());
    QVERIFY(!form.ConfigTabs->chbChanTAG->isChecked());
    for (const TOptionBit &o : N2KOptionBits)
        QCOMPARE(form.findChild<QCheckBox *>(QLatin1String(o.Control))->isChecked(), bool((c.N2KOptions >> o.Bit) & 1));
    QCOMPARE(form.ConfigTabs->rbDBT->isChecked(), bool(c.N2KOptions & (1u << N2KOptDBT)));
    const auto funcs = std::array{form.ConfigTabs->cbDevFuncHost, form.ConfigTabs->cbDevFuncIn1, form.ConfigTabs->cbDevFuncIn2,
                                  form.ConfigTabs->cbDevFuncIn3, form.ConfigTabs->cbDevFuncIn4, form.ConfigTabs->cbDevFuncConv};
    const auto insts = std::array{form.ConfigTabs->edtDIHost, form.ConfigTabs->edtDIIn1, form.ConfigTabs->edtDIIn2, form.ConfigTabs->edtDIIn3, form.ConfigTabs->edtDIIn4, form.ConfigTabs->edtDIConv};
    const QList<QLabel *> sa = form.ConfigTabs->SourceAddressLabels();
    for (size_t i = 0; i < 6; ++i) {
        QCOMPARE(funcs[i]->currentIndex(), c.DevFunc[i]);
        QCOMPARE(insts[i]->text(), QString::number(c.DevInst[i]));
        // The first address was set to a dash above and is therefore shown as "n/a"; the others
        // appear as the simulator holds them.
        QCOMPARE(sa[int(i)]->text(), i == 0 ? QStringLiteral("n/a") : c.N2KAddress[i]);
    }
    QCOMPARE(form.Model.Config.TagSource, c.TagSource);
    QVERIFY(form.PageControl->isTabVisible(form.PageControl->indexOf(form.ConfigTabs->tabN2K)));

    // Edits reach the device.
    form.show();
    // The read left bit 11 set, so this click clears it. The command travels through the event
    // loop to the simulator, so each edit is waited for before the next one starts.
    form.ConfigTabs->chbNoPinning->click();
    QTRY_VERIFY_WITH_TIMEOUT(!(sim.config().Options & (1u << 11)), 5000);
    // A click toggles, so waiting for bit 2 to be set requires that the simulator starts with it
    // clear.
    form.ConfigTabs->chbTxGLL->click();
    QTRY_VERIFY_WITH_TIMEOUT(sim.config().N2KOptions & (1u << 2), 5000);
    choose(form.ConfigTabs->cbBaudOut1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().BaudIn4Out1, 1, 5000);
    choose(form.ConfigTabs->cbPrioIn2, 4);
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().PrioIn[1], 4, 5000);
    form.ConfigTabs->chbRouteIn2Out1->click();
    // Compared by flipping bit 1 of the initial mask, which holds whether the route was on or off
    // at the start.
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().RouteOut1, initial.RouteOut1 ^ 0x02u, 5000);
    // Text fields send on Return and not on a change, so setText alone would leave the simulator
    // as it is.
    form.ConfigTabs->edtTalkID3->setText(QStringLiteral("HC"));
    QTest::keyClick(form.ConfigTabs->edtTalkID3, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().TalkerId[2], QStringLiteral("HC"), 5000);
    form.ConfigTabs->edtDIIn4->setText(QStringLiteral("99"));
    QTest::keyClick(form.ConfigTabs->edtDIIn4, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().DevInst[4], 99, 5000);
    choose(form.ConfigTabs->cbDevFuncHost, 7);
    QTRY_COMPARE_WITH_TIMEOUT(sim.config().DevFunc[0], 7, 5000);
    QVERIFY(ui.Messages.isEmpty());
}

QVL_TEST_MAIN(TestConfigWindow)
#include "tst_configwindow.moc"
