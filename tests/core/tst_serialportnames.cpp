// Ports a user can tell apart: what the system knows about each serial port, in one line.
#include "core/SerialPortNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// QFETCH hands a data column back through QVariant, so the struct needs a metatype declared at
// global scope before the first use.
Q_DECLARE_METATYPE(TSerialPortFacts)

class TestSerialPortNames : public QObject {
    Q_OBJECT
private slots:
    void label_data();
    void label();
    void byIdNames();
};

void TestSerialPortNames::label_data()
{
    QTest::addColumn<TSerialPortFacts>("facts");
    QTest::addColumn<QString>("label");
    QTest::newRow("nothing known") << TSerialPortFacts{} << QString();
    // The product text leads, maker and serial follow after commas, and the by-id name stands in
    // parentheses.
    QTest::newRow("all known")
        << TSerialPortFacts{"FT232R USB UART", "FTDI", "A50285BI", {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}}
        << QString("FT232R USB UART, FTDI, serial A50285BI (usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)");
    // The product text already contains Prolific, so the maker is left out instead of being named
    // twice.
    QTest::newRow("maker in the product text")
        << TSerialPortFacts{"Prolific USB-Serial Controller", "Prolific", "", {}}
        << QString("Prolific USB-Serial Controller");
    // With no text before it, the by-id name is the whole label and loses its parentheses.
    QTest::newRow("only by-id") << TSerialPortFacts{"", "", "", {"usb-Kestrimo_3_0001-if00"}}
                                << QString("usb-Kestrimo_3_0001-if00");
    // Blank fields count as empty; otherwise the label would be stray commas around nothing.
    QTest::newRow("blanks ignored") << TSerialPortFacts{"  ", " ", " ", {}} << QString();
    QTest::newRow("two adapters differ by serial")
        << TSerialPortFacts{"CP2102 USB to UART Bridge Controller", "Silicon Labs", "0002", {}}
        << QString("CP2102 USB to UART Bridge Controller, Silicon Labs, serial 0002");
}

void TestSerialPortNames::label()
{
    QFETCH(TSerialPortFacts, facts);
    QFETCH(QString, label);
    QCOMPARE(SerialPortLabel(facts), label);
}

// The by-id links are found by where they lead, whatever they are called.
void TestSerialPortNames::byIdNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Plain files stand in for the devices, because the lookup follows links and needs no real
    // port.
    const QString dev0 = dir.filePath("ttyQVL0"), dev1 = dir.filePath("ttyQVL1");
    for (const QString &d : {dev0, dev1}) {
        QFile f(d);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir("by-id"));
    const QString byId = dir.filePath("by-id");
    // The target is relative to the by-id directory. B is linked before A, yet the expected list
    // has A first, so the names come back sorted.
    QVERIFY(QFile::link("../ttyQVL0", byId + "/usb-Maker_Adapter_B-if00"));
    QVERIFY(QFile::link("../ttyQVL0", byId + "/usb-Maker_Adapter_A-if00"));
    QVERIFY(QFile::link("../ttyQVL1", byId + "/usb-Other-if00"));
    // A link whose target does not exist must neither match a port nor disturb the others.
    QVERIFY(QFile::link("../gone", byId + "/usb-Dangling-if00"));
    QCOMPARE(SerialPortByIdNames(dev0, byId), (QStringList{"usb-Maker_Adapter_A-if00", "usb-Maker_Adapter_B-if00"}));
    QCOMPARE(SerialPortByIdNames(dev1, byId), QStringList{"usb-Other-if00"});
    // A port without links and a missing by-id directory both give an empty list, not an error.
    QVERIFY(SerialPortByIdNames(dir.filePath("ttyNone"), byId).isEmpty());
    QVERIFY(SerialPortByIdNames(dev1, dir.filePath("no-such-dir")).isEmpty());
}

QTEST_GUILESS_MAIN(TestSerialPortNames)
#include "tst_serialportnames.moc"
