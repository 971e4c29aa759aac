// The three table grids and the NMEA 2000 device list in the main window: editing, answers,
// stores, route capture, the Modbus read-back and the device scan. The device is a bare loopback
// peer that records what the program sends, or the simulator.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"
#include "SimForm.h"
#include "TestEnv.h"

#include "core/Nmea.h"
#include "core/TableSentences.h"
#include "sim/KestrimoSim.h"
#include "ui/MainForm.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

// A line that already ends in a newline passes unchanged, so the test data can hold bare sentences
// while the program still gets them with CR LF, as from a port.
QByteArray crlf(QByteArray line) { return line.endsWith('\n') ? line : line + "\r\n"; }

// A row of the routing grid: input ticks|SA|sentence|divisor|output ticks (columns 11..15).
QString routeRow(const TRouteGrid *g, int r)
{
    // Input columns 1 to 6 stand for mask bits 0 to 5 and column 7 for bit 7, the N input. Output
    // columns 11 to 13 stand for bits 0 to 2, column 14 for bit 5 and column 15 for bit 4. Input
    // 0x01 with output 0x30 for GPRMC, without source or divisor, thus reads
    // "1000000||GPRMC||00011".
    QString in, out;
    for (int c = 1; c <= 7; ++c)
        in += g->Cell(r, c);
    for (int c = 11; c <= 15; ++c)
        out += g->Cell(r, c);
    return QStringList{in, g->Cell(r, 8), g->Cell(r, 9), g->Cell(r, 10), out}.join(u'|');
}

QStringList routeRows(const TRouteGrid *g)
{
    QStringList rows;
    for (int r = 0; r < g->Count(); ++r)
        rows << routeRow(g, r);
    return rows;
}

QStringList cells(const TBaseGrid *g, int row)
{
    // Column 0 holds the row number, so the list starts at column 1 and index n in the result is
    // grid column n + 1.
    QStringList out;
    for (int c = 1; c < g->columnCount(); ++c)
        out << g->Cell(row, c);
    return out;
}

// The colour a grid paints in the middle right of a cell, clear of its text.
QColor paintedAt(TBaseGrid *g, int row, int col)
{
    // visualRect answers in viewport coordinates, so the picture is taken of the viewport and not
    // of the whole grid, whose headers and frame would shift every point.
    const QImage img = g->viewport()->grab().toImage();
    const QRect r = g->visualRect(g->model()->index(row, col));
    return img.pixelColor(r.right() - 3, r.center().y());
}

void click(QTableWidget *g, int row, int col)
{
    // Item views take their mouse events on the viewport, so the click goes there and not to the
    // grid itself. The cell must lie in the visible part of the grid.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, col)).center());
}

// One routing-table Add: sentence, divisor text, masks, source address, append.
struct TAdd {
    // The divisor is text because the grid takes it as typed: an empty string and "0" are separate
    // cases. A source address of 255 means none.
    const char *Sentence, *Divisor;
    int In, Out, Sa;
    bool Append;
};

// The main window connected to a bare device that records every line.
struct BareRig {
    BareRig() { form.CreateOtherWindows(); }
    // The tab on screen with its controls usable, as after a read.
    void ShowTab(TTabSheet *tab)
    {
        // The tab has to be visible and current before its cells have a place on screen to click.
        // The direct children are enabled by hand because QPushButton::click() does nothing on a
        // disabled button, and no device has been read here that would enable them.
        form.show();
        form.PageControl->setTabVisible(form.PageControl->indexOf(tab), true);
        form.PageControl->setCurrentWidget(tab);
        for (QWidget *w : tab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->setEnabled(true);
    }
    bool Connect() { return ConnectToLoopback(form, device); }
    // The line goes straight into the dispatcher, past the port. It therefore works without
    // Connect, and its effects can be checked as soon as the call returns.
    void Feed(const QByteArray &line) { form.Connection->DispatchSentence(crlf(line)); }
    // What the program sends while action runs.
    QList<QByteArray> SentBy(const std::function<void()> &action)
    {
        // Needs Connect first. The marker is sent after the action on the same channel, so once
        // the device has recorded it, everything the action sent has arrived too. Lines recorded
        // before the call are skipped by starting at the old size. Without a marker within five
        // seconds the result is a text that matches no expected list, so the calling test fails
        // and does not pass on an empty list.
        const qsizetype from = device.Lines.size();
        action();
        form.Connection->SendSentence("PZRTMARK");
        if (!QTest::qWaitFor([this] { return device.Lines.contains("$PZRTMARK\r\n"); }, 5000))
            return {"no marker"};
        QList<QByteArray> sent;
        for (qsizetype i = from; i < device.Lines.size(); ++i)
            if (device.Lines[i] != "$PZRTMARK\r\n")
                sent << device.Lines[i].trimmed();
        // The wait above searches all recorded lines. A marker left over from this call would end
        // the next call's wait at once, before its own lines had arrived.
        device.Lines.clear();
        return sent;
    }
    // The order of these members matters: the form gets a pointer to ui and talks to device, and
    // since members are destroyed in reverse order, the form goes first while both still exist.
    TRecordingUi ui;
    TLoopbackDevice device;
    TMainForm form{&ui};
};

using SimRig = TSimForm;

} // namespace

// QTest::addColumn and QFETCH carry the value in a QVariant, which needs the type declared. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<TAdd>)

class TestTables : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    // ---- the grid base ----
    void countDeleteClear()
    {
        BareRig rig;
        rig.ShowTab(rig.form.Tables->tabMobAlarm);
        TMobGrid *g = rig.form.Tables->MobGrid;
        QCOMPARE(g->Count(), 0);
        // Clearing a grid that is already empty must leave it empty and usable for the Adds that
        // follow.
        g->Clear();
        QCOMPARE(g->Count(), 0);
        for (const char *m : {"111111111", "222222222", "333333333"})
            g->Add(QLatin1String(m), QString());
        // A click on the row number is what arms the Delete button. After the deletion the rows
        // below move up, and the button stays enabled because another row has taken the place of
        // the deleted one.
        click(g, 0, 0);
        QVERIFY(rig.form.Tables->btnMobDel->isEnabled());
        rig.form.Tables->btnMobDel->click();
        QCOMPARE(g->Count(), 2);
        QCOMPARE(g->Cell(0, 1), QStringLiteral("222222222"));
        QCOMPARE(g->Cell(1, 1), QStringLiteral("333333333"));
        QVERIFY(rig.form.Tables->btnMobDel->isEnabled());
        click(g, 1, 1);
        QVERIFY(!rig.form.Tables->btnMobDel->isEnabled()); // only column 0 selects a row for deletion
        g->Clear();
        g->Add(QStringLiteral("444444444"), QString());
        click(g, 0, 0);
        QTest::keyClick(g, Qt::Key_Delete); // the key on column 0 deletes as the button does
        QCOMPARE(g->Count(), 0);
        QVERIFY(!rig.form.Tables->btnMobDel->isEnabled());
    }

    // Drawn for every scale, not blown up from 15 by 15 pixels.
    void tickImagesAtTwiceTheScale()
    {
        // A QIcon does not enlarge a stored pixmap. An icon that held just 15 by 15 pixels would
        // return that size here, while a request for 15 by 15 at ratio 2 has to give 30 by 30
        // device pixels.
        TMobGrid g;
        for (const QIcon *icon : {&g.bmCheck, &g.bmUnCheck}) {
            const QPixmap pm = icon->pixmap(QSize(15, 15), 2.0);
            QCOMPARE(pm.size(), QSize(30, 30));
        }
        // The points below count in device pixels from 0 to 29: (15, 15) is the middle of the
        // empty box, and (13, 19) lies on the tick at twice the scale.
        const QImage on = g.bmCheck.pixmap(QSize(15, 15), 2.0).toImage();
        const QImage off = g.bmUnCheck.pixmap(QSize(15, 15), 2.0).toImage();
        QVERIFY(on != off);
        QCOMPARE(off.pixelColor(15, 15), QColor(Qt::white));
        QVERIFY(on.pixelColor(13, 19).lightness() < 100); // a point on the tick
    }

    void capacity_data()
    {
        // The first column is the object name of an Add button. capacity() finds the button by it
        // and derives the grid from its prefix.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("routing") << "btnRouteAdd" << 50 << "Routing table is full";
        QTest::newRow("modbus") << "btnModbusAdd" << 30 << "Modbus table is full";
        QTest::newRow("mob") << "btnMobAdd" << 8 << "MOB table is full";

    }
    void capacity()
    {
        QFETCH(QString, button);
        QFETCH(int, rows);
        QFETCH(QString, message);
        BareRig rig;
        // All three tabs are prepared, whichever button the data row names, because an Add button
        // that is still disabled would ignore the clicks.
        for (TTabSheet *tab : {rig.form.Tables->tabRouting, rig.form.Tables->tabModbus, rig.form.Tables->tabMobAlarm})
            rig.ShowTab(tab);
        auto *add = rig.form.findChild<QPushButton *>(button);
        QVERIFY(add);
        // Filling the table exactly to its limit must pass without a message. The first click
        // beyond it gives the message and leaves the count as it was.
        for (int i = 0; i < rows; ++i)
            add->click();
        QVERIFY(rig.ui.Messages.isEmpty());
        // The casts give the branches the common base type that the conditional operator needs.
        // What is neither routing nor Modbus falls through to the MOB grid.
        TBaseGrid *g = button.startsWith("btnRoute") ? static_cast<TBaseGrid *>(rig.form.Tables->RouteGrid)
            : button.startsWith("btnModbus")        ? static_cast<TBaseGrid *>(rig.form.Tables->ModbusGrid)
                                                    : rig.form.Tables->MobGrid;
        QCOMPARE(g->Count(), rows);
        add->click();
        QCOMPARE(g->Count(), rows);
        QCOMPARE(rig.ui.Texts(), QStringList{message});
        // Rows from a device or a file beyond the capacity are dropped without a message.
        TDeviceTables t;
        // A route row lists sentence, input mask, divisor, output mask and source address in this
        // order, which differs from the parameters of TRouteGrid::Add. Each list is made longer
        // than its grid: 60 for 50, 40 for 30 and 12 for 8.
        t.Routes.fill({QStringLiteral("GPRMC"), 1, 0, 1, 255}, 60);
        t.Modbus.fill({}, 40);
        t.Mob.fill({QStringLiteral("972123456"), true}, 12);
        rig.form.Tables->FillGridsFromTables(t);
        QCOMPARE(rig.form.Tables->RouteGrid->Count(), 50);
        QCOMPARE(rig.form.Tables->ModbusGrid->Count(), 30);
        QCOMPARE(rig.form.Tables->MobGrid->Count(), 8);
        // The one text is still the message from the extra click above, so filling the grids added
        // none.
        QCOMPARE(rig.ui.Texts().size(), 1);
    }

    // ---- routing table ----
    void routeAdd_data()
    {
        using A = TAdd;
        // Without append, Add looks for a row with the same sentence and the same source and ORs
        // the new masks into it. If there is none, it adds a row. With append it adds a row
        // without looking.
        QTest::addColumn<QList<A>>("adds"); // applied in order
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("first row") << QList<A>{{"GPRMC", "", 0x01, 0x30, 255, false}}
                                   << QStringList{"1000000||GPRMC||00011"};
        QTest::newRow("repeat on input 2 merges")
            << QList<A>{{"GPRMC", "", 0x01, 0x30, 255, false}, {"GPRMC", "", 0x02, 0x30, 255, false}}
            << QStringList{"1100000||GPRMC||00011"};
        // The second Add carries two zero masks. It still finds the first row, and the OR leaves
        // 0x01 and 0x21 as they were: output bits 0 and 5 are columns 11 and 14, hence "10010".
        QTest::newRow("a merge never clears a tick")
            << QList<A>{{"GPRMC", "", 0x01, 0x21, 255, true}, {"GPRMC", "", 0x00, 0x00, 255, false}}
            << QStringList{"1000000||GPRMC||10010"};
        QTest::newRow("append adds a second row")
            << QList<A>{{"GPRMC", "", 0x01, 0x30, 255, true}, {"GPRMC", "", 0x01, 0x30, 255, true}}
            << QStringList{"1000000||GPRMC||00011", "1000000||GPRMC||00011"};
        // The source is part of what identifies a row: 3 and 5 get a row each, and the second Add
        // for 3 merges into the first row, so three Adds leave two rows.
        QTest::newRow("nmea 2000 sources 3 and 5")
            << QList<A>{{"GPRMC", "", 0x80, 0x30, 3, false}, {"GPRMC", "", 0x80, 0x30, 5, false},
                        {"GPRMC", "", 0x80, 0x30, 3, false}}
            << QStringList{"0000001|3|GPRMC||00011", "0000001|5|GPRMC||00011"};
        // A row without a source does not match one with source 3 although the sentence is the
        // same. Merging them would tie input 1 to an NMEA 2000 address.
        QTest::newRow("input does not merge into a row with a source")
            << QList<A>{{"GPRMC", "", 0x80, 0x30, 3, false}, {"GPRMC", "", 0x01, 0x30, 255, false}}
            << QStringList{"0000001|3|GPRMC||00011", "1000000||GPRMC||00011"};
        QTest::newRow("comparison is case-sensitive")
            << QList<A>{{"GPRMC", "", 0x01, 0x30, 255, false}, {"gprmc", "", 0x02, 0x30, 255, false}}
            << QStringList{"1000000||GPRMC||00011", "0100000||gprmc||00011"};
        QTest::newRow("divisor 0 shows empty") << QList<A>{{"HCHDG", "0", 0x02, 0x02, 255, true}}
                                               << QStringList{"0100000||HCHDG||01000"};
        QTest::newRow("divisor 5") << QList<A>{{"HCHDG", "5", 0x02, 0x02, 255, true}}
                                   << QStringList{"0100000||HCHDG|5|01000"};
        QTest::newRow("source 255 with N is none") << QList<A>{{"GPGGA", "", 0x80, 0x30, 255, true}}
                                                   << QStringList{"0000001||GPGGA||00011"};
        // A source address has a meaning just for the N input, bit 7 of the input mask. With mask
        // 0x01 the 7 is dropped.
        QTest::newRow("source without N is none") << QList<A>{{"GPGGA", "", 0x01, 0x30, 7, true}}
                                                  << QStringList{"1000000||GPGGA||00011"};
        // The row is added all the same, with no tick to show for either mask. routeGet() checks
        // that such bits are kept in the row.
        QTest::newRow("input bit 6 and output bit 3 have no column") << QList<A>{{"GPGGA", "", 0x40, 0x08, 255, true}}
                                                                     << QStringList{"0000000||GPGGA||00000"};
        // The last two output columns run against the bit order: 0x10 ticks column 15 and 0x20
        // ticks column 14.
        QTest::newRow("crossed output bits 4 and 5") << QList<A>{{"A", "", 0, 0x10, 255, true}, {"B", "", 0, 0x20, 255, true}}
                                                     << QStringList{"0000000||A||00001", "0000000||B||00010"};
    }
    void routeAdd()
    {
        QFETCH(QList<TAdd>, adds);
        QFETCH(QStringList, rows);
        // The grid works on its own, without a main window. Add must return 0 for each step,
        // whether it merges or adds a row.
        TRouteGrid g;
        for (const TAdd &a : adds)
            QCOMPARE(g.Add(QLatin1String(a.Sentence), QLatin1String(a.Divisor), a.In, a.Out, a.Sa, a.Append), 0);
        QCOMPARE(routeRows(&g), rows);
    }

    void routeGet_data()
    {
        // An empty source cell reads as 255 and an empty divisor as 0, and text that is not a
        // number falls back to the same values.
        QTest::addColumn<QString>("sa");
        QTest::addColumn<QString>("div");
        QTest::addColumn<int>("expectedSa");
        QTest::addColumn<int>("expectedDiv");
        QTest::newRow("empty cells") << "" << "" << 255 << 0;
        QTest::newRow("typed 0 stays and is 0") << "12" << "0" << 12 << 0;
        QTest::newRow("no numbers") << "x" << "y" << 255 << 0;
    }
    void routeGet()
    {
        QFETCH(QString, sa);
        QFETCH(QString, div);
        TRouteGrid g;
        // Both masks start with all bits set, so that a bit lost on the way through the grid shows
        // up at the end.
        g.Add(QStringLiteral("GPRMC"), QString(), 0xFF, 0xFF, 255, true);
        g.SetCell(0, 8, sa);
        g.SetCell(0, 10, div);
        // A "0" written into the cell stays visible, whereas a divisor of "0" handed to Add is
        // shown as an empty cell.
        QCOMPARE(g.Cell(0, 10), div);
        TRouteRow r;
        QVERIFY(g.Get(0, r));
        // The index one past the last row must be refused, so callers can rely on the result of
        // Get and need not compare with Count first.
        QVERIFY(!g.Get(1, r));
        QFETCH(int, expectedSa);
        QFETCH(int, expectedDiv);
        QCOMPARE(int(r.SourceAddress), expectedSa);
        QCOMPARE(int(r.Divisor), expectedDiv);
        // Input bit 6 and output bits 3, 6 and 7 have no column: the row keeps them as given.
        QCOMPARE(int(r.InputMask), 0xFF);
        QCOMPARE(int(r.OutputMask), 0xFF);
    }

    void routeCellEditing()
    {
        BareRig rig;
        rig.ShowTab(rig.form.Tables->tabRouting);
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        g->SetChannels(0x0F);
        rig.form.Tables->btnRouteAdd->click();
        QCOMPARE(routeRow(g, 0), QStringLiteral("0000000||||00000"));
        // Column 3 is input bit 2 and column 14 is output bit 5. The second click on column 3
        // further down takes its tick away again and leaves the output alone.
        click(g, 0, 3);
        click(g, 0, 14);
        QCOMPARE(routeRow(g, 0), QStringLiteral("0010000||||00010"));
        click(g, 0, 3);
        click(g, 0, 0); // row numbers do not toggle
        QCOMPARE(routeRow(g, 0), QStringLiteral("0000000||||00010"));
        // Enter in the source column ticks N; a click that clears N empties the source.
        g->SetCell(0, 8, QStringLiteral("35"));
        // Keys act on the current cell. SetCell writes a cell but does not make it the current
        // one, so this has to be set before each key press.
        g->setCurrentCell(0, 8);
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(g->Cell(0, 7), QStringLiteral("1"));
        click(g, 0, 7);
        QCOMPARE(g->Cell(0, 7), QStringLiteral("0"));
        QCOMPARE(g->Cell(0, 8), QString());
        g->SetCell(0, 8, QStringLiteral("35"));
        g->setCurrentCell(0, 8);
        // Delete in the source column empties that cell alone, unlike Delete on column 0 of the
        // MOB grid, which removes the row. The count further down checks that the row is still
        // there.
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->Cell(0, 8), QString());
        QCOMPARE(g->Count(), 1);
        // Typing into the sentence cell: five characters in upper case; Esc puts the old text back.
        g->SetCell(0, 9, QStringLiteral("GPRMC"));
        g->setCurrentCell(0, 9);
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(g->model()->index(0, 9)));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("hchdg"));
        QTest::keyClick(editor, Qt::Key_Escape);
        // The view closes its editor through the event loop, so the check is repeated until the
        // editor has gone. The second F2 opens a new one, which must be looked up again since the
        // old pointer is no longer valid.
        QTRY_VERIFY(!g->indexWidget(g->model()->index(0, 9)));
        QCOMPARE(g->Cell(0, 9), QStringLiteral("GPRMC"));
        QTest::keyClick(g, Qt::Key_F2);
        editor = qobject_cast<QLineEdit *>(g->indexWidget(g->model()->index(0, 9)));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("hchdg"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g->Cell(0, 9), QStringLiteral("HCHDG")); // the view commits on its next turn
    }

    void flAnswers_data()
    {
        // Fields 2 to 6 are sentence, input mask, divisor, output mask and source. The masks are
        // hexadecimal, so 80 is bit 7, the N input. A checksum after the last field is not part of
        // its value, and a source above 251 counts as none.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("row"); // empty: none added
        QTest::addColumn<bool>("message");
        QTest::newRow("no field 6") << QByteArray("$PZRTFL,R,GPGGA,80,0,30*2A") << "0000001||GPGGA||00011" << false;
        QTest::newRow("source 252") << QByteArray("$PZRTFL,R,GPGGA,80,0,30,252") << "0000001||GPGGA||00011" << false;
        QTest::newRow("source 7") << QByteArray("$PZRTFL,R,GPGGA,80,0,30,7") << "0000001|7|GPGGA||00011" << false;
        QTest::newRow("divisor text as sent") << QByteArray("$PZRTFL,R,HCHDG,02,5,02,255") << "0100000||HCHDG|5|01000"
                                              << false;
        // A line without a sentence name, or one that is not an R report, is passed over in
        // silence. A mask or source that is missing or unreadable, as in the last three rows,
        // brings a message and adds no row.
        QTest::newRow("empty field 2") << QByteArray("$PZRTFL,R") << "" << false;
        QTest::newRow("not a report") << QByteArray("$PZRTFL,C,GPGGA,80,0,30") << "" << false;
        QTest::newRow("input mask no number") << QByteArray("$PZRTFL,R,GPGGA,8Z,0,30") << "" << true;
        QTest::newRow("output mask missing") << QByteArray("$PZRTFL,R,GPGGA,80,0") << "" << true;
        QTest::newRow("source no number") << QByteArray("$PZRTFL,R,GPGGA,80,0,30,x") << "" << true;
    }
    void flAnswers()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, row);
        QFETCH(bool, message);
        BareRig rig;
        // Nothing is connected here, so the command state is set by hand before the answer is
        // dispatched.
        rig.form.Connection->CommandState = 4;
        rig.Feed(line);
        QCOMPARE(routeRows(rig.form.Tables->RouteGrid), row.isEmpty() ? QStringList() : QStringList{row});
        // The message quotes the sentence without the line end that Feed appends.
        const QString text = QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(line);
        QCOMPARE(rig.ui.Texts(), message ? QStringList{text} : QStringList());
    }

    void storeSequences()
    {
        BareRig rig;
        QVERIFY(rig.Connect());
        TDeviceTables t;
        t.Routes = {{QStringLiteral("GPRMC"), 0x01, 0, 0x21, 255}, {QStringLiteral("HCHDG"), 0x02, 5, 0x02, 255}};
        // The third entry has no MMSI. It still goes out as a command with an empty field, so the
        // stored list keeps its number of rows.
        t.Mob = {{QStringLiteral("972123456"), false}, {QStringLiteral("972654321"), false}, {}};
        rig.form.Tables->FillGridsFromTables(t);
        // DELETE goes first so that the rows that follow replace the device's table and are not
        // added to it. Masks are sent as two hexadecimal digits, an empty divisor as 0 and a
        // missing source as 255.
        QCOMPARE(rig.SentBy([&] { rig.form.Tables->btnRouteStoreClick(); }),
                 (QList<QByteArray>{"$PZRTFL,C,DELETE", "$PZRTFL,C,GPRMC,01,0,21,255", "$PZRTFL,C,HCHDG,02,5,02,255"}));
        QCOMPARE(rig.SentBy([&] { rig.form.Tables->btnMobStoreClick(); }),
                 (QList<QByteArray>{"$PZRTMOB,C,DELETE", "$PZRTMOB,C,972123456", "$PZRTMOB,C,972654321", "$PZRTMOB,C,"}));
        rig.form.Tables->RouteGrid->Clear();
        // With no rows left, DELETE is still sent, because that is how an empty grid empties the
        // table in the device.
        QCOMPARE(rig.SentBy([&] { rig.form.Tables->btnRouteStoreClick(); }), QList<QByteArray>{"$PZRTFL,C,DELETE"});
        rig.form.Tables->ModbusGrid->Clear();
        rig.form.Tables->btnModbusAddClick();
        // This is the default row of the Add button. The unticked column 5 goes out as an empty
        // field, while the device reports a ticked one as R. There is no status field, since a
        // status comes from the device.
        QCOMPARE(rig.SentBy([&] { rig.form.Tables->btnModbusStoreClick(); }),
                 (QList<QByteArray>{"$PZRTMB,C,DELETE", "$PZRTMB,C,X,,,H,I,,0,,,"}));
        QCOMPARE(rig.form.Connection->CommandState, quint8(5));
        rig.form.Connection->CommandState = 3;
        QCOMPARE(rig.form.Connection->CommandState, quint8(3)); // the stores leave the command state alone
    }

    // ---- route capture ----
    void captureFromTaggedTraffic()
    {
        SimRig rig;
        QVERIFY(rig.Connect());
        rig.sim.setRate(400);
        // The test ends by waiting for this option bit to be clear. It has to be clear at the
        // start, so that the end shows the device back in its former state.
        QVERIFY(!TestBit(rig.sim.config().Options, 12));
        rig.form.Tables->btnRouteCapture->click();
        QCOMPARE(rig.form.Connection->CommandState, quint8(2));
        QCOMPARE(rig.form.Tables->btnRouteCapture->text(), QStringLiteral("Stop"));
        // The same button stops the capture, so it must stay enabled while Store is locked.
        QVERIFY(rig.form.Tables->btnRouteCapture->isEnabled());
        QVERIFY(!rig.form.Tables->btnRouteStore->isEnabled());
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        // The capture has to yield both kinds of row: one from input 1 without a source, and one
        // from the N input with a source address, which sourceRow looks for.
        auto inputRow = [g] {
            for (int r = 0; r < g->Count(); ++r)
                if (g->Cell(r, 1) == u"1" && g->Cell(r, 8).isEmpty())
                    return true;
            return false;
        };
        auto sourceRow = [g] {
            for (int r = 0; r < g->Count(); ++r)
                if (g->Cell(r, 7) == u"1" && !g->Cell(r, 8).isEmpty())
                    return true;
            return false;
        };
        QVERIFY2(rig.WaitFor([&] { return inputRow() && sourceRow(); }), qPrintable(routeRows(g).join('\n')));
        // Repeats merged: one row per sentence, and per source address for NMEA 2000.
        QSet<QString> keys;
        for (int r = 0; r < g->Count(); ++r) {
            // Sentence and source together identify a row, so a key seen twice would mean that a
            // repeated sentence was not merged.
            const QString key = g->Cell(r, 9) + u'/' + g->Cell(r, 8);
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            // Captured rows start with output mask 0x30, which ticks columns 14 and 15.
            QCOMPARE(g->Cell(r, 14) + g->Cell(r, 15), QStringLiteral("11"));
            QCOMPARE(g->Cell(r, 9).size(), 5);
        }
        rig.form.Tables->btnRouteCapture->click();
        QCOMPARE(rig.form.Connection->CommandState, quint8(0));
        QCOMPARE(rig.form.Tables->btnRouteCapture->text(), QStringLiteral("Capture"));
        QVERIFY(rig.form.Tables->btnRouteStore->isEnabled());
        // The command that restores the option reaches the simulator through the channel, so the
        // result has to be waited for.
        QVERIFY(QTest::qWaitFor([&] { return !TestBit(rig.sim.config().Options, 12); }, 5000));
        QVERIFY(rig.ui.Messages.isEmpty());
    }

    // A source without a usable input column never becomes bit -1 or a stray tick.
    void captureChannelsWithoutColumn_data()
    {
        // Channel n belongs to input bit n - 1. Channel 0 would give bit -1, 7 would give bit 6,
        // which has no column, and 9 lies beyond the mask. The sentence is still listed in these
        // cases, without an input tick. Channel 6 gives bit 5, shown in column 6.
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("row");
        QTest::newRow("0") << 0 << "0000000||GPRMC||00011";
        QTest::newRow("7") << 7 << "0000000||GPRMC||00011";
        QTest::newRow("9") << 9 << "0000000||GPRMC||00011";
        QTest::newRow("H") << 6 << "0000010||GPRMC||00011";
    }
    void captureChannelsWithoutColumn()
    {
        QFETCH(int, channel);
        QFETCH(QString, row);
        BareRig rig;
        rig.form.Tables->AddCapturedSentence(channel, "GPRMC");
        QCOMPARE(routeRows(rig.form.Tables->RouteGrid), QStringList{row});
        TRouteRow r;
        rig.form.Tables->RouteGrid->Get(0, r);
        // The cells cannot show input bit 6, so the mask itself is read: channel 7 must leave 0
        // there and not a hidden 0x40.
        QVERIFY(r.InputMask == 0 || r.InputMask == 0x20);
    }

    // ---- Modbus table ----
    void modbusListsInGrid()
    {
        BareRig rig;
        rig.ShowTab(rig.form.Tables->tabModbus);
        TModbusGrid *g = rig.form.Tables->ModbusGrid;
        rig.form.Tables->btnModbusAdd->click();
        QCOMPARE(cells(g, 0), (QStringList{"", "", "H", "I", "0", "0", "", "", "", ""}));
        // Making a cell of column 3 or 4 current brings up the list for that column. The list
        // starts at the entry that matches the cell and hides again after a choice.
        g->setCurrentCell(0, 3);
        QVERIFY(g->cbRegisterType->isVisible());
        QVERIFY(!g->cbDataType->isVisible());
        QCOMPARE(g->cbRegisterType->currentIndex(), 0);
        g->cbRegisterType->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit g->cbRegisterType->activated(1);
        QCOMPARE(g->Cell(0, 3), QStringLiteral("I"));
        QVERIFY(!g->cbRegisterType->isVisible());
        g->SetCell(0, 4, QStringLiteral("F"));
        g->setCurrentCell(0, 4);
        QVERIFY(g->cbDataType->isVisible());
        QCOMPARE(g->cbDataType->currentIndex(), 3);
        // The list still stands on index 3, the F. The cell turns to L, so the handler goes by the
        // index the signal carries and not by the current one.
        emit g->cbDataType->activated(2);
        QCOMPARE(g->Cell(0, 4), QStringLiteral("L"));
        click(g, 0, 5);
        QCOMPARE(g->Cell(0, 5), QStringLiteral("1"));
        g->setCurrentCell(0, 0);
        QTest::keyClick(g, Qt::Key_Delete); // no delete key in this grid
        QCOMPARE(g->Count(), 1);
    }

    void modbusAnswerAndStatus_data()
    {
        // The status is two hexadecimal digits. 00 is green and FF red, the two error codes tried
        // here are yellow and orange, and an unknown code and an empty status have a grey each.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("OK") << "00" << QColor(0, 192, 0);
        QTest::newRow("E 02") << "02" << QColor(Qt::yellow);
        QTest::newRow("E 0C") << "0C" << QColor(255, 128, 0);
        QTest::newRow("?") << "F0" << QColor(240, 240, 240);
        QTest::newRow("NRSP") << "FF" << QColor(Qt::red);
        QTest::newRow("empty") << "" << QColor(192, 192, 192);
    }
    void modbusAnswerAndStatus()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        BareRig rig;
        rig.ShowTab(rig.form.Tables->tabModbus);
        rig.form.Connection->CommandState = 4;
        rig.Feed("$PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINE1," + status.toLatin1());
        // Here the third field is XY and not X, and in the next line the field after X is empty.
        // Both must be ignored, so one row remains.
        rig.Feed("$PZRTMB,R,XY,1,100,H,F,R,1,C,C,ENGINE1,00");
        rig.Feed("$PZRTMB,R,X,,100,H,F,R,1,C,C,ENGINE1,00");
        TModbusGrid *g = rig.form.Tables->ModbusGrid;
        QCOMPARE(g->Count(), 1);
        // The grid does not follow the field order of the sentence. The name comes last before the
        // status in the sentence but stands in column 8, between the two C fields. The R becomes a
        // tick in column 5.
        QCOMPARE(cells(g, 0), (QStringList{"1", "100", "H", "F", "1", "1", "C", "ENGINE1", "C", status}));
        QCOMPARE(paintedAt(g, 0, 10), colour);
    }

    void modbusStoreAndReadBack()
    {
        SimRig rig;
        rig.sim.config().Options |= 1u << 14;
        QVERIFY(rig.Connect());
        rig.form.show();
        rig.form.PageControl->setCurrentWidget(rig.form.Tables->tabModbus);
        TModbusGrid *g = rig.form.Tables->ModbusGrid;
        // The first row brings an old status, 77. It must be gone after the store, so that a
        // status shown later can come just from the read-back.
        rig.form.Tables->FillGridsFromTables({{}, {{"1", "100", "H", "F", true, "1", "C", "C", "ENGINE1", "77"},
                                          {"99", "10", "H", "I", false, "0", "T", "R", "TANK", ""}}, {}});
        rig.form.Tables->btnModbusStore->click();
        QCOMPARE(rig.form.Connection->CommandState, quint8(5));
        QVERIFY(!rig.form.Tables->btnModbusStore->isEnabled());
        QCOMPARE(g->Cell(0, 10), QString());
        QVERIFY(rig.form.Connection->Session->TimeOutTimer->isActive());
        // Calling the handler directly saves the wait. The command state runs from 5 after the
        // store to 6, when the grid is emptied and the table is requested again, and to 0 when the
        // list is complete.
        rig.form.Connection->Session->TimeOutTimerTimer(); // the two seconds are up
        QCOMPARE(rig.form.Connection->CommandState, quint8(6));
        QCOMPARE(g->Count(), 0);
        QVERIFY(rig.WaitFor([&] { return rig.form.Connection->CommandState == 0; }));
        QVERIFY(rig.form.Tables->btnModbusStore->isEnabled());
        QCOMPARE(g->Count(), 2);
        QCOMPARE(cells(g, 0), (QStringList{"1", "100", "H", "F", "1", "1", "C", "ENGINE1", "C", "00"}));
        // The simulator answers for this row with status FF, which paints the cell red, while the
        // first row gets 00 and green. The name and the field after it change places, as in any
        // Modbus report.
        QCOMPARE(cells(g, 1), (QStringList{"99", "10", "H", "I", "0", "0", "T", "TANK", "R", "FF"}));
        QCOMPARE(paintedAt(g, 0, 10), QColor(0, 192, 0));
        QCOMPARE(paintedAt(g, 1, 10), QColor(Qt::red));
        QCOMPARE(rig.sim.tables().Modbus.size(), 2);
        QVERIFY(rig.ui.Messages.isEmpty());
    }

    void modbusReadBackThatNeverEnds()
    {
        SimRig rig;
        rig.sim.config().Options |= 1u << 14;
        QVERIFY(rig.Connect());
        rig.form.Tables->btnModbusAdd->click();
        rig.form.Tables->btnModbusStore->click();
        // The time limit already runs from the store on, not just from the request for the table,
        // and must still be running after the change to state 6.
        QVERIFY(rig.form.Tables->ModbusReadBackTimer->isActive());
        // The simulator falls silent after the store but before the request for the table, so that
        // the request is sent and gets no answer.
        rig.sim.faults().Silent = true;
        rig.form.Connection->Session->TimeOutTimerTimer();
        QCOMPARE(rig.form.Connection->CommandState, quint8(6));
        QVERIFY(rig.form.Tables->ModbusReadBackTimer->isActive());
        QVERIFY(rig.ui.Messages.isEmpty());
        rig.form.Tables->ModbusReadBackTimerTimer(); // the limit is up
        // When the limit runs out, the state must return to 0 and Store must be released, or the
        // window would stay locked after a lost answer. Calling the handler again in state 0 gives
        // no second message.
        QCOMPARE(rig.form.Connection->CommandState, quint8(0));
        QVERIFY(rig.form.Tables->btnModbusStore->isEnabled());
        QCOMPARE(rig.ui.Texts(), QStringList{"The multiplexer did not send its Modbus table back.\r"
                                             "The table shows the rows received so far."});
        // A late end of the list changes nothing any more.
        rig.form.Tables->ModbusReadBackTimerTimer();
        QCOMPARE(rig.ui.Texts().size(), 1);
    }

    // ---- AIS MOB list ----
    void mobAnswers_data()
    {
        // An A in the last field sets the alarm mark; V or a missing field leaves it at 0. An MMSI
        // has nine digits, and a shorter one is dropped without a message, unlike a bad mask in
        // the routing table.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("alarm") << QByteArray("$PZRTMOB,R,972123456,A") << QStringList{"972123456", "1"};
        QTest::newRow("V") << QByteArray("$PZRTMOB,R,972123456,V") << QStringList{"972123456", "0"};
        QTest::newRow("no mark") << QByteArray("$PZRTMOB,R,972123456") << QStringList{"972123456", "0"};
        QTest::newRow("eight digits") << QByteArray("$PZRTMOB,R,97212345,A") << QStringList();
    }
    void mobAnswers()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, row);
        BareRig rig;
        rig.form.Connection->CommandState = 4;
        rig.Feed(line);
        QCOMPARE(rig.form.Tables->MobGrid->Count(), row.isEmpty() ? 0 : 1);
        if (!row.isEmpty())
            QCOMPARE(cells(rig.form.Tables->MobGrid, 0), row);
        QVERIFY(rig.ui.Messages.isEmpty());
    }

    void tablesRoundTrip()
    {
        BareRig rig;
        TDeviceTables t;
        t.Routes = {{QStringLiteral("GPRMC"), 0x01, 0, 0x21, 255}, {QStringLiteral("GPGGA"), 0x80, 3, 0x30, 7}};
        t.Modbus = {{"1", "100", "H", "F", true, "1", "C", "C", "ENGINE1", "00"}};
        t.Mob = {{QStringLiteral("972123456"), true}};
        rig.form.Tables->FillGridsFromTables(t);
        const TDeviceTables back = rig.form.Tables->TablesFromGrids();
        QCOMPARE(back.Routes.size(), 2);
        // Routes and Modbus rows are compared by the commands they would produce, which covers
        // every value that reaches the device. The Modbus status is not part of a command and is
        // checked separately below.
        QCOMPARE(RouteStoreCommands(back.Routes), RouteStoreCommands(t.Routes));
        QCOMPARE(ModbusStoreCommands(back.Modbus), ModbusStoreCommands(t.Modbus));
        QCOMPARE(back.Modbus[0].Status, QString()); // status comes only from the device
        QCOMPARE(back.Mob[0].Mmsi, QStringLiteral("972123456"));
        QCOMPARE(rig.form.Tables->MobGrid->Cell(0, 2), QStringLiteral("0")); // nor does the alarm mark
    }

    // ---- NMEA 2000 device list ----
    void deviceListOfTheSimulatedBus()
    {
        SimRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->StartScan();
        QVERIFY(!dl->btnScan->isEnabled());
        // The scan button is disabled for as long as the scan runs, so its return marks the end of
        // the scan.
        QVERIFY(rig.WaitFor([&] { return dl->btnScan->isEnabled(); }));
        QVERIFY(dl->lblMessage->isHidden());
        QStringList rows;
        // The rows must come in the order of their addresses, found in column 2: 2, 5, 7, 12 and
        // 105.
        for (int r = 0; r < dl->Grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < dl->Grid->columnCount(); ++c)
                row << dl->Grid->item(r, c)->text();
            rows << row.join(u'|');
        }
        // The two devices that never answer (Furuno at 7, Airmar at 12) are listed by their NAMEs.
        QCOMPARE(rows, (QStringList{
                           "E22172|0750087|2|30|Raymarine|Integrated Instrumentation|Instrumentation/general systems|0|750087",
                           "E22172|1110717|5|30|Raymarine|Integrated Instrumentation|Instrumentation/general systems|0|1110717",
                           "no product information||7|7|Furuno|Radiotelephone|Communication|0|2838",
                           "no product information||12|0|Airmar|Bottom Depth|Navigation|0|321561",
                           "E70010|0720088|105|32|Raymarine|Transducer/General|Instrumentation/general systems|0|720088"}));
        // NameTable is indexed by address, and 0 means that no claim has come from it. A device
        // that sends no product information still has its entry here.
        QVERIFY(dl->NameTable[7] != 0 && dl->NameTable[12] != 0);
        // The requests went straight to the channel: no log, no monitor, and one address at a time.
        QStringList requests;
        for (const QString &l : rig.sim.received())
            if (l.startsWith(u"$PZRTNR"))
                requests << l;
        // The scan first asks all devices, address 255, for their address claim, PGN 60928. Then
        // it asks each address that claimed for its product information, PGN 126996, in rising
        // order. The silent devices are asked once and do not hold up the rest.
        QCOMPARE(requests, (QStringList{"$PZRTNR,60928,255", "$PZRTNR,126996,2", "$PZRTNR,126996,5",
                                        "$PZRTNR,126996,7", "$PZRTNR,126996,12", "$PZRTNR,126996,105"}));
    }

    void busOf250Devices()
    {
        SimRig rig;
        rig.sim.n2kBus().FillSynthetic(250);
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->StartScan();
        // Product information is requested from one address after another, so a full bus needs far
        // longer than the usual wait.
        QVERIFY(rig.WaitFor([&] { return dl->btnScan->isEnabled(); }, 40000));
        QCOMPARE(dl->Devices.size(), 250);
        // The synthetic bus starts at address 0, so 250 devices end at 249.
        QCOMPARE(int(dl->Devices.last().Address), 249);
        QCOMPARE(dl->Grid->item(249, 3)->text(), QStringLiteral("249"));
    }

    void noDevices()
    {
        SimRig rig;
        rig.sim.n2kBus().Devices.clear();
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->StartScan();
        // An empty bus must end the scan too, or the button would stay disabled. The message
        // appears just in this case.
        QVERIFY(rig.WaitFor([&] { return dl->btnScan->isEnabled(); }));
        QCOMPARE(dl->lblMessage->text(), QStringLiteral("No NMEA 2000 devices found"));
        QVERIFY(!dl->lblMessage->isHidden());
    }

    // Claims from 0, 5 and 251: requests in that order, a silent device after one tick. A report
    // from an address that did not claim adds nothing and does not move the scan on; one from a
    // claimed address that was not asked yet is taken, and that address is not asked again.
    void scanOrder()
    {
        BareRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        const auto sent = rig.SentBy([&] {
            dl->StartScan();
            // The timer is stopped so that the scan moves on when the test calls ReqTimerTimer and
            // not in between.
            dl->ReqTimer->stop();
            // The last two digits are the source address in hexadecimal: 00, 05, FB for 251 and FC
            // for 252. Address 252 is above the highest usable one, so its claim is dropped.
            for (const char *a : {"0600", "0605", "06FB", "06FC"})
                rig.Feed(QByteArray("$QKPGN,00EEFF,") + a + ",C0A0961EE76B7207");
            dl->ReqTimerTimer();     // claims collected: ask 0
            dl->ReqTimerTimer();     // 0 is silent: ask 5
            rig.Feed("$PZRTNP,Other,1,7"); // never claimed: nothing
            rig.Feed("$PZRTNP,Last,2,251"); // claimed, not asked yet: listed, 5 still waited for
            QCOMPARE(dl->RequestedAddress, 5);
            rig.Feed("$PZRTNP,Five,3,5"); // the asked one: listed, nothing left to ask
            dl->ReqTimer->stop();
        });
        // There is no request for 251, which had already reported, and none for 252 or for address
        // 1.
        QCOMPARE(sent, (QList<QByteArray>{"$PZRTNR,60928,255", "$PZRTNR,126996,0", "$PZRTNR,126996,5"}));
        QCOMPARE(dl->Devices.size(), 3);
        // The list keeps the order in which the devices were settled: 0 after its tick without an
        // answer, then 251 with its early report, then 5.
        QCOMPARE(int(dl->Devices[0].Address), 0);
        QVERIFY(!dl->Devices[0].HasProductInfo);
        QCOMPARE(int(dl->Devices[1].Address), 251);
        QCOMPARE(dl->Devices[1].DeviceText, QStringLiteral("Last"));
        QCOMPARE(int(dl->Devices[2].Address), 5);
        QCOMPARE(dl->NameTable[251], quint64(0xC0A0961EE76B7207ull));
        QVERIFY(dl->btnScan->isEnabled());
        QVERIFY(dl->lblMessage->isHidden());
    }

    void n2kReports_data()
    {
        // A claim in $QKPGN needs a PGN of six digits, an attribute of four and a NAME of sixteen.
        // The source is the low byte of the attribute, so 0623 means 0x23, address 35. In $PZRTNC
        // the address is decimal, and 35 is the same device.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("address"); // -1: nothing stored
        QTest::newRow("claim") << QByteArray("$QKPGN,00EEFF,0623,C078820010E4E819") << 35;
        QTest::newRow("claim PGN 01EEFF") << QByteArray("$QKPGN,01EEFF,0623,C078820010E4E819") << -1;
        QTest::newRow("claim PGN 5 digits") << QByteArray("$QKPGN,0EEFF,0623,C078820010E4E819") << -1;
        QTest::newRow("claim 15 digits") << QByteArray("$QKPGN,00EEFF,0623,C078820010E4E81") << -1;
        QTest::newRow("claim from 252") << QByteArray("$QKPGN,00EEFF,06FC,C078820010E4E819") << -1;
        QTest::newRow("claim attribute 3 digits") << QByteArray("$QKPGN,00EEFF,623,C078820010E4E819") << -1;
        QTest::newRow("NC") << QByteArray("$PZRTNC,C078820010E4E819,35") << 35;
        QTest::newRow("NC 252") << QByteArray("$PZRTNC,C078820010E4E819,252") << -1;
        QTest::newRow("NC no number") << QByteArray("$PZRTNC,C078820010E4E819,3x") << -1;
    }
    void n2kReports()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, address);
        TN2KDeviceList dl;
        dl.HandleN2KSentence(GetSentenceType(FieldOf(crlf(line), 0)), crlf(line));
        // All 252 entries are compared, not just the expected one, so a NAME stored under a wrong
        // address is noticed. With -1 the whole table must stay 0.
        for (int a = 0; a < 252; ++a)
            QCOMPARE(dl.NameTable[size_t(a)], a == address ? quint64(0xC078820010E4E819ull) : quint64(0));
    }

    void pickerWritesTheSourceColumn_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("closed without choice") << false;
    }
    void pickerWritesTheSourceColumn()
    {
        QFETCH(bool, ok);
        BareRig rig;
        QVERIFY(rig.Connect());
        rig.ShowTab(rig.form.Tables->tabRouting);
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        // NAMEs and devices are put in by hand, so that the list opens with a known bus and needs
        // no scan.
        dl->NameTable[5] = 0xC0A0961EE770F2BDull;
        dl->NameTable[35] = 0xC078820010E4E819ull;
        dl->Devices = {{5, QStringLiteral("E22172"), QStringLiteral("1110717")}, {35, QStringLiteral("DST800"), {}}};
        TRouteGrid *g = rig.form.Tables->RouteGrid;
        g->SetChannels(0x0F);
        g->Add(QStringLiteral("SDDBT"), QString(), 0x80, 0x30, 35, true);
        // SetCell clears the N tick but leaves the source 35 in place, where a click would have
        // emptied it. OK must therefore set the tick again, and closing without a choice must
        // leave both cells as they are.
        g->SetCell(0, 7, QStringLiteral("0"));
        bool seen = false;
        // The double click does not return until the list is closed, so the checks and the closing
        // click are queued beforehand. The findings go into a flag because a QVERIFY here would
        // leave just the lambda and not the test.
        QTimer::singleShot(0, dl, [&] {
            seen = dl->isVisible() && dl->SelectedAddress == 35 && dl->btnCancel->isVisible()
                && dl->btnOK->text() == u"OK" && dl->Grid->item(1, 0)->background().color() != QColor(Qt::white)
                && dl->lblSelected->text().contains(u"Airmar");
        });
        // The delay lets the inspection above run first, on the selection the list opened with.
        // Row 0 is address 5.
        QTimer::singleShot(50, dl, [&] {
            click(dl->Grid, 0, 0);
            (ok ? dl->btnOK : dl->btnCancel)->click();
        });
        const auto sent = rig.SentBy([&] {
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 8)).center());
        });
        QVERIFY(seen);
        QCOMPARE(g->Cell(0, 8), ok ? QStringLiteral("5") : QStringLiteral("35"));
        QCOMPARE(g->Cell(0, 7), ok ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(sent.isEmpty()); // a listed bus is not scanned again
    }

    void informationModeSelectsNothing()
    {
        BareRig rig;
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->NameTable[5] = 0xC0A0961EE770F2BDull;
        dl->Devices = {{5, QStringLiteral("E22172"), QStringLiteral("1110717")}};
        bool seen = false;
        // The list is opened below by a call that returns after it is closed, so this has to be
        // queued first. Opened this way, a click on a row must neither colour it nor change the
        // selected address from 255, which stands for none.
        QTimer::singleShot(0, dl, [&] {
            click(dl->Grid, 0, 0);
            seen = dl->SelectedAddress == 255 && dl->btnCancel->isHidden() && dl->btnOK->text() == u"Close"
                && dl->Grid->item(0, 0)->background().color() == QColor(Qt::white);
            dl->btnOK->click();
        });
        rig.form.N2KEditors->btnShowN2KDevicesClick();
        QVERIFY(seen);
    }

    void scanWhileTheChannelCloses()
    {
        BareRig rig;
        QVERIFY(rig.Connect());
        TN2KDeviceList *dl = rig.form.N2KDeviceList;
        dl->StartScan();
        // The same handler connects and disconnects, so calling it on an open channel closes it in
        // the middle of the scan.
        rig.form.Connection->btnConnectClick(); // disconnect
        QVERIFY(!rig.form.Connection->ChannelOpen());
        // A tick on a closed channel must end the scan without the message that no devices were
        // found, since the bus was not searched to the end. The scan button stays disabled for
        // want of a channel, and 255 means that no address is being asked.
        dl->ReqTimerTimer();
        QVERIFY(!dl->ReqTimer->isActive());
        QVERIFY(dl->lblMessage->isHidden());
        QVERIFY(!dl->btnScan->isEnabled());
        QCOMPARE(dl->RequestedAddress, 255);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class.
QVL_TEST_MAIN(TestTables)
#include "tst_tables.moc"
