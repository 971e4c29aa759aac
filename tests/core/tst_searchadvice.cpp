// What the search says to a boat owner, from tables of adapters and module addresses.
#include "core/SearchAdvice.h"

#include <QTest>

namespace {

// "eth0 192.168.1.10/24", with " down", " loopback" or " unbound" (the search could not go out
// on it) after it.
QList<TAdapter> adaptersOf(const QStringList &texts)
{
    QList<TAdapter> list;
    for (const QString &t : texts) {
        // The name and the address with its prefix length are indexed without a check, so every
        // text must have both; the words after them may be left out.
        const QStringList parts = t.split(' ');
        const QStringList address = parts[1].split('/');
        TAdapter a;
        a.Name = parts[0];
        ParseIPv4(address[0], a.Address);
        a.PrefixLength = address[1].toInt();
        // "unbound" is not looked at here, since it describes the search and not the adapter;
        // scopeOf reads it from the text.
        a.Up = !parts.contains("down");
        a.Loopback = parts.contains("loopback");
        list << a;
    }
    return list;
}

// Where the search went: to every searchable adapter but the unbound ones.
TSearchScope scopeOf(const QStringList &texts)
{
    TSearchScope scope;
    scope.Adapters = adaptersOf(texts);
    // adaptersOf returns one adapter per text in the same order, so index i means the same adapter
    // in both lists.
    for (int i = 0; i < texts.size(); ++i)
        if (IsSearchable(scope.Adapters[i]) && !texts[i].contains("unbound"))
            scope.Searched << scope.Adapters[i];
    return scope;
}

// "10.0.0.5", or "10.0.0.5 via 192.168.1.10" for the adapter the answer came in on.
QList<TXPortModule> modulesOf(const QStringList &addresses)
{
    QList<TXPortModule> list;
    // Modules get MAC addresses ending in 08, 09 and so on by their place in the list, so the
    // expected assignMac shows which of them the advice picked.
    quint8 last = 8;
    for (const QString &a : addresses) {
        TXPortModule m;
        const QStringList parts = a.split(' ');
        m.Address = QHostAddress(parts[0]);
        // Only the form with "via" splits into three parts; otherwise Via keeps its default and
        // the advice has to manage without knowing the adapter.
        if (parts.size() == 3)
            ParseIPv4(parts[2], m.Via);
        m.Mac = {0x00, 0x20, 0x4A, 0xC9, 0x19, last++};
        list << m;
    }
    return list;
}

} // namespace

class TestSearchAdvice : public QObject {
    Q_OBJECT
private slots:
    void advice_data()
    {
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("says");   // each must stand in the advice
        QTest::addColumn<QString>("assignMac");  // empty: no assignment offered
        QTest::addColumn<QString>("assignIP");
        const QStringList home{"lo 127.0.0.1/8 loopback", "eth0 192.168.1.10/24"};
        QTest::newRow("module on the user's network") << home << QStringList{"192.168.1.20"}
                                                      << QStringList{} << "" << "";
        QTest::newRow("nothing found")
            << home << QStringList{}
            << QStringList{"No Kestrimo-3E answered", "eth0: address 192.168.1.10, mask 255.255.255.0",
                           "allow incoming UDP from port 30718 for this program"}
            << "" << "";
        // The expected text runs unbroken from "were searched:" to "Check", so one more adapter in
        // the list would fail the row. Each of the other three is left out for a different reason:
        // not bound, down, loopback.
        QTest::newRow("only the adapters searched are listed")
            << QStringList{"eth0 192.168.1.10/24", "wlan0 10.0.0.2/8 unbound", "eth1 172.16.0.2/16 down",
                           "lo 127.0.0.1/8 loopback"}
            << QStringList{}
            << QStringList{"were searched:\n  eth0: address 192.168.1.10, mask 255.255.255.0\nCheck"} << ""
            << "";
        QTest::newRow("no adapter could be searched")
            << QStringList{"eth0 192.168.1.10/24 unbound"} << QStringList{}
            << QStringList{"could not go out on any network adapter"} << "" << "";
        // The first adapter is a container bridge: the offer names the network the answer came on.
        QTest::newRow("address on the network the answer came in on")
            << QStringList{"docker0 172.17.0.1/16", "eth0 192.168.1.10/24"}
            << QStringList{"10.0.0.5 via 192.168.1.10"}
            << QStringList{"192.168.1.200 of your network eth0, on which it answered",
                           "outside the range that your router"}
            << "00-20-4A-C9-19-08" << "192.168.1.200";
        QTest::newRow("free address skips every adapter's own")
            << QStringList{"eth0 192.168.1.10/24", "eth1 192.168.1.200/24"}
            << QStringList{"10.0.0.5 via 192.168.1.10"} << QStringList{"192.168.1.199"}
            << "00-20-4A-C9-19-08" << "192.168.1.199";
        QTest::newRow("module outside every subnet")
            << home << QStringList{"10.0.0.5"}
            << QStringList{"00-20-4A-C9-19-08 answered from 10.0.0.5", "outside every network",
                           "Assign IP", "192.168.1.200"}
            << "00-20-4A-C9-19-08" << "192.168.1.200";
        // Two addresses are taken: 200 by the adapter and 199 by the second module, which leaves
        // 198. The offer is for the first module, as the second is already on the network.
        QTest::newRow("free address skips the ones in use")
            << QStringList{"eth0 192.168.1.200/24"} << QStringList{"10.0.0.5", "192.168.1.199"}
            << QStringList{"10.0.0.5"} << "00-20-4A-C9-19-08" << "192.168.1.198";
        QTest::newRow("link-local module")
            << home << QStringList{"169.254.12.7"}
            << QStringList{"169.254.12.7", "no router"} << "00-20-4A-C9-19-08" << "192.168.1.200";
        QTest::newRow("link-local module beside a link-local adapter")
            << QStringList{"eth0 169.254.3.3/16"} << QStringList{"169.254.12.7"}
            << QStringList{} << "" << "";
        QTest::newRow("link-local adapter, nothing found")
            << QStringList{"eth0 169.254.3.3/16"} << QStringList{}
            << QStringList{"eth0 has the address 169.254.3.3", "No Kestrimo-3E answered"} << "" << "";
        // Loopback does not count as a network adapter here, and neither does one that is down.
        QTest::newRow("no adapter up")
            << QStringList{"lo 127.0.0.1/8 loopback", "eth0 192.168.1.10/24 down"} << QStringList{}
            << QStringList{"No network adapter"} << "" << "";
        QTest::newRow("second module outside, second adapter holds it")
            << QStringList{"eth0 192.168.1.10/24", "wlan0 10.0.0.2/8"}
            << QStringList{"192.168.1.20", "10.0.0.5"} << QStringList{} << "" << "";
        // The first module is reachable, so the offer must carry the MAC ending in 09, that of the
        // second.
        QTest::newRow("only the unreachable one is offered")
            << home << QStringList{"192.168.1.20", "172.16.0.9"}
            << QStringList{"00-20-4A-C9-19-09 answered from 172.16.0.9"} << "00-20-4A-C9-19-09"
            << "192.168.1.200";
        // A /32 holds no address but the adapter's own, so the advice explains the trouble and
        // offers no assignment.
        QTest::newRow("point-to-point adapter has no address to give")
            << QStringList{"ppp0 10.1.1.1/32"} << QStringList{"172.16.0.9"}
            << QStringList{"outside every network"} << "" << "";
        QTest::newRow("loopback module with only loopback")
            << QStringList{"lo 127.0.0.1/8 loopback"} << QStringList{"127.0.0.1"} << QStringList{}
            << "" << "";
        QTest::newRow("loopback module without a loopback adapter")
            << QStringList{"eth0 192.168.1.10/24"} << QStringList{"127.0.0.1"}
            << QStringList{"outside every network"} << "00-20-4A-C9-19-08" << "192.168.1.200";
    }
    void advice()
    {
        QFETCH(QStringList, adapters);
        QFETCH(QStringList, modules);
        QFETCH(QStringList, says);
        QFETCH(QString, assignMac);
        QFETCH(QString, assignIP);
        const TSearchAdvice a = ExplainSearch(scopeOf(adapters), modulesOf(modules));
        // Joined with line feeds, so an expected text may span several lines of the advice.
        const QString text = a.Lines.join('\n');
        // Holds in both directions: rows that expect nothing must get no advice, and the others
        // must get some.
        QCOMPARE(a.IsEmpty(), says.isEmpty());
        for (const QString &s : says)
            QVERIFY2(text.contains(s), qPrintable(text));
        // QString compares null and empty as equal, so "" in a row matches an offer that was never
        // filled in.
        QCOMPARE(a.AssignMac, assignMac);
        QCOMPARE(a.AssignIP, assignIP);
    }

    void searchToATestAddressSaysSo()
    {
        TSearchScope scope;
        scope.Adapters = adaptersOf({"eth0 192.168.1.10/24"});
        // Searched stays empty and Only is set, as for a search sent to a single address; no
        // modules are passed, so the advice must also account for silence.
        scope.Only = "127.0.0.1";
        const QString text = ExplainSearch(scope, {}).Lines.join('\n');
        QVERIFY(text.contains("went to 127.0.0.1 only"));
        // The adapters are named, but not as searched: the search did not go out on them.
        QVERIFY(text.contains("eth0: address 192.168.1.10"));
        QVERIFY(!text.contains("searched"));
    }
};

QTEST_GUILESS_MAIN(TestSearchAdvice)
#include "tst_searchadvice.moc"
