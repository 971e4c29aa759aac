// The main window's frame: start-up, saved settings, port-choice layout and the two faces.
#include "FormFixture.h"
#include "QvlTest.h"
#include "Ports.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUdpSocket>

// Checks TMainForm from construction to closing, with a TRecordingUi that records messages so that
// silence can be checked too. The form takes over saved settings while it is built, so a test that
// needs saved state puts it in place first, either through key() or by closing an earlier form on
// the same store. After that the tests set widgets from code, call the form's own handlers and
// read the results back from its parts, such as Connection, Tools and SendLog. A form has to be
// shown before its visibility or layout is checked.
class TestMainFrame : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so values
    // saved for one row cannot reach the next.
    void init() { settings.Reset(); }
    void firstRunDefaults();
    void frameControlsAndMenu();
    void guardedSettingsRead_data();
    void guardedSettingsRead();
    void savedPortIndexOutOfRange();
    void portChoiceLayout_data();
    void portChoiceLayout();
    void portChangeClosesChannelAndSaves();
    void closeSavesSettingsOrErasesThem();
    void closedChannelFace();

private:
    // Opens the same store the form uses, so both names have to match the form's own. QSettings
    // cannot be copied; returning it by value works because the temporary is built directly in the
    // caller's object.
    QSettings key()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                         QStringLiteral("QVLConfig-3"));
    }
    TIsolatedSettings settings;
};

void TestMainFrame::firstRunDefaults()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // Index -1 means that nothing is chosen. The list itself is already filled, as the item checks
    // further down show.
    QCOMPARE(form.Connection->cbPort->currentIndex(), -1);
    QCOMPARE(form.Connection->cbBaudHost->currentIndex(), -1);
    QCOMPARE(form.Connection->edtMuxIP->text(), QString());
    QCOMPARE(form.Connection->edtMuxPort->text(), QStringLiteral("10110"));
    QVERIFY(!form.Connection->btnConnect->isEnabled());
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
    // The prefix ends in 'V', so this check and the next together demand at least one character
    // after it, without tying the test to a version number.
    QVERIFY(form.windowTitle().startsWith(QStringLiteral("Kestrimo-3 Configuration Tool V")));
    QVERIFY(!form.windowTitle().endsWith(QLatin1Char('V')));
    // The network choices hold the fixed places 0 to 2. Other tests select by these numbers, 1 for
    // UDP and 2 for TCP, so a change of order would make them test another kind of channel.
    QCOMPARE(form.Connection->cbPort->itemText(0), QStringLiteral("UDP All"));
    QCOMPARE(form.Connection->cbPort->itemText(1), QStringLiteral("UDP"));
    QCOMPARE(form.Connection->cbPort->itemText(2), QStringLiteral("TCP"));
    QVERIFY(ui.Messages.isEmpty());
}

void TestMainFrame::frameControlsAndMenu()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // The window check further down expects each secondary window exactly once, so this is called
    // a single time; the other tests here do without it.
    form.CreateOtherWindows();
    // The lookup goes by object name through the whole widget tree, so these names are part of
    // what is tested. A renamed or missing widget is reported by its name.
    for (const char *name : {"RXData", "btnClear", "chbNoScroll", "chbTAGShow", "cbViewFilter",
                             "ldOverflow1", "ldOverflow2", "gbHost", "cbPort", "edtMuxIP",
                             "edtMuxPort", "lbPort", "lbSpeed", "cbBaudHost", "btnConnect",
                             "btnReadConfig", "gbSendNmea", "cbSentence", "btnSend",
                             "btnClrHistory", "ControlPanel", "StatusBar", "Logo", "RouteGrid",
                             "ModbusGrid", "MobGrid", "btnRouteDel", "btnModbusDel", "btnMobDel"})
        QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);

    struct Item {
        const char *name;
        const char *text;
    };
    // The texts are compared with their '&', so moving a keyboard mnemonic fails the test just as
    // a changed word does.
    for (const Item &item : {Item{"miStartLog", "Log &NMEA..."},
                             Item{"miTimedLog", "Log &Diagnostic Info..."},
                             Item{"miStopLog", "S&top Log"},
                             Item{"miUpdateFirmware", "&Update Kestrimo Firmware..."},
                             Item{"miExit", "E&xit"},
                             Item{"miShowNavDB", "Show &Navigation Database"},
                             Item{"miStats", "&Show Statistics"},
                             Item{"miResetFactorySettings", "&Reset Factory Settings..."},
                             Item{"miAutomaticUpdate", "Automatic &Update"}}) {
        auto *a = form.findChild<QAction *>(QLatin1String(item.name));
        QVERIFY2(a, item.name);
        QCOMPARE(a->text(), QLatin1String(item.text));
    }
    QVERIFY(!form.SendLog->miStopLog->isEnabled());
    QVERIFY(!form.Tools->miShowNavDB->isVisible());

    // Both sides are trimmed before the comparison, so padding in the status bar may change but
    // the words may not.
    const QStringList panels = {"Device: ", "Version: ", "Serial: ", "Config file:", "Log: ---"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(form.StatusPanel(i)->text().trimmed(), panels[i].trimmed());

    struct Timer {
        const char *name;
        int period;
        bool running;
    };
    // The read timer runs only once lines have arrived, one repaint after the first of them.
    QVERIFY(form.Connection->NmeaReadTimer->isSingleShot());
    // No timer may be running in a form that has just been built; each is looked up by its object
    // name.
    for (const Timer &t : {Timer{"NmeaReadTimer", TConnection::DrainDelayMs, false}, Timer{"TimeOutTimer", 2000, false},
                           Timer{"ABTimer", 200, false}, Timer{"OVTimer", 500, false}}) {
        auto *timer = form.findChild<QTimer *>(QLatin1String(t.name));
        QVERIFY2(timer, t.name);
        QCOMPARE(timer->interval(), t.period);
        QCOMPARE(timer->isActive(), t.running);
    }

    // Every window of start-up exists once, with its caption.
    for (auto [cls, caption] :
         {std::pair{"TXPortListDlg", "Kestrimo-3E Search results"}, std::pair{"TAboutBox", "About"},
          std::pair{"TStats", "Statistics"}, std::pair{"TNetworkDlg", "Kestrimo-3E Network Settings"},
          std::pair{"TAssignIPDlg", "Assign IP Address"}, std::pair{"TProgress", "Progress"},
          std::pair{"TNavDBForm", "Navigation Database"},
          std::pair{"TN2KDeviceList", "NMEA 2000 Devices"}}) {
        // The string is matched against the object name, not the C++ class, so every window must
        // carry its class name as object name. A count of 1 catches a window created twice as well
        // as a missing one.
        const auto found = form.findChildren<QWidget *>(QLatin1String(cls));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->windowTitle(), QLatin1String(caption));
        QVERIFY(!found.first()->isVisible());
    }

    // count() includes hidden tabs, so all seven captions are compared here although three of the
    // tabs are not visible at first.
    QStringList tabs;
    for (int i = 0; i < form.PageControl->count(); ++i)
        tabs << form.PageControl->tabText(i);
    QCOMPARE(tabs, (QStringList{"NMEA Inputs/Outputs", "Options", "Conversions", "Routing",
                                "Modbus", "AIS MOB Alarm", "NMEA 2000"}));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Places 4 to 6 are "Modbus", "AIS MOB Alarm" and "NMEA 2000" in the list above.
    for (int i : {4, 5, 6})
        QVERIFY(!form.PageControl->isTabVisible(i));
    QCOMPARE(form.PageControl->currentIndex(), 0);
    // The frame's layout fits the fixed client area, so nothing is pressed against its edge.
    const QWidget *client = form.centralWidget();
    // The hint is the least size the layout can work with. The client area does not grow, so a
    // larger hint in either direction would mean squeezed or cut-off controls.
    const QSize needed = client->minimumSizeHint();
    QVERIFY2(needed.width() <= client->width() && needed.height() <= client->height(),
             qPrintable(u"layout needs %1x%2, the client area is %3x%4"_qs.arg(needed.width())
                            .arg(needed.height()).arg(client->width()).arg(client->height())));
}

void TestMainFrame::guardedSettingsRead_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("netPort");

    // The values are stored as strings, and the form has to turn the first two into indexes
    // itself.
    QTest::newRow("all four") << QStringList{"BaudRate", "Port", "IP", "NetPort"}
                              << QStringList{"9", "2", "192.0.2.7", "2000"} << 9 << 2
                              << "192.0.2.7" << "2000";
    // One missing key is enough to leave all four controls at their defaults, although the other
    // three values are usable. The expected results fit a read in the order BaudRate, Port, IP,
    // NetPort that ends at the first value it cannot use.
    QTest::newRow("BaudRate missing") << QStringList{"Port", "IP", "NetPort"}
                                      << QStringList{"2", "192.0.2.7", "2000"} << -1 << -1 << ""
                                      << "10110";
    // BaudRate comes before the bad value and is kept as 3; IP and NetPort come after it and are
    // not taken over.
    QTest::newRow("Port of wrong type") << QStringList{"BaudRate", "Port", "IP", "NetPort"}
                                        << QStringList{"3", "abc", "192.0.2.7", "2000"} << 3 << -1
                                        << "" << "10110";
    // A stored "-1" is a valid value that means no choice, so the read goes on to Port and IP. An
    // empty NetPort gives way to the default 10110.
    QTest::newRow("empty NetPort") << QStringList{"BaudRate", "Port", "IP", "NetPort"}
                                   << QStringList{"-1", "1", "h", ""} << -1 << 1 << "h" << "10110";
}

void TestMainFrame::guardedSettingsRead()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    {
        // The inner scope matters: QSettings may hold back its writes, and its destructor stores
        // them before the form is built.
        QSettings s = key();
        for (int i = 0; i < keys.size(); ++i)
            s.setValue(keys[i], values[i]);
    }
    TRecordingUi ui;
    TMainForm form(&ui);
    // QTEST compares with the column of that name in the current row, which is why only keys and
    // values are fetched above.
    QTEST(form.Connection->cbBaudHost->currentIndex(), "baud");
    QTEST(form.Connection->cbPort->currentIndex(), "port");
    QTEST(form.Connection->edtMuxIP->text(), "ip");
    QTEST(form.Connection->edtMuxPort->text(), "netPort");
    QVERIFY(ui.Messages.isEmpty());
}

void TestMainFrame::savedPortIndexOutOfRange()
{
    {
        QSettings s = key();
        s.setValue("BaudRate", 2);
        s.setValue("Port", 500); // more serial ports than this machine has now
        s.setValue("IP", "x");
        s.setValue("NetPort", "1");
    }
    TRecordingUi ui;
    TMainForm form(&ui);
    // An index beyond the list ends as no choice, but unlike a value of the wrong type it does not
    // stop the read: the IP stored after it still arrives.
    QCOMPARE(form.Connection->cbPort->currentIndex(), -1);
    QCOMPARE(form.Connection->edtMuxIP->text(), QStringLiteral("x"));
}

void TestMainFrame::portChoiceLayout_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("connectEnabled");
    // A network choice needs a host before Connect is enabled; a serial port can be connected with
    // the host left empty.
    QTest::newRow("network without host") << false << "" << false;
    QTest::newRow("network with host") << false << "127.0.0.1" << true;
    QTest::newRow("serial") << true << "" << true;
}

void TestMainFrame::portChoiceLayout()
{
    QFETCH(bool, serial);
    QFETCH(QString, ip);
    QFETCH(bool, connectEnabled);
    // The port list is filled while the form is built, so the variable must be set before
    // construction. It is removed right afterwards so that it does not reach forms built later.
    qputenv("QVL_SERIAL_PORTS", "/dev/ttyQVLTEST0");
    TRecordingUi ui;
    TMainForm form(&ui);
    qunsetenv("QVL_SERIAL_PORTS");
    // isVisible() is true only when all parents are visible too, so without show() the checks that
    // expect true would fail.
    form.show();
    // TCP has a fixed index, but the place of a serial port depends on the list, so it is looked
    // up by its path.
    const int index = serial ? form.Connection->cbPort->findText(QStringLiteral("/dev/ttyQVLTEST0")) : 2;
    QVERIFY2(!serial || index >= 0, "the port list does not offer the path of QVL_SERIAL_PORTS");
    form.Connection->cbPort->setCurrentIndex(index);
    form.Connection->edtMuxIP->setText(ip);
    form.UpdateWindow();
    QCOMPARE(form.Connection->btnConnect->isEnabled(), connectEnabled);
    QCOMPARE(form.Connection->lbSpeed->text(), serial ? QStringLiteral("Speed:") : QStringLiteral("Host:"));
    // Text and visibility are separate: for a serial port the label's text becomes "Speed:"
    // although the label is hidden, and cbBaudHost stays hidden in both cases.
    QCOMPARE(form.Connection->lbSpeed->isVisible(), !serial);
    QCOMPARE(form.Connection->edtMuxIP->isVisible(), !serial);
    QCOMPARE(form.Connection->edtMuxPort->isVisible(), !serial);
    QCOMPARE(form.Connection->lbPort->isVisible(), !serial);
    QVERIFY(!form.Connection->cbBaudHost->isVisible());
    // A QMenu counts as visible only while it is popped up, so its action is asked whether the
    // menu is offered.
    QCOMPARE(form.Tools->miKestrimo3E->menuAction()->isVisible(), !serial);
}

void TestMainFrame::portChangeClosesChannelAndSaves()
{
    const quint16 port = FreeUdpPort();

    TRecordingUi ui;
    TMainForm form(&ui);
    // Index 1 is the "UDP" entry.
    ConnectNetwork(form, 1, port);
    QVERIFY2(form.Connection->ChannelOpen(), "the UDP channel did not open");
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Disconnect"));
    QCOMPARE(form.Connection->CommandState, quint8(3));

    // The index is changed first, because the handler has to find the new choice when it saves the
    // settings.
    form.Connection->cbPort->setCurrentIndex(2);
    form.Connection->cbPortChange();
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(form.Connection->btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(form.Connection->cbBaudHost->isEnabled());
    // The form is still open here, so these values were saved by the port change and not by
    // closing. With no speed chosen, -1 is what gets stored.
    QSettings s = key();
    QCOMPARE(s.value("Port").toInt(), 2);
    QCOMPARE(s.value("BaudRate").toInt(), -1);
    QCOMPARE(s.value("IP").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(s.value("NetPort").toString(), QString::number(port));
}

void TestMainFrame::closeSavesSettingsOrErasesThem()
{
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        form.Connection->cbPort->setCurrentIndex(2);
        form.Connection->edtMuxIP->setText(QStringLiteral("10.1.1.1"));
        form.close();
        // Read while the form still exists, which shows that close() does the saving and not the
        // destructor.
        QCOMPARE(key().value("Port").toInt(), 2);
        QCOMPARE(key().value("IP").toString(), QStringLiteral("10.1.1.1"));
    }
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        QCOMPARE(form.Connection->cbPort->currentIndex(), 2);
        // close() must now erase the stored values. The form built after this one also shows that
        // nothing wrote them back when this form was destroyed.
        form.Connection->ClearSettingsOnClose = true;
        form.close();
        QVERIFY(!key().contains("Port"));
    }
    TRecordingUi ui;
    TMainForm form(&ui); // the next start is a first run
    QCOMPARE(form.Connection->cbPort->currentIndex(), -1);
    QCOMPARE(form.Connection->edtMuxPort->text(), QStringLiteral("10110"));
}

// The closed state is checked on a form that has never been connected: whatever needs a device is
// off, while the host field stays open for input.
void TestMainFrame::closedChannelFace()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    QVERIFY(!form.Connection->btnReadConfig->isEnabled());
    QVERIFY(form.Connection->edtMuxIP->isEnabled());
    QVERIFY(!form.Monitor->cbViewFilter->isEnabled());
    QCOMPARE(form.Monitor->cbViewFilter->currentIndex(), 0);
    for (QAction *a : {form.Files->miLoadConfig, form.Files->miSaveConfig, form.Files->miSaveConfigAs,
                       form.Firmware->miUpdateFirmware, form.OptionEditors->miResetFactorySettings, form.Tools->miStats})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!form.SendLog->btnSend->isEnabled());
    QVERIFY(!form.acceptDrops());
    QVERIFY(!form.ConfigTabs->ControlsEnabled);
}

QVL_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
