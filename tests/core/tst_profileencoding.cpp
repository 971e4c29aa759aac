// Profile files keep what they were: their character encoding on save, and every value exactly
// as it was written, whatever blanks, quotes or commas it holds.
#include "core/ConfigFile.h"

#include <QTemporaryDir>
#include <QTest>

// Each test function runs once per row of the function of the same name ending in _data. A
// QCOMPARE or QVERIFY that fails returns from the test function at once, so later lines may rely
// on what was checked before them.
class TestProfileEncoding : public QObject {
    Q_OBJECT
private slots:
    void keepsEncoding_data();
    void keepsEncoding();
    void valuesReadBack_data();
    void valuesReadBack();
    void tableFieldsReadBack_data();
    void tableFieldsReadBack();
};

void TestProfileEncoding::keepsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written"); // how the new line must stand in the file
    // É is the single byte C9 in Latin-1 but C3 89 in UTF-8, so the bytes before the save already
    // differ from row to row and the wrong decoder would not give "Élan".
    const QString text = QStringLiteral("[Notes]\r\nboat=Élan\r\n");
    QTest::newRow("Latin-1") << text.toLatin1() << QString("who=Zoë\r\n").toLatin1();
    QTest::newRow("UTF-8") << text.toUtf8() << QString("who=Zoë\r\n").toUtf8();
    // The mark stands in the bytes but not in the expected new line: it must appear once, at the
    // start of the file, and not again before appended text.
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + text.toUtf8() << QString("who=Zoë\r\n").toUtf8();
    // Builds the bytes by hand, so the result does not depend on the byte order of the machine: ë
    // (U+00EB) becomes EB 00 with le set and 00 EB without.
    auto utf16 = [](const QString &s, bool le) {
        QByteArray b;
        for (const QChar ch : s) {
            const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
            // The explicit length of 1 keeps zero bytes, which a plain C string would take as its
            // end.
            b += le ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
        }
        return b;
    };
    QTest::newRow("UTF-16 LE") << "\xFF\xFE" + utf16(text, true) << utf16("who=Zoë\r\n", true);
    QTest::newRow("UTF-16 BE") << "\xFE\xFF" + utf16(text, false) << utf16("who=Zoë\r\n", false);
}

void TestProfileEncoding::keepsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.ini");
    {
        // The inner block closes the file, and so flushes it, before TProfileFile reads the same
        // path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TProfileFile file(path);
    QVERIFY(file.Load());
    QCOMPARE(file.ReadString("Notes", "boat", {}), QString("Élan"));
    file.WriteString("Notes", "who", QStringLiteral("Zoë"));
    file.Save();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // Compares the whole file: the old bytes must be untouched and the new line must come last,
    // which it does because [Notes] is the only section.
    QCOMPARE(saved, bytes + written);
    // A fresh object has to recognise the encoding again from the saved bytes alone.
    TProfileFile again(path);
    QVERIFY(again.Load());
    QCOMPARE(again.ReadString("Notes", "who", {}), QString("Zoë"));
}

void TestProfileEncoding::valuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line"); // as it stands in the file
    QTest::newRow("plain") << "K3-20417" << "v=K3-20417";
    QTest::newRow("blank inside") << "ENGINE 1" << "v=ENGINE 1";
    QTest::newRow("blank at the end") << "A " << "v=\"A \"";
    QTest::newRow("blank at the start") << " 970000001" << "v=\" 970000001\"";
    // One pair of quotes is added around a value that already has its own, so a reader that takes
    // off one pair gives back the original.
    QTest::newRow("in quotes") << "\"970000001\"" << "v=\"\"970000001\"\"";
    QTest::newRow("in single quotes") << "'GP'" << "v=\"'GP'\"";
    QTest::newRow("two quotes") << "\"\"" << "v=\"\"\"\"";
    // A lone quote is not a pair, so it is written bare and must not be stripped on reading.
    QTest::newRow("one quote") << "\"" << "v=\"";
    QTest::newRow("tab at the end") << "AB\t" << "v=\"AB\t\"";
    // The literal is split because B is a hex digit and would otherwise become part of the \x01
    // escape.
    QTest::newRow("control character") << "A\x01" "B" << "v=A\x01" "B";
    QTest::newRow("empty") << "" << "v=";
}

void TestProfileEncoding::valuesReadBack()
{
    QFETCH(QString, value);
    QFETCH(QString, line);
    TProfileFile f;
    f.WriteString("S", "v", value);
    QCOMPARE(f.Text(), "[S]\r\n" + line + "\r\n");
    TProfileFile back;
    back.SetText(f.Text());
    QCOMPARE(back.ReadString("S", "v", {}), value);
    // Written again, it stays as it is: no pair of quotes is lost per save.
    back.WriteString("S", "v", back.ReadString("S", "v", {}));
    QCOMPARE(back.Text(), f.Text());
}

void TestProfileEncoding::tableFieldsReadBack_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("blank") << "ENGINE 1";
    QTest::newRow("comma") << "A,B";
    QTest::newRow("quote") << "say \"hi\"";
    QTest::newRow("leading quote") << "\"GP";
    QTest::newRow("all quotes") << "\"\"";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("control character") << "A\x01" "B";
    QTest::newRow("tab") << "A\tB";
}

// A Modbus row whose every field is the text, and a routing row whose sentence is, come back whole
// through a written file.
void TestProfileEncoding::tableFieldsReadBack()
{
    QFETCH(QString, field);
    TDeviceTables t;
    // Cutting to 10 characters shortens none of the rows above; the longest have 8.
    t.Routes << TRouteRow{field.left(10), 0x81, 200, 0x30, 35};
    t.Modbus << TModbusRow{field, field, field, field, true, field, field, field, field, {}};
    t.Mob << TMobRow{field, false};
    TProfileFile f(QStringLiteral("t.ini"));
    ConfigFile::Write(f, TDeviceConfig(), {}, t);
    TProfileFile back(QStringLiteral("t.ini"));
    back.SetText(f.Text());
    TDeviceConfig c;
    TDeviceTables read;
    const TConfigRead r = ConfigFile::Read(back, c, read);
    QVERIFY2(r.Messages.isEmpty(), qPrintable(r.Messages.join('|')));
    // The size is checked first, so that indexing row 0 below cannot run past an empty list.
    QCOMPARE(read.Routes.size(), 1);
    QCOMPARE(read.Routes[0].Sentence, field.left(10));
    QCOMPARE(read.Routes[0].Divisor, quint8(200));
    QCOMPARE(read.Modbus.size(), 1);
    // Compares the rows through ModbusValue; XdrId is then compared by itself, which would catch a
    // misplaced field that ModbusValue happens to render the same.
    QCOMPARE(ConfigFile::ModbusValue(read.Modbus[0]), ConfigFile::ModbusValue(t.Modbus[0]));
    QCOMPARE(read.Modbus[0].XdrId, field);
    QCOMPARE(read.Mob.size(), 1);
    QCOMPARE(read.Mob[0].Mmsi, field);
}

QTEST_GUILESS_MAIN(TestProfileEncoding)
#include "tst_profileencoding.moc"
