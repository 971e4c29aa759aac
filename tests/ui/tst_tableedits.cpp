// Editing the three tables as a user does, on the simulator: what cannot be seen cannot be
// changed, lists choose only when open, texts are never cut, refused input says why, capture
// and the view filter share the TAG blocks, and unstored edits are not thrown away unasked.
#include "QvlTest.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Gesture a row of hiddenColumnsAreInert performs. It passes through the data table as a plain
// int, and the switch that reads it back has no default, so a new value needs its own case there
// or the row would test nothing.
enum TAction { acClick, acDoubleClick, acEnter };

} // namespace

// Each test builds its own TRig, with records and option bits the window should read put into the
// simulator before Start(). It then acts on the widgets and compares three things: the grid's
// cells, its Modified() mark, and what the simulator holds after a store. Record fields and grid
// columns are numbered differently: routing field 0 is column 9 and field 2 is column 10, Modbus
// field 3 is column 4, MOB field 0 is column 1. Qt Test pairs a function with its rows by the
// _data suffix, so both names must change together.
class TestTableEdits : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    // Qt Test calls init() and cleanup() around each data row, also when the row fails. The scale
    // is set through a free function and outlives the rig, so it has to be put back to 1.0.
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    // ---- columns that are switched off ----
    void hiddenColumnsAreInert_data()
    {
        QTest::addColumn<int>("channels");
        // Column number in the routing grid, not a field of the device's record.
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("changes");
        const int modbus = TRouteGrid::chSeaTalk | TRouteGrid::chN2K | TRouteGrid::chWiFi; // output 2 off
        // With chOutput2 as the sole channel, columns 7, 8, 13 and 15 are switched off, so no
        // gesture on them may have an effect.
        QTest::newRow("N click") << int(TRouteGrid::chOutput2) << 7 << int(acClick) << false;
        QTest::newRow("N double click") << int(TRouteGrid::chOutput2) << 7 << int(acDoubleClick) << false;
        QTest::newRow("SA Enter") << int(TRouteGrid::chOutput2) << 8 << int(acEnter) << false;
        QTest::newRow("SA double click") << int(TRouteGrid::chOutput2) << 8 << int(acDoubleClick) << false;
        QTest::newRow("ST output click") << int(TRouteGrid::chOutput2) << 13 << int(acClick) << false;
        QTest::newRow("W click") << int(TRouteGrid::chOutput2) << 15 << int(acClick) << false;
        // Here three other channels are on and output 2 is missing from the mask, so column 12 is
        // the inert one.
        QTest::newRow("output 2 under Modbus") << modbus << 12 << int(acClick) << false;
        // The same columns switched on do change.
        QTest::newRow("N shown") << 0x0F << 7 << int(acClick) << true;
        // Enter has to change the shown SA cell directly: the check that no picker opened holds
        // for the rows that change as well.
        QTest::newRow("SA shown Enter") << 0x0F << 8 << int(acEnter) << true;
        QTest::newRow("output 2 shown") << 0x0F << 12 << int(acClick) << true;
    }
    void hiddenColumnsAreInert()
    {
        QFETCH(int, channels);
        QFETCH(int, col);
        QFETCH(int, action);
        QFETCH(bool, changes);
        TRig rig;
        // The expected record at the end of the test repeats these five fields, so both places
        // must be edited together.
        rig.sim.tables().Routing = {{"GPRMC", "00", "0", "00", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        QCOMPARE(g->Count(), 1);
        g->SetChannels(quint8(channels));
        // Taken after SetChannels(), so that whatever the new mask itself does to the cells is not
        // mistaken for an edit.
        const QStringList before = rowCells(g, 0);
        // A picker that opens is closed again at once, and counted.
        bool pickerOpened = false;
        QTimer closer;
        // A modal dialog would run its own event loop inside the click and keep the test from
        // returning. The timer still fires in that nested loop, notes the dialog and closes it.
        // The lambda holds pickerOpened by reference, which works because the timer is declared
        // later and so destroyed first.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                pickerOpened = true;
                modal->close();
            }
        });
        closer.start(20);
        const QPoint at = cellCentre(g, 0, col);
        switch (action) {
        // An item view gets its mouse events through the viewport, so the point is in viewport
        // coordinates. The key goes to the grid itself and needs a current cell first.
        case acClick: QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at); break;
        case acDoubleClick: QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at); break;
        case acEnter:
            g->setCurrentCell(0, col);
            QTest::keyClick(g, Qt::Key_Return);
            break;
        }
        closer.stop();
        QVERIFY(!pickerOpened);
        // Cells and mark must agree: a changed row that is not marked, or a marked row that did
        // not change, fails here.
        QCOMPARE(rowCells(g, 0) != before, changes);
        QCOMPARE(g->Modified(), changes);
        // Stored even when nothing should have changed: the record that reaches the device would
        // reveal a switched-off column that was altered without showing it. For the inert rows it
        // must equal the original exactly.
        rig.form.Tables->btnRouteStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing.size(), 1);
        QCOMPARE(rig.sim.tables().Routing[0] == QStringList({"GPRMC", "00", "0", "00", "255"}), !changes);
    }

    // ---- the Modbus lists ----
    void modbusListKeysMoveInTheGrid_data()
    {
        QTest::addColumn<int>("startCol");
        QTest::addColumn<int>("key"); // 0: the mouse wheel
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("cursor"); // row, column afterwards
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << 0 << QPoint(1, 3);
        // The table has two rows, so a page down ends on the last one, row 1.
        QTest::newRow("page down") << 4 << int(Qt::Key_PageDown) << 0 << QPoint(1, 4);
        QTest::newRow("right to D") << 3 << int(Qt::Key_Right) << 0 << QPoint(0, 4);
        QTest::newRow("left to T") << 4 << int(Qt::Key_Left) << 0 << QPoint(0, 3);
        // There is no row above, so the cursor stays, and the key must not fall through to the
        // list and step its choice.
        QTest::newRow("up at the top") << 4 << int(Qt::Key_Up) << 0 << QPoint(0, 4);
        // A plain closed combo box jumps to an entry that starts with the typed letter; here the
        // letter must do nothing.
        QTest::newRow("a letter") << 3 << int(Qt::Key_I) << 0 << QPoint(0, 3);
        QTest::newRow("wheel on T") << 3 << 0 << 0 << QPoint(0, 3);
        QTest::newRow("wheel on D") << 4 << 0 << 0 << QPoint(0, 4);
    }
    void modbusListKeysMoveInTheGrid()
    {
        QFETCH(int, startCol);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, cursor);
        TRig rig;
        // The tab depends on this option bit as the device reports it, so it has to be set before
        // Start() reads the configuration.
        rig.sim.config().Options |= 1u << OptModbus;
        rig.sim.tables().Modbus = {{"1", "100", "H", "I", "", "0", "C", "C", "ENGINE1", "00"},
                                   {"2", "200", "H", "I", "", "0", "T", "R", "TANK", "00"}};
        QVERIFY(rig.Start(&TTableTabs::tabModbus));
        TModbusGrid *g = rig.form.Tables->ModbusGrid;
        QCOMPARE(g->Count(), 2);
        g->setFocus();
        g->setCurrentCell(0, startCol);
        // Column 3 is served by the register type list and column 4 by the data type list. The
        // list itself takes the focus when its cell becomes current, which is why the keys are
        // sent to it and not to the grid.
        QComboBox *list = startCol == 3 ? g->cbRegisterType : g->cbDataType;
        QVERIFY(list->isVisible());
        QTRY_VERIFY(list->hasFocus());
        const QStringList before[2] = {rowCells(g, 0), rowCells(g, 1)};
        if (key) {
            QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        } else {
            const QPoint pos = list->rect().center();
            // An angle delta of -120 is one wheel notch towards the user. A closed combo box would
            // normally step to its next entry on it.
            QWheelEvent wheel(pos, list->mapToGlobal(pos), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
        }
        QCOMPARE(rowCells(g, 0), before[0]);
        // Both rows are compared, since a key that moves down could also have changed the row it
        // arrives at.
        QCOMPARE(rowCells(g, 1), before[1]);
        QVERIFY(!g->Modified());
        // The point is used as a pair, x for the row and y for the column, the reverse of screen
        // order. QPoint(1, 3) therefore means second row, column 3.
        QCOMPARE(QPoint(g->currentRow(), g->currentColumn()), cursor);
        // The list of the cell under the cursor stands ready.
        QComboBox *now = cursor.y() == 3 ? g->cbRegisterType : g->cbDataType;
        QVERIFY(now->isVisible());
        // The list stands in the cell but its drop-down is closed, so the next key moves the
        // cursor again instead of choosing.
        QVERIFY(!now->view()->isVisible());
    }

    void modbusListChoosesWhenOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // F4 and Alt+Down are the usual keys for opening a combo box. Plain Down is left to the
        // grid, as modbusListKeysMoveInTheGrid checks.
        QTest::newRow("F4") << int(Qt::Key_F4) << 0;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }
    void modbusListChoosesWhenOpen()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TRig rig;
        rig.sim.config().Options |= 1u << OptModbus;
        QVERIFY(rig.Start(&TTableTabs::tabModbus));
        // The device's table is empty, so the new row is row 0 and carries the default data type
        // I.
        rig.form.Tables->btnModbusAdd->click();
        TModbusGrid *g = rig.form.Tables->ModbusGrid;
        g->setFocus();
        g->setCurrentCell(0, 4);
        QComboBox *list = g->cbDataType;
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(list->view()->isVisible());
        QCOMPARE(g->Cell(0, 4), QStringLiteral("I")); // opening chooses nothing
        // In the open list the arrows move the highlight; Enter chooses.
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_COMPARE(g->Cell(0, 4), QStringLiteral("F"));
        QVERIFY(!list->isVisible());
        rig.form.Tables->btnModbusStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Modbus.size(), 1);
        QCOMPARE(rig.sim.tables().Modbus[0].value(3), QStringLiteral("F"));
    }

    // ---- sentence cells ----
    void sentenceEditedAtFullLength()
    {
        TRig rig;
        // The first name has ten characters, the longest a sentence cell accepts, and the second
        // has five, the shortest.
        rig.sim.tables().Routing = {{"PGRMZABCDE", "01", "0", "20", "255"}, {"GPRMC", "01", "0", "20", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        QCOMPARE(g->Cell(0, 9), QStringLiteral("PGRMZABCDE"));
        // The column shows ten characters whole.
        const int tenChars = QFontMetrics(GridTextFont()).horizontalAdvance(QStringLiteral("PGRMZABCDE"));
        QVERIFY2(g->columnWidth(9) >= tenChars + 4, qPrintable(QString::number(g->columnWidth(9))));
        QLineEdit *editor = rig.OpenEditor(g, 0, 9);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("PGRMZABCDE"));
        // Enter with nothing typed: merely opening and closing the editor must not shorten the
        // name.
        QTest::keyClick(editor, Qt::Key_Return);
        // indexWidget() returns the open editor and becomes null once it is gone. Qt deletes
        // editors from the event loop, hence the wait before the cell is read and the next editor
        // opened.
        QTRY_VERIFY(!g->indexWidget(g->model()->index(0, 9)));
        QCOMPARE(g->Cell(0, 9), QStringLiteral("PGRMZABCDE"));
        // A longer name typed over a five-character one, in capitals.
        editor = rig.OpenEditor(g, 1, 9);
        QVERIFY(editor);
        editor->selectAll();
        // Seven small letters go over a five-character name, which shows that the editor turns
        // them into capitals and does not limit the text to the old length.
        QTest::keyClicks(editor, QStringLiteral("pgrmzxy"));
        QCOMPARE(editor->text(), QStringLiteral("PGRMZXY"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g->Cell(1, 9), QStringLiteral("PGRMZXY"));
        rig.form.Tables->btnRouteStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing.size(), 2);
        QCOMPARE(rig.sim.tables().Routing[0].value(0), QStringLiteral("PGRMZABCDE"));
        QCOMPARE(rig.sim.tables().Routing[1].value(0), QStringLiteral("PGRMZXY"));
        QVERIFY(rig.ui.Messages.isEmpty());
    }

    // ---- refused input ----
    void finishedEditRefused_data()
    {
        QTest::addColumn<bool>("mob");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell"); // afterwards
        // An empty message means the input is accepted. The test derives both the expected message
        // list and the Modified() mark from it.
        QTest::addColumn<QString>("message");
        QTest::newRow("MMSI of five digits") << true << "97212" << "972123456" << "MMSI needs 9 digits";
        QTest::newRow("MMSI of nine digits") << true << "972654321" << "972654321" << "";
        // An empty MMSI is accepted although it lacks nine digits, so a cell can be blanked
        // without a message.
        QTest::newRow("MMSI emptied") << true << "" << "" << "";
        // Three characters are too few: the cell keeps GPRMC, one message appears and the table
        // stays unmarked.
        QTest::newRow("sentence of three") << false << "GPR" << "GPRMC" << "A sentence needs 5 to 10 characters";
        QTest::newRow("sentence of five") << false << "HCHDG" << "HCHDG" << "";
    }
    void finishedEditRefused()
    {
        QFETCH(bool, mob);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, message);
        TRig rig;
        rig.sim.config().Options |= 1u << OptAISMobAlarm;
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        rig.sim.tables().Mob = {{"972123456", "V"}};
        QVERIFY(rig.Start(mob ? &TTableTabs::tabMobAlarm : &TTableTabs::tabRouting));
        // The branches have different pointer types. Casting one to the common base gives the
        // conditional a single type.
        TBaseGrid *g = mob ? static_cast<TBaseGrid *>(rig.form.Tables->MobGrid) : rig.form.Tables->RouteGrid;
        const int col = mob ? 1 : 9;
        QLineEdit *editor = rig.OpenEditor(g, 0, col);
        QVERIFY(editor);
        editor->selectAll();
        // The old text is deleted explicitly because the "MMSI emptied" row types nothing, and a
        // selection alone would leave the old number in the editor.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!g->indexWidget(g->model()->index(0, col)));
        QCOMPARE(g->Cell(0, col), cell);
        // Waited for, because the message may arrive after the editor has closed.
        QTRY_COMPARE(rig.ui.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(g->Modified(), message.isEmpty());
    }

    void strippedCharactersRefusedWhenTyped_data()
    {
        QTest::addColumn<QString>("ch");
        // These characters have a meaning of their own in NMEA: the comma separates fields, the
        // asterisk precedes the checksum, dollar and exclamation mark start a sentence, and the
        // backslash encloses a TAG block.
        for (const char *c : {",", "*", "$", "!", "\\"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void strippedCharactersRefusedWhenTyped()
    {
        QFETCH(QString, ch);
        TRig rig;
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        QLineEdit *editor = rig.OpenEditor(g, 0, 9);
        QVERIFY(editor);
        editor->selectAll();
        // For the comma row this types GP,GGA. The comma is dropped at the keystroke, so the
        // editor already shows GPGGA before Enter.
        QTest::keyClicks(editor, QStringLiteral("GP") + ch + QStringLiteral("GGA"));
        QCOMPARE(editor->text(), QStringLiteral("GPGGA"));
        // The user learns which character was refused from the tool tip, so its text must contain
        // that character.
        QVERIFY(QToolTip::text().contains(ch));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g->Cell(0, 9), QStringLiteral("GPGGA"));
        // The cell shows what is sent.
        rig.form.Tables->btnRouteStore->click();
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing.value(0).value(0), QStringLiteral("GPGGA"));
        // The MMSI takes digits only.
        rig.form.Tables->MobGrid->Add(QString(), QString());
        editor = rig.OpenEditor(rig.form.Tables->MobGrid, 0, 1);
        QVERIFY(editor);
        // Without the refused character these are 2 + 7 = 9 digits, a complete MMSI.
        QTest::keyClicks(editor, QStringLiteral("97") + ch + QStringLiteral("2123456"));
        QCOMPARE(editor->text(), QStringLiteral("972123456"));
    }

    void divisorShownAsSent_data()
    {
        QTest::addColumn<QString>("fromDevice");
        QTest::addColumn<QString>("shown");
        // What the device holds after the store. Where it differs from what it reported, the
        // window has to ask first.
        QTest::addColumn<QString>("sent");
        QTest::newRow("5") << "5" << "5" << "5";
        // Shown as an empty cell but sent as 0 again, so nothing is lost and no question is due.
        QTest::newRow("0 is none") << "0" << "" << "0";
        QTest::newRow("99") << "99" << "99" << "99";
        // The device holds a byte: what it reported goes back as it was.
        QTest::newRow("150") << "150" << "150" << "150";
        QTest::newRow("255") << "255" << "255" << "255";
        QTest::newRow("256") << "256" << "" << "0";
        // Cut to a byte, 300 would become 44. The expected 0 shows that a value out of range is
        // dropped, not wrapped.
        QTest::newRow("300") << "300" << "" << "0";
        QTest::newRow("no number") << "x" << "" << "0";
    }
    void divisorShownAsSent()
    {
        QFETCH(QString, fromDevice);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        TRig rig;
        rig.sim.tables().Routing = {{"HCHDG", "02", fromDevice, "02", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        QCOMPARE(rig.form.Tables->RouteGrid->Count(), 1);
        QCOMPARE(rig.form.Tables->RouteGrid->Cell(0, 10), shown);
        // A divisor the row cannot hold is named before the store sends it.
        const bool cut = sent != fromDevice;
        // Queued before the click because the question comes up while the click is being handled.
        // In rows without a question the answer stays unused.
        rig.ui.Answers.enqueue(true);
        rig.form.Tables->btnRouteStore->click();
        QCOMPARE(rig.Questions().size(), cut ? 1 : 0);
        QVERIFY(rig.Settled());
        QCOMPARE(rig.sim.tables().Routing.value(0).value(2), sent);
    }

    // ---- TAG blocks for capture and view filter ----
    void captureAndViewFilterShareTags()
    {
        // The TAG blocks have two users, the view filter and the capture. They must stay on while
        // either needs them and go off when the last one ends, so the test lets each outlast the
        // other.
        TRig rig;
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        // The capture fills the table from passing sentences, so the simulator has to send some.
        rig.sim.setRate(200);
        QVERIFY(!rig.TagsOn());
        // Filter, capture, stop: the filter still needs the blocks.
        rig.SetViewFilter(1);
        rig.form.Tables->btnRouteCapture->click();
        // The connection is in state 2 while a capture runs. The same button starts and stops it.
        QCOMPARE(rig.form.Connection->CommandState, quint8(2));
        rig.form.Tables->btnRouteCapture->click();
        QVERIFY(rig.Settled());
        QVERIFY(rig.TagsOn());
        rig.SetViewFilter(0);
        QVERIFY(rig.Settled());
        QVERIFY(!rig.TagsOn());
        // Capture, filter, "All Inputs": the capture still needs them and goes on capturing.
        rig.form.Tables->btnRouteCapture->click();
        rig.SetViewFilter(2);
        // Follows at once, with no wait for the first change to settle, so the two requests may
        // overlap.
        rig.SetViewFilter(0);
        QVERIFY(rig.Settled());
        QVERIFY(rig.TagsOn());
        rig.form.Tables->RouteGrid->Clear();
        // Rows captured earlier were cleared just before, so a row that turns up now proves the
        // capture is still running.
        QVERIFY(rig.WaitFor([&] { return rig.form.Tables->RouteGrid->Count() > 0; }));
        rig.form.Tables->btnRouteCapture->click();
        QVERIFY(rig.Settled());
        QVERIFY(!rig.TagsOn());
        // Switching the blocks must leave no trace: the device's option bits match the window's
        // own copy again.
        QCOMPARE(rig.sim.config().Options, rig.form.Model.Config.Options);
    }

    // An option changed while the filter reads the sources keeps the blocks on.
    void optionEditUnderTheViewFilter()
    {
        TRig rig;
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        rig.SetViewFilter(3);
        rig.form.Tables->cbModeFilter->setCurrentIndex(1);
        // Setting the index from code does not emit activated(), the signal of a user's choice, so
        // the handler is called directly.
        rig.form.OptionEditors->cbModeFilterChange();
        QVERIFY(rig.Settled());
        QVERIFY(rig.TagsOn());
        QVERIFY(TestBit(rig.sim.config().Options, OptModeFilterBlock));
        rig.SetViewFilter(0);
        QVERIFY(rig.Settled());
        // The mode filter edit remains in both copies, while the blocks that the view filter had
        // switched on are gone from the device.
        QCOMPARE(rig.sim.config().Options, rig.form.Model.Config.Options);
        QVERIFY(!rig.TagsOn());
    }

    // ---- unstored edits ----
    void unstoredEditsShown_data()
    {
        // Forms the middle of the button names, so Route leads to btnRouteAdd, btnRouteClear and
        // btnRouteStore.
        QTest::addColumn<QString>("table");
        QTest::newRow("routing") << "Route";
        QTest::newRow("modbus") << "Modbus";
        QTest::newRow("mob") << "Mob";
    }
    void unstoredEditsShown()
    {
        QFETCH(QString, table);
        TRig rig;
        // Both bits are set so that all three tabs are there, whichever table the row picks.
        rig.sim.config().Options |= (1u << OptModbus) | (1u << OptAISMobAlarm);
        rig.sim.tables() = {{{"GPRMC", "01", "0", "20", "255"}},
                            {{"1", "100", "H", "I", "", "0", "C", "C", "ENGINE1", "00"}},
                            {{"972123456", "V"}}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        TTabSheet *tab = table == u"Route" ? f.Tables->tabRouting : table == u"Modbus" ? f.Tables->tabModbus : f.Tables->tabMobAlarm;
        f.PageControl->setCurrentWidget(tab);
        auto *add = f.findChild<QPushButton *>(QStringLiteral("btn%1Add").arg(table));
        auto *clear = f.findChild<QPushButton *>(QStringLiteral("btn%1Clear").arg(table));
        auto *store = f.findChild<QPushButton *>(QStringLiteral("btn%1Store").arg(table));
        QVERIFY(add && clear && store);
        // Noted before the edit, since the marked caption is this text plus a space and an
        // asterisk.
        const QString caption = f.PageControl->tabText(f.PageControl->indexOf(tab));
        QVERIFY(!caption.endsWith(u'*'));
        QCOMPARE(store->text(), QStringLiteral("Store List"));
        add->click();
        QCOMPARE(f.PageControl->tabText(f.PageControl->indexOf(tab)), caption + QStringLiteral(" *"));
        QCOMPARE(store->text(), QStringLiteral("Store List *"));
        QVERIFY(store->font().bold());
        store->click();
        // Checked straight after the click without waiting: the marks are already gone when
        // click() returns.
        QCOMPARE(f.PageControl->tabText(f.PageControl->indexOf(tab)), caption);
        QCOMPARE(store->text(), QStringLiteral("Store List"));
        QVERIFY(!store->font().bold());
        // Emptying a stored table by hand is an edit too.
        QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0; }));
        // The table still holds rows at this point, so clearing it makes it differ from what the
        // device has.
        clear->click();
        QCOMPARE(store->text(), QStringLiteral("Store List *"));
    }

    void unstoredEditsAskBeforeDiscard_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("yes");
        // Four ways to lose edits, each with three cases, give twelve rows.
        for (const char *p : {"read", "disconnect", "port", "close"}) {
            QTest::addRow("%s, No", p) << QString::fromLatin1(p) << true << false;
            QTest::addRow("%s, Yes", p) << QString::fromLatin1(p) << true << true;
            // The queued answer is No, yet the action must go through: with nothing edited no
            // question is asked, so the answer has no effect.
            QTest::addRow("%s, nothing edited", p) << QString::fromLatin1(p) << false << false;
        }
    }
    void unstoredEditsAskBeforeDiscard()
    {
        QFETCH(QString, path);
        QFETCH(bool, edited);
        QFETCH(bool, yes);
        TRig rig;
        rig.sim.config().Options |= 1u << OptAISMobAlarm;
        rig.sim.tables().Routing = {{"GPRMC", "01", "0", "20", "255"}};
        QVERIFY(rig.Start(&TTableTabs::tabRouting));
        TMainForm &f = rig.form;
        // Two of the three tables are edited, so the question has to name both and leave out the
        // Modbus table.
        if (edited) {
            QTest::mouseClick(f.Tables->RouteGrid->viewport(), Qt::LeftButton, {}, cellCentre(f.Tables->RouteGrid, 0, 2));
            f.Tables->btnMobAddClick();
        }
        const QStringList routeBefore = rowCells(f.Tables->RouteGrid, 0);
        rig.ui.Answers.enqueue(yes);
        bool closed = false;
        if (path == u"read") {
            f.Connection->btnReadConfig->click();
        } else if (path == u"disconnect") {
            f.Connection->btnConnect->click();
        } else if (path == u"port") {
            // The connection uses the entry at index 2. Index 1 is a different port, and after a
            // No the box has to return to 2.
            f.Connection->cbPort->setCurrentIndex(1);
            f.Connection->cbPortChange();
        } else {
            // close() returns false when the window refuses to close, which is the expected result
            // after a No.
            closed = f.close();
        }
        const bool discarded = !edited || yes;
        QCOMPARE(rig.Questions().size(), edited ? 1 : 0);
        if (edited)
            QCOMPARE(rig.Questions()[0], QStringLiteral("Changes to the routing table and the AIS MOB list are not "
                                                         "stored in the multiplexer.\rDo you want to discard them?"));
        if (!discarded) {
            // Everything as it was: the connection, the port, the edits and their marks.
            QVERIFY(f.Connection->ChannelOpen());
            QCOMPARE(f.Connection->cbPort->currentIndex(), 2);
            // State 0 shows that no new read was started either.
            QCOMPARE(f.Connection->CommandState, quint8(0));
            QVERIFY(!closed && f.isVisible());
            QCOMPARE(rowCells(f.Tables->RouteGrid, 0), routeBefore);
            QCOMPARE(f.Tables->MobGrid->Count(), 1);
            QVERIFY(f.Tables->RouteGrid->Modified() && f.Tables->MobGrid->Modified());
            QVERIFY(f.Tables->btnRouteStore->text().endsWith(u'*'));
            return;
        }
        if (path == u"read") {
            // Controls that are enabled alone could still date from before the read, so the state
            // has to be idle as well.
            QVERIFY(rig.WaitFor([&] { return f.Connection->CommandState == 0 && f.ConfigTabs->ControlsEnabled; }));
            // The row shows the device's record again: the click on column 2 has been undone, and
            // the added MOB row is gone.
            QCOMPARE(rowCells(f.Tables->RouteGrid, 0).mid(0, 7), QStringList({"1", "0", "0", "0", "0", "0", "0"}));
            QCOMPARE(f.Tables->MobGrid->Count(), 0);
        } else if (path == u"close") {
            QVERIFY(closed);
            return;
        } else {
            // Disconnecting and choosing another port end alike, with the channel closed and the
            // routing table emptied.
            QVERIFY(!f.Connection->ChannelOpen());
            QCOMPARE(f.Tables->RouteGrid->Count(), 0);
        }
        // Reached after a read, a disconnect or a port change. Discarded edits must leave no mark,
        // or the next action would ask about changes that no longer exist.
        QVERIFY(!f.Tables->RouteGrid->Modified() && !f.Tables->MobGrid->Modified());
        QCOMPARE(f.Tables->btnRouteStore->text(), QStringLiteral("Store List"));
    }
};

QVL_TEST_MAIN(TestTableEdits)
#include "tst_tableedits.moc"
