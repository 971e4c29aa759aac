// "Store List" on the simulator with rows as long as the device reports them: a row whose
// command does not fit in one sentence line stops the whole store before its DELETE, names the
// row, and leaves both the device's table and the unstored mark as they were.
#include "QvlTest.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "core/Pause.h"
#include "ui/tables/BaseGrid.h"

#include <QPushButton>
#include <QTimer>

namespace {

enum TTable { tRouting, tModbus, tMob };

// What each table is on the device and in the window.
struct TTableParts {
    QList<QStringList> SimTables::*Rows;
    quint32 Options; // that show its tab
    TTabSheet *TTableTabs::*Tab;
    TBaseGrid *(*Grid)(TMainForm &);
    QPushButton *TTableTabs::*Store;
    const char *Prefix; // of its store commands as the device receives them
};
const TTableParts Parts[] = {
    {&SimTables::Routing, 0, &TTableTabs::tabRouting, [](TMainForm &f) -> TBaseGrid * { return f.Tables->RouteGrid; },
     &TTableTabs::btnRouteStore, "$PZRTFL,C,"},
    {&SimTables::Modbus, 1u << OptModbus, &TTableTabs::tabModbus,
     [](TMainForm &f) -> TBaseGrid * { return f.Tables->ModbusGrid; }, &TTableTabs::btnModbusStore, "$PZRTMB,C,"},
    {&SimTables::Mob, 1u << OptAISMobAlarm, &TTableTabs::tabMobAlarm,
     [](TMainForm &f) -> TBaseGrid * { return f.Tables->MobGrid; }, &TTableTabs::btnMobStore, "$PZRTMOB,C,"},
};

// A Modbus record as the device reports it (fields 1..10) whose store command has the given
// length: 19 characters of command and separators, the rest in the fields.
QStringList modbusRecord(int commandLength)
{
    int left = commandLength - 19;
    QStringList r;
    for (int f = 0; f < 9; ++f) {
        if (f == 4) { // the R flag
            r << QString();
            continue;
        }
        const int n = qBound(0, left, 15);
        r << QString(n, QChar(u'A' + f));
        left -= n;
    }
    return r << QStringLiteral("00"); // the status, not part of the command
}

QList<QStringList> modbusRows(std::initializer_list<int> lengths)
{
    QList<QStringList> rows;
    for (int n : lengths)
        rows << modbusRecord(n);
    return rows;
}

QList<QStringList> firstNine(const QList<QStringList> &rows)
{
    QList<QStringList> out;
    for (const QStringList &r : rows)
        out << r.mid(0, 9);
    return out;
}

QString refused(int row, const char *table, int length)
{
    return QStringLiteral("Row %1 of %2 is longer than one sentence may be (%3 characters; at most 97).\r"
                          "Nothing was stored.")
        .arg(row)
        .arg(QLatin1String(table))
        .arg(length);
}

} // namespace

class TestStoreLong : public QObject {
    Q_OBJECT
    TIsolatedSettings settings;

private slots:
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }

    void storeWithRowTooLong_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QList<QStringList>>("rows"); // on the device, read into the window
        QTest::addColumn<QString>("message");         // empty: the store goes out whole
        const QList<QStringList> longestRoutes = {{"ABCDEFGHIJ", "BF", "255", "37", "251"},
                                                  {"GPRMC", "01", "0", "21", "255"},
                                                  {"KLMNOPQRST", "BF", "99", "37", "0"}};
        QTest::newRow("routing rows at their longest") << int(tRouting) << longestRoutes << QString();
        QTest::newRow("MOB rows") << int(tMob) << QList<QStringList>{{"972123456", "V"}, {"972654321", "V"}}
                                  << QString();
        QTest::newRow("Modbus row that just fits") << int(tModbus) << modbusRows({40, 97}) << QString();
        QTest::newRow("Modbus row one over") << int(tModbus) << modbusRows({40, 98})
                                             << refused(2, "the Modbus table", 98);
        QTest::newRow("Modbus third row far over") << int(tModbus) << modbusRows({30, 97, 115})
                                                   << refused(3, "the Modbus table", 115);
        QTest::newRow("Modbus first of two too long") << int(tModbus) << modbusRows({99, 40, 110})
                                                      << refused(1, "the Modbus table", 99);
    }
    void storeWithRowTooLong()
    {
        QFETCH(int, table);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, message);
        TRig rig;
        const TTableParts &t = Parts[table];
        rig.sim.config().Options |= t.Options;
        QList<QStringList> *deviceRows = &(rig.sim.tables().*t.Rows);
        TBaseGrid *grid = t.Grid(rig.form);
        QPushButton *store = rig.form.Tables->*t.Store;
        const QByteArray prefix = t.Prefix;
        *deviceRows = rows;
        QVERIFY(rig.Start(t.Tab));
        QCOMPARE(grid->Count(), rows.size());
        // An edit elsewhere in the table, not yet stored.
        grid->SetModified(true);
        rig.sim.clearReceived();
        rig.ui.Clear();

        store->click();
        QVERIFY(rig.Settled());
        QStringList sent;
        for (const QString &line : rig.sim.received())
            if (line.startsWith(QLatin1String(prefix)))
                sent << line;
        // The device holds what it held in either case; the record fields only, since the
        // simulated master sets its own status.
        QCOMPARE(firstNine(*deviceRows), firstNine(rows));
        if (message.isEmpty()) {
            QCOMPARE(sent.size(), rows.size() + 1);
            QCOMPARE(sent.first(), QString::fromLatin1(prefix + "DELETE"));
            QVERIFY(!grid->Modified());
            QVERIFY(rig.ui.Texts().isEmpty());
        } else {
            QCOMPARE(sent, QStringList());
            QVERIFY(grid->Modified());
            QCOMPARE(store->text(), QStringLiteral("Store List *"));
            QCOMPARE(rig.ui.Texts(), QStringList{message});
            // No read-back of a table that was not stored.
            QCOMPARE(rig.form.Connection->CommandState, quint8(0));
            QVERIFY(!rig.form.Connection->Session->TimeOutTimer->isActive());
            QVERIFY(store->isEnabled());
        }
    }
};

QVL_TEST_MAIN(TestStoreLong)
#include "tst_storelong.moc"
