// NAME decoding and the code tables, checked against address claims recorded on real buses.
#include "core/N2KName.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One recorded claim, gathered by claims() from up to three fixture lines: RAW gives Name,
// EXPECTED gives the three texts, and the helper line gives HelperName and Fields.
struct TClaim {
    quint64 Name = 0;        // from the claim's eight payload bytes, little-endian
    quint64 HelperName = 0;  // as the fixture writes it
    // Keyed by the helper's own field names. QHash::value() returns 0 for an absent key, so a
    // field the helper left out compares as zero.
    QHash<QString, qint64> Fields;
    QString Maker, Function, Class; // names the recording's own decoder gave, where it gave them
};

// Reads the fixture line by line, with c holding the claim in progress. A file that will not open
// gives an empty list, which the size check in recordedClaims() turns into a failure.
QList<TClaim> claims()
{
    QList<TClaim> out;
    QFile f(QStringLiteral(QVL_TEST_FIXTURES "/n2k/simulated-bus.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    // Takes only RAW lines with 60928 in the third field and a length of 8, so the capture holds
    // the payload bytes as comma-separated hex.
    static const QRegularExpression raw(QStringLiteral("^RAW\\s+[^,]+,\\d+,60928,\\d+,\\d+,8,(.*)$"));
    static const QRegularExpression helper(QStringLiteral("^\\[helper\\]\\s+NAME=0x([0-9A-F]{16}) \\{(.*)\\}"));
    static const QRegularExpression pair(QStringLiteral("'(\\w+)': (\\d+)"));
    static const QRegularExpression named(QStringLiteral("\"(Manufacturer Code|Device Function|Device Class)\":\\{\"value\":\\d+,\"name\":\"([^\"]+)\""));
    TClaim c;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (const auto m = raw.match(line); m.hasMatch()) {
            // Starting afresh here keeps the names of a claim that never got its helper line from
            // leaking into the next one.
            c = {};
            const QStringList bytes = m.captured(1).split(u',');
            // Goes from the last byte to the first, so byte 0 ends up lowest:
            // 07,72,6B,E7,1E,96,A0,C0 becomes 0xC0A0961EE76B7207. A missing byte counts as 0.
            for (int i = 7; i >= 0; --i)
                c.Name = (c.Name << 8) | bytes.value(i).toULongLong(nullptr, 16);
        } else if (line.startsWith(u"EXPECTED")) {
            // One line may name several fields, in whatever order. A field without a name leaves
            // its string empty, and recordedClaims() then skips that comparison.
            for (auto it = named.globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                (m.captured(1) == u"Manufacturer Code" ? c.Maker
                 : m.captured(1) == u"Device Function" ? c.Function : c.Class) = m.captured(2);
            }
        } else if (const auto m = helper.match(line); m.hasMatch() && c.Name) {
            // Reached only with a non-zero Name, so a helper line with no claim before it is
            // ignored.
            c.HelperName = m.captured(1).toULongLong(nullptr, 16);
            for (auto it = pair.globalMatch(m.captured(2)); it.hasNext();) {
                const auto p = it.next();
                c.Fields.insert(p.captured(1), p.captured(2).toLongLong());
            }
            out << c;
            // Clearing Name also stops a second helper line from adding the same claim twice.
            c = {};
        }
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows.
class TstN2KName : public QObject {
    Q_OBJECT
private slots:
    void recordedClaims()
    {
        const QList<TClaim> all = claims();
        // Without this count an unreadable fixture would leave the loop empty and the test would
        // pass with nothing checked.
        QCOMPARE(all.size(), 5);
        for (const TClaim &c : all) {
            // Compared before decoding, so a mistake in assembling the bytes shows up here and not
            // as a wrong field below.
            QCOMPARE(c.Name, c.HelperName);
            const TN2KName n = DecodeN2KName(c.Name);
            QCOMPARE(qint64(n.UniqueNumber), c.Fields.value("unique"));
            QCOMPARE(qint64(n.ManufacturerCode), c.Fields.value("mfr"));
            QCOMPARE(qint64(n.DeviceInstance), c.Fields.value("combined_device_instance"));
            QCOMPARE(qint64(n.DeviceFunction), c.Fields.value("function"));
            QCOMPARE(qint64(n.DeviceClass), c.Fields.value("dev_class"));
            QCOMPARE(qint64(n.SystemInstance), c.Fields.value("sys_inst"));
            QCOMPARE(qint64(n.IndustryGroup), c.Fields.value("industry"));
            QCOMPARE(n.ArbitraryAddressCapable, c.Fields.value("aac") == 1);
            if (!c.Maker.isEmpty())
                QCOMPARE(N2KManufacturerName(n.ManufacturerCode), c.Maker);
            if (!c.Function.isEmpty())
                QCOMPARE(N2KDeviceFunctionName(n.DeviceClass, n.DeviceFunction), c.Function);
            if (!c.Class.isEmpty())
                QCOMPARE(N2KDeviceClassName(n.DeviceClass), c.Class);
        }
    }

    void deviceInstanceIsBits32To39_data()
    {
        QTest::addColumn<quint64>("name");
        QTest::addColumn<int>("instance");
        QTest::newRow("1") << quint64(0x0000000100000000ull) << 1;
        QTest::newRow("255") << quint64(0x000000FF00000000ull) << 255;
        // Every bit outside 32 to 39 is set, so a mask that is too wide or a wrong shift gives
        // something other than 0.
        QTest::newRow("neighbours clear") << quint64(0xFFFFFF00FFFFFFFFull) << 0;
    }
    void deviceInstanceIsBits32To39()
    {
        QFETCH(quint64, name);
        QFETCH(int, instance);
        QCOMPARE(int(DecodeN2KName(name).DeviceInstance), instance);
    }

    void names_data()
    {
        QTest::addColumn<int>("maker");
        QTest::addColumn<int>("deviceClass");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("makerName");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("functionName");
        QTest::newRow("garmin gnss") << 229 << 60 << 145 << "Garmin" << "Navigation" << "Ownship Position (GNSS)";
        QTest::newRow("same function code, other class") << 1851 << 25 << 130 << "Raymarine" << "Internetwork device"
                                                         << "PC Gateway";
        // A code the tables lack comes back as its decimal text, not as an empty string.
        QTest::newRow("unknown codes show as numbers") << 2000 << 127 << 99 << "2000" << "127" << "99";
    }
    void names()
    {
        QFETCH(int, maker);
        QFETCH(int, deviceClass);
        QFETCH(int, function);
        QFETCH(QString, makerName);
        QFETCH(QString, className);
        QFETCH(QString, functionName);
        // Maker codes need 16 bits, as 1851 and 2000 do not fit in 8; class and function codes are
        // passed as 8 bits.
        QCOMPARE(N2KManufacturerName(quint16(maker)), makerName);
        QCOMPARE(N2KDeviceClassName(quint8(deviceClass)), className);
        QCOMPARE(N2KDeviceFunctionName(quint8(deviceClass), quint8(function)), functionName);
    }

    void readName_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("name");
        QTest::newRow("upper") << QByteArray("C0A0961EE76B7207") << true << quint64(0xC0A0961EE76B7207ull);
        QTest::newRow("lower") << QByteArray("c0a0961ee76b7207") << true << quint64(0xC0A0961EE76B7207ull);
        QTest::newRow("15 digits") << QByteArray("C0A0961EE76B720") << false << quint64(0);
        QTest::newRow("17 digits") << QByteArray("C0A0961EE76B72070") << false << quint64(0);
        // Only the last digit is bad, so a reader that accepted the valid start of the field would
        // be caught.
        QTest::newRow("not hex") << QByteArray("C0A0961EE76B720G") << false << quint64(0);
    }
    void readName()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, ok);
        QFETCH(quint64, name);
        // Starts at 0 and must still be 0 after a refused field, so no partly read value may get
        // out.
        quint64 v = 0;
        QCOMPARE(ReadN2KName(field, v), ok);
        QCOMPARE(v, name);
    }
};

QTEST_GUILESS_MAIN(TstN2KName)
#include "tst_n2kname.moc"
