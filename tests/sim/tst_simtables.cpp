// The simulated device's tables and NMEA 2000 bus, without the program.
#include "core/Nmeadefs.h"
#include "sim/SimN2K.h"
#include "sim/SimTables.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Exercises table commands, read-back and bus answers by calling the simulation directly with
// sentences built in memory, so no socket is involved. line() frames a body with '$' and CR LF but
// adds no checksum, so the sentences are accepted or refused without one. Each test builds its own
// tables or bus and depends on no other test. The table tests go through Apply, which changes the
// tables passed to it and returns whether it took the sentence.
QByteArray line(const QByteArray &body) { return '$' + body + "\r\n"; }

} // namespace

class TstSimTables : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs commands() once for each row added here, and QFETCH looks the columns up by
    // these names and types.
    void commands_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("rows"); // of that table afterwards, starting from one row each
        QTest::newRow("FL row") << int(stFL) << QByteArray("PZRTFL,C,GPRMC,01,0,21,255") << true << 2;
        QTest::newRow("FL delete") << int(stFL) << QByteArray("PZRTFL,C,DELETE") << true << 0;
        // G is not a hexadecimal digit: the sentence must be refused whole, leaving the one row
        // untouched.
        QTest::newRow("FL bad mask") << int(stFL) << QByteArray("PZRTFL,C,GPRMC,G1,0,21,255") << false << 1;
        QTest::newRow("FL short") << int(stFL) << QByteArray("PZRTFL,C,GPRMC,01,0") << false << 1;
        QTest::newRow("MB row") << int(stMB) << QByteArray("PZRTMB,C,X,1,100,H,F,R,1,C,C,ENGINE1") << true << 2;
        QTest::newRow("MB delete") << int(stMB) << QByteArray("PZRTMB,C,DELETE") << true << 0;
        QTest::newRow("MB not X") << int(stMB) << QByteArray("PZRTMB,C,Y,1,100") << false << 1;
        QTest::newRow("MOB row") << int(stMOB) << QByteArray("PZRTMOB,C,972123456") << true << 2;
        QTest::newRow("MOB delete") << int(stMOB) << QByteArray("PZRTMOB,C,DELETE") << true << 0;
    }
    void commands()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, applied);
        QFETCH(int, rows);
        SimTables t = SimTableCommands::DemoTables();
        // With one row to start from, the count tells the outcomes apart: 2 after a stored row, 0
        // after DELETE, 1 after a refusal. This needs demo tables that are not empty.
        t.Routing = t.Routing.mid(0, 1);
        t.Modbus = t.Modbus.mid(0, 1);
        t.Mob = t.Mob.mid(0, 1);
        QCOMPARE(SimTableCommands::Apply(t, type, line(body)), applied);
        // A type other than stFL and stMB counts the Mob rows, so a further table type needs its
        // own branch.
        const qsizetype n = type == stFL ? t.Routing.size() : type == stMB ? t.Modbus.size() : t.Mob.size();
        QCOMPARE(int(n), rows);
    }

    void capacity()
    {
        SimTables t;
        // 60 passes exceed the largest limit, 50, so all three tables fill up. Identical sentences
        // count as separate rows.
        for (int i = 0; i < 60; ++i) {
            SimTableCommands::Apply(t, stFL, line("PZRTFL,C,GPRMC,01,0,21,255"));
            SimTableCommands::Apply(t, stMB, line("PZRTMB,C,X,1,100,H,F,R,1,C,C,ENGINE1"));
            SimTableCommands::Apply(t, stMOB, line("PZRTMOB,C,972123456"));
        }
        QCOMPARE(t.Routing.size(), 50);
        QCOMPARE(t.Modbus.size(), 30);
        QCOMPARE(t.Mob.size(), 8);
    }

    void readBackCarriesStatus()
    {
        SimTables t;
        SimTableCommands::Apply(t, stMB, line("PZRTMB,C,X,1,100,H,F,R,1,C,C,ENGINE1"));
        // The read-back appends a status after the nine stored fields, hence three commas after
        // the 0 here and four before FF below.
        SimTableCommands::Apply(t, stMB, line("PZRTMB,C,X,99,10,H,I,,0,,,"));
        SimTableCommands::Apply(t, stMB, line("PZRTMB,C,X,,,H,I,,0,,,"));
        const QByteArray out = SimTableCommands::ModbusReadBack(t);
        QVERIFY2(out.startsWith("$PZRTMB,R,X,1,100,H,F,R,1,C,C,ENGINE1,00*"), out);
        QVERIFY2(out.contains("$PZRTMB,R,X,99,10,H,I,,0,,,,FF*"), out);
        QVERIFY2(out.contains("$PZRTMB,R,X,,,H,I,,0,,,,FC*"), out);
        QVERIFY2(out.contains("$PZRTRDY*"), out);
    }

    // The bus carries the NAMEs recorded in the fixtures, and answers one address at a time.
    void busFromFixtures()
    {
        QFile f(QStringLiteral(QVL_TEST_FIXTURES "/n2k/simulated-bus.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(f.readAll());
        const SimN2KBus bus;
        QCOMPARE(bus.Devices.size(), 5);
        for (const SimN2KDevice &d : bus.Devices) {
            const QString name = QString::number(d.Name, 16).toUpper();
            QVERIFY2(text.contains(QStringLiteral("NAME=0x") + name), qPrintable(name));
            // The colon ends the number, so address 10 cannot pass for address 1.
            if (d.AnswersProductInfo)
                QVERIFY2(text.contains(QStringLiteral("src %1: ").arg(d.Address)), qPrintable(d.ModelId));
        }
        const QByteArray claims = bus.Answer(line("PZRTNR,60928,255"));
        // 60928 is EE00 hexadecimal; with 255 (FF) in the low byte it becomes the 00EEFF counted
        // here, once per device.
        QCOMPARE(claims.count("$QKPGN,00EEFF,06"), 5);
        QVERIFY(claims.contains("$QKPGN,00EEFF,0669,C0A0BE20E76AFCD8*"));
        QVERIFY(bus.Answer(line("PZRTNR,126996,105")).startsWith("$PZRTNP,E70010,0720088,105*"));
        QVERIFY(bus.Answer(line("PZRTNR,126996,12")).isEmpty());
        QVERIFY(bus.Answer(line("PZRTNR,126996,9")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSimTables)
#include "tst_simtables.moc"
