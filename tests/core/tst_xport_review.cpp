// The client against hostile input: address texts that other readers take for another host.
#include "TestEnv.h"
#include "XPortSimThread.h"

#include "core/XPort.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <thread>

class TestXPortReview : public QObject {
    Q_OBJECT
    TIsolatedSettings Settings;

private slots:
    // Two modules on one port, at 127.0.0.10 and 127.0.0.8. Qt's own reader takes "010" for
    // octal 8 and fills in short or numeric forms, so a text that names 127.0.0.10 to the eye
    // could reach the module at 127.0.0.8. Such a text reaches no module at all.
    void hostTextMeansOneAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("reached"); // last byte of the module that answers; 0 for none
        QTest::newRow("plain") << "127.0.0.8" << 8;
        QTest::newRow("blanks around") << " 127.0.0.10 " << 10;
        QTest::newRow("leading zero") << "127.0.0.010" << 0;
        QTest::newRow("octal first") << "0177.0.0.8" << 0;
        QTest::newRow("short form") << "127.8" << 0;
        QTest::newRow("three parts") << "127.0.8" << 0;
        QTest::newRow("one number") << "2130706440" << 0;
        QTest::newRow("hexadecimal") << "0x7f.0.0.8" << 0;
        QTest::newRow("blank inside") << "127.0. 0.8" << 0;
        QTest::newRow("empty") << "  " << 0;
    }
    void hostTextMeansOneAddress()
    {
        QFETCH(QString, host);
        QFETCH(int, reached);
        TXPortSimThread ten(QHostAddress(QStringLiteral("127.0.0.10")));
        QVERIFY(ten.Port() != 0);
        TXPortSimThread eight(QHostAddress(QStringLiteral("127.0.0.8")), ten.Port());
        QVERIFY(eight.Port() == ten.Port());
        ten.Run([](SimXPort &s) { s.Setup[7] = 10; });
        eight.Run([](SimXPort &s) { s.Setup[7] = 8; });
        TXPort x;
        TXPortSetup record{};
        QCOMPARE(x.ReadSetupRecord(host, record), reached != 0);
        if (reached != 0)
            QCOMPARE(int(record[7]), reached); // each module's own address
        QCOMPARE(x.TryConnect(host, 200), reached != 0);
        x.Disconnect();
        QVERIFY(!x.WriteSetupRecord(host, TXPortSetup{}, false) || reached != 0);
        const int readsTen = ten.Get<int>([](SimXPort &s) { return s.SetupReads; });
        const int readsEight = eight.Get<int>([](SimXPort &s) { return s.SetupReads; });
        QCOMPARE(readsTen, reached == 10 ? 1 : 0);
        QCOMPARE(readsEight, reached == 8 ? 1 : 0);
        QCOMPARE(eight.Get<int>([](SimXPort &s) { return int(s.Stores.size()); }), reached == 8 ? 1 : 0);
    }

    // One module reached through two adapters answers on both: it is one module, listed once,
    // and its way in is the adapter that it answered on first.
    void moduleSeenOnTwoAdaptersIsListedOnce()
    {
        TXPortSimThread module(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(module.Port() != 0);
        TXPortOptions o = TXPort::DefaultOptions();
        o.Broadcast.clear();
        o.Adapters = [] {
            QList<TAdapter> list;
            for (const char *name : {"eth0", "wlan0"}) {
                TAdapter a;
                a.Name = QString::fromLatin1(name);
                ParseIPv4(name[0] == 'e' ? QStringLiteral("127.0.0.3") : QStringLiteral("127.0.0.4"), a.Address);
                a.PrefixLength = 32;
                ParseIPv4(QStringLiteral("127.0.0.2"), a.Broadcast); // both lead to the module
                list << a;
            }
            return list;
        };
        TXPort x(o);
        QCOMPARE(x.FindDevices(), 1);
        QCOMPARE(x.FoundDevices, QStringList{"127.0.0.2  (00-20-4A-C9-19-08)"});
        QCOMPARE(module.Get<int>([](SimXPort &s) { return s.SearchReplies; }), 2);
        QVERIFY(x.Found.first().Via != 0);
    }

    // A hostile sender answers the search without pause, each answer with another MAC. The
    // search still ends after its time-out, while the answers keep coming.
    void searchEndsUnderAFloodOfAnswers()
    {
        std::atomic<quint16> port{0};
        std::atomic<bool> stop{false}, flooding{false};
        std::atomic<int> sent{0};
        std::thread flooder([&] {
            QUdpSocket socket;
            if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
                return;
            port = socket.localPort();
            if (!socket.waitForReadyRead(5000))
                return;
            const QNetworkDatagram query = socket.receiveDatagram();
            QByteArray reply = XPortHeader(XPortCode::SearchReply) + QByteArray(26, '\0');
            flooding = true;
            // At most ten seconds, far beyond the search's time-out.
            QDeadlineTimer end(10000);
            for (quint32 n = 0; !stop && !end.hasExpired(); ++n) {
                for (int i = 0; i < 4; ++i)
                    reply[26 + i] = char(n >> (24 - 8 * i));
                if (socket.writeDatagram(reply, query.senderAddress(), quint16(query.senderPort())) > 0)
                    ++sent;
            }
            flooding = false;
        });
        struct Joiner {
            std::thread &t;
            std::atomic<bool> &stop;
            ~Joiner() { stop = true; t.join(); }
        } joiner{flooder, stop};
        QTRY_VERIFY(port != 0);
        TXPortOptions o = TXPort::DefaultOptions();
        o.Broadcast = QStringLiteral("127.0.0.1");
        o.Adapters = [] { return QList<TAdapter>{}; };
        o.Port = port;
        o.SearchTimeoutMs = 150;
        TXPort x(o);
        x.FindDevices();
        const bool stillFlooding = flooding;
        stop = true;
        QVERIFY2(stillFlooding, qPrintable(QStringLiteral("the search waited for %1 answers to stop, listing %2")
                                              .arg(int(sent)).arg(x.FoundDevices.size())));
        QVERIFY(x.FoundDevices.size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestXPortReview)
#include "tst_xport_review.moc"
