// The simulator's navigation database and statistics reports, as the tools read them.
#include "core/Nmea.h"
#include "core/XPort.h"
#include "sim/KestrimoSim.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

// Talks to a simulator over loopback TCP as a client would, then runs the simulator program as a
// separate process. The first two tests share one connection, opened in initTestCase: collect()
// cuts the incoming bytes into Lines, and linesOf() picks out the sentences of one address. Data
// moves only while the event loop runs, which the QTRY macros see to. Lines keeps growing across
// tests unless one clears it.
class TestSimTools : public QObject {
    Q_OBJECT
    KestrimoSim Sim;
    QTcpSocket Client;
    QByteArrayList Lines;
    // The tail of an unfinished line, kept until the rest arrives: "$A\r\n$B" yields one line and
    // leaves "$B" here.
    QByteArray Pending;

    void collect()
    {
        Pending += Client.readAll();
        qsizetype end;
        while ((end = Pending.indexOf('\n')) >= 0) {
            Lines << Pending.left(end + 1);
            Pending.remove(0, end + 1);
        }
    }
    QByteArrayList linesOf(const char *address) const
    {
        QByteArrayList found;
        for (const QByteArray &l : Lines) {
            QByteArray a;
            // Field 0 is compared without the '$'; a line from which GetField returns a negative
            // value is passed over.
            if (GetField(l, 0, a) >= 0 && a == address)
                found << l;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        const quint16 port = Sim.startTcp(0);
        QVERIFY2(port != 0, qPrintable(Sim.errorString()));
        connect(&Client, &QTcpSocket::readyRead, this, &TestSimTools::collect);
        Client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(Client.waitForConnected(5000));
        // The client can count as connected before the simulator has accepted it, so wait for the
        // simulator's own count too.
        QTRY_COMPARE(Sim.tcpClientCount(), 1);
    }

    void databaseEndsWithAnEmptyName()
    {
        Client.write("$PZRTDB\r\n");
        // The entry with an empty name marks the end of the list. The isEmpty() test must come
        // first, as constLast() needs a non-empty list.
        QTRY_VERIFY(!linesOf("PZRTDB").isEmpty() && FieldOf(linesOf("PZRTDB").constLast(), 2).isEmpty());
        const QByteArrayList entries = linesOf("PZRTDB");
        QVERIFY(entries.size() > 10);
        QSet<quint32> sources;
        // Stops one short of the end to leave out the closing entry, whose name is empty.
        for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
            QCOMPARE(FieldOf(entries[i], 1), QByteArray("R"));
            QVERIFY(!FieldOf(entries[i], 2).isEmpty());
            bool ok = false;
            // Field 3 is hexadecimal and only its low byte tells the source: 180 would give 0x80.
            sources << (FieldOf(entries[i], 3).toUInt(&ok, 16) & 0xFF);
            QVERIFY2(ok, entries[i].constData());
            QVERIFY(!FieldOf(entries[i], 4).isEmpty());
        }
        // Every kind of source the window knows, and one it hides.
        for (quint32 s : {1u, 2u, 4u, 0x80u})
            QVERIFY(sources.contains(s));
    }

    void statisticsWithinTheBars()
    {
        // Drops earlier lines so that first() below can only return a report that arrived after
        // this point.
        Lines.clear();
        Client.write("$PZRTSTAT,1\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!linesOf("PZRTSTAT").isEmpty(), 5000);
        Client.write("$PZRTSTAT,0\r\n");
        const QByteArray report = linesOf("PZRTSTAT").first();
        const int maxima[] = {20736, 100, 64, 64};
        // Field 0 is the address, so maxima[0] bounds field 1 and maxima[3] bounds field 4.
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const int v = FieldOf(report, i + 1).toInt(&ok);
            QVERIFY2(ok && v >= 0 && v <= maxima[i], report.constData());
        }
        // The stop command is still on its way when write() returns, so the state is polled.
        QTRY_VERIFY(!Sim.statisticsRunning());
    }

    void programServesTheNetworkModule()
    {
        // A failed check returns early; the QProcess destructor then kills the program.
        QProcess sim;
        sim.start(QStringLiteral(QVL_SIM_BINARY), {"--tcp", "0", "--xport", "0", "--rate", "0"});
        QVERIFY(sim.waitForStarted(5000));
        quint16 port = 0;
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += sim.readAllStandardOutput();
            for (const QByteArray &l : out.split('\n'))
                if (l.startsWith("XPORT "))
                    port = quint16(l.mid(6).toUInt());
            // Also stops waiting when the program has exited, so a failed start shows at once; the
            // port check below tells the two apart and prints the output.
            return port != 0 || sim.state() == QProcess::NotRunning;
        }, 5000));
        QVERIFY2(port != 0, out.constData());
        qunsetenv("QVL_BROADCAST_ADDRESS"); // loopback only, whatever the environment says
        TXPortOptions o;
        o.Broadcast = QStringLiteral("127.0.0.1");
        o.Port = port;
        o.SearchTimeoutMs = 300;
        TXPort x(o);
        QCOMPARE(x.FindDevices(), 1);
        TXPortSetup setup{};
        QVERIFY(x.ReadSetupRecord(QStringLiteral("127.0.0.1"), setup));
        QCOMPARE(SettingsFromSetup(setup).IP, QStringLiteral("127.0.0.1")); // the simulator's own address
        sim.kill();
        // Lets the killed process end before its QProcess is destroyed.
        sim.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSimTools)
#include "tst_simtools.moc"
