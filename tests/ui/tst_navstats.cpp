// The navigation database and statistics windows and the about box.
#include "FormFixture.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "sim/KestrimoSim.h"
#include "ui/MainForm.h"
#include "ui/tools/About.h"
#include "ui/tools/Database.h"
#include "ui/tools/Statistics.h"
#include "ui/tools/ToolWindows.h"
#include "ui/traffic/TrafficInsight.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

namespace {

// Drives the database, statistics and about windows through a real main window and compares what
// they show and what the user is told. Form builds that window on isolated settings with a
// recording user interface, so questions take their answers from a queue and messages can be read
// back. Tests that need no device feed sentences straight into DispatchSentence; the others use
// Connected, which adds a simulator on TCP and must be checked for Up first. Grid and bars are
// flattened by rowsOf and barsOf, so a whole window is compared in one step.
QStringList rowsOf(const QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        // A cell without an item reads as empty text, so a blank row comes out as "||".
        for (int c = 0; c < 3; ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

// The order of the values is that of the bars column in statisticsReports_data; change both
// together.
QList<int> barsOf(const TStats *s)
{
    return {s->ProcTime->value(), s->DBUse->value(), s->CanRX->value(), s->CanTX->value()};
}

// Members are built in this order and destroyed in reverse: the settings are isolated before the
// main window exists, and ui outlives the form that holds a pointer to it.
struct Form {
    TIsolatedSettings settings;
    TRecordingUi ui;
    TMainForm form{&ui};
    Form() { form.CreateOtherWindows(); }
};

// A main window connected to the simulated multiplexer, its configuration read.
struct Connected : Form {
    KestrimoSim sim;
    // Stays false when the simulator gets no port or the connection fails, so a test has to check
    // it before going on.
    bool Up = false;
    Connected()
    {
        const quint16 port = sim.startTcp(0);
        if (!port)
            return;
        ConnectNetwork(form, 2, port);
        // The open channel is tested first, so a failed connection gives false at once instead of
        // after ten seconds. The wait ends when no command is running and the configuration
        // controls are enabled.
        Up = form.Connection->ChannelOpen()
             && QTest::qWaitFor([this] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; }, 10000);
    }
};

} // namespace

class TestNavStats : public QObject {
    Q_OBJECT
private slots:
    // Lines are written without the leading $ and the line end, which the test adds. A row reads
    // name|value|source, and a state of 7 means the list is still being received, 0 that it has
    // ended.
    void databaseAnswers_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("shown");
        // Field 3 decides the source text: 1 gives NMEA 2000, 2 NMEA 0183 and 4 SeaTalk1. 101 is
        // shown like 1, 08 leaves the column blank, and the entry with 80 gets no row at all.
        QTest::newRow("sources") << QStringList{"PZRTDB,R,SOG,1,5.8", "PZRTDB,R,HDG,2,209", "PZRTDB,R,Depth,4,12.6",
                                                "PZRTDB,R,Hidden,80,3", "PZRTDB,R,Rudder,08,-2", "PZRTDB,R,Baro,101,1013"}
                                 << QStringList{"SOG|5.8|NMEA 2000", "HDG|209|NMEA 0183", "Depth|12.6|SeaTalk1",
                                                "Rudder|-2|", "Baro|1013|NMEA 2000"}
                                 << 7 << QStringList{};
        // Neither sentence counts: the cleared grid keeps its one blank row, and the empty name in
        // the second does not end the list because field 1 is not R.
        QTest::newRow("field 1 not R") << QStringList{"PZRTDB,X,SOG,1,5.8", "PZRTDB,X,"} << QStringList{"||"} << 7
                                       << QStringList{};
        // COG comes after the end of the list, so it must not be added.
        QTest::newRow("empty name ends the list") << QStringList{"PZRTDB,R,SOG,1,5.8", "PZRTDB,R,", "PZRTDB,R,COG,1,3"}
                                                  << QStringList{"SOG|5.8|NMEA 2000"} << 0 << QStringList{};
        QTest::newRow("no name field ends the list") << QStringList{"PZRTDB,R"} << QStringList{"||"} << 0
                                                     << QStringList{};
        // A bad source costs that one entry: it is reported with the sentence as received, less
        // its line end, while the list stays open and COG is still taken.
        QTest::newRow("source no number") << QStringList{"PZRTDB,R,SOG,zz,5.8", "PZRTDB,R,COG,1,3"}
                                          << QStringList{"COG|3|NMEA 2000"} << 7
                                          << QStringList{"Error in received parameter:\r$PZRTDB,R,SOG,zz,5.8"};
    }
    void databaseAnswers()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(int, state);
        QFETCH(QStringList, shown);
        Form f;
        f.form.Tools->NavDBForm->ClearList();
        // No channel is open here, so the running query is imitated by hand: the state is set and
        // the time-out started, which lets the test see whether the end of the list stops it.
        f.form.Connection->CommandState = 7;
        f.form.Connection->Session->TimeOutTimer->start();
        for (const QString &l : lines)
            f.form.Connection->DispatchSentence('$' + l.toLatin1() + "\r\n");
        QCOMPARE(rowsOf(f.form.Tools->NavDBForm->DBGrid), rows);
        QCOMPARE(int(f.form.Connection->CommandState), state);
        // The time-out has to run for as long as more entries are expected, and to stop with the
        // list.
        QCOMPARE(f.form.Connection->Session->TimeOutTimer->isActive(), state == 7);
        QCOMPARE(f.ui.Texts(), shown);
    }

    void databaseFromTheSimulator()
    {
        Connected c;
        QVERIFY(c.Up);
        // A left-over entry shows whether the menu command empties the grid before the new list
        // arrives.
        c.form.Tools->NavDBForm->AddEntry("stale", "1", "x");
        c.form.Tools->miShowNavDBClick();
        // Checked before the event loop runs again, so the query is still under way; the QTRY
        // below then lets the replies in.
        QCOMPARE(int(c.form.Connection->CommandState), 7);
        QVERIFY(c.form.Tools->NavDBForm->isVisible());
        QTRY_COMPARE(int(c.form.Connection->CommandState), 0);
        const QStringList rows = rowsOf(c.form.Tools->NavDBForm->DBGrid);
        QVERIFY(rows.contains("Latitude|52 22.514 N|NMEA 2000"));
        QVERIFY(rows.contains("Depth|12.6 m|SeaTalk1"));
        QVERIFY(!rows.join('\n').contains("stale") && !rows.join('\n').contains("Filter State"));
        QVERIFY(!c.form.Connection->Session->TimeOutTimer->isActive());
        QVERIFY(c.ui.Messages.isEmpty());
    }

    void statisticsReports_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("bars"); // ProcTime, DBUse, CanRX, CanTX; all start at 7
        QTest::newRow("all four") << "PZRTSTAT,1200,35,10,12" << QList<int>{1200, 35, 10, 12};
        // A field that is no number ends the reading, so the bars after it keep their 7.
        QTest::newRow("no number stops") << "PZRTSTAT,1200,x,10,12" << QList<int>{1200, 7, 7, 7};
        // An empty field passes over its own bar alone; 10 and 12 still reach the next two.
        QTest::newRow("empty field skipped") << "PZRTSTAT,1200,,10,12" << QList<int>{1200, 7, 10, 12};
        // Values are limited to the scale of the bar: 30000 becomes 20736, 101 becomes 100, 65
        // becomes 64 and -1 becomes 0.
        QTest::newRow("beyond the scale") << "PZRTSTAT,30000,101,65,-1" << QList<int>{20736, 100, 64, 0};
        // The checksum is cut off before the last number is read, otherwise "4*55" would be no
        // number and CanTX would keep 7.
        QTest::newRow("with checksum") << "PZRTSTAT,1,2,3,4*55" << QList<int>{1, 2, 3, 4};
        QTest::newRow("fields missing") << "PZRTSTAT,5" << QList<int>{5, 7, 7, 7};
    }
    void statisticsReports()
    {
        QFETCH(QString, line);
        QFETCH(QList<int>, bars);
        Form f;
        // Starting from 7 tells a bar that was left alone from one that was set to 0.
        for (QProgressBar *b : {f.form.Tools->Stats->ProcTime, f.form.Tools->Stats->DBUse, f.form.Tools->Stats->CanRX, f.form.Tools->Stats->CanTX})
            b->setValue(7);
        f.form.Connection->DispatchSentence('$' + line.toLatin1() + "\r\n");
        QCOMPARE(barsOf(f.form.Tools->Stats), bars);
        QVERIFY(f.ui.Messages.isEmpty());
        QVERIFY(f.form.Tools->Stats->isHidden()); // set whether shown or not
    }

    void statisticsMenuCommand()
    {
        Connected c;
        QVERIFY(c.Up);
        c.form.show();
        c.form.Tools->miStats->trigger();
        QVERIFY(c.form.Tools->miStats->isChecked());
        QVERIFY(c.form.Tools->Stats->isVisible());
        // The test screen has no room beside the window: it stays on the screen, off the View Options.
        const QRect screen = c.form.screen()->availableGeometry();
        QVERIFY(screen.contains(c.form.Tools->Stats->frameGeometry()));
        QVERIFY(!c.form.Tools->Stats->frameGeometry().intersects(c.form.Monitor->ViewOptionsRect()));
        QTRY_VERIFY(c.sim.statisticsRunning());
        // A value above 0 means that a report from the simulator has reached the window.
        QTRY_VERIFY_WITH_TIMEOUT(c.form.Tools->Stats->ProcTime->value() > 0, 5000);
        c.form.Tools->miStats->trigger();
        QVERIFY(!c.form.Tools->miStats->isChecked());
        QVERIFY(c.form.Tools->Stats->isHidden());
        // Hiding the window also has to stop the reports in the device, not just ignore them.
        QTRY_VERIFY(c.sim.received().contains("$PZRTSTAT,0"));
        // Opening the window again starts with empty bars; they are compared at once, before a new
        // report can be handled.
        c.form.Tools->miStats->trigger();
        QCOMPARE(barsOf(c.form.Tools->Stats), (QList<int>{0, 0, 0, 0}));
        c.form.Tools->miStats->trigger();
    }

    void aboutBox()
    {
        Form f;
        TAboutBox *box = f.form.Tools->AboutBox;
        QCOMPARE(box->Version->text(), QStringLiteral("Version ") + GetProgramVersion());
        QCOMPARE(box->ProductName->text(), QStringLiteral("QVL-Config-3"));
        QList<QUrl> opened;
        const auto saved = TAboutBox::OpenUrl;
        TAboutBox::OpenUrl = [&](const QUrl &u) {
            opened << u;
            return true;
        };
        box->Label1Click();
        box->Label2Click();
        // Put back before the checks: a failing QCOMPARE leaves the function, and the replacement
        // refers to the local list opened.
        TAboutBox::OpenUrl = saved;
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].host(), TAboutBox::WebAddress);
        QCOMPARE(opened[1].toString(), QStringLiteral("mailto:") + TAboutBox::MailAddress);
        QCOMPARE(box->Label1->cursor().shape(), Qt::PointingHandCursor);
    }

    void aboutClosedChangesNothing_data()
    {
        QTest::addColumn<bool>("viaOK");
        QTest::newRow("OK") << true;
        QTest::newRow("title-bar close") << false;
    }
    void aboutClosedChangesNothing()
    {
        QFETCH(bool, viaOK);
        Form f;
        f.form.show();
        // miAboutClick returns when the box has closed, so the closing is queued beforehand and
        // runs in the event loop of the box.
        QTimer::singleShot(0, [&] {
            if (viaOK)
                f.form.Tools->AboutBox->OKButton->click();
            else
                f.form.Tools->AboutBox->close();
        });
        f.form.Tools->miAboutClick();
        QVERIFY(!f.form.Connection->ClearSettingsOnClose);
        QVERIFY(f.form.isVisible());
        QVERIFY(f.ui.Messages.isEmpty());
    }

    // The double click asks first; No leaves the settings and the program as they are.
    void iconDoubleClickAsksFirst()
    {
        Form f;
        f.form.show();
        f.form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.9"));
        // Writes the IP key, so that the last check can tell kept settings from cleared ones.
        f.form.Connection->SaveSettings(false);
        f.ui.Answers.enqueue(false);
        QTimer::singleShot(0, [&] {
            QTest::mouseDClick(f.form.Tools->AboutBox->ProgramIcon, Qt::LeftButton);
            // After No the box is still open. The click on OK is queued separately and closes it,
            // or miAboutClick would not return.
            QTimer::singleShot(0, [&] { f.form.Tools->AboutBox->OKButton->click(); });
        });
        f.form.Tools->miAboutClick();
        QCOMPARE(f.ui.Messages.size(), 1);
        QCOMPARE(f.ui.Messages[0].Kind, QStringLiteral("question"));
        QCOMPARE(f.ui.Messages[0].Caption, QStringLiteral("QVL-Config-3"));
        QVERIFY(!f.form.Connection->ClearSettingsOnClose);
        QVERIFY(f.form.isVisible());
        QVERIFY(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Trevandel", "QVLConfig-3").contains("IP"));
    }

    void iconDoubleClickClearsTheSettings()
    {
        Form f;
        f.form.show();
        f.ui.Answers.enqueue(true);
        f.form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.9"));
        f.form.Connection->SaveSettings(false);
        // Shows that there is something to clear; without it the empty key list below would prove
        // nothing.
        QVERIFY(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Trevandel", "QVLConfig-3").contains("IP"));
        // No click on OK follows here: after Yes the box has to close by itself, together with the
        // main window.
        QTimer::singleShot(0, [&] {
            QTest::mouseDClick(f.form.Tools->AboutBox->ProgramIcon, Qt::LeftButton);
        });
        f.form.Tools->miAboutClick();
        QCOMPARE(f.ui.Texts(), QStringList{"All QVL-Config-3 settings will be cleared\rand QVL-Config-3 will terminate."
                                           "\r\rClear the settings?"});
        QVERIFY(!f.form.isVisible());
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Trevandel", "QVLConfig-3");
        QVERIFY(s.allKeys().isEmpty());
        // The next start finds no saved settings: the defaults.
        TRecordingUi ui2;
        // Built while f still holds the isolated settings, so it reads the same, now empty, store.
        TMainForm next(&ui2);
        QVERIFY(next.Connection->edtMuxIP->text().isEmpty());
        QCOMPARE(next.Connection->edtMuxPort->text(), QStringLiteral("10110"));
    }
};

QVL_TEST_MAIN(TestNavStats)
#include "tst_navstats.moc"
