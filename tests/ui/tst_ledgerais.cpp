// The line ledger under AIS traffic: a lone position report waits to be decoded like any other
// sentence, while what names a ship or is a part of a message is decoded as it comes; the latest
// words of a row are the same either way.
#include "QvlTest.h"

#include "core/SentenceDecoder.h"
#include "sim/SimSentences.h"
#include "ui/diagnose/LineLedger.h"

#include <vector>

namespace {

// An AIS message put together bit by bit and armoured.
struct TAisBits {
    std::vector<bool> Bits;
    TAisBits &Put(quint64 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bits.push_back((value >> i) & 1);
        return *this;
    }
    TAisBits &Text(const char *text, int chars)
    {
        for (int i = 0; i < chars; ++i) {
            const char c = *text ? *text++ : '@';
            Put(quint64(c >= 64 ? c - 64 : c), 6);
        }
        return *this;
    }
    QByteArray Line(const QByteArray &tag = {}) const
    {
        QByteArray payload;
        for (size_t i = 0; i < Bits.size(); i += 6) {
            int v = 0;
            for (size_t k = i; k < i + 6; ++k)
                v = v << 1 | (k < Bits.size() && Bits[k]);
            payload += char(v < 40 ? v + 48 : v + 56);
        }
        const int fill = int((6 - Bits.size() % 6) % 6);
        return (tag.isEmpty() ? QByteArray() : SimTagBlock(tag))
            + SimSentence("AIVDM,1,1,,A," + payload + "," + QByteArray::number(fill), '!');
    }
};

// A position report of the given type (1, 2, 3 class A; 18 class B).
QByteArray positionReport(int type, quint32 mmsi, int minutes, const QByteArray &tag = {})
{
    TAisBits b;
    b.Put(quint64(type), 6).Put(0, 2).Put(mmsi, 30);
    if (type == 18)
        b.Put(0, 8).Put(62, 10).Put(1, 1).Put(quint64(6 * 600000 + minutes * 10000), 28)
            .Put(quint64(54 * 600000), 27).Put(2350, 12).Put(235, 9).Put(12, 6).Put(0, 29);
    else
        b.Put(0, 4).Put(0x80, 8).Put(62, 10).Put(1, 1).Put(quint64(6 * 600000 + minutes * 10000), 28)
            .Put(quint64(54 * 600000), 27).Put(2350, 12).Put(235, 9).Put(12, 6).Put(0, 25);
    return b.Line(tag);
}

// Type 24 part A: a class B ship's name in one line.
QByteArray staticName(quint32 mmsi, const char *name)
{
    TAisBits b;
    b.Put(24, 6).Put(0, 2).Put(mmsi, 30).Put(0, 2).Text(name, 20);
    return b.Line();
}

// What a decoder of its own makes of the line: the row's latest words.
QString summaryOf(const QList<QByteArray> &lines)
{
    TSentenceDecoder decoder;
    QString last;
    for (const QByteArray &line : lines)
        last = decoder.Decode(line, 0).Summary;
    return last;
}

const QByteArray TypeFivePart1 =
    "!AIVDM,2,1,0,A,53brRt4000010SG;700iE@LE8@Tp4000000000153P615t0Ht0SCkjH4jC1C,0*1E\r\n";
const QByteArray TypeFivePart2 = "!AIVDM,2,2,0,A,`0000000001,2*75\r\n";

} // namespace

class TestLedgerAis : public QObject {
    Q_OBJECT
private slots:
    void positionReportsWait_data();
    void positionReportsWait();
    void namesAndPartsAtOnce();
};

void TestLedgerAis::positionReportsWait_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("tag");
    QTest::newRow("type 1") << 1 << QByteArray();
    QTest::newRow("type 2") << 2 << QByteArray();
    QTest::newRow("type 3, TAG block") << 3 << QByteArray("s:KESTRIMO4,c:1700000000");
    QTest::newRow("type 18") << 18 << QByteArray();
}

void TestLedgerAis::positionReportsWait()
{
    QFETCH(int, type);
    QFETCH(QByteArray, tag);
    TLineLedger ledger;
    QList<QByteArray> lines;
    for (int i = 0; i < 200; ++i)
        lines << positionReport(type, 211000000 + quint32(i % 7), i % 50, tag);
    for (int i = 0; i < lines.size(); ++i)
        ledger.Take(lines[i], "AIVDM", 4, 1000 + i);
    QCOMPARE(ledger.Decodes(), quint64(0)); // not at the line rate
    ledger.Refresh(2000);
    QCOMPARE(ledger.Decodes(), quint64(1));
    const QString latest = ledger.Find("AIVDM", 4)->Latest;
    QVERIFY2(latest.startsWith(QStringLiteral("AIS 211000003 ")), qPrintable(latest));
    QCOMPARE(latest, summaryOf({lines.last()}));
}

// A ship's name is learnt from the line that carries it, whatever follows before the ledger is
// asked; a part that leaves its message waiting does not take the place of a whole line.
void TestLedgerAis::namesAndPartsAtOnce()
{
    TLineLedger ledger;
    // Type 5 in two parts, then its ship's position: the name shows with it.
    ledger.Take(TypeFivePart1, "AIVDM", -2, 1000);
    ledger.Take(TypeFivePart2, "AIVDM", -2, 1001);
    QCOMPARE(ledger.Find("AIVDM", -2)->Latest, QStringLiteral("AIS 246326000 LUTGERDINA"));
    const QByteArray own = positionReport(1, 246326000, 3);
    ledger.Take(own, "AIVDM", -2, 1002);
    ledger.Refresh(3000);
    QCOMPARE(ledger.Find("AIVDM", -2)->Latest, QStringLiteral("AIS 246326000 LUTGERDINA"));

    // A class B name in one line, buried under position reports of other ships before the
    // ledger is asked: the ship's next report still shows its name.
    ledger.Take(staticName(338123456, "SEA SPRITE"), "AIVDM", -2, 4000);
    for (int i = 0; i < 50; ++i)
        ledger.Take(positionReport(18, 338000000 + quint32(i), i), "AIVDM", -2, 4001 + i);
    ledger.Take(positionReport(18, 338123456, 9), "AIVDM", -2, 4100);
    ledger.Refresh(6000);
    QCOMPARE(ledger.Find("AIVDM", -2)->Latest, QStringLiteral("AIS 338123456 SEA SPRITE"));

    // A position report, then the first part of a message: the report is still the latest.
    const QByteArray report = positionReport(1, 211999999, 17);
    ledger.Take(report, "AIVDM", -2, 8000);
    ledger.Take(TypeFivePart1, "AIVDM", -2, 8001);
    ledger.Refresh(10000);
    QCOMPARE(ledger.Find("AIVDM", -2)->Latest, summaryOf({report}));
    QVERIFY(ledger.Find("AIVDM", -2)->Latest.startsWith(QStringLiteral("AIS 211999999 ")));
}

QVL_TEST_MAIN(TestLedgerAis)
#include "tst_ledgerais.moc"
